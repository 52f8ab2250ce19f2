// The library's exports, bound by ordinal through VantraParser.def.
#include <new>

#include "CCompletionList.h"
#include "CDefinitionList.h"
#include "CFileLoader.h"
#include "VantraParser.h"
#include "core/Completion.h"
#include "core/Compiler.h"
#include "core/Definitions.h"

namespace {

// Adapts the core's error callback to IVantraCompilerStatus::ReportError, passing the line as an
// int and the strings as wchar_t. With a null status, errors are dropped.
class CStatusSink final : public vantra::CompileStatus {
 public:
  explicit CStatusSink(IVantraCompilerStatus* status) : status_(status) {}
  void Error(int32_t code, const std::u16string& file, uint32_t line, const std::u16string& message) override {
    if (status_)
      status_->ReportError(code, static_cast<int>(line), reinterpret_cast<const wchar_t*>(file.c_str()),
                           reinterpret_cast<const wchar_t*>(message.c_str()));
  }

 private:
  IVantraCompilerStatus* status_;
};

const char16_t* Chars(const wchar_t* s) { return reinterpret_cast<const char16_t*>(s); }

// Write may accept fewer bytes than offered, so the loop resumes from the accepted count. A
// zero-byte write is treated as a full medium so the loop cannot spin. Chunks are capped so each
// fits a ULONG: 0x18000000 bytes go out as 0x10000000 and then 0x08000000.
HRESULT WriteAll(ISequentialStream* output, const std::vector<uint8_t>& bytes) {
  size_t at = 0;
  while (at < bytes.size()) {
    ULONG chunk = static_cast<ULONG>(bytes.size() - at > 0x10000000 ? 0x10000000 : bytes.size() - at);
    ULONG written = 0;
    HRESULT hr = output->Write(bytes.data() + at, chunk, &written);
    if (FAILED(hr)) return hr;
    if (written == 0) return STG_E_MEDIUMFULL;
    at += written;
  }
  return S_OK;
}

unsigned int MaxErrors(IVantraCompilerStatus* status) {
  unsigned int asked = 0;
  // A failed query and an answer of 0 both give the default of 100.
  if (status && SUCCEEDED(status->QueryOption(VP_OPTION_MAX_ERRORS, &asked)) && asked) return asked;
  return 100;
}

// Both compile exports: the files come from the disk, or from the given texts where a path matches.
HRESULT CompileWith(const wchar_t* sourcePath, const VpSourceText* texts, unsigned int count,
                    ISequentialStream* output, IVantraCompilerStatus* status) {
  // Names of locals for a debugger, only when asked: an ordinary compile's bytes stay the same.
  unsigned int debugNames = 0;
  // A failing QueryOption may still have written the value, so it is reset. Any value other than 1
  // leaves debug names off.
  if (status && FAILED(status->QueryOption(VP_OPTION_DEBUG_NAMES, &debugNames))) debugNames = 0;
  CFileLoader loader(status);
  loader.UseTexts(texts, count);
  CStatusSink sink(status);
  std::vector<uint8_t> bytes;
  // Bytes reach the output only after the whole compile has succeeded, so a failed compile writes
  // nothing.
  HRESULT hr = vantra::CompileProgram(Chars(sourcePath), &loader, &sink, MaxErrors(status), &bytes, nullptr, debugNames == 1);
  if (SUCCEEDED(hr)) hr = WriteAll(output, bytes);
  return hr;
}

}  // namespace

VPAPI VpCompile(const wchar_t* sourcePath, INT_PTR reserved1, ISequentialStream* output,
                INT_PTR reserved2, IVantraCompilerStatus* status, INT_PTR reserved3) {
  HRESULT hr;
  // Nonzero reserved arguments or an empty path are rejected before any file is read.
  if (!sourcePath || !*sourcePath || reserved1 || reserved2 || reserved3) hr = E_INVALIDARG;
  else if (!output) hr = E_POINTER;
  else hr = CompileWith(sourcePath, nullptr, 0, output, status);
  // EndCompile gets every outcome, argument errors included, with the exact value about to be
  // returned.
  if (status) status->EndCompile(hr);
  return hr;
}

VPAPI VpCompileInTexts(const wchar_t* sourcePath, const VpSourceText* texts, unsigned int count,
                       ISequentialStream* output, IVantraCompilerStatus* status) {
  HRESULT hr;
  // A nonzero count needs a texts array; a count of 0 with null texts reads every file from the
  // disk.
  if (!sourcePath || !*sourcePath || (count && !texts)) hr = E_INVALIDARG;
  else if (!output) hr = E_POINTER;
  else hr = CompileWith(sourcePath, texts, count, output, status);
  if (status) status->EndCompile(hr);
  return hr;
}

VPAPI VpCheckTexts(const wchar_t* startFile, const VpSourceText* texts, unsigned int count,
                   IVantraCompilerStatus* status) {
  HRESULT hr;
  if (!startFile || !*startFile || (count && !texts)) hr = E_INVALIDARG;
  else {
    CFileLoader loader(status);
    loader.UseTexts(texts, count);
    CStatusSink sink(status);
    // The byte code is made and dropped: name errors are found only while generating it.
    std::vector<uint8_t> bytes;
    // Debug names are not asked for, and the bytes are freed when the function returns.
    hr = vantra::CompileProgram(Chars(startFile), &loader, &sink, MaxErrors(status), &bytes);
  }
  if (status) status->EndCompile(hr);
  return hr;
}

VPAPI VpFindDefinitions(const wchar_t* startFile, const wchar_t* name, IVantraDefinitionList** list) {
  // Ordinal 5 is ordinal 6 with no texts, so every file is read from the disk.
  return VpFindDefinitionsInTexts(startFile, name, nullptr, 0, list);
}

VPAPI VpFindDefinitionsInTexts(const wchar_t* startFile, const wchar_t* name, const VpSourceText* texts,
                               unsigned int count, IVantraDefinitionList** list) {
  // *list is nulled before the argument checks, so every failure leaves it null.
  if (!list) return E_POINTER;
  *list = nullptr;
  if (!startFile || !*startFile || !name || (count && !texts)) return E_INVALIDARG;
  // With no status, BeginFile does nothing and look-ups report no errors.
  CFileLoader loader(nullptr);
  loader.UseTexts(texts, count);
  std::vector<vantra::Definition> found;
  HRESULT hr = vantra::FindDefinitions(Chars(startFile), Chars(name), &loader, &found);
  if (FAILED(hr)) return hr;
  // The nothrow form of new turns an allocation failure into E_OUTOFMEMORY instead of an
  // exception. The new object's count of 1 is the caller's reference.
  CDefinitionList* result = new (std::nothrow) CDefinitionList(std::move(found));
  if (!result) return E_OUTOFMEMORY;
  *list = result;
  return S_OK;
}

VPAPI VpCompleteInTexts(const wchar_t* file, unsigned int offset, const VpSourceText* texts, unsigned int count,
                        IVantraCompletionList** list) {
  if (!list) return E_POINTER;
  *list = nullptr;
  if (!file || !*file || (count && !texts)) return E_INVALIDARG;
  CFileLoader loader(nullptr);
  loader.UseTexts(texts, count);
  std::vector<vantra::CompletionItem> items;
  HRESULT hr = vantra::FindCompletions(Chars(file), offset, &loader, &items);
  if (FAILED(hr)) return hr;
  // As for definitions: on success the caller receives the list's only reference.
  CCompletionList* result = new (std::nothrow) CCompletionList(std::move(items));
  if (!result) return E_OUTOFMEMORY;
  *list = result;
  return S_OK;
}
