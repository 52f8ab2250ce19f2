#pragma once
// The whole program while it is compiled: its files and trees, the declarations found in them,
// and the tables that become the byte-code file.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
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

struct Constant {
  uint32_t kind;
  uint64_t bits;  // Int, Money: the int64; Double: its bits
  std::u16string text;
};

class ConstPool {
 public:
  uint32_t Int(int64_t v);
  uint32_t Double(double v);
  uint32_t Money(int64_t v);
  uint32_t String(const char16_t* p, uint32_t n);
  uint32_t String(const std::u16string& s) { return String(s.data(), static_cast<uint32_t>(s.size())); }
  const std::deque<Constant>& Items() const { return items_; }

 private:
  uint32_t Number(uint32_t kind, uint64_t bits);
  // A deque keeps each item where it was made, so the string index can hold views of the items'
  // own text: each string is stored once, and looking one up builds no string.
  std::deque<Constant> items_;
  std::unordered_map<uint64_t, uint32_t> ints_, doubles_, money_;
  std::unordered_map<std::u16string_view, uint32_t> strings_;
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
