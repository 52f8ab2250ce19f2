#pragma once
// Every name in a set of files tied to the declaration it means: locals and parameters by the
// block and function they stand in (closures see the enclosing function's locals), members
// through the class of the object when it is known, the rest through the program's globals.
// Go to definition and find references both ask it "what is at this line and column".
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Arena.h"
#include "Ast.h"
#include "SourceLoader.h"

namespace vantra {

constexpr uint32_t kNoOffset = 0xFFFFFFFFu;

struct ClassInfo;

// One declared thing. A declaration whose name is not in the text (a setter's implicit `value`)
// has no offset, only a line.
struct SymbolInfo {
  uint32_t file;
  uint32_t offset;
  uint32_t line;
  const char16_t* type;     // "variable", "parameter", "function", "class", "method", ...
  ClassInfo* valueClass;    // the class of the value it holds, when a `new` says so
  ClassInfo* members;       // a class: its own entry
  bool isScope;             // a namespace, class or enum: `X.name` names a member of it
  bool ambiguous;           // a global declared more than once (a clash, or files that do not
                            // include each other): only the look-up by name lists them all
  std::u16string qualified; // globals: the name with its namespaces
};

// One place a name stands in the text, declarations included.
struct SymbolUse {
  uint32_t file;
  uint32_t offset;
  uint32_t length;
  uint32_t symbol;
};

struct IndexedFile {
  std::u16string path;
  std::u16string key;
  std::u16string text;
  std::vector<uint32_t> lineStarts;
  ParsedFile parsed;
  // Line (from 1) and column (from 1) of an offset, and back; kNoOffset when off the text.
  uint32_t LineOf(uint32_t offset) const;
  uint32_t OffsetOf(uint32_t line, uint32_t column) const;
  std::u16string LineText(uint32_t line) const;
};

class SymbolIndex {
 public:
  explicit SymbolIndex(SourceLoader* loader);
  SymbolIndex(const SymbolIndex&) = delete;
  SymbolIndex& operator=(const SymbolIndex&) = delete;
  ~SymbolIndex();

  // Reads a file and, depth first, the files it includes, each once. Returns 0 or the failure of
  // reading `path` itself; included files that cannot be read are passed over.
  int32_t AddFile(const std::u16string& path);
  // Ties every name of the added files to its declaration. Call once, after the last AddFile.
  void Resolve();

  // The file of a full path (kNoOffset when it was not added).
  uint32_t FindFile(const std::u16string& fullPath) const;
  // The use under line and column of a file (a caret just after a name counts), or null.
  const SymbolUse* UseAt(uint32_t file, uint32_t line, uint32_t column) const;
  // The name-like word under a position, for a look-up by name when no use is known there.
  std::u16string WordAt(uint32_t file, uint32_t line, uint32_t column) const;

  const std::vector<IndexedFile*>& Files() const { return fileList_; }
  const std::vector<SymbolUse>& Uses() const { return uses_; }
  const SymbolInfo& Symbol(uint32_t id) const { return symbols_[id]; }

 private:
  friend class SymbolWalker;
  uint32_t AddSymbol(uint32_t file, const Str& name, uint32_t line, const char16_t* type);
  void AddUse(uint32_t file, const Str& name, uint32_t symbol);

  SourceLoader* loader_;
  Arena arena_;
  std::vector<std::unique_ptr<IndexedFile>> files_;
  std::vector<IndexedFile*> fileList_;
  std::vector<SymbolInfo> symbols_;
  std::vector<SymbolUse> uses_;
  std::vector<std::unique_ptr<ClassInfo>> classes_;
  std::unordered_map<std::u16string, uint32_t> globals_;  // qualified name -> symbol
};

// Name characters as the lexer reads them.
bool IsNameChar(char16_t c);

}  // namespace vantra
