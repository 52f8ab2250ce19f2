// Ordinals 10 and 11: go to definition and find references from a line and column.
#include <new>

#include "CDefinitionList.h"
#include "CFileLoader.h"
#include "CReferenceList.h"
#include "VantraParser.h"
#include "core/Navigate.h"

namespace {

// Both ordinals: the arguments checked and turned into the core's types, the core's look-up run
// with the texts in place of their files, and its answer handed out as the list object.
template <class TItem, class TList, class TInterface>
HRESULT Answer(const wchar_t* file, unsigned int line, unsigned int column, const wchar_t* const* files,
               unsigned int fileCount, const VpSourceText* texts, unsigned int count,
               int32_t (*lookUp)(const std::u16string&, uint32_t, uint32_t, const std::vector<std::u16string>&,
                                 vantra::SourceLoader*, std::vector<TItem>*),
               TInterface** list) {
  if (!list) return E_POINTER;
  *list = nullptr;
  if (!file || !*file || line == 0 || column == 0 || (fileCount && !files) || (count && !texts)) return E_INVALIDARG;
  std::vector<std::u16string> others;
  for (unsigned int i = 0; i < fileCount; ++i)
    if (files[i] && *files[i]) others.emplace_back(reinterpret_cast<const char16_t*>(files[i]));
  CFileLoader loader(nullptr);
  loader.UseTexts(texts, count);
  std::vector<TItem> found;
  HRESULT hr = lookUp(reinterpret_cast<const char16_t*>(file), line, column, others, &loader, &found);
  if (FAILED(hr)) return hr;
  TList* result = new (std::nothrow) TList(std::move(found));
  if (!result) return E_OUTOFMEMORY;
  *list = result;
  return S_OK;
}

}  // namespace

VPAPI VpDefinitionAt(const wchar_t* file, unsigned int line, unsigned int column, const wchar_t* const* files,
                     unsigned int fileCount, const VpSourceText* texts, unsigned int count,
                     IVantraDefinitionList** list) {
  return Answer<vantra::Definition, CDefinitionList>(file, line, column, files, fileCount, texts, count,
                                                     vantra::DefinitionAt, list);
}

VPAPI VpFindReferences(const wchar_t* file, unsigned int line, unsigned int column, const wchar_t* const* files,
                       unsigned int fileCount, const VpSourceText* texts, unsigned int count,
                       IVantraReferenceList** list) {
  return Answer<vantra::Reference, CReferenceList>(file, line, column, files, fileCount, texts, count,
                                                   vantra::ReferencesAt, list);
}
