#pragma once
// The whole program while it is compiled: its files and trees, the declarations found in them,
// and the tables that become the byte-code file.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Arena.h"
#include "Ast.h"
#include "ByteCodeFormat.h"
#include "PackedLines.h"

namespace vantra {

struct SourceFile {
  std::u16string path;
  std::u16string text;
  ParsedFile parsed;
};

enum SymbolKind : uint8_t {
  SYM_FUNCTION, SYM_CLASS, SYM_ENUM, SYM_ENUM_MEMBER, SYM_NAMESPACE, SYM_GLOBAL, SYM_HOST_FUNCTION
};

struct ClassEntry;

struct Symbol {
  SymbolKind kind;
  uint8_t type;        // SYM_GLOBAL: declared ConvType
  uint32_t index;      // function, class or global index
  int64_t value;       // SYM_ENUM_MEMBER
  uint32_t file;
  uint32_t line;
  FunctionDecl* fn;    // SYM_FUNCTION, SYM_HOST_FUNCTION
  ClassEntry* cls;      // SYM_CLASS
};

// A namespace scope; the root has an empty prefix.
struct Scope {
  std::u16string prefix;  // "Geo." for namespace Geo
  Scope* parent;
};

struct MemberInfo {
  uint32_t kind;        // MK_METHOD, MK_GETTER, MK_SETTER, MK_OPERATOR
  uint32_t function;
  bool isVirtual;
  FunctionDecl* fn;
};

struct ClassEntry {
  std::u16string name;  // qualified
  uint32_t index;
  uint32_t file, line;
  bool isInterface;
  bool resolved, resolving;
  std::vector<ClassDecl*> decls;
  ClassEntry* base;
  std::vector<ClassEntry*> interfaces;
  std::vector<std::u16string> fieldNames;  // every slot, inherited first
  std::vector<uint8_t> fieldTypes;
  std::unordered_map<std::u16string, uint32_t> fieldSlots;
  // Instance members by name (inherited included, overrides replacing); getters and setters
  // by property name.
  std::unordered_map<std::u16string, MemberInfo> methods, getters, setters, operators;
  std::unordered_map<std::u16string, uint32_t> staticFields;  // name → global index
  std::unordered_map<std::u16string, MemberInfo> staticMethods;
  std::vector<std::pair<std::u16string, MemberInfo>> memberOrder;  // for the class table
  uint32_t constructor;
  FunctionDecl* constructorDecl;  // the source's constructor, or null
  Scope* scope;
};

struct FuncEntry {
  std::u16string name;
  uint32_t flags;
  uint32_t cls;  // class index or kNoIndex
  uint32_t params;
  uint32_t registers;
  uint32_t file, line;
  FunctionDecl* decl;  // null for the chunk and generated constructors
  ClassEntry* owner;
  Scope* scope;
  bool compiled;
  std::vector<uint32_t> captures;
  std::vector<uint32_t> code;
  PackedLines lines;
  std::vector<HandlerEntry> handlers;
  std::vector<LocalRange> locals;  // written only when debugNames is set
};

struct GlobalEntry {
  std::u16string name;
  uint32_t flags;
  uint32_t library;  // constant index or kNoIndex
  uint8_t type;
};

// One constant: a number's bits (Int, Money: the int64; Double: its bits), or for a string the
// index of its text in the pool.
struct Constant {
  uint32_t kind;
  uint64_t bits;
};

// The program's constants, each stored once. A large program has a hundred thousand of them and
// keeps them all until the byte code is written, so an item is 16 bytes, a string's text is
// kept once, and the index is an open-addressed table of item numbers rather than a map node per
// constant; a look-up builds no string.
class ConstPool {
 public:
  uint32_t Int(int64_t v);
  uint32_t Double(double v);
  uint32_t Money(int64_t v);
  uint32_t String(const char16_t* p, uint32_t n);
  uint32_t String(const std::u16string& s) { return String(s.data(), static_cast<uint32_t>(s.size())); }
  size_t Count() const { return items_.size(); }
  const Constant& Item(size_t i) const { return items_[i]; }
  const std::u16string& Text(const Constant& k) const { return texts_[static_cast<size_t>(k.bits)]; }

 private:
  uint32_t Find(uint32_t kind, uint64_t bits, const char16_t* p, uint32_t n, uint64_t hash);
  bool Same(const Constant& k, uint32_t kind, uint64_t bits, const char16_t* p, uint32_t n) const;
  void Grow();
  static uint64_t HashOf(const Constant& k, const std::u16string* text);
  // Deques: growing one copies nothing already made.
  std::deque<Constant> items_;
  std::deque<std::u16string> texts_;
  std::vector<uint32_t> slots_;  // item number + 1, or 0 for an empty slot; a power of two long
};

struct CompileUnit {
  Arena arena;
  std::vector<std::unique_ptr<SourceFile>> files;
  std::vector<std::unique_ptr<Scope>> scopes;
  std::vector<std::unique_ptr<ClassEntry>> classes;
  std::unordered_map<std::u16string, Symbol> symbols;  // by qualified name
  // A deque: a program of many functions grows it without copying every entry made so far.
  std::deque<FuncEntry> functions;
  std::vector<GlobalEntry> globals;
  ConstPool constants;
  bool page = false;
  bool debugNames = false;  // write the LOCL section (the names of locals) for a debugger
  uint32_t mainFunction = 0xFFFFFFFFu;
};

}  // namespace vantra
