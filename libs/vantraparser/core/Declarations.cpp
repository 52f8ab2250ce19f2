// The declaration pass: every function, class, enum, namespace and global of the program gets
// its symbol and table entry before any code is generated, so that uses may come first.
#include <string>

#include "ByteCodeFormat.h"
#include "CodeGen.h"

namespace vantra {

namespace {

std::u16string Text(Str s) { return std::u16string(s.p, s.n); }

// Widens the decimal digits one by one into UTF-16; this works because they are ASCII.
std::u16string LineText(uint32_t line) {
  std::string d = std::to_string(line);
  return std::u16string(d.begin(), d.end());
}

}  // namespace

// The program owns every scope through a unique_ptr, so the returned pointer stays valid as more
// scopes are added.
Scope* CodeGen::NewScope(const std::u16string& prefix, Scope* parent) {
  p_->scopes.push_back(std::unique_ptr<Scope>(new Scope{prefix, parent}));
  return p_->scopes.back().get();
}

// Appends an uncompiled entry whose index is its position in p_->functions. The varargs flag is
// set when the declaration has a rest parameter. The index, owner and scope are written back into
// decl, so later passes find the entry from the declaration itself.
uint32_t CodeGen::AddFunction(const std::u16string& name, uint32_t flags, FunctionDecl* decl,
                              ClassEntry* owner, Scope* scope, uint32_t file, uint32_t line) {
  FuncEntry f;
  f.name = name;
  f.flags = flags | (decl && HasRestParam(decl) ? uint32_t(FF_VARARGS) : 0u);
  f.cls = owner ? owner->index : kNoIndex;
  f.params = decl ? decl->paramCount : 0;
  f.registers = 0;
  f.file = file;
  f.line = line;
  f.decl = decl;
  f.owner = owner;
  f.scope = scope;
  f.compiled = false;
  uint32_t index = static_cast<uint32_t>(p_->functions.size());
  p_->functions.push_back(std::move(f));
  if (decl) {
    decl->index = index;
    decl->owner = owner;
    decl->scope = scope;
  }
  return index;
}

uint32_t CodeGen::AddGlobal(const std::u16string& name, uint32_t flags, uint8_t type, uint32_t library) {
  uint32_t index = static_cast<uint32_t>(p_->globals.size());
  p_->globals.push_back(GlobalEntry{name, flags, library, type});
  return index;
}

// The first declaration of a name wins, because emplace never replaces an entry. A duplicate is
// dropped and reported, with the earlier line and, when that is in another file, the other file's
// path.
void CodeGen::DeclareSymbol(const std::u16string& name, const Symbol& symbol, uint32_t file, uint32_t line) {
  auto result = p_->symbols.emplace(name, symbol);
  if (result.second) {
    result.first->second.file = file;
    result.first->second.line = line;
    return;
  }
  const Symbol& old = result.first->second;
  std::u16string m = Quote(name.data(), static_cast<uint32_t>(name.size()));
  Append(m, " is already defined");
  if (old.line) {
    Append(m, " on line ");
    m += LineText(old.line);
    if (old.file != file && old.file < p_->files.size()) {
      Append(m, " of ");
      m += p_->files[old.file]->path;
    }
  }
  ErrorAt(file, line, m);
}

void CodeGen::DeclareItems(Stmt* items, Scope* scope, uint32_t file) {
  for (Stmt* s = items; s; s = s->next) {
    switch (s->kind) {
      case S_FUNCTION: {
        FunctionDecl* fn = s->fn;
        // A function without a name gets no entry.
        if (!fn || !fn->name.n) break;
        std::u16string name = scope->prefix + Text(fn->name);
        uint32_t index = AddFunction(name, 0, fn, nullptr, scope, file, fn->line);
        Symbol sym{};
        sym.kind = SYM_FUNCTION;
        sym.index = index;
        sym.fn = fn;
        DeclareSymbol(name, sym, file, fn->line);
        break;
      }
      case S_CLASS: {
        ClassDecl* d = s->cls;
        if (!d || !d->name.n) break;
        d->scope = scope;
        std::u16string name = scope->prefix + Text(d->name);
        auto it = p_->symbols.find(name);
        // A later partial declaration of an existing partial class of the same kind joins that
        // class's entry instead of creating a new one.
        if (it != p_->symbols.end() && it->second.kind == SYM_CLASS && it->second.cls &&
            d->isPartial && it->second.cls->decls[0]->isPartial &&
            it->second.cls->isInterface == d->isInterface) {
          it->second.cls->decls.push_back(d);
          break;
        }
        // A class declared both as partial and as not partial is reported, and the later
        // declaration is dropped.
        if (it != p_->symbols.end() && it->second.kind == SYM_CLASS && d->isPartial != it->second.cls->decls[0]->isPartial) {
          std::u16string m = Msg("every declaration of the partial class ");
          m += Quote(name.data(), static_cast<uint32_t>(name.size()));
          Append(m, " must be marked 'partial'");
          ErrorAt(file, d->line, m);
          break;
        }
        ClassEntry* c = new ClassEntry();
        p_->classes.push_back(std::unique_ptr<ClassEntry>(c));
        c->name = name;
        // The class index stays kNoIndex until ResolveClass assigns one.
        c->index = kNoIndex;
        c->file = file;
        c->line = d->line;
        c->isInterface = d->isInterface;
        c->decls.push_back(d);
        c->scope = scope;
        c->constructor = kNoIndex;
        Symbol sym{};
        sym.kind = SYM_CLASS;
        sym.cls = c;
        DeclareSymbol(name, sym, file, d->line);
        break;
      }
      case S_ENUM:
        if (s->en && s->en->name.n) DeclareEnum(s->en, scope, file);
        break;
      case S_NAMESPACE: {
        if (!s->name.n) break;
        std::u16string name = scope->prefix + Text(s->name);
        auto it = p_->symbols.find(name);
        if (it == p_->symbols.end()) {
          Symbol sym{};
          sym.kind = SYM_NAMESPACE;
          // A new namespace also declares each missing dotted prefix. For example, "a.b.c"
          // declares "a" and "a.b" as namespaces when they are absent.
          DeclareSymbol(name, sym, file, s->line);
          // Each part of a dotted namespace name is a namespace too.
          for (size_t dot = name.find(u'.'); dot != std::u16string::npos; dot = name.find(u'.', dot + 1)) {
            std::u16string part = name.substr(0, dot);
            if (!p_->symbols.count(part)) DeclareSymbol(part, sym, file, s->line);
          }
        } else if (it->second.kind != SYM_NAMESPACE) {
          // The name already belongs to something else. An empty symbol is passed only to trigger
          // the report, and the namespace's body is not declared.
          DeclareSymbol(name, Symbol{}, file, s->line);  // reports the clash
          break;
        }
        Scope* inner = nullptr;
        // A reopened namespace reuses the scope that has the same prefix and parent, so every part
        // of it shares one scope.
        for (auto& sc : p_->scopes)
          if (sc->prefix == name + u"." && sc->parent == scope) inner = sc.get();
        if (!inner) inner = NewScope(name + u".", scope);
        DeclareItems(s->body, inner, file);
        break;
      }
      case S_VAR:
        for (VarItem* v = s->vars; v; v = v->next) {
          if (!v->name.n) continue;
          std::u16string name = scope->prefix + Text(v->name);
          Symbol sym{};
          sym.kind = SYM_GLOBAL;
          sym.type = s->type;
          // A name that is already taken is only reported, and no global slot is allocated for it.
          if (p_->symbols.count(name)) {
            DeclareSymbol(name, sym, file, v->line);
            continue;
          }
          sym.index = AddGlobal(name, GF_VARIABLE, s->type, kNoIndex);
          DeclareSymbol(name, sym, file, v->line);
        }
        break;
      case S_EXTERN:
        if (s->flag) {
          for (VarItem* v = s->vars; v; v = v->next) {
            if (!v->name.n) continue;
            std::u16string name = scope->prefix + Text(v->name);
            Symbol sym{};
            sym.kind = SYM_GLOBAL;
            if (p_->symbols.count(name)) {
              DeclareSymbol(name, sym, file, v->line);
              continue;
            }
            // A host object's global is registered under its bare name, while its symbol key
            // carries the scope prefix.
            sym.index = AddGlobal(Text(v->name), GF_HOST_OBJECT, 0, kNoIndex);
            DeclareSymbol(name, sym, file, v->line);
          }
        } else if (s->fn && s->fn->name.n) {
          std::u16string name = scope->prefix + Text(s->fn->name);
          Symbol sym{};
          sym.kind = SYM_HOST_FUNCTION;
          sym.fn = s->fn;
          if (p_->symbols.count(name)) {
            DeclareSymbol(name, sym, file, s->fn->line);
            break;
          }
          // The library name is interned as a string constant; without one, the index is kNoIndex.
          uint32_t library = s->fn->library.n ? p_->constants.String(s->fn->library.p, s->fn->library.n) : kNoIndex;
          sym.index = AddGlobal(Text(s->fn->name), GF_HOST_FUNCTION, 0, library);
          DeclareSymbol(name, sym, file, s->fn->line);
        }
        break;
      case S_INCLUDE:
        // Included items are always declared in the root scope, wherever the include stands, and
        // errors point at the included file's index.
        if (s->includeFile != kNoFile) DeclareItems(p_->files[s->includeFile]->parsed.items, root_, s->includeFile);
        break;
      default:
        break;
    }
  }
}

// Members are numbered from 0, and each one follows the previous value plus one unless it gives a
// constant. For example, A, B = 5, C gives 0, 5 and 6. A value that is not a constant is reported
// and replaced by the running number.
void CodeGen::DeclareEnum(EnumDecl* e, Scope* scope, uint32_t file) {
  std::u16string name = scope->prefix + Text(e->name);
  Symbol sym{};
  sym.kind = SYM_ENUM;
  DeclareSymbol(name, sym, file, e->line);
  int64_t next = 0;
  Scope* inner = NewScope(name + u".", scope);  // members see each other by their plain names
  Scope* saved = currentScope_;
  // While the values are evaluated, currentScope_ is the enum's own scope, so ConstantValue finds
  // earlier members by their plain names.
  currentScope_ = inner;
  for (EnumItem* item = e->items; item; item = item->next) {
    if (!item->name.n) continue;
    int64_t value = next;
    if (item->value && !ConstantValue(item->value, nullptr, &value)) {
      ErrorAt(file, item->line, Msg("an enum value must be a constant integer"));
      value = next;
    }
    Symbol member{};
    member.kind = SYM_ENUM_MEMBER;
    member.value = value;
    DeclareSymbol(name + u"." + Text(item->name), member, file, item->line);
    // Adding in unsigned arithmetic makes the value after INT64_MAX wrap around instead of
    // overflowing.
    next = static_cast<int64_t>(static_cast<uint64_t>(value) + 1);
  }
  currentScope_ = saved;
}

// Tries the innermost scope first, then each parent, and returns the first match. For example, "x"
// looked up from scope "a.b." tries "a.b.x", then the parent's prefix with "x", ending with the
// root.
const Symbol* CodeGen::Lookup(const std::u16string& name, Scope* scope, std::u16string* qualified) {
  for (Scope* s = scope; s; s = s->parent) {
    std::u16string key = s->prefix.empty() ? name : s->prefix + name;
    auto it = p_->symbols.find(key);
    if (it != p_->symbols.end()) {
      if (qualified) *qualified = key;
      return &it->second;
    }
  }
  return nullptr;
}

const Symbol* CodeGen::LookupDotted(Str dotted, Scope* scope, std::u16string* qualified) {
  return Lookup(Text(dotted), scope, qualified);
}

// Bases are resolved recursively before the class itself. The resolving flag catches a class that
// is reached again while it is still being resolved, which is reported as inheritance from itself.
void CodeGen::ResolveClass(ClassEntry* c) {
  if (c->resolved) return;
  if (c->resolving) {
    std::u16string m = Msg("class ");
    m += Quote(c->name.data(), static_cast<uint32_t>(c->name.size()));
    Append(m, " inherits from itself");
    ErrorAt(c->file, c->line, m);
    return;
  }
  c->resolving = true;
  for (ClassDecl* d : c->decls) {
    bool first = true;
    // Only the first name of a declaration may be a base class; every later name must be an
    // interface.
    for (NameRef* r = d->bases; r; r = r->next, first = false) {
      const Symbol* s = LookupDotted(r->name, c->scope, nullptr);
      if (!s || s->kind != SYM_CLASS || !s->cls) {
        std::u16string m = Quote(r->name.p, r->name.n);
        Append(m, " is not a class or interface");
        ErrorAt(d->fileIndex, r->line, m);
        continue;
      }
      ClassEntry* b = s->cls;
      ResolveClass(b);
      if (b->isInterface) {
        c->interfaces.push_back(b);
      } else if (first && !c->base && !c->isInterface && b != c) {
        c->base = b;
      } else {
        ErrorAt(d->fileIndex, r->line, Msg("a class has at most one base class, named first; the others must be interfaces"));
      }
    }
  }
  if (!c->isInterface) {
    // Interfaces get no index. A class receives its number only after its bases have received
    // theirs.
    c->index = nextClassIndex_++;  // bases resolve first, so a base always has the lower index
  }
  ResolveClassMembers(c);
  c->resolving = false;
  c->resolved = true;
}

// Copies the base's tables first, so inherited members are present, and then lets this class's
// members override them by name.
void CodeGen::ResolveClassMembers(ClassEntry* c) {
  if (ClassEntry* b = c->base) {
    c->fieldNames = b->fieldNames;
    c->fieldTypes = b->fieldTypes;
    c->fieldSlots = b->fieldSlots;
    c->methods = b->methods;
    c->getters = b->getters;
    c->setters = b->setters;
    c->operators = b->operators;
    c->memberOrder = b->memberOrder;
  }
  // Replaces an inherited entry of the same name and kind in place, so an override keeps the base
  // member's position in memberOrder. A new name is appended at the end.
  auto place = [&](const std::u16string& name, const MemberInfo& info) {
    for (auto& entry : c->memberOrder)
      if (entry.second.kind == info.kind && entry.first == name) {
        entry.second = info;
        return;
      }
    c->memberOrder.emplace_back(name, info);
  };
  std::vector<std::u16string> own;  // names declared by this class itself, for duplicates
  // Keys carry a kind letter and a colon, so a field and a method with the same name do not clash.
  // Quote therefore skips the first two characters of the key.
  auto ownDuplicate = [&](const std::u16string& key, uint32_t file, uint32_t line) {
    for (auto& o : own)
      if (o == key) {
        std::u16string m = Quote(key.data() + 2, static_cast<uint32_t>(key.size() - 2));
        Append(m, " is declared twice in the class");
        ErrorAt(file, line, m);
        return true;
      }
    own.push_back(key);
    return false;
  };
  std::u16string prefix = c->name + u".";
  for (ClassDecl* d : c->decls) {
    for (ClassMember* m = d->members; m; m = m->next) {
      if (!m->name.n) continue;
      std::u16string name = Text(m->name);
      switch (m->kind) {
        case CM_FIELD:
          if (ownDuplicate(u"f:" + name, d->fileIndex, m->line)) break;
          if (m->isStatic) {
            c->staticFields[name] = AddGlobal(prefix + name, GF_STATIC_FIELD, m->type, kNoIndex);
          } else if (c->fieldSlots.count(name)) {
            std::u16string msg = Msg("field ");
            msg += Quote(m->name.p, m->name.n);
            Append(msg, " is already declared in a base class");
            ErrorAt(d->fileIndex, m->line, msg);
          } else {
            // Own fields continue after the inherited ones. With two base fields, the first own
            // field gets slot 2.
            c->fieldSlots[name] = static_cast<uint32_t>(c->fieldNames.size());
            c->fieldNames.push_back(name);
            c->fieldTypes.push_back(m->type);
          }
          break;
        case CM_METHOD: {
          FunctionDecl* fn = m->fn;
          // A constructor is not a member. Across all partial declarations, one constructor is
          // kept and any further one is reported.
          if (fn->kind == FK_CONSTRUCTOR) {
            if (c->constructorDecl) ErrorAt(d->fileIndex, m->line, Msg("the class has two constructors"));
            else c->constructorDecl = fn;
            break;
          }
          if (ownDuplicate(u"m:" + name, d->fileIndex, m->line)) break;
          if (c->isInterface) {
            // Interface methods get no function, only their declaration, which CheckInterfaces
            // uses to compare parameter counts.
            c->methods[name] = MemberInfo{MK_METHOD, kNoIndex, false, fn};
            break;
          }
          if (fn->isStatic) {
            uint32_t index = AddFunction(prefix + name, FF_STATIC, fn, c, c->scope, d->fileIndex, fn->line);
            c->staticMethods[name] = MemberInfo{MK_METHOD, index, false, fn};
          } else {
            uint32_t flags = FF_METHOD | (fn->isVirtual ? uint32_t(FF_VIRTUAL) : 0u);
            uint32_t index = AddFunction(prefix + name, flags, fn, c, c->scope, d->fileIndex, fn->line);
            MemberInfo info{MK_METHOD, index, fn->isVirtual, fn};
            auto base = c->methods.find(name);
            // An override of a virtual base method stays virtual even when it is not marked
            // virtual.
            if (base != c->methods.end() && base->second.isVirtual) info.isVirtual = true;
            c->methods[name] = info;
            place(name, info);
          }
          break;
        }
        case CM_PROPERTY:
          if (ownDuplicate(u"p:" + name, d->fileIndex, m->line)) break;
          if (c->isInterface) {
            c->getters[name] = MemberInfo{MK_GETTER, kNoIndex, false, nullptr};
            break;
          }
          if (m->getter) {
            uint32_t index = AddFunction(prefix + name, FF_METHOD | FF_GETTER, m->getter, c, c->scope, d->fileIndex, m->getter->line);
            MemberInfo info{MK_GETTER, index, false, m->getter};
            c->getters[name] = info;
            place(name, info);
          }
          if (m->setter) {
            uint32_t index = AddFunction(prefix + name, FF_METHOD | FF_SETTER, m->setter, c, c->scope, d->fileIndex, m->setter->line);
            MemberInfo info{MK_SETTER, index, false, m->setter};
            c->setters[name] = info;
            place(name, info);
          }
          break;
        case CM_OPERATOR: {
          if (c->isInterface) break;
          if (ownDuplicate(u"o:" + name, d->fileIndex, m->line)) break;
          uint32_t index = AddFunction(prefix + u"operator" + name, FF_METHOD | FF_OPERATOR, m->fn, c, c->scope, d->fileIndex, m->line);
          MemberInfo info{MK_OPERATOR, index, false, m->fn};
          c->operators[name] = info;
          place(name, info);
          break;
        }
      }
    }
  }
  // The limit of 256 fields counts inherited fields too.
  if (c->fieldNames.size() > 256) ErrorAt(c->file, c->line, Msg("a class has at most 256 fields, inherited ones included"));
  if (!c->isInterface) {
    FunctionDecl* ctor = c->constructorDecl;
    // Every class that is not an interface gets a constructor function, even without a declared
    // constructor (ctor is then null). The function is named after the last dotted part, so
    // "ns.Point" gets "ns.Point.Point".
    c->constructor = AddFunction(prefix + c->name.substr(c->name.rfind(u'.') == std::u16string::npos ? 0 : c->name.rfind(u'.') + 1),
                                 FF_METHOD | FF_CONSTRUCTOR, ctor, c, c->scope, c->file, ctor ? ctor->line : c->line);
  }
}

void CodeGen::CheckInterfaces(ClassEntry* c) {
  if (c->isInterface) return;
  // Interfaces reached through other interfaces are appended while the loop runs by index, so the
  // loop also visits the appended ones.
  std::vector<ClassEntry*> all = c->interfaces;
  for (size_t i = 0; i < all.size(); ++i)  // interfaces that extend interfaces
    for (ClassEntry* more : all[i]->interfaces) all.push_back(more);
  for (ClassEntry* i : all) {
    auto missing = [&](const std::u16string& what) {
      std::u16string m = Msg("class ");
      m += Quote(c->name.data(), static_cast<uint32_t>(c->name.size()));
      Append(m, " does not implement ");
      m += Quote(what.data(), static_cast<uint32_t>(what.size()));
      Append(m, " of interface ");
      m += Quote(i->name.data(), static_cast<uint32_t>(i->name.size()));
      ErrorAt(c->file, c->line, m);
    };
    for (auto& entry : i->methods) {
      auto it = c->methods.find(entry.first);
      // A method counts as missing when the class lacks it, or when both declarations are known
      // and their parameter counts differ. Getters are checked by name only.
      if (it == c->methods.end() || (entry.second.fn && it->second.fn && entry.second.fn->paramCount != it->second.fn->paramCount))
        missing(entry.first);
    }
    for (auto& entry : i->getters)
      if (!c->getters.count(entry.first)) missing(entry.first);
  }
}

}  // namespace vantra
