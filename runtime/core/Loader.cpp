// Loads a byte-code file: the shared verifier reads and checks every count, index, register and
// jump, so a damaged or hostile file is refused with a message instead of being run; what it
// accepts is turned into the machine's tables with their look-ups by name.
#include <utility>

#include "ByteCodeReader.h"
#include "Opcodes.h"
#include "Program.h"

namespace vantra {
namespace {

void TakeClass(const Program& prog, uint32_t index, RClass&& from, ClassInfo* c) {
  c->index = index;
  c->name = from.name;
  c->base = from.base;
  c->constructor = from.constructor;
  c->fields = std::move(from.fields);
  c->interfaces = std::move(from.interfaces);
  c->displayName = prog.constants[c->name].s;
  for (uint32_t s = 0; s < c->fields.size(); ++s) c->fieldByName.emplace(c->fields[s], s);
  c->members.reserve(from.members.size());
  for (const RMember& m : from.members) {
    c->members.push_back(MemberEntry{m.name, m.kind, m.function});
    auto& table = m.kind == MK_METHOD   ? c->methodByName
                  : m.kind == MK_GETTER ? c->getterByName
                  : m.kind == MK_SETTER ? c->setterByName
                                        : c->operatorByName;
    table[m.name] = m.function;
    const std::u16string& name = prog.constants[m.name].s;
    if (m.kind == MK_METHOD && name == u"toString") c->toStringMethod = int32_t(m.function);
    if (m.kind == MK_METHOD && name == u"Dispose") c->disposeMethod = int32_t(m.function);
  }
}

}  // namespace

bool Program::LineOf(const FunctionInfo& fn, uint32_t pc, uint32_t* file, uint32_t* line) const {
  const LineEntry* best = nullptr;
  for (const LineEntry& e : fn.lines) {
    if (e.pc > pc) break;
    best = &e;
  }
  if (!best) {
    *file = fn.file;
    *line = fn.line;
    return fn.line != 0;
  }
  *file = best->file;
  *line = best->line;
  return true;
}

bool LoadProgram(const uint8_t* data, size_t size, Program* out, std::string* error) {
  *out = Program();
  Module m;
  std::string why;
  if (!ReadByteCode(data, size, &m, &why)) {
    *error = "invalid byte code: " + why;
    return false;
  }
  out->isPage = (m.flags & kHeaderFlagPage) != 0;
  out->mainFunction = m.main;
  out->files = std::move(m.files);
  out->constants.resize(m.constants.size());
  for (uint32_t k = 0; k < m.constants.size(); ++k) {
    RConstant& from = m.constants[k];
    ConstantInfo& c = out->constants[k];
    c.kind = from.kind;
    if (c.kind == CK_DOUBLE) c.d = from.d;
    else if (c.kind == CK_STRING) out->stringConstant.emplace(c.s = std::move(from.s), k);
    else c.i = from.i;
  }
  out->globals.reserve(m.globals.size());
  for (const RGlobal& g : m.globals) out->globals.push_back(GlobalInfo{g.name, g.flags, g.library});
  out->functions.resize(m.functions.size());
  for (size_t i = 0; i < m.functions.size(); ++i) {
    RFunction& from = m.functions[i];
    FunctionInfo& f = out->functions[i];
    f.name = from.name;
    f.flags = from.flags;
    f.cls = from.cls;
    f.params = from.params;
    f.registers = from.registers;
    f.file = from.file;
    f.line = from.line;
    f.captures = std::move(from.captures);
    f.code = std::move(from.code);
    // The format lets code fall off its end (or jump there) to return null, and a comparison
    // peeks at the word after it for a fused jump: one RETNULL past the end makes both plain
    // instructions, so the interpreter needs no end check.
    f.code.push_back(Encode(OP_RETNULL, 0, 0, 0));
    f.lines = std::move(from.lines);
    f.handlers = std::move(from.handlers);
    f.locals = std::move(from.locals);
    f.displayName = out->constants[f.name].s;
    f.callCache.assign(f.code.size(), CallSiteCache());
  }
  out->classes.resize(m.classes.size());
  for (uint32_t i = 0; i < m.classes.size(); ++i) TakeClass(*out, i, std::move(m.classes[i]), &out->classes[i]);
  return true;
}

}  // namespace vantra
