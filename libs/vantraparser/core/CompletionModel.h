#pragma once
// What completion knows of a program: the declarations of a file and the files it includes, by
// qualified name, and what stands around a line of the file (locals, the method's class, the
// namespace).
#include <memory>
#include <string>
#include <vector>

#include "Arena.h"
#include "Ast.h"
#include "Completion.h"

namespace vantra {

// A declaration by its qualified name ("Geo.dist"). Partial classes have one entry per part.
struct CompletionDecl {
  std::u16string qualified;
  std::u16string scope;  // the namespace prefix it stands in ("Geo."), where its own names resolve
  CompletionKind kind;   // CK_FUNCTION, CK_CLASS, CK_INTERFACE, CK_ENUM, CK_ENUM_MEMBER, CK_NAMESPACE, CK_VARIABLE
  FunctionDecl* fn;
  ClassDecl* cls;
  uint8_t type;  // variables: the declared ConvType or 0
  Expr* init;
};

struct CompletionLocal {
  Str name;
  CompletionKind kind;  // CK_LOCAL, CK_PARAMETER or CK_FUNCTION (a function declared in a function)
  uint8_t type;
  Expr* init;
  FunctionDecl* fn;
};

// `name = value` met before the caret, so that `x = new C;` tells what x is.
struct CompletionAssignment {
  Str name;
  Expr* value;
};

struct CaretScope {
  std::vector<CompletionLocal> locals;  // outermost first: a later one hides an earlier one
  std::vector<CompletionAssignment> assigned;
  ClassDecl* cls = nullptr;  // the class whose method holds the caret
  bool isStatic = false;
  std::u16string nsPrefix;  // "Geo." inside namespace Geo
};

class CompletionProgram {
 public:
  // Reads and parses the file and every file it includes (once each); included files that
  // cannot be read are passed over.
  int32_t Load(const std::u16string& file, SourceLoader* loader);
  const std::u16string& Text() const { return *texts_.front(); }
  const std::vector<CompletionDecl>& Decls() const { return decls_; }
  // The declaration named `name` seen from namespace `prefix` (inner namespaces first).
  const CompletionDecl* Resolve(const std::u16string& prefix, const std::u16string& name) const;
  const CompletionDecl* FindQualified(const std::u16string& qualified) const;
  // What stands around `line` (from 1) of the loaded file.
  void ScopeAt(uint32_t line, CaretScope* scope) const;

 private:
  int32_t Visit(const std::u16string& full, SourceLoader* loader);
  void Declare(Stmt* items, const std::u16string& prefix);

  Arena arena_;
  std::vector<std::unique_ptr<std::u16string>> texts_;
  std::vector<std::u16string> seen_;
  std::vector<ParsedFile> parsed_;
  std::vector<CompletionDecl> decls_;
};

}  // namespace vantra
