#pragma once
// The two passes behind SymbolIndex::Resolve: first every global, class, member and enum of all
// the files (uses may come before declarations, across files), then every statement and
// expression, with the locals of the blocks and functions around each name.
#include <string>
#include <unordered_map>
#include <vector>

#include "SymbolIndex.h"

namespace vantra {

struct ClassInfo {
  uint32_t symbol;
  std::vector<ClassDecl*> decls;
  std::vector<std::u16string> prefixes;  // the namespaces around the first declaration, outermost first
  ClassInfo* base = nullptr;
  bool resolving = false;
  bool resolved = false;
  std::unordered_map<std::u16string, uint32_t> members;  // its own, statics included
};

class SymbolWalker {
 public:
  explicit SymbolWalker(SymbolIndex* index) : ix_(index) {}
  void Run();

 private:
  struct Local {
    Str name;
    uint32_t symbol;
  };
  struct Function {
    ClassInfo* cls;
    bool isStatic;
    size_t floor;  // locals below it belong to functions this one cannot see
  };

  // Declarations.
  void DeclareItems(Stmt* items);
  uint32_t DeclareGlobal(const Str& name, uint32_t line, const char16_t* type, bool isScope);
  void DeclareClass(ClassDecl* d);
  void DeclareMembers(ClassInfo* c, ClassDecl* d, uint32_t file);
  void ResolveBase(ClassInfo* c);
  void TypeGlobals(Stmt* items);

  // Look-ups.
  uint32_t LookupGlobal(const std::u16string& name) const;
  uint32_t FindLocal(const Str& name) const;
  uint32_t FindMember(ClassInfo* c, const Str& name) const;
  uint32_t ResolveName(const Str& name) const;
  ClassInfo* ClassNamed(const Str& name) const;
  ClassInfo* ClassOf(Expr* e);
  uint32_t MemberOf(Expr* member);

  // Uses.
  void WalkItems(Stmt* items);
  void WalkFunction(FunctionDecl* fn, ClassInfo* cls, bool isStatic, bool seesOuter);
  void WalkClass(ClassDecl* d);
  void WalkStatements(Stmt* s);
  void WalkStatement(Stmt* s);
  void WalkExpr(Expr* e);
  void BindLocal(const Str& name, uint32_t line, const char16_t* type, ClassInfo* valueClass);
  void Use(const Str& name, uint32_t symbol);

  SymbolIndex* ix_;
  uint32_t file_ = 0;
  std::vector<std::u16string> prefixes_{std::u16string()};  // "", then "A.", "A.B." inside namespaces
  std::vector<Local> locals_;
  std::vector<Function> functions_;
  unsigned depth_ = 0;
};

}  // namespace vantra
