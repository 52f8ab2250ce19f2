// The declarations completion offers, gathered from a file and the files it includes.
#include "CompletionModel.h"
#include "Parser.h"

namespace vantra {

namespace {

std::u16string Str16(Str s) { return std::u16string(s.p, s.n); }

// Value-initialisation leaves fn, cls, type and init null or zero; callers set the ones that
// apply.
CompletionDecl MakeDecl(const std::u16string& prefix, Str name, CompletionKind kind) {
  CompletionDecl d{};
  d.qualified = prefix + Str16(name);
  d.scope = prefix;
  d.kind = kind;
  return d;
}

}  // namespace

// The starting file is resolved against an empty base path, and its failure code is returned as
// is.
int32_t CompletionProgram::Load(const std::u16string& file, SourceLoader* loader) {
  std::u16string full;
  int32_t rc = loader->ResolvePath(std::u16string(), file, &full);
  if (rc < 0) return rc;
  return Visit(full, loader);
}

// Each file is visited at most once by its path key, so include cycles end here and return 0.
int32_t CompletionProgram::Visit(const std::u16string& full, SourceLoader* loader) {
  std::u16string key = loader->PathKey(full);
  for (const auto& k : seen_)
    if (k == key) return 0;
  seen_.push_back(key);
  // Texts are held by pointer so each string's buffer stays where it is as texts_ grows; the
  // parsed names point into it.
  texts_.emplace_back(new std::u16string());
  std::u16string* text = texts_.back().get();
  int32_t rc = loader->Load(full, text);
  if (rc < 0) {
    // The first file is the one the caret stands in: without it there is nothing to offer.
    if (texts_.size() == 1) return rc;
    texts_.pop_back();
    return 0;
  }
  ParsedFile parsed;
  // Every file is parsed with file index 0 and no diagnostics sink.
  ParseSource(&arena_, text->data(), static_cast<uint32_t>(text->size()), 0, IsPagePath(full), nullptr, &parsed);
  Declare(parsed.items, std::u16string());
  parsed_.push_back(std::move(parsed));
  // Includes keep their place in the file, as the compiler reads them.
  std::vector<std::u16string> includes;
  // Definition records with type 0 are taken as include paths, in the order the file lists them.
  for (const DefRecord& d : parsed_.back().defs)
    if (!d.type) includes.push_back(Str16(d.name));
  for (const auto& path : includes) {
    std::u16string target;
    // An include that cannot be resolved is skipped; visiting depth-first puts a file's
    // declarations before those of its includes.
    if (loader->ResolvePath(full, path, &target) >= 0) Visit(target, loader);
  }
  return 0;
}

void CompletionProgram::Declare(Stmt* items, const std::u16string& prefix) {
  for (Stmt* s = items; s; s = s->next) {
    switch (s->kind) {
      case S_FUNCTION:
        if (s->fn && s->fn->name.n) {
          CompletionDecl d = MakeDecl(prefix, s->fn->name, CK_FUNCTION);
          d.fn = s->fn;
          decls_.push_back(d);
        }
        break;
      case S_EXTERN:
        // With the flag clear and a function present the extern declares a function; otherwise
        // each named variable is declared without a type or initial value.
        if (!s->flag && s->fn && s->fn->name.n) {
          CompletionDecl d = MakeDecl(prefix, s->fn->name, CK_FUNCTION);
          d.fn = s->fn;
          decls_.push_back(d);
          break;
        }
        for (VarItem* v = s->vars; v; v = v->next)
          if (v->name.n) decls_.push_back(MakeDecl(prefix, v->name, CK_VARIABLE));
        break;
      case S_CLASS:
        if (s->cls && s->cls->name.n) {
          CompletionDecl d = MakeDecl(prefix, s->cls->name, s->cls->isInterface ? CK_INTERFACE : CK_CLASS);
          d.cls = s->cls;
          decls_.push_back(d);
        }
        break;
      case S_ENUM:
        if (s->en && s->en->name.n) {
          decls_.push_back(MakeDecl(prefix, s->en->name, CK_ENUM));
          std::u16string inner = prefix + Str16(s->en->name) + u".";
          for (EnumItem* item = s->en->items; item; item = item->next)
            if (item->name.n) decls_.push_back(MakeDecl(inner, item->name, CK_ENUM_MEMBER));
        }
        break;
      case S_NAMESPACE: {
        if (!s->name.n) break;
        // "namespace A.B" declares A as well.
        std::u16string name = Str16(s->name);
        // For "A.B" under prefix "": the dot at 1 declares "A" unless it exists, then "A.B" is
        // declared and its body is gathered under "A.B.".
        for (size_t dot = name.find(u'.'); dot != std::u16string::npos; dot = name.find(u'.', dot + 1)) {
          Str part{s->name.p, static_cast<uint32_t>(dot)};
          if (!FindQualified(prefix + name.substr(0, dot))) decls_.push_back(MakeDecl(prefix, part, CK_NAMESPACE));
        }
        // Checking first keeps one entry for a namespace that is opened more than once.
        if (!FindQualified(prefix + name)) decls_.push_back(MakeDecl(prefix, s->name, CK_NAMESPACE));
        Declare(s->body, prefix + name + u".");
        break;
      }
      case S_VAR:
        for (VarItem* v = s->vars; v; v = v->next) {
          if (!v->name.n) continue;
          CompletionDecl d = MakeDecl(prefix, v->name, CK_VARIABLE);
          d.type = s->type;
          d.init = v->init;
          decls_.push_back(d);
        }
        break;
      default:
        break;
    }
  }
}

// A linear search returning the first match, which for a partial class is its first part.
const CompletionDecl* CompletionProgram::FindQualified(const std::u16string& qualified) const {
  for (const CompletionDecl& d : decls_)
    if (d.qualified == qualified) return &d;
  return nullptr;
}

// For prefix "Geo.Inner." and name "x" this tries "Geo.Inner.x", "Geo.x" and finally "x".
const CompletionDecl* CompletionProgram::Resolve(const std::u16string& prefix, const std::u16string& name) const {
  std::u16string scope = prefix;
  for (;;) {
    if (const CompletionDecl* d = FindQualified(scope + name)) return d;
    if (scope.empty()) return nullptr;
    size_t dot = scope.rfind(u'.', scope.size() - 2);
    scope = dot == std::u16string::npos ? std::u16string() : scope.substr(0, dot + 1);
  }
}

}  // namespace vantra
