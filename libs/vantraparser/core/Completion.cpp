// Completion items at a position: the receiver before a ".", or every visible name.
#include "Completion.h"

#include <algorithm>
#include <unordered_set>

#include "BuiltinSignatures.h"
#include "CompletionModel.h"
#include "Opcodes.h"
#include "Token.h"

namespace vantra {

namespace {

std::u16string Text(Str s) { return std::u16string(s.p, s.n); }

// Any code unit at or above 0x80 counts as part of a name, so non-ASCII letters and both halves of
// a surrogate pair extend a word just as ASCII letters, digits and '_' do.
bool IsWordChar(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' || c >= 0x80;
}

// What a receiver is, as far as the source tells.
struct Receiver {
  // kUnknown is the default and the answer whenever a step of the chain cannot be followed, which
  // ends member completion with no items.
  enum Kind { kUnknown, kObject, kStaticClass, kNamespace, kEnum, kCollection } kind = kUnknown;
  std::u16string qualified;  // the class, namespace or enum
  uint8_t collection = 0;    // kCollection: CollectionKind bits
};

// Marks the item callable even for a function without parameters; a rest parameter is shown as
// "...name" and a by-reference one as "ref name".
void AddParams(const FunctionDecl* fn, CompletionItem* item) {
  item->callable = true;
  for (const Param* p = fn->params; p; p = p->next) {
    std::u16string text = p->isRest ? u"..." : p->isRef ? u"ref " : u"";
    text += Text(p->name);
    item->params.push_back(text);
  }
}

// Every item goes through Add, which keeps the first item of each name, so the order of the
// lookups decides which declaration a name shows: locals before class members before namespace
// members before built-ins and keywords.
class CCompleter {
 public:
  CCompleter(const CompletionProgram& program, const CaretScope& scope, std::vector<CompletionItem>* out)
      : program_(program), scope_(scope), out_(out) {}

  // Every name visible at the caret, innermost first so that it hides what it shadows.
  void Visible() {
    // Locals are stored outermost first, so walking them backwards lets the innermost declaration
    // claim the name.
    for (auto it = scope_.locals.rbegin(); it != scope_.locals.rend(); ++it) {
      CompletionItem* item = Add(Text(it->name), it->kind);
      if (item && it->fn) AddParams(it->fn, item);
    }
    // Inside a static method only static members are offered; inside an instance method both kinds
    // are.
    if (scope_.cls) ClassMembers(ClassName(scope_.cls), !scope_.isStatic, true, 0);
    std::u16string prefix = scope_.nsPrefix;
    // Walks the namespace prefix outwards to the top level, e.g. "A.B." lists "A.B." members, then
    // "A.", then "" (top-level names), then stops.
    for (;;) {
      NamespaceMembers(prefix);
      if (prefix.empty()) break;
      // The prefix always ends in '.', so searching from size()-2 skips that trailing dot: for
      // "A.B." the dot at index 1 gives "A.", and for "A." no dot is found, giving "".
      size_t dot = prefix.rfind(u'.', prefix.size() - 2);
      prefix = dot == std::u16string::npos ? std::u16string() : prefix.substr(0, dot + 1);
    }
    std::vector<std::u16string> params;
    for (unsigned i = 0; i < kBuiltinSignatureCount; ++i) {
      CompletionItem* item = Add(kBuiltinSignatures[i].name, CK_BUILTIN);
      if (!item) continue;
      item->callable = true;
      SplitParameterText(kBuiltinSignatures[i].params, &item->params);
    }
    // Relies on every keyword token lying between K_ARRAY and K_WHILE, both included, in the
    // TokenKind enumeration.
    for (unsigned k = K_ARRAY; k <= K_WHILE; ++k) Add(KeywordText(static_cast<TokenKind>(k)), CK_KEYWORD);
  }

  // The members of the receiver written before the "." (its names in order).
  void Members(const std::vector<std::u16string>& chain) {
    // The chain must not be empty; FindCompletions only calls this with a non-empty chain.
    Receiver r = First(chain.front());
    for (size_t i = 1; i < chain.size() && r.kind != Receiver::kUnknown; ++i) r = Next(r, chain[i]);
    switch (r.kind) {
      case Receiver::kObject: ClassMembers(r.qualified, true, false, 0); break;
      case Receiver::kStaticClass: ClassMembers(r.qualified, false, true, 0); break;
      // Enum members are declared under "Enum." just as namespace contents are under "Ns.", so one
      // prefix listing serves both.
      case Receiver::kNamespace: case Receiver::kEnum: NamespaceMembers(r.qualified + u"."); break;
      case Receiver::kCollection:
        for (unsigned i = 0; i < kCollectionMethodCount; ++i) {
          // `on` is a bit mask of the collection kinds a method applies to; only those matching
          // the receiver's kind are listed.
          if (!(kCollectionMethods[i].on & r.collection)) continue;
          CompletionItem* item = Add(kCollectionMethods[i].name, CK_METHOD);
          if (!item) continue;
          item->callable = true;
          SplitParameterText(kCollectionMethods[i].params, &item->params);
        }
        break;
      case Receiver::kUnknown: break;
    }
  }

 private:
  // Uses the qualified name of the first declaration that holds this class; a class not among the
  // gathered declarations falls back to its bare name.
  std::u16string ClassName(const ClassDecl* cls) const {
    for (const CompletionDecl& d : program_.Decls())
      if (d.cls == cls) return d.qualified;
    return Text(cls->name);
  }

  // Lookup order for the first name: this/super, then locals (innermost first), then a field of
  // the enclosing class, then a declaration resolved from the current namespace outwards.
  Receiver First(const std::u16string& name) {
    Receiver r;
    if (name == u"this" || name == u"super") {
      // `this` and `super` mean nothing outside a class or inside a static method.
      if (!scope_.cls || scope_.isStatic) return r;
      r.kind = Receiver::kObject;
      r.qualified = ClassName(scope_.cls);
      if (name == u"super") {
        const CompletionDecl* base = BaseOf(r.qualified);
        if (!base) return Receiver();
        r.qualified = base->qualified;
      }
      return r;
    }
    for (auto it = scope_.locals.rbegin(); it != scope_.locals.rend(); ++it)
      if (Text(it->name) == name) return Assigned(name, ValueOf(it->type, it->init, scope_.nsPrefix));
    if (scope_.cls) {
      // An instance method sees non-static fields here, a static method sees static ones.
      Receiver field = Field(ClassName(scope_.cls), name, !scope_.isStatic);
      if (field.kind != Receiver::kUnknown) return field;
    }
    const CompletionDecl* d = program_.Resolve(scope_.nsPrefix, name);
    return d ? Assigned(name, OfDecl(*d)) : r;
  }

  // A later `name = new C;` before the caret says more than the declaration.
  Receiver Assigned(const std::u16string& name, Receiver declared) {
    // The latest assignment before the caret wins; one whose value tells nothing (a call, a
    // number) gives way to earlier ones and finally to the declared value.
    for (auto it = scope_.assigned.rbegin(); it != scope_.assigned.rend(); ++it)
      if (Text(it->name) == name) {
        // Type 0 makes only the shape of the assigned value count.
        Receiver r = ValueOf(0, it->value, scope_.nsPrefix);
        if (r.kind != Receiver::kUnknown) return r;
      }
    return declared;
  }

  // An enum, a collection or an unknown receiver has no further named members to follow, so any
  // later name in the chain ends as unknown.
  Receiver Next(const Receiver& r, const std::u16string& name) {
    switch (r.kind) {
      case Receiver::kNamespace:
        if (const CompletionDecl* d = program_.FindQualified(r.qualified + u"." + name)) return OfDecl(*d);
        return Receiver();
      case Receiver::kObject: return Field(r.qualified, name, true);
      case Receiver::kStaticClass: return Field(r.qualified, name, false);
      default: return Receiver();
    }
  }

  // A class or interface named directly is a static receiver; a variable is judged by its declared
  // type and initial value, resolved in the namespace it stands in; functions and enum members
  // give unknown.
  Receiver OfDecl(const CompletionDecl& d) {
    Receiver r;
    switch (d.kind) {
      case CK_NAMESPACE: r.kind = Receiver::kNamespace; break;
      case CK_ENUM: r.kind = Receiver::kEnum; break;
      case CK_CLASS: case CK_INTERFACE: r.kind = Receiver::kStaticClass; break;
      case CK_VARIABLE: return ValueOf(d.type, d.init, d.scope);
      default: return r;
    }
    r.qualified = d.qualified;
    return r;
  }

  // What a declared type or a value makes of a variable.
  Receiver ValueOf(uint8_t type, const Expr* init, const std::u16string& scope) {
    Receiver r;
    if (type == CONV_ARRAY || (!type && init && init->kind == E_ARRAY)) {
      r.kind = Receiver::kCollection;
      r.collection = kOnArray;
    } else if (type == CONV_MAP || (!type && init && init->kind == E_MAP)) {
      r.kind = Receiver::kCollection;
      r.collection = kOnMap;
    } else if (type == CONV_STRING || (!type && init && init->kind == E_STRING)) {
      r.kind = Receiver::kCollection;
      r.collection = kOnString;
    } else if (!type && init && init->kind == E_NEW && init->name.n) {
      const CompletionDecl* d = program_.Resolve(scope, Text(init->name));
      if (d && d->kind == CK_CLASS) {
        r.kind = Receiver::kObject;
        r.qualified = d->qualified;
      }
    }
    return r;
  }

  // Only the first base of each part is considered and it must resolve to a class, so an interface
  // listed first gives no base; with partial classes the first part whose first base is a class
  // decides.
  const CompletionDecl* BaseOf(const std::u16string& qualified) {
    for (const CompletionDecl& d : program_.Decls()) {
      if (d.qualified != qualified || !d.cls || !d.cls->bases) continue;
      const CompletionDecl* base = program_.Resolve(d.scope, Text(d.cls->bases->name));
      if (base && base->kind == CK_CLASS) return base;
    }
    return nullptr;
  }

  // A field of the class (or a base), and what its initial value makes of it.
  Receiver Field(std::u16string qualified, const std::u16string& name, bool instance) {
    // The depth bound stops an inheritance cycle from looping forever; after 32 levels the field
    // is unknown.
    for (unsigned depth = 0; depth < 32; ++depth) {
      for (const CompletionDecl& d : program_.Decls()) {
        if (d.qualified != qualified || !d.cls) continue;
        for (ClassMember* m = d.cls->members; m; m = m->next)
          if (m->kind == CM_FIELD && m->isStatic != instance && Text(m->name) == name)
            return ValueOf(m->type, m->init, d.scope);
      }
      // Not found in this class, so the search moves to its base class.
      const CompletionDecl* base = BaseOf(qualified);
      if (!base) break;
      qualified = base->qualified;
    }
    return Receiver();
  }

  // The class's members and its bases' (interfaces included); derived ones come first and hide
  // what they override.
  void ClassMembers(const std::u16string& qualified, bool instance, bool statics, unsigned depth) {
    if (depth > 32) return;  // a class that inherits from itself
    for (const CompletionDecl& d : program_.Decls()) {
      if (d.qualified != qualified || !d.cls) continue;
      for (ClassMember* m = d.cls->members; m; m = m->next) {
        if (!m->name.n) continue;
        // A method counts as static when either the member or its function declaration is marked
        // static.
        bool isStatic = m->isStatic || (m->fn && m->fn->isStatic);
        // Skips static members when statics are not wanted and instance members when instances are
        // not wanted.
        if (isStatic ? !statics : !instance) continue;
        if (m->kind == CM_FIELD) {
          Add(Text(m->name), CK_FIELD);
        } else if (m->kind == CM_PROPERTY) {
          Add(Text(m->name), CK_PROPERTY);
        } else if (m->kind == CM_METHOD && m->fn && m->fn->kind != FK_CONSTRUCTOR) {
          if (CompletionItem* item = Add(Text(m->name), CK_METHOD)) AddParams(m->fn, item);
        }
      }
      // Every listed base is searched, interfaces included; names already added by the derived
      // class are dropped in Add.
      for (NameRef* b = d.cls->bases; b; b = b->next) {
        const CompletionDecl* base = program_.Resolve(d.scope, Text(b->name));
        if (base && base->cls) ClassMembers(base->qualified, instance, statics, depth + 1);
      }
    }
  }

  // The declarations directly inside a namespace or enum ("" for the top level).
  void NamespaceMembers(const std::u16string& prefix) {
    // For prefix "Geo.", "Geo.dist" is listed as "dist" while "Geo.Inner.x" is skipped by the
    // second test; a name equal in length to the prefix, such as the namespace itself, is skipped
    // by the first.
    for (const CompletionDecl& d : program_.Decls()) {
      if (d.qualified.size() <= prefix.size() || d.qualified.compare(0, prefix.size(), prefix) != 0) continue;
      if (d.qualified.find(u'.', prefix.size()) != std::u16string::npos) continue;
      CompletionItem* item = Add(d.qualified.substr(prefix.size()), d.kind);
      if (item && d.fn) AddParams(d.fn, item);
    }
  }

  // Null when the name is already listed: the first (innermost) one stays.
  CompletionItem* Add(const std::u16string& name, CompletionKind kind) {
    // insert reports false for a name already present, so duplicates yield null and add nothing.
    if (name.empty() || !names_.insert(name).second) return nullptr;
    out_->push_back(CompletionItem{name, kind, false, {}});
    // The pointer is only valid until the next push_back, which is why callers fill params
    // straight after Add and before any other Add.
    return &out_->back();
  }

  const CompletionProgram& program_;
  const CaretScope& scope_;
  std::vector<CompletionItem>* out_;
  std::unordered_set<std::u16string> names_;
};

// The names before the "." that ends just before `at` ("a.b." gives a, b); empty when what
// stands there is no name (a call's result, an index, a number).
std::vector<std::u16string> ReceiverChain(const std::u16string& text, uint32_t at) {
  // For "a.b." with at = 4: the dot at 3 yields "b" and at = 2, the dot at 1 yields "a" and at =
  // 0, giving [a, b]; blanks between a name and its dot are skipped.
  std::vector<std::u16string> chain;
  while (at > 0 && text[at - 1] == u'.') {
    uint32_t end = at - 1;
    while (end > 0 && (text[end - 1] == u' ' || text[end - 1] == u'\t')) --end;
    uint32_t start = end;
    while (start > 0 && IsWordChar(text[start - 1])) --start;
    // An empty name (a ')' or ']' before the dot) or one starting with a digit leaves no receiver
    // to resolve.
    if (start == end || (text[start] >= u'0' && text[start] <= u'9')) return {};
    chain.insert(chain.begin(), text.substr(start, end - start));
    at = start;
  }
  return chain;
}

// Lines count from 1; CRLF counts once, at its '\n', and a lone CR counts as a line break; offset
// must not exceed the text's length.
uint32_t LineAt(const std::u16string& text, uint32_t offset) {
  uint32_t line = 1;
  for (uint32_t i = 0; i < offset; ++i) {
    if (text[i] == u'\n') ++line;
    else if (text[i] == u'\r' && (i + 1 >= text.size() || text[i + 1] != u'\n')) ++line;
  }
  return line;
}

// Only ASCII letters are folded; names equal without case sort shorter first, then by exact code
// units, so "Foo" comes before "foo".
bool LessNoCase(const CompletionItem& a, const CompletionItem& b) {
  size_t n = std::min(a.name.size(), b.name.size());
  for (size_t i = 0; i < n; ++i) {
    char16_t x = a.name[i], y = b.name[i];
    if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x + 32);
    if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y + 32);
    if (x != y) return x < y;
  }
  return a.name.size() != b.name.size() ? a.name.size() < b.name.size() : a.name < b.name;
}

}  // namespace

// Indexed by the CompletionKind value, so the texts must stay in the enumeration's order; an
// out-of-range kind gives an empty string.
const char16_t* CompletionKindText(CompletionKind kind) {
  static const char16_t* const kTexts[] = {u"keyword", u"local", u"parameter", u"variable", u"function",
                                           u"class", u"interface", u"enum", u"enum member", u"namespace",
                                           u"field", u"method", u"property", u"built-in"};
  return kind <= CK_BUILTIN ? kTexts[kind] : u"";
}

// "s, start[, length]" gives "s", then '[' after "start" marks the next parameter optional, so the
// result is "s", "start", "[length]"; a '[' before any text makes the current parameter optional.
void SplitParameterText(const char16_t* text, std::vector<std::u16string>* out) {
  std::u16string param;
  bool optional = false, nextOptional = false;
  auto blank = [&] { return param.find_first_not_of(u' ') == std::u16string::npos; };
  auto flush = [&] {
    if (!blank()) {
      size_t start = param.find_first_not_of(u' ');
      // Trims the spaces on both sides of the parameter text.
      std::u16string name = param.substr(start, param.find_last_not_of(u' ') - start + 1);
      out->push_back(optional ? u"[" + name + u"]" : name);
    }
    param.clear();
    // The flag set by a '[' met mid-parameter passes to the parameter that follows the comma.
    optional = nextOptional;
    nextOptional = false;
  };
  for (const char16_t* c = text; *c; ++c) {
    if (*c == u'[') {
      // "start[, length]": the bracket opens the parameter after the comma.
      if (blank()) optional = true;
      else nextOptional = true;
    } else if (*c == u',') {
      flush();
    } else if (*c != u']') {
      param += *c;
    }
  }
  flush();
}

// Fails only when the caret's own file cannot be resolved or read; an offset past the end is
// clamped to the end of the text.
int32_t FindCompletions(const std::u16string& file, uint32_t offset, SourceLoader* loader,
                        std::vector<CompletionItem>* out) {
  out->clear();
  CompletionProgram program;
  int32_t rc = program.Load(file, loader);
  if (rc < 0) return rc;
  const std::u16string& text = program.Text();
  if (offset > text.size()) offset = static_cast<uint32_t>(text.size());
  uint32_t word = offset;
  while (word > 0 && IsWordChar(text[word - 1])) --word;
  CaretScope scope;
  // The scope is taken from the caret's line, not its column.
  program.ScopeAt(LineAt(text, offset), &scope);
  CCompleter completer(program, scope, out);
  if (word > 0 && text[word - 1] == u'.') {
    std::vector<std::u16string> chain = ReceiverChain(text, word);
    // An empty chain leaves the list empty rather than falling back to visible names.
    if (!chain.empty()) completer.Members(chain);
  } else {
    completer.Visible();
  }
  // stable_sort keeps items that compare equal in the order they were added.
  std::stable_sort(out->begin(), out->end(), LessNoCase);
  return 0;
}

}  // namespace vantra
