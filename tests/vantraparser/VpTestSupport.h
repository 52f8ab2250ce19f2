/*
 * MemoryLoader serves source text from a map keyed by path, resolves relative includes against the
 * including file, and records each file the compiler begins. Collector keeps each reported error
 * with its code, file, line and message as narrow strings. Compile runs CompileProgram with both
 * and, on success, reads the bytes back into the Result's Module, failing the test if they do not
 * read. CompileText is the one-file form of Compile.
 */
#pragma once
// Compiling from memory: files live in a map, errors are collected with their file and line.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ByteCodeReader.h"
#include "Compiler.h"
#include "Definitions.h"
#include "SourceLoader.h"

namespace vptest {

// Widens byte by byte: each byte becomes the char16_t of its unsigned value, so only ASCII text
// keeps its meaning.
inline std::u16string U(const char* s) {
  std::u16string out;
  while (*s) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*s++)));
  return out;
}

// Any code unit of 128 or above becomes '?', so messages are compared only on their ASCII parts.
inline std::string N(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out.push_back(c < 128 ? static_cast<char>(c) : '?');
  return out;
}

class MemoryLoader : public vantra::SourceLoader {
 public:
  std::map<std::u16string, std::u16string> files;
  std::vector<std::u16string> begun;
  void Add(const char* path, const std::string& text) { files[U(path)] = U(text.c_str()); }
  int32_t ResolvePath(const std::u16string& base, const std::u16string& relative, std::u16string* full) override {
    // An empty base or a path beginning with '/' is taken as it stands.
    if (base.empty() || relative.find(u'/') == 0) {
      *full = relative;
      return 0;
    }
    size_t slash = base.find_last_of(u'/');
    std::u16string joined = (slash == std::u16string::npos ? std::u16string() : base.substr(0, slash + 1)) + relative;
    // Fold "dir/../" as a file system would.
    for (size_t up; (up = joined.find(u"/../")) != std::u16string::npos;) {
      size_t start = joined.rfind(u'/', up == 0 ? 0 : up - 1);
      // A "/../" at the very start, or one with no slash before it, ends the folding and leaves
      // the rest of the path unchanged.
      if (start == std::u16string::npos || up == 0) break;
      joined.erase(start, up + 3 - start);
    }
    *full = joined;
    return 0;
  }
  int32_t Load(const std::u16string& path, std::u16string* text) override {
    auto it = files.find(path);
    // An absent path gives 0x80070002, which the compiler returns as rc when an included file
    // cannot be found.
    if (it == files.end()) return static_cast<int32_t>(0x80070002);
    *text = it->second;
    return 0;
  }
  // The key is the path unchanged, so two paths that differ only in case are different files.
  std::u16string PathKey(const std::u16string& path) override { return path; }
  void BeginFile(const std::u16string& path) override { begun.push_back(path); }
};

struct ReportedError {
  int32_t code;
  std::string file;
  uint32_t line;
  std::string message;
};

class Collector : public vantra::CompileStatus {
 public:
  std::vector<ReportedError> errors;
  void Error(int32_t code, const std::u16string& file, uint32_t line, const std::u16string& message) override {
    errors.push_back(ReportedError{code, N(file), line, N(message)});
  }
  std::string Text() const {
    std::string s;
    for (const auto& e : errors) s += e.file + "(" + std::to_string(e.line) + ") - " + e.message + "\n";
    return s;
  }
};

struct Result {
  int32_t rc;
  Collector status;
  std::vector<uint8_t> bytes;
  vantra::Module module;
};

// maxErrors defaults to 100, the count the bad-character test expects to come back.
inline void Compile(MemoryLoader& loader, const char* main, Result* r, uint32_t maxErrors = 100) {
  r->rc = vantra::CompileProgram(U(main), &loader, &r->status, maxErrors, &r->bytes);
  if (r->rc == 0) {
    std::string error;
    // ASSERT in this void helper returns only from Compile, so the calling test goes on and checks
    // rc and the errors itself.
    ASSERT_TRUE(vantra::ReadByteCode(r->bytes.data(), r->bytes.size(), &r->module, &error)) << error;
  }
}

inline void CompileText(const std::string& text, Result* r, const char* name = "/t/main.vantra") {
  MemoryLoader loader;
  loader.Add(name, text);
  Compile(loader, name, r);
}

// The function of the module with this name (for tests that look inside).
inline const vantra::RFunction* FindFunction(const vantra::Module& m, const char* name) {
  // Compares each function's name, looked up in the constants table, and returns the first match,
  // or nullptr if none matches.
  for (const auto& f : m.functions)
    if (N(m.constants[f.name].s) == name) return &f;
  return nullptr;
}

}  // namespace vptest
