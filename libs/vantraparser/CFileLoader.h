#pragma once
// Reads script files through Windows for the language core: full paths, any encoding the
// program reads (UTF-16 with either mark, UTF-8 with or without a mark, ANSI).
#include <windows.h>

#include "core/SourceLoader.h"

struct IVantraCompilerStatus;
struct VpSourceText;

class CFileLoader final : public vantra::SourceLoader {
 public:
  explicit CFileLoader(IVantraCompilerStatus* status) : status_(status) {}
  int32_t ResolvePath(const std::u16string& base, const std::u16string& relative, std::u16string* full) override;
  int32_t Load(const std::u16string& fullPath, std::u16string* text) override;
  std::u16string PathKey(const std::u16string& fullPath) override;
  void BeginFile(const std::u16string& fullPath) override;
  // Texts read in place of the files of the same paths; the caller keeps them alive.
  void UseTexts(const VpSourceText* texts, unsigned int count) {
    texts_ = texts;
    textCount_ = count;
  }

 private:
  IVantraCompilerStatus* status_;
  const VpSourceText* texts_ = nullptr;
  unsigned int textCount_ = 0;
};

// A failed Windows call as an HRESULT that never reads as success.
HRESULT LastErrorResult();
