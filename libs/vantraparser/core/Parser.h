#pragma once
// Recursive-descent parser from tokens to the syntax tree. It recovers from errors: each error
// is reported once, the parser skips to a point where a statement can start again, and it
// always advances, so half-typed code gives errors but never a crash or a hang.
#include <cstdint>

#include "Arena.h"
#include "Ast.h"
#include "Diagnostics.h"
#include "Lexer.h"

namespace vantra {

class Parser {
 public:
  Parser(Arena* arena, const char16_t* text, uint32_t length, uint32_t fileIndex, bool page,
         DiagSink* diag, ParsedFile* out, bool lazyBodies = false, const LexState* resume = nullptr);
  void ParseFile();
  // After a lazy body's "{": its statements, up to and including the matching "}".
  Stmt* ParseBody(uint32_t openLine, uint32_t* endLine);

 private:
  struct DepthGuard;
  // Tokens.
  void Advance();
  const Token& Peek(unsigned n);  // n = 1: the token after the current one
  bool Accept(TokenKind k);
  bool Expect(TokenKind k, const char* what);
  void ErrorAt(uint32_t line, const std::u16string& message);
  void Error(const char* message);
  void ErrorExpected(const char* what);
  void Synchronize();
  void SkipBody();
  Str TokenStr() const { return Str{cur_.text, cur_.length}; }
  Str StringValue(const Token& t);
  bool IsName() const { return cur_.kind == T_IDENT || cur_.kind == K_GET || cur_.kind == K_SET || cur_.kind == K_FINALLY; }
  bool ExpectName(Str* name, const char* what);
  bool ExpectMemberName(Str* name);
  Str DottedName(uint32_t* line);
  void Def(Str name, uint32_t line, const char16_t* type);
  bool Stopped() const;

  // Declarations.
  Stmt* TopLevelItem(bool inNamespace);
  Stmt* FunctionDeclaration(FunctionKind kind, bool isStatic, bool isVirtual);
  FunctionDecl* FunctionRest(FunctionKind kind, Str name, uint32_t line, uint8_t returnType,
                             bool needBody);
  Param* Parameters(uint32_t* count);
  Stmt* ClassDeclaration(bool partial, bool isInterface);
  ClassMember* ClassMemberDecl(ClassDecl* cls);
  ClassMember* PropertyDecl(ClassDecl* cls, bool isStatic);
  Stmt* EnumDeclaration();
  Stmt* NamespaceDeclaration();
  Stmt* ExternDeclaration();
  Stmt* IncludeDirective();
  uint8_t TypeOf(TokenKind k) const;

  // Statements.
  Stmt* Statement();
  Stmt* Block();
  Stmt* BlockBody(uint32_t openLine, uint32_t* endLine);
  Stmt* VarDeclaration(uint8_t type, bool defineGlobals);
  Stmt* IfStatement();
  Stmt* WhileStatement();
  Stmt* DoStatement();
  Stmt* ForStatement();
  Stmt* SwitchStatement();
  Stmt* TryStatement();
  Stmt* SimpleStatement(StmtKind kind);
  Stmt* PageText();
  Stmt* PageExpression();
  Stmt* NewStmt(StmtKind kind, uint32_t line);

  // Expressions.
  Expr* Expression();
  Expr* Assignment();
  Expr* Conditional();
  Expr* Binary(int level);
  Expr* Unary();
  Expr* Postfix(Expr* e);
  Expr* Primary();
  Expr* Arguments(TokenKind close, uint32_t* count, bool allowRef);
  Expr* MapLiteral();
  Expr* Lambda();
  Expr* NewExpr(ExprKind kind, uint32_t line);
  Expr* ErrorExpr();

  Arena* arena_;
  Lexer lexer_;
  uint32_t fileIndex_;
  bool page_;
  DiagSink* diag_;
  ParsedFile* out_;
  Token cur_;
  Token ahead_[3];
  unsigned aheadCount_ = 0;
  bool panic_ = false;
  unsigned depth_ = 0;
  unsigned functionDepth_ = 0;  // > 0 inside a function body: globals are not defined there
  unsigned errors_ = 0;
  bool lazyBodies_ = false;
  uint64_t consumed_ = 0;
  uint32_t prevLine_ = 0;  // line of the last token taken
  // A declaration met inside a function body means a '}' is missing: the bodies end there so
  // that the declaration is read at the top level.
  bool unwind_ = false;  // tokens taken so far: loops check that they advance
};

// Parses one file into `out`, using the arena for the tree. With lazyBodies, the bodies of
// declared functions and methods are only skipped (FunctionDecl::lazy): the compiler parses
// each one with ParseLazyBody when it generates it, so a whole program's tree never has to be
// in memory at once.
void ParseSource(Arena* arena, const char16_t* text, uint32_t length, uint32_t fileIndex, bool page,
                 DiagSink* diag, ParsedFile* out, bool lazyBodies = false);
Stmt* ParseLazyBody(Arena* arena, const char16_t* text, uint32_t length, uint32_t fileIndex, bool page,
                    DiagSink* diag, const FunctionDecl* fn, uint32_t* endLine);

}  // namespace vantra
