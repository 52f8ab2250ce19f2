// What stands around a line: the walk from the file's top to the caret's line, through the
// namespaces, the function or method, the blocks and the closures that hold it. Lines are all
// the tree records, so a block counts as holding every line from its "{" to its "}".
#include "CompletionModel.h"
#include "Opcodes.h"

namespace vantra {

namespace {

// LastLine returns this for a block, namespace or function that has no recorded end line, so every
// caret line after its start compares as inside it.
constexpr uint32_t kOpen = 0xFFFFFFFFu;  // a block whose "}" is still missing

uint32_t LastLine(const Stmt* s);

uint32_t LastOf(const Stmt* a, const Stmt* b) {
  uint32_t x = a ? LastLine(a) : 0, y = b ? LastLine(b) : 0;
  return x > y ? x : y;
}

// Finds the last line a statement covers from the part that comes last in the source. An if ends
// with the later of its two branches. A loop without a body ends on its own line. A try compares
// its body with the finally part, or with the catch part when there is no finally.
uint32_t LastLine(const Stmt* s) {
  switch (s->kind) {
    case S_BLOCK: case S_NAMESPACE: return s->endLine ? s->endLine : kOpen;
    case S_IF: return LastOf(s->body, s->other);
    case S_WHILE: case S_DO: case S_FOR: case S_FOREACH: return s->body ? LastLine(s->body) : s->line;
    case S_TRY: return LastOf(s->finallyBody ? s->finallyBody : s->other, s->body);
    case S_FUNCTION: return s->fn && s->fn->endLine ? s->fn->endLine : kOpen;
    default: return s->line;
  }
}

// A function whose endLine is 0 has no closing brace yet, so it holds every line from its start
// onward.
bool Holds(const FunctionDecl* fn, uint32_t line) {
  return fn && fn->line <= line && (fn->endLine == 0 || line <= fn->endLine);
}

// Walks statements from the top down and appends each declaration seen before the caret line to
// scope_->locals, in source order. Once the function that holds the caret has been walked, found_
// ends every loop, and the walk unwinds.
class CScopeWalk {
 public:
  CScopeWalk(uint32_t line, CaretScope* scope) : line_(line), scope_(scope) {}

  void TopLevel(Stmt* items) {
    // Statements that start after the caret line cannot hold it, so the loop stops at the first
    // one.
    for (Stmt* s = items; s && s->line <= line_; s = s->next) {
      switch (s->kind) {
        case S_NAMESPACE:
          // The prefix grows only while the walk is inside the namespace. For a caret inside
          // namespace b, nested in namespace a, the prefix becomes "a.b.". When the caret was not
          // found inside, the prefix is restored so that sibling namespaces do not inherit it.
          if (line_ <= LastLine(s)) {
            std::u16string outer = scope_->nsPrefix;
            scope_->nsPrefix += std::u16string(s->name.p, s->name.n) + u".";
            TopLevel(s->body);
            if (!found_) scope_->nsPrefix = outer;
          }
          break;
        case S_FUNCTION:
          if (Holds(s->fn, line_)) Function(s->fn);
          break;
        case S_CLASS:
          // Classes are always entered; Class decides by each member's lines whether the caret is
          // inside one.
          if (s->cls) Class(s->cls);
          break;
        case S_VAR:  // globals: the program's declarations list them
          // Only the initializers are searched, for closures that hold the caret; the globals
          // themselves are not added as locals.
          for (VarItem* v = s->vars; v; v = v->next) Expressions(v->init);
          break;
        default:
          Statement(s);
          break;
      }
      if (found_) return;
    }
  }

 private:
  void Class(ClassDecl* cls) {
    for (ClassMember* m = cls->members; m && !found_; m = m->next) {
      // One member can carry a method, a getter and a setter, and each of them is checked against
      // the caret line.
      FunctionDecl* parts[3] = {m->fn, m->getter, m->setter};
      for (FunctionDecl* fn : parts)
        if (Holds(fn, line_) && !found_) {
          scope_->cls = cls;
          // A member counts as static when either the function or the member is marked static.
          scope_->isStatic = fn->isStatic || m->isStatic;
          Function(fn);
          // A property's setter knows its value without declaring it.
          if (fn == m->setter) Add(Str{u"value", 5}, CK_PARAMETER, 0, nullptr, nullptr);
        }
    }
  }

  // Sets found_ before anything else, so every enclosing loop stops once this returns. Parameters
  // come before the body's locals. A rest parameter is typed CONV_ARRAY instead of its declared
  // type, and unnamed parameters are skipped.
  void Function(FunctionDecl* fn) {
    found_ = true;
    for (Param* p = fn->params; p; p = p->next) {
      if (!p->name.n) continue;
      Add(p->name, CK_PARAMETER, p->isRest ? uint8_t(CONV_ARRAY) : p->type, p->defaultValue, nullptr);
    }
    Statements(fn->body);
  }

  void Statements(Stmt* list) {
    for (Stmt* s = list; s && s->line <= line_; s = s->next) Statement(s);
  }

  // True when the caret line lies between the statement's first line and LastLine, both ends
  // included.
  bool Inside(const Stmt* s) const { return s && s->line <= line_ && line_ <= LastLine(s); }

  void Statement(Stmt* s) {
    switch (s->kind) {
      case S_VAR:
        for (VarItem* v = s->vars; v; v = v->next) {
          // The initializer is searched before the variable is added, so a closure inside its own
          // initializer is walked without that name.
          Expressions(v->init);
          if (v->name.n) Add(v->name, CK_LOCAL, s->type, v->init, nullptr);
        }
        break;
      case S_FUNCTION:
        if (!s->fn) break;
        // The name of a nested function is listed even when the caret lies outside it, so later
        // lines can complete it.
        if (s->fn->name.n) Add(s->fn->name, CK_FUNCTION, 0, nullptr, s->fn);
        if (Holds(s->fn, line_)) Function(s->fn);
        break;
      case S_BLOCK:
        // A block that does not hold the caret is skipped, so its declarations stay out of the
        // caret's scope.
        if (Inside(s)) Statements(s->body);
        break;
      case S_IF:
        // Conditions are searched even when the caret lies outside the statement, because a
        // closure in them may hold the caret.
        Expressions(s->a);
        Nested(s->body);
        Nested(s->other);
        break;
      case S_WHILE: case S_DO:
        Expressions(s->a);
        Nested(s->body);
        break;
      case S_FOR:
        if (!Inside(s)) break;
        // The init statement declares the loop variables, so it is walked before the condition and
        // step expressions.
        if (s->other) Statement(s->other);
        Expressions(s->a);
        Expressions(s->b);
        Nested(s->body);
        break;
      case S_FOREACH:
        if (!Inside(s)) break;
        Expressions(s->a);
        if (s->name.n) Add(s->name, CK_LOCAL, s->type, nullptr, nullptr);
        Nested(s->body);
        break;
      case S_TRY:
        Nested(s->body);
        if (Inside(s->other)) {
          // The catch variable is listed only when the caret lies in the catch part and the catch
          // names a variable.
          if (s->flag && s->name.n) Add(s->name, CK_LOCAL, 0, nullptr, nullptr);
          Statement(s->other);
        }
        Nested(s->finallyBody);
        break;
      case S_SWITCH:
        Expressions(s->a);
        // Every case that starts on or before the caret line is walked, so declarations from
        // earlier cases are listed too.
        for (CaseClause* c = s->cases; c && c->line <= line_; c = c->next) Statements(c->body);
        break;
      case S_EXPR:
        // Only a plain "=" to a bare name is recorded, together with its right side. Compound
        // assignments and member targets are not recorded.
        if (s->a && s->a->kind == E_ASSIGN && s->a->op == P_ASSIGN && s->a->a && s->a->a->kind == E_NAME)
          scope_->assigned.push_back(CompletionAssignment{s->a->a->name, s->a->b});
        Expressions(s->a);
        break;
      case S_RETURN: case S_THROW: case S_DELETE:
        Expressions(s->a);
        break;
      default:
        break;
    }
  }

  // A statement's part that holds the caret: a single statement or a block.
  void Nested(Stmt* s) {
    if (s && Inside(s)) Statement(s);
  }

  // Closures that hold the caret, anywhere in an expression list.
  void Expressions(Expr* e) {
    for (; e; e = e->next) Expression(e);
  }

  // Only a lambda can open a new scope. A member access is searched through its object only, a
  // new-expression through its arguments only, and the other listed kinds through all three
  // operand lists.
  void Expression(Expr* e) {
    switch (e->kind) {
      case E_LAMBDA:
        if (Holds(e->fn, line_)) Function(e->fn);
        break;
      case E_MEMBER:
        if (e->object) Expression(e->object);
        break;
      case E_NEW:
        Expressions(e->args);
        break;
      case E_UNARY: case E_BINARY: case E_AND: case E_OR: case E_COND: case E_ASSIGN: case E_INCDEC:
      case E_CALL: case E_INDEX: case E_FIBER: case E_ARRAY: case E_MAP: case E_CONV:
        Expressions(e->a);
        Expressions(e->b);
        Expressions(e->c);
        break;
      default:
        break;
    }
  }

  void Add(Str name, CompletionKind kind, uint8_t type, Expr* init, FunctionDecl* fn) {
    scope_->locals.push_back(CompletionLocal{name, kind, type, init, fn});
  }

  uint32_t line_;
  CaretScope* scope_;
  bool found_ = false;  // the function that holds the caret has been walked
};

}  // namespace

// Walks only the first parsed file and appends to scope without clearing it. With nothing parsed,
// scope is left unchanged.
void CompletionProgram::ScopeAt(uint32_t line, CaretScope* scope) const {
  if (parsed_.empty()) return;
  CScopeWalk walk(line, scope);
  walk.TopLevel(parsed_.front().items);
}

}  // namespace vantra
