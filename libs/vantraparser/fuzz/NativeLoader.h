/*
 * A SourceLoader for the native fuzzer, benchmark and tools that works on the host's file system.
 * ResolvePath joins an include path onto the directory of the including file, and Load reads the
 * whole file as bytes and decodes them to UTF-16. The full path itself serves as the file's key.
 * Narrow turns UTF-16 paths and messages into bytes for fopen and printf.
 */
#pragma once
// A SourceLoader over the host's file system, for the native fuzzer, benchmark and tools.
#include <cstdio>
#include <string>

#include "SourceLoader.h"
#include "TextDecode.h"

namespace vantra {

class NativeLoader : public SourceLoader {
 public:
  // Each UTF-16 unit is encoded on its own in up to three bytes; for example, é (0xE9) becomes C3
  // A9.
  static std::string Narrow(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) {
      if (c < 0x80) out.push_back(static_cast<char>(c));
      else if (c < 0x800) { out.push_back(static_cast<char>(0xC0 | (c >> 6))); out.push_back(static_cast<char>(0x80 | (c & 0x3F))); }
      else { out.push_back(static_cast<char>(0xE0 | (c >> 12))); out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F))); out.push_back(static_cast<char>(0x80 | (c & 0x3F))); }
    }
    return out;
  }
  int32_t ResolvePath(const std::u16string& base, const std::u16string& relative, std::u16string* full) override {
    // An empty base (the main file) or a path starting with '/' is taken as given.
    if (base.empty() || (!relative.empty() && relative[0] == u'/')) {
      *full = relative;
      return 0;
    }
    // For example, base "/a/b.vantra" and relative "c.vantra" give "/a/c.vantra"; a base with no
    // slash gives the relative path alone.
    size_t slash = base.find_last_of(u'/');
    *full = (slash == std::u16string::npos ? std::u16string() : base.substr(0, slash + 1)) + relative;
    return 0;
  }
  int32_t Load(const std::u16string& fullPath, std::u16string* text) override {
    FILE* f = fopen(Narrow(fullPath).c_str(), "rb");
    if (!f) return static_cast<int32_t>(0x80070002);
    std::string bytes;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
    fclose(f);
    DecodeTextBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), {nullptr, nullptr}, text);
    return 0;
  }
  // The path is used unchanged as the key, so two spellings of one file count as two files.
  std::u16string PathKey(const std::u16string& fullPath) override { return fullPath; }
};

}  // namespace vantra
