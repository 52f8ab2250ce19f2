#pragma once
// The syntax tree. Nodes live in the compile's Arena; names point into the source text (or into
// the arena for unescaped strings and dotted names), which outlives the tree.
#include <cstdint>
#include <vector>

#include "Token.h"

namespace vantra {

struct Str {
  const char16_t* p;
  uint32_t n;
  bool Is(const char16_t* s) const {
    uint32_t i = 0;
    for (; i < n; ++i)
      if (s[i] != p[i]) return false;
    return s[i] == 0;
  }
  bool operator==(const Str& o) const {
    if (n != o.n) return false;
    for (uint32_t i = 0; i < n; ++i)
      if (p[i] != o.p[i]) return false;
    return true;
  }
};

enum ExprKind : uint8_t {
  E_ERROR, E_NULL, E_TRUE, E_FALSE, E_INT, E_DOUBLE, E_MONEY, E_STRING, E_NAME, E_THIS, E_SUPER,
  E_ARRAY, E_MAP, E_LAMBDA, E_UNARY, E_BINARY, E_AND, E_OR, E_COND, E_ASSIGN, E_INCDEC, E_CALL,
  E_MEMBER, E_INDEX, E_NEW, E_FIBER, E_CONV
};

struct FunctionDecl;

// One expression. Lists (arguments, elements, map entries key then value) link through next.
struct Expr {
  ExprKind kind;
  uint8_t op;       // E_UNARY/E_BINARY/E_ASSIGN: the operator's token kind; E_CONV: ConvType
  uint8_t flags;    // kRefArg on an argument; E_INCDEC: kPrefix, kDecrement
  uint32_t line;
  Expr* next;
  union {
    struct { Expr* a; Expr* b; Expr* c; };  // operands; E_CALL: a callee, b arguments, c unused
    struct { Expr* object; Str name; };     // E_MEMBER (object.name); E_NAME/E_NEW use name only
    int64_t i;                              // E_INT, E_MONEY
    double d;                               // E_DOUBLE
    Str text;                               // E_STRING
    FunctionDecl* fn;                       // E_LAMBDA
  };
  Expr* args;       // E_NEW: constructor arguments
  uint32_t count;   // E_CALL/E_NEW/E_ARRAY/E_MAP: number of list items
};

// Distinct bits: an argument can be a prefix ++/-- as well as (or instead of) a ref argument.
constexpr uint8_t kPrefix = 1;
constexpr uint8_t kDecrement = 2;
constexpr uint8_t kRefArg = 4;

enum StmtKind : uint8_t {
  S_EMPTY, S_EXPR, S_VAR, S_BLOCK, S_IF, S_WHILE, S_DO, S_FOR, S_FOREACH, S_SWITCH, S_BREAK,
  S_CONTINUE, S_RETURN, S_GOTO, S_LABEL, S_TRY, S_THROW, S_DELETE, S_INCLUDE, S_FUNCTION,
  S_CLASS, S_ENUM, S_NAMESPACE, S_EXTERN, S_PAGE_TEXT
};

struct VarItem {
  Str name;
  uint32_t line;
  Expr* init;
  VarItem* next;
};

struct CaseClause {
  Expr* value;  // null: default
  uint32_t line;
  struct Stmt* body;
  CaseClause* next;
};

struct ClassDecl;
struct EnumDecl;

struct Stmt {
  StmtKind kind;
  uint8_t type;       // S_VAR/S_FOREACH: ConvType of the declaration (0: var)
  bool flag;          // S_TRY: has a catch variable; S_EXTERN: a variable list
  uint32_t line;
  uint32_t endLine;   // S_BLOCK and bodies: line of the closing brace
  Stmt* next;
  Expr* a;            // condition, expression, value
  Expr* b;            // S_FOR: step
  Stmt* body;         // loop/if/try body, block items, namespace items
  Stmt* other;        // else branch, catch body, S_FOR init
  Stmt* finallyBody;  // S_TRY: the finally block, or null
  Str name;           // label, goto target, catch variable, namespace/foreach name, include path
  VarItem* vars;      // S_VAR, S_EXTERN variables
  CaseClause* cases;  // S_SWITCH
  FunctionDecl* fn;   // S_FUNCTION, S_EXTERN function
  ClassDecl* cls;     // S_CLASS (interfaces too)
  EnumDecl* en;       // S_ENUM
  uint32_t includeFile;  // S_INCLUDE: the program's file index, or kNoFile when not compiled here
};

constexpr uint32_t kNoFile = 0xFFFFFFFFu;

struct Param {
  Str name;
  uint32_t line;
  uint8_t type;
  bool isRef;
  bool isRest;         // "...name": an Array of the arguments past the others; always last
  Expr* defaultValue;  // "= expr": the value when the argument is missing (or null)
  Param* next;
};

enum FunctionKind : uint8_t {
  FK_FUNCTION, FK_METHOD, FK_CONSTRUCTOR, FK_GETTER, FK_SETTER, FK_OPERATOR, FK_LAMBDA,
  FK_EXTERN, FK_INTERFACE_METHOD, FK_INNER  // FK_INNER: a named function inside a function
};

struct FunctionDecl {
  Str name;             // operators: the operator's text
  uint32_t line;
  uint32_t endLine;
  uint32_t fileIndex;
  FunctionKind kind;
  bool isStatic;
  bool isVirtual;
  uint8_t returnType;   // 0 none, kVoidType, or a ConvType
  Param* params;
  uint32_t paramCount;
  Stmt* body;           // null when only declared, or not parsed yet (lazy)
  bool lazy;            // the body is parsed when the function is compiled
  LexState bodyStart;   // lazy: the lexer just after the body's "{"
  uint32_t openLine;    // lazy: the line of that "{"
  Str library;          // extern "library" function
  uint32_t index;       // function table index, set by the resolver
  struct ClassEntry* owner;
  struct Scope* scope;  // the namespace scope the declaration stands in
};

constexpr uint8_t kVoidType = 0xFF;

inline bool HasRestParam(const FunctionDecl* fn) {
  const Param* last = fn->params;
  while (last && last->next) last = last->next;
  return last && last->isRest;
}

enum MemberKind2 : uint8_t { CM_FIELD, CM_METHOD, CM_PROPERTY, CM_OPERATOR };

struct ClassMember {
  MemberKind2 kind;
  bool isStatic;
  uint8_t type;          // fields: ConvType or 0
  uint32_t line;
  Str name;
  Expr* init;            // fields
  FunctionDecl* fn;      // methods, constructors, operators
  FunctionDecl* getter;  // properties
  FunctionDecl* setter;
  bool declaredGet;      // interface properties
  ClassMember* next;
};

struct NameRef {
  Str name;  // dotted, as written without blanks
  uint32_t line;
  NameRef* next;
};

struct ClassDecl {
  Str name;
  uint32_t line;
  uint32_t fileIndex;
  bool isPartial;
  bool isInterface;
  NameRef* bases;
  ClassMember* members;
  struct Scope* scope;
};

struct EnumItem {
  Str name;
  uint32_t line;
  Expr* value;
  EnumItem* next;
};

struct EnumDecl {
  Str name;
  uint32_t line;
  EnumItem* items;
};

// One definition, as the definition finder lists it; includes keep their place in the order.
struct DefRecord {
  Str name;
  uint32_t line;
  const char16_t* type;  // null: an include of `include`
  Stmt* include;
};

struct ParsedFile {
  Stmt* items = nullptr;
  std::vector<DefRecord> defs;
  bool page = false;
};

}  // namespace vantra
