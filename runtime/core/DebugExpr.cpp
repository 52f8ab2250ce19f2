/*
 * Compiles debugger expression text into a tree of nodes owned by CDebugExpr, then evaluates it,
 * or finds the storage it names, in a stopped frame without running script code. CParser is a
 * recursive descent parser that appends every node to the owner's vector and keeps only the first
 * error. Compile drops all nodes when parsing fails. CEvaluator walks the tree: Eval yields values
 * and Locate yields storage pointers, and each calls the other for member and index paths. Plain
 * names resolve through a live local, "this", a register r<n>, then the globals, and each NAME
 * node caches the local it found per function and instruction.
 */
#include "DebugExpr.h"

#include <cmath>

#include "Vm.h"

namespace vantra {

// A tree node. Its children a and b point into the owning CDebugExpr's nodes_, so they stay valid
// until the next Compile or destruction. NEGATE and NOT use a, INDEX and BINARY use a and b, and
// MEMBER uses a and text.
struct CDebugExpr::Node {
  enum Kind { LITERAL, TEXT, NAME, MEMBER, INDEX, NEGATE, NOT, BINARY } kind;
  Value literal;
  std::u16string text;  // TEXT, NAME, MEMBER
  char16_t op = 0;      // BINARY: + - * / % < > = (==) ! (!=) l (<=) g (>=) & (&&) | (||)
  Node* a = nullptr;
  Node* b = nullptr;
  // NAME: what it named at the instruction it was last evaluated at, so that a condition tested
  // on every pass of a loop finds its local without comparing names.
  mutable const LocalRange* local = nullptr;
  // The cache key is localIn plus localAt. The cached local, which is null when no live local has
  // the name, is reused only while both match the frame.
  mutable const FunctionInfo* localIn = nullptr;
  mutable uint32_t localAt = 0;
};

namespace {

std::u16string Ascii(const char* s) { return Widen(s); }

// Any code unit above 0x7F counts as a name character, so non-ASCII text is taken as part of a
// name.
bool IsNameStart(char16_t c) { return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c > 0x7F; }
bool IsDigit(char16_t c) { return c >= '0' && c <= '9'; }

// Recursive descent over the text; each level a precedence of the grammar.
class CParser {
 public:
  // The parser keeps a reference to text, so text must outlive it. Nodes are appended to the
  // caller's vector even on paths that later fail.
  CParser(const std::u16string& text, std::vector<std::unique_ptr<CDebugExpr::Node>>* nodes)
      : s_(text), nodes_(nodes) {}

  // Leftover text after a complete expression is an error. For "a b", Or parses a and stops at b,
  // giving "unexpected 'b'". Whenever an error was recorded, null is returned even if a partial
  // tree was built.
  CDebugExpr::Node* Parse(std::u16string* error) {
    CDebugExpr::Node* n = Or();
    Blanks();
    if (n && pos_ < s_.size() && error_.empty()) error_ = u"unexpected '" + s_.substr(pos_, 1) + u"'";
    if (!error_.empty()) { *error = error_; return nullptr; }
    return n;
  }

 private:
  typedef CDebugExpr::Node Node;
  Node* Make(Node::Kind kind) {
    nodes_->push_back(std::unique_ptr<Node>(new Node()));
    nodes_->back()->kind = kind;
    return nodes_->back().get();
  }
  void Blanks() { while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t')) ++pos_; }
  // Matches op literally after skipping blanks, and advances only on success.
  bool Eat(const char* op) {
    Blanks();
    size_t n = 0;
    while (op[n]) {
      if (pos_ + n >= s_.size() || s_[pos_ + n] != char16_t(op[n])) return false;
      ++n;
    }
    // "<" must not take the first half of "<=", nor "=" the first half of "==".
    if (n == 1 && pos_ + 1 < s_.size() && s_[pos_ + 1] == '=' && (op[0] == '<' || op[0] == '>' || op[0] == '!')) return false;
    pos_ += n;
    return true;
  }
  // Only the first failure is kept, so callers unwinding through null results do not overwrite the
  // real cause.
  Node* Fail(const char* what) {
    if (error_.empty()) error_ = Ascii(what);
    return nullptr;
  }
  // A null operand means an error is already recorded, so null is passed upward without making a
  // node.
  Node* Binary(char16_t op, Node* a, Node* b) {
    if (!a || !b) return nullptr;
    Node* n = Make(Node::BINARY);
    n->op = op;
    n->a = a;
    n->b = b;
    return n;
  }
  // The binary operators from the loosest binding to the tightest; longer spellings first,
  // so that "<" never takes the start of "<=".
  struct OpLevel {
    const char* spelling[4];
    char16_t code[4];
  };
  static constexpr size_t kLevels = 6;
  // Level(k) parses a left-associative chain of level-k operators whose operands come from
  // Level(k+1), and level kLevels is Unary. For "1-2-3" at the + - level, the result is
  // Binary('-', Binary('-', 1, 2), 3).
  Node* Level(size_t k) {
    static const OpLevel levels[kLevels] = {
        {{"||"}, {'|'}},
        {{"&&"}, {'&'}},
        {{"==", "!="}, {'=', '!'}},
        {{"<=", ">=", "<", ">"}, {'l', 'g', '<', '>'}},
        {{"+", "-"}, {'+', '-'}},
        {{"*", "/", "%"}, {'*', '/', '%'}},
    };
    if (k == kLevels) return Unary();
    Node* n = Level(k + 1);
    while (n) {
      size_t i = 0;
      while (i < 4 && levels[k].spelling[i] && !Eat(levels[k].spelling[i])) ++i;
      // No operator of this level follows, so the chain ends here.
      if (i == 4 || !levels[k].spelling[i]) break;
      n = Binary(levels[k].code[i], n, Level(k + 1));
    }
    return n;
  }
  Node* Or() { return Level(0); }
  Node* Unary() {
    // Every prefix operator and every parenthesised group passes through Unary, so this counter
    // bounds the recursion depth for input such as "((((" or "----".
    if (++depth_ > 200) return Fail("expression nested too deeply");
    Node* n;
    // Number literals are never negative themselves: "-5" is a NEGATE node over 5, and "--x"
    // negates twice.
    if (Eat("-")) {
      Node* a = Unary();
      n = a ? Make(Node::NEGATE) : nullptr;
      if (n) n->a = a;
    } else if (Eat("!")) {
      Node* a = Unary();
      n = a ? Make(Node::NOT) : nullptr;
      if (n) n->a = a;
    } else {
      n = Postfix();
    }
    --depth_;
    return n;
  }
  // Member and index suffixes bind tighter than prefix operators, so "-a.b" negates a.b. The index
  // key inside [] is a full expression.
  Node* Postfix() {
    Node* n = Primary();
    while (n) {
      if (Eat(".")) {
        Blanks();
        std::u16string name = Name();
        if (name.empty()) return Fail("a member name must follow '.'");
        Node* m = Make(Node::MEMBER);
        m->a = n;
        m->text = name;
        n = m;
      } else if (Eat("[")) {
        Node* key = Or();
        if (!key) return nullptr;
        if (!Eat("]")) return Fail("']' expected");
        Node* x = Make(Node::INDEX);
        x->a = n;
        x->b = key;
        n = x;
      } else {
        break;
      }
    }
    return n;
  }
  std::u16string Name() {
    size_t start = pos_;
    if (pos_ < s_.size() && IsNameStart(s_[pos_])) {
      while (pos_ < s_.size() && (IsNameStart(s_[pos_]) || IsDigit(s_[pos_]))) ++pos_;
    }
    return s_.substr(start, pos_ - start);
  }
  Node* Primary() {
    Blanks();
    if (pos_ >= s_.size()) return Fail("an expression is missing");
    char16_t c = s_[pos_];
    if (c == '(') {
      ++pos_;
      Node* n = Or();
      if (n && !Eat(")")) return Fail("')' expected");
      return n;
    }
    if (c == '"' || c == '\'') return Text(c);
    if (IsDigit(c)) return Number();
    std::u16string name = Name();
    if (name.empty()) return Fail("unexpected character");
    Node* n = Make(Node::LITERAL);
    // true, false and null are keywords. Any other name turns the LITERAL node made above into a
    // NAME, so a variable spelled "true" cannot be named.
    if (name == u"true" || name == u"false") {
      n->literal = Value::Bool(name == u"true");
    } else if (name == u"null") {
      n->literal = Value();
    } else {
      n->kind = Node::NAME;
      n->text = name;
    }
    return n;
  }
  // Either quote may delimit a string. The escapes \n, \t and \r are translated, and any other
  // escaped character is kept as is, so \" yields a quote. A backslash as the last character is
  // kept, and the string then fails as unclosed.
  Node* Text(char16_t quote) {
    ++pos_;
    std::u16string text;
    while (pos_ < s_.size() && s_[pos_] != quote) {
      char16_t c = s_[pos_++];
      if (c == '\\' && pos_ < s_.size()) {
        char16_t e = s_[pos_++];
        c = e == 'n' ? u'\n' : e == 't' ? u'\t' : e == 'r' ? u'\r' : e;
      }
      text += c;
    }
    if (pos_ >= s_.size()) return Fail("the string has no closing quote");
    ++pos_;
    Node* n = Make(Node::TEXT);
    n->text = text;
    return n;
  }
  // Only decimal digits with an optional fraction are read. A dot counts as a decimal point only
  // when a digit follows it, so "1.5" is a decimal, while "1." leaves the dot to Postfix as a
  // member access.
  Node* Number() {
    size_t start = pos_;
    while (pos_ < s_.size() && IsDigit(s_[pos_])) ++pos_;
    bool real = false;
    if (pos_ + 1 < s_.size() && s_[pos_] == '.' && IsDigit(s_[pos_ + 1])) {
      real = true;
      ++pos_;
      while (pos_ < s_.size() && IsDigit(s_[pos_])) ++pos_;
    }
    std::u16string digits = s_.substr(start, pos_ - start);
    Node* n = Make(Node::LITERAL);
    if (real) {
      double d = 0;
      ParseDouble(digits, &d);
      n->literal = Value::Double(d);
    } else {
      int64_t i = 0;
      // Integer digits that ParseInteger rejects fail the whole parse.
      if (!ParseInteger(digits, &i)) return Fail("the number is too large");
      n->literal = Value::Int(i);
    }
    return n;
  }

  const std::u16string& s_;
  std::vector<std::unique_ptr<CDebugExpr::Node>>* nodes_;
  size_t pos_ = 0;
  int depth_ = 0;
  std::u16string error_;
};

// Returns null for anything that is not a string. Callers dereference the result only after
// checking the kind or checking for null.
const std::u16string* TextOf(const Value& v) {
  return v.kind == VK_STRING ? &static_cast<GcString*>(v.o)->text : nullptr;
}

// Money is held as an integer scaled by kMoneyScale. Any other kind is read as a double, so
// callers pass only numbers.
double NumberOf(const Value& v) {
  if (v.kind == VK_INT) return double(v.i);
  if (v.kind == VK_MONEY) return double(v.i) / kMoneyScale;
  return v.d;
}

// Equality without calling the script: numbers by value, strings by text, everything else by
// identity.
bool SameValue(const Value& a, const Value& b) {
  // Two ints compare exactly. Any other pair of numbers compares as doubles, so 1 == 1.0 holds,
  // but ints beyond double precision can compare equal.
  if (a.IsNumber() && b.IsNumber()) {
    if (a.kind == VK_INT && b.kind == VK_INT) return a.i == b.i;
    return NumberOf(a) == NumberOf(b);
  }
  // Different kinds are never equal, so null == false is false.
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case VK_NULL: return true;
    case VK_BOOL: return a.b == b.b;
    case VK_STRING: return *TextOf(a) == *TextOf(b);
    default: return a.o == b.o;
  }
}

// The field name is mapped to a name constant first. kNoIndex means no constant has that text, so
// no class can have such a field.
Value* FindField(CVm& vm, const Value& obj, const std::u16string& name) {
  if (obj.kind != VK_OBJECT) return nullptr;
  auto* in = static_cast<GcInstance*>(obj.o);
  uint32_t k = vm.NameConstant(name);
  auto it = k == kNoIndex ? in->cls->fieldByName.end() : in->cls->fieldByName.find(k);
  // A field index beyond the instance's fields is treated as absent.
  if (it == in->cls->fieldByName.end() || it->second >= in->fields.size()) return nullptr;
  return &in->fields[it->second];
}

// When text is given, the entries are scanned linearly for a live string key with that text, so no
// string value has to be created. Otherwise map->Find does the lookup with key.
Value* FindEntry(GcMap* map, const std::u16string* text, const Value& key) {
  if (!text) return map->Find(key);
  for (MapEntry& e : map->entries)
    if (!e.removed && e.key.kind == VK_STRING && *TextOf(e.key) == *text) return &e.value;
  return nullptr;
}

}  // namespace

namespace {

// The latest declaration of this name alive at the frame's instruction, as in the code.
const LocalRange* FindLiveLocal(const Frame& fr, const std::u16string& name) {
  // Scans declarations from the last one backward, so the innermost live declaration of the name
  // wins. A local is live when start <= ipc < end and its register lies within the function's
  // registers.
  for (size_t i = fr.fn->locals.size(); i-- > 0;) {
    const LocalRange& l = fr.fn->locals[i];
    if (l.start <= fr.ipc && fr.ipc < l.end && l.reg < fr.fn->registers && l.name == name) return &l;
  }
  return nullptr;
}

}  // namespace

// Uses the same liveness rule as FindLiveLocal. Because the scan runs backward, the first local
// met for each name is the innermost one, and later ones with the same name are skipped as
// shadowed.
std::vector<const LocalRange*> LiveLocals(const DebugFrameRef& at) {
  std::vector<const LocalRange*> live;
  if (!at.fiber || at.frame >= at.fiber->frames.size()) return live;
  const Frame& fr = at.fiber->frames[at.frame];
  const std::vector<LocalRange>& all = fr.fn->locals;
  for (size_t i = all.size(); i-- > 0;) {
    const LocalRange& l = all[i];
    if (l.start > fr.ipc || fr.ipc >= l.end || l.reg >= fr.fn->registers) continue;
    bool shadowed = false;
    for (const LocalRange* seen : live) shadowed = shadowed || seen->name == l.name;
    if (!shadowed) live.push_back(&l);
  }
  return live;
}

// A captured local is boxed in an array that the register holds, and its value is element 0. If
// the register holds no array, or an empty one, the register itself is returned.
Value* LocalSlot(Value* registers, const LocalRange& l) {
  Value* v = registers + l.reg;
  if (l.cell && v->kind == VK_ARRAY) {
    GcArray* cell = static_cast<GcArray*>(v->o);
    if (!cell->items.empty()) return &cell->items[0];
  }
  return v;
}

Value* FindDebugName(const DebugFrameRef& at, const std::u16string& name) {
  if (at.fiber && at.frame < at.fiber->frames.size()) {
    const Frame& fr = at.fiber->frames[at.frame];
    Value* r = at.fiber->stack.data() + fr.base;
    if (const LocalRange* l = FindLiveLocal(fr, name)) return LocalSlot(r, *l);
    // Inside a method, "this" is the frame's first register. It is consulted only when no live
    // local is named "this".
    if (name == u"this") return (fr.fn->flags & FF_METHOD) ? r : nullptr;
    // "r5" names register 5 when the function has more than five registers. A bare "r", or an
    // index out of range, falls through to the globals.
    if (name.size() > 1 && name[0] == 'r') {
      int64_t n = -1;
      if (ParseInteger(name.substr(1), &n) && n >= 0 && uint64_t(n) < fr.fn->registers) return r + n;
    }
  }
  // Globals are searched by name linearly. This is also the only path when there is no fiber or
  // the frame index is out of range.
  const Program& prog = at.vm->Prog();
  for (size_t g = 0; g < prog.globals.size(); ++g)
    if (prog.constants[prog.globals[g].name].s == name) return &at.vm->Globals()[g];
  return nullptr;
}

CDebugExpr::CDebugExpr() {}
CDebugExpr::~CDebugExpr() {}
CDebugExpr::CDebugExpr(CDebugExpr&&) noexcept = default;
CDebugExpr& CDebugExpr::operator=(CDebugExpr&&) noexcept = default;

// The previous tree is discarded first, so a failed Compile leaves the expression empty. Text
// longer than 4096 code units is rejected before parsing.
bool CDebugExpr::Compile(const std::u16string& text, std::u16string* error) {
  nodes_.clear();
  root_ = nullptr;
  if (text.size() > 4096) {
    *error = u"the expression is too long";
    return false;
  }
  CParser parser(text, &nodes_);
  root_ = parser.Parse(error);
  // Removes the nodes that a failed parse had already made, so Empty() reports true.
  if (!root_) nodes_.clear();
  return root_ != nullptr;
}

namespace {

// Built fresh for each Evaluate or Locate call. It writes *error only when a step fails.
struct CEvaluator {
  const DebugFrameRef& at;
  std::u16string* error;

  bool Fail(const std::u16string& why) {
    *error = why;
    return false;
  }

  Value* Locate(const CDebugExpr::Node* n) {
    typedef CDebugExpr::Node Node;
    if (n->kind == Node::NAME) {
      if (at.fiber && at.frame < at.fiber->frames.size()) {
        const Frame& fr = at.fiber->frames[at.frame];
        const LocalRange* l = n->local;
        // Looks up the local again only when the frame's function or instruction differs from the
        // cached one.
        if (n->localIn != fr.fn || n->localAt != fr.ipc) {
          l = FindLiveLocal(fr, n->text);
          n->local = l;
          n->localIn = fr.fn;
          n->localAt = fr.ipc;
        }
        if (l) return LocalSlot(at.fiber->stack.data() + fr.base, *l);
      }
      Value* v = FindDebugName(at, n->text);
      if (!v) Fail(n->text + u" is not a name here");
      return v;
    }
    // Literals, operators and other computed values have no storage and cannot be located.
    if (n->kind != Node::MEMBER && n->kind != Node::INDEX) {
      Fail(u"not a variable, a field or an element");
      return nullptr;
    }
    Value base;
    if (!Eval(n->a, &base)) return nullptr;
    if (n->kind == Node::MEMBER) {
      // On a map, "m.key" looks up the string key "key".
      if (base.kind == VK_MAP) {
        Value* v = FindEntry(static_cast<GcMap*>(base.o), &n->text, Value());
        if (!v) Fail(u"the map has no key " + n->text);
        return v;
      }
      Value* v = FindField(*at.vm, base, n->text);
      if (!v) Fail(u"no member " + n->text + u" in " + Widen(KindName(base.kind)));
      return v;
    }
    // A string-literal key is compared by its text and is never turned into a string value.
    const std::u16string* literalKey = n->b->kind == Node::TEXT ? &n->b->text : nullptr;
    Value key;
    if (!literalKey && !Eval(n->b, &key)) return nullptr;
    if (base.kind == VK_ARRAY) {
      auto* arr = static_cast<GcArray*>(base.o);
      // Only an int index within bounds is accepted. A double such as 1.0 is rejected.
      if (key.kind != VK_INT || key.i < 0 || uint64_t(key.i) >= arr->items.size()) {
        Fail(u"index out of range");
        return nullptr;
      }
      return &arr->items[size_t(key.i)];
    }
    if (base.kind == VK_MAP) {
      Value* v = FindEntry(static_cast<GcMap*>(base.o), literalKey ? literalKey : TextOf(key), key);
      if (!v) Fail(u"the map has no such key");
      return v;
    }
    // An object indexed by a string reads the field of that name, so o["x"] equals o.x.
    if (base.kind == VK_OBJECT && (literalKey || key.kind == VK_STRING)) {
      const std::u16string& name = literalKey ? *literalKey : *TextOf(key);
      Value* v = FindField(*at.vm, base, name);
      if (!v) Fail(u"no member " + name);
      return v;
    }
    Fail(u"cannot index " + Widen(KindName(base.kind)));
    return nullptr;
  }

  bool Eval(const CDebugExpr::Node* n, Value* out) {
    typedef CDebugExpr::Node Node;
    switch (n->kind) {
      case Node::LITERAL: *out = n->literal; return true;
      // Each evaluation of a string literal makes a new VM string.
      case Node::TEXT: *out = at.vm->Str(n->text); return true;
      case Node::NEGATE: {
        Value a;
        if (!Eval(n->a, &a)) return false;
        // Negation goes through unsigned arithmetic, so INT64_MIN stays INT64_MIN instead of
        // overflowing. The kind is kept, so money stays money.
        if (a.kind == VK_INT || a.kind == VK_MONEY) { *out = a; out->i = int64_t(0 - uint64_t(a.i)); return true; }
        if (a.kind == VK_DOUBLE) { *out = Value::Double(-a.d); return true; }
        return Fail(u"cannot negate " + Widen(KindName(a.kind)));
      }
      case Node::NOT: {
        Value a;
        if (!Eval(n->a, &a)) return false;
        *out = Value::Bool(!Truthy(a));
        return true;
      }
      case Node::BINARY: return Binary(n, out);
      case Node::MEMBER: case Node::INDEX: {
        // What has a value but no storage: lengths and the characters of a string.
        Value base;
        // length and count of an array or a string give its size. On a map, the size is given only
        // when no entry with that key exists, otherwise the stored entry wins through Locate
        // below.
        if (n->kind == Node::MEMBER && (n->text == u"length" || n->text == u"count")) {
          if (!Eval(n->a, &base)) return false;
          if (base.kind == VK_ARRAY) { *out = Value::Int(int64_t(static_cast<GcArray*>(base.o)->items.size())); return true; }
          if (base.kind == VK_STRING) { *out = Value::Int(int64_t(TextOf(base)->size())); return true; }
          if (base.kind == VK_MAP && !FindEntry(static_cast<GcMap*>(base.o), &n->text, Value())) {
            *out = Value::Int(int64_t(static_cast<GcMap*>(base.o)->Size()));
            return true;
          }
        }
        // Indexing a string that is not a literal gives a one-character string, e.g. s[0] of "abc"
        // gives "a".
        if (n->kind == Node::INDEX && n->a->kind != Node::TEXT) {
          if (!Eval(n->a, &base)) return false;
          if (base.kind == VK_STRING) {
            Value key;
            if (!Eval(n->b, &key)) return false;
            const std::u16string& t = *TextOf(base);
            if (key.kind != VK_INT || key.i < 0 || uint64_t(key.i) >= t.size()) return Fail(u"index out of range");
            *out = at.vm->Str(std::u16string(1, t[size_t(key.i)]));
            return true;
          }
        }
        Value* slot = Locate(n);
        if (!slot) return false;
        *out = *slot;
        return true;
      }
      case Node::NAME: {
        Value* slot = Locate(n);
        if (!slot) return false;
        *out = *slot;
        return true;
      }
    }
    return Fail(u"cannot evaluate");
  }

  bool Binary(const CDebugExpr::Node* n, Value* out) {
    Value a, b;
    if (!Eval(n->a, &a)) return false;
    if (n->op == '&' || n->op == '|') {
      // Short circuit: with ||, a truthy left side gives true without evaluating b, and with &&, a
      // falsy left side gives false. The result is always a Bool, never an operand.
      if (Truthy(a) == (n->op == '|')) { *out = Value::Bool(n->op == '|'); return true; }
      if (!Eval(n->b, &b)) return false;
      *out = Value::Bool(Truthy(b));
      return true;
    }
    // A string literal compared with a value is compared by text, without making a string.
    if ((n->op == '=' || n->op == '!') && n->b->kind == CDebugExpr::Node::TEXT) {
      bool same = a.kind == VK_STRING && *TextOf(a) == n->b->text;
      *out = Value::Bool(same == (n->op == '='));
      return true;
    }
    if (!Eval(n->b, &b)) return false;
    switch (n->op) {
      case '=': *out = Value::Bool(SameValue(a, b)); return true;
      case '!': *out = Value::Bool(!SameValue(a, b)); return true;
      case '<': case '>': case 'l': case 'g': {
        int order;
        if (a.IsNumber() && b.IsNumber()) {
          if (a.kind == VK_INT && b.kind == VK_INT) order = a.i < b.i ? -1 : a.i > b.i ? 1 : 0;
          else order = NumberOf(a) < NumberOf(b) ? -1 : NumberOf(a) > NumberOf(b) ? 1 : 0;
        } else if (a.kind == VK_STRING && b.kind == VK_STRING) {
          // Strings are ordered by UTF-16 code units, so "B" < "a".
          int c = TextOf(a)->compare(*TextOf(b));
          order = c < 0 ? -1 : c > 0 ? 1 : 0;
        } else {
          return Fail(u"cannot compare " + Widen(KindName(a.kind)) + u" with " + Widen(KindName(b.kind)));
        }
        // 'l' stands for <= and 'g' for >=.
        bool r = n->op == '<' ? order < 0 : n->op == '>' ? order > 0 : n->op == 'l' ? order <= 0 : order >= 0;
        *out = Value::Bool(r);
        return true;
      }
      default: return Arith(n->op, a, b, out);
    }
  }

  bool Arith(char16_t op, const Value& a, const Value& b, Value* out) {
    // + with a string on either side concatenates both operands as AppendText renders them, e.g.
    // "n=" + 3.
    if (op == '+' && (a.kind == VK_STRING || b.kind == VK_STRING)) {
      std::u16string text;
      at.vm->AppendText(a, &text);
      at.vm->AppendText(b, &text);
      *out = at.vm->Str(text);
      return true;
    }
    if (!a.IsNumber() || !b.IsNumber()) return Fail(u"invalid operands " + Widen(KindName(a.kind)) + u" and " + Widen(KindName(b.kind)));
    // Int arithmetic wraps through uint64_t instead of overflowing.
    if (a.kind == VK_INT && b.kind == VK_INT) {
      uint64_t x = uint64_t(a.i), y = uint64_t(b.i);
      switch (op) {
        case '+': *out = Value::Int(int64_t(x + y)); return true;
        case '-': *out = Value::Int(int64_t(x - y)); return true;
        case '*': *out = Value::Int(int64_t(x * y)); return true;
        default:
          if (b.i == 0) return Fail(u"division by zero");
          // A divisor of -1 is handled apart because INT64_MIN / -1 overflows. Here x / -1 is
          // computed as 0 - x, and x % -1 is 0.
          if (b.i == -1) { *out = Value::Int(op == '/' ? int64_t(0 - x) : 0); return true; }
          *out = Value::Int(op == '/' ? a.i / b.i : a.i % b.i);
          return true;
      }
    }
    // Mixed kinds, doubles and money are computed as doubles, and the result is always a Double.
    // Division by zero follows IEEE rules and gives infinity or NaN with no error.
    double x = NumberOf(a), y = NumberOf(b);
    switch (op) {
      case '+': *out = Value::Double(x + y); return true;
      case '-': *out = Value::Double(x - y); return true;
      case '*': *out = Value::Double(x * y); return true;
      case '/': *out = Value::Double(x / y); return true;
      default: *out = Value::Double(std::fmod(x, y)); return true;
    }
  }
};

}  // namespace

// Although this method is const, it may update the mutable local caches in NAME nodes.
bool CDebugExpr::Evaluate(const DebugFrameRef& at, Value* out, std::u16string* error) const {
  if (!root_) {
    *error = u"no expression";
    return false;
  }
  CEvaluator e{at, error};
  return e.Eval(root_, out);
}

// Succeeds only when the root is a name, a member or an index whose storage exists.
Value* CDebugExpr::Locate(const DebugFrameRef& at, std::u16string* error) const {
  if (!root_) {
    *error = u"no expression";
    return nullptr;
  }
  CEvaluator e{at, error};
  return e.Locate(root_);
}

}  // namespace vantra
