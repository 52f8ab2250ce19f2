#include "ByteCodeWriter.h"

#include <cstring>

#include "ByteCodeFormat.h"

namespace vantra {

namespace {

class Writer {
 public:
  explicit Writer(std::vector<uint8_t>* out) : out_(out) {}
  void U16(uint16_t v) { Bytes(&v, 2); }
  void U32(uint32_t v) { Bytes(&v, 4); }
  void U64(uint64_t v) { Bytes(&v, 8); }
  void Text(const std::u16string& s) {
    U32(static_cast<uint32_t>(s.size()));
    for (char16_t c : s) U16(static_cast<uint16_t>(c));
    if (s.size() & 1) U16(0);
  }
  void Words(const std::vector<uint32_t>& w) {
    if (!w.empty()) Bytes(w.data(), w.size() * 4);
  }
  size_t BeginSection(uint32_t tag) {
    U32(tag);
    U32(0);
    return out_->size();
  }
  void EndSection(size_t start) {
    uint32_t length = static_cast<uint32_t>(out_->size() - start);
    memcpy(out_->data() + start - 4, &length, 4);
  }
  void Patch(size_t at, uint32_t v) { memcpy(out_->data() + at, &v, 4); }

 private:
  // Little-endian hosts only, which covers every target of the program.
  void Bytes(const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    out_->insert(out_->end(), b, b + n);
  }
  std::vector<uint8_t>* out_;
};

}  // namespace

void WriteByteCode(CompileUnit& program, const std::vector<ClassEntry*>& classes, std::vector<uint8_t>* out) {
  out->clear();
  size_t estimate = 64;
  for (const FuncEntry& f : program.functions) estimate += 48 + f.code.size() * 4 + f.lines.size() * 12;
  out->reserve(estimate);
  Writer w(out);
  for (uint8_t b : kMagic) out->push_back(b);
  w.U16(kVersionMajor);
  w.U16(kVersionMinor);
  w.U32(program.page ? kHeaderFlagPage : 0);
  w.U32(0);
  w.U32(program.mainFunction);
  w.U32(0);  // total size, patched at the end
  w.U32(5);
  w.U32(0);

  size_t s = w.BeginSection(kTagFile);
  w.U32(static_cast<uint32_t>(program.files.size()));
  for (const auto& f : program.files) w.Text(f->path);
  w.EndSection(s);

  // The names below are added to the pool before it is written.
  ConstPool& pool = program.constants;
  std::vector<uint32_t> globalNames, functionNames, classNames;
  for (const GlobalEntry& g : program.globals) globalNames.push_back(pool.String(g.name));
  for (const FuncEntry& f : program.functions) functionNames.push_back(pool.String(f.name));
  std::vector<std::vector<uint32_t>> fieldNames(classes.size()), memberNames(classes.size()), interfaceNames(classes.size());
  for (size_t i = 0; i < classes.size(); ++i) {
    const ClassEntry* c = classes[i];
    classNames.push_back(c ? pool.String(c->name) : pool.String(u"", 0));
    if (!c) continue;
    for (const auto& n : c->fieldNames) fieldNames[i].push_back(pool.String(n));
    for (const auto& m : c->memberOrder) memberNames[i].push_back(pool.String(m.first));
    for (const ClassEntry* iface : c->interfaces) interfaceNames[i].push_back(pool.String(iface->name));
  }

  s = w.BeginSection(kTagConstants);
  w.U32(static_cast<uint32_t>(pool.Items().size()));
  for (const Constant& k : pool.Items()) {
    w.U32(k.kind);
    if (k.kind == CK_STRING) w.Text(k.text);
    else w.U64(k.bits);
  }
  w.EndSection(s);

  s = w.BeginSection(kTagGlobals);
  w.U32(static_cast<uint32_t>(program.globals.size()));
  for (size_t i = 0; i < program.globals.size(); ++i) {
    w.U32(globalNames[i]);
    w.U32(program.globals[i].flags);
    w.U32(program.globals[i].library);
  }
  w.EndSection(s);

  s = w.BeginSection(kTagFunctions);
  w.U32(static_cast<uint32_t>(program.functions.size()));
  for (size_t i = 0; i < program.functions.size(); ++i) {
    const FuncEntry& f = program.functions[i];
    w.U32(functionNames[i]);
    w.U32(f.flags);
    w.U32(f.owner && f.owner->index != kNoIndex && !(f.flags & FF_LAMBDA) ? f.owner->index : kNoIndex);
    w.U32(f.params);
    w.U32(f.registers ? f.registers : 1);
    w.U32(f.file);
    w.U32(f.line);
    w.U32(static_cast<uint32_t>(f.captures.size()));
    w.U32(static_cast<uint32_t>(f.code.size()));
    w.U32(static_cast<uint32_t>(f.lines.size()));
    w.U32(static_cast<uint32_t>(f.handlers.size()));
    w.Words(f.captures);
    w.Words(f.code);
    for (const LineEntry& l : f.lines) {
      w.U32(l.pc);
      w.U32(l.file);
      w.U32(l.line);
    }
    for (const HandlerEntry& h : f.handlers) {
      w.U32(h.start);
      w.U32(h.end);
      w.U32(h.handler);
      w.U32(h.reg);
    }
  }
  w.EndSection(s);

  s = w.BeginSection(kTagClasses);
  w.U32(static_cast<uint32_t>(classes.size()));
  for (size_t i = 0; i < classes.size(); ++i) {
    const ClassEntry* c = classes[i];
    w.U32(classNames[i]);
    w.U32(c && c->base ? c->base->index : kNoIndex);
    w.U32(c ? c->constructor : kNoIndex);
    w.U32(static_cast<uint32_t>(fieldNames[i].size()));
    w.U32(static_cast<uint32_t>(memberNames[i].size()));
    w.U32(static_cast<uint32_t>(interfaceNames[i].size()));
    w.Words(fieldNames[i]);
    for (size_t m = 0; m < memberNames[i].size(); ++m) {
      w.U32(memberNames[i][m]);
      w.U32(c->memberOrder[m].second.kind);
      w.U32(c->memberOrder[m].second.function);
    }
    w.Words(interfaceNames[i]);
  }
  w.EndSection(s);
  if (program.debugNames) {
    s = w.BeginSection(kTagLocals);
    w.U32(static_cast<uint32_t>(program.functions.size()));
    for (const FuncEntry& f : program.functions) {
      w.U32(static_cast<uint32_t>(f.locals.size()));
      for (const LocalRange& l : f.locals) {
        w.Text(l.name);
        w.U32(l.reg | (l.cell ? kLocalInCell : 0u));
        w.U32(l.start);
        w.U32(l.end);
      }
    }
    w.EndSection(s);
    w.Patch(24, 6);
  }
  w.Patch(20, static_cast<uint32_t>(out->size()));
}

}  // namespace vantra
