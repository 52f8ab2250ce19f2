#pragma once
// How the language core reaches files: the DLL reads them through Windows, the fuzzer and the
// benchmark from memory or the host's file system.
#include <cstdint>
#include <string>

namespace vantra {

class SourceLoader {
 public:
  virtual ~SourceLoader() = default;
  // The full path of `relative`, resolved against the folder of the full path `base` (base
  // empty: `relative` is the starting file's path). Returns 0 or a failure code.
  virtual int32_t ResolvePath(const std::u16string& base, const std::u16string& relative,
                              std::u16string* full) = 0;
  // Reads and decodes the whole file. Returns 0 or a failure code (an HRESULT in the DLL).
  virtual int32_t Load(const std::u16string& fullPath, std::u16string* text) = 0;
  // Two full paths name the same file when their keys are equal.
  virtual std::u16string PathKey(const std::u16string& fullPath) = 0;
  // Told before each file is read.
  virtual void BeginFile(const std::u16string& /*fullPath*/) {}
};

// True when the path names a page (ends in ".asp", any case).
bool IsPagePath(const std::u16string& path);

}  // namespace vantra
