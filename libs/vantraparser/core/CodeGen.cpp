// The order of the whole generation: declarations, classes, the chunk, then every function.
#include "ByteCodeFormat.h"
#include "CodeGen.h"

namespace vantra {

// The root scope has an empty prefix and no parent, and generation starts in it.
CodeGen::CodeGen(CompileUnit* program, DiagSink* diag) : p_(program), diag_(diag) {
  root_ = NewScope(u"", nullptr);
  currentScope_ = root_;
}

bool CodeGen::Run() {
  static const char16_t kChunk[] = u"<chunk>";
  // The chunk is added before any other function. That is why the compile loop below starts at
  // index 1, leaving the chunk to CompileChunk.
  AddFunction(kChunk, FF_CHUNK, nullptr, nullptr, root_, 0, 1);

  // The value kinds, as typeof returns them.
  static const char16_t* const kKinds[] = {u"Null", u"Bool", u"Int", u"Double", u"Money", u"String",
                                           u"Array", u"Map", u"Object", u"Function", u"Fiber", u"Handle"};
  Symbol kindEnum{};
  kindEnum.kind = SYM_ENUM;
  p_->symbols.emplace(u"VXType", kindEnum);
  // Twelve is the length of kKinds, and each member's value is its position in it, so VXType.Int
  // is 2.
  for (unsigned i = 0; i < 12; ++i) {
    Symbol member{};
    member.kind = SYM_ENUM_MEMBER;
    member.value = i;
    p_->symbols.emplace(std::u16string(u"VXType.") + kKinds[i], member);
  }
  if (p_->page) {
    static const char16_t* const kHostObjects[] = {u"Host", u"Request", u"Response", u"Server", u"Session", u"Application"};
    for (const char16_t* name : kHostObjects) {
      Symbol s{};
      s.kind = SYM_GLOBAL;
      s.index = AddGlobal(name, GF_HOST_OBJECT, 0, kNoIndex);
      p_->symbols.emplace(name, s);
    }
  }

  DeclareItems(p_->files[0]->parsed.items, root_, 0);
  for (auto& c : p_->classes) ResolveClass(c.get());
  for (auto& c : p_->classes) CheckInterfaces(c.get());
  // Indexed by class index. An index that no class holds stays null, and the writer names that
  // slot with the empty string.
  classOrder_.assign(nextClassIndex_, nullptr);
  for (auto& c : p_->classes)
    if (c->index != kNoIndex && c->index < nextClassIndex_) classOrder_[c->index] = c.get();

  auto main = p_->symbols.find(u"main");
  // A page program never gets a main function, even when one is declared.
  if (!p_->page && main != p_->symbols.end() && main->second.kind == SYM_FUNCTION) p_->mainFunction = main->second.index;

  CompileChunk();
  // Stops early once the diagnostic sink reports stopped. Lambdas are skipped here, as are
  // functions already compiled.
  for (size_t i = 1; i < p_->functions.size() && !(diag_ && diag_->Stopped()); ++i)
    if (!p_->functions[i].compiled && !(p_->functions[i].flags & FF_LAMBDA)) CompileFunction(static_cast<uint32_t>(i));
  return errors_ == 0;
}

const std::vector<ClassEntry*>& CodeGen::ClassesByIndex() const { return classOrder_; }

}  // namespace vantra
