/*
 * Answers go-to-definition and find-references by building a fresh SymbolIndex per call.
 * IndexAndFind loads the starting file, the other files and their includes, resolves names, and
 * finds the use at the given place. DefinitionAt returns that use's declaration, or falls back to
 * FindDefinitions on the word there. ReferencesAt gathers every use of the same symbol, sorts and
 * de-duplicates them, and turns offsets into lines and columns.
 */
#include "Navigate.h"

#include <algorithm>

#include "SymbolIndex.h"

namespace vantra {

namespace {

// Reads the starting file (its failure is the answer) and the others (passed over when they
// cannot be read: a project may list a file that is gone), resolves every name and finds the use
// at the place, if any.
int32_t IndexAndFind(const std::u16string& file, uint32_t line, uint32_t column, const std::vector<std::u16string>& others,
                     SourceLoader* loader, SymbolIndex* index, std::u16string* full, const SymbolUse** use) {
  *use = nullptr;
  // The path is resolved against an empty base.
  int32_t rc = loader->ResolvePath(std::u16string(), file, full);
  if (rc < 0) return rc;
  rc = index->AddFile(*full);
  if (rc < 0) return rc;
  for (const std::u16string& other : others) {
    std::u16string path;
    if (loader->ResolvePath(std::u16string(), other, &path) >= 0) index->AddFile(path);
  }
  // Resolve runs only after every file is added, so a use can bind to a declaration in another
  // file.
  index->Resolve();
  *use = index->UseAt(index->FindFile(*full), line, column);
  return 0;
}

}  // namespace

int32_t DefinitionAt(const std::u16string& file, uint32_t line, uint32_t column, const std::vector<std::u16string>& others,
                     SourceLoader* loader, std::vector<Definition>* out) {
  out->clear();
  SymbolIndex index(loader);
  std::u16string full;
  const SymbolUse* use;
  int32_t rc = IndexAndFind(file, line, column, others, loader, &index, &full, &use);
  if (rc < 0) return rc;
  // An ambiguous symbol does not pick one declaration; it falls back to the word search below.
  if (use && !index.Symbol(use->symbol).ambiguous) {
    const SymbolInfo& symbol = index.Symbol(use->symbol);
    out->push_back(Definition{index.Files()[symbol.file]->path, symbol.line, symbol.type});
    return 0;
  }
  std::u16string word = index.WordAt(index.FindFile(full), line, column);
  // No word, or a number literal, gives an empty list with a result of 0.
  if (word.empty() || (word[0] >= u'0' && word[0] <= u'9')) return 0;
  return FindDefinitions(full, word, loader, out);
}

int32_t ReferencesAt(const std::u16string& file, uint32_t line, uint32_t column, const std::vector<std::u16string>& others,
                     SourceLoader* loader, std::vector<Reference>* out) {
  out->clear();
  SymbolIndex index(loader);
  std::u16string full;
  const SymbolUse* use;
  int32_t rc = IndexAndFind(file, line, column, others, loader, &index, &full, &use);
  // No symbol at the place returns 0 with an empty list.
  if (rc < 0 || !use) return rc;
  std::vector<SymbolUse> same;
  for (const SymbolUse& u : index.Uses())
    if (u.symbol == use->symbol) same.push_back(u);
  // Sorting by file index and then offset puts repeated records of the same place side by side, so
  // unique can drop them.
  std::sort(same.begin(), same.end(), [](const SymbolUse& a, const SymbolUse& b) {
    return a.file != b.file ? a.file < b.file : a.offset < b.offset;
  });
  same.erase(std::unique(same.begin(), same.end(),
                         [](const SymbolUse& a, const SymbolUse& b) { return a.file == b.file && a.offset == b.offset; }),
             same.end());
  for (const SymbolUse& u : same) {
    const IndexedFile& f = *index.Files()[u.file];
    uint32_t l = f.LineOf(u.offset);
    // The column is the offset from the line's start plus 1. A line starting at offset 100 with a
    // use at 104 gives column 5. LineOf counts from 1, hence l − 1.
    out->push_back(Reference{f.path, l, u.offset - f.lineStarts[l - 1] + 1, u.length, f.LineText(l)});
  }
  return 0;
}

}  // namespace vantra
