/*
 * Serializes a CompileUnit into the byte-code format by running one routine, WriteAll, twice. The
 * first pass uses a Writer with no buffer and only counts bytes. The output is then resized to
 * that count, and the second pass writes into it. TableNames adds every table name to the constant
 * pool before either pass, so both passes see the same pool and produce the same length. Each
 * section is written as a tag and a zero length that EndSection patches afterwards. The header's
 * total size and section count are patched last.
 */
#include "ByteCodeWriter.h"

#include <cstring>

#include "ByteCodeFormat.h"

namespace vantra {

namespace {

// Writes into a buffer sized beforehand; with no buffer it only counts, so that the file is
// measured by the same code that writes it and the output is allocated once, at its exact size.
class Writer {
 public:
  explicit Writer(uint8_t* base) : base_(base) {}
  void U16(uint16_t v) { Bytes(&v, 2); }
  void U32(uint32_t v) { Bytes(&v, 4); }
  void U64(uint64_t v) { Bytes(&v, 8); }
  // Writes the length in UTF-16 units, then the units themselves. An odd count gets one zero unit
  // of padding so the next field stays 4-byte aligned: three units take 4+6+2 = 12 bytes.
  void Text(const std::u16string& s) {
    U32(static_cast<uint32_t>(s.size()));
    Bytes(s.data(), s.size() * 2);
    if (s.size() & 1) U16(0);
  }
  void Words(const std::vector<uint32_t>& w) { Bytes(w.data(), w.size() * 4); }
  // Returns the offset where the section body starts. The zero written just before it is the
  // length slot that EndSection fills with the body's byte count (tag and length excluded). For
  // example, a 12-byte body starting at S gets 12 written at S-4.
  size_t BeginSection(uint32_t tag) {
    U32(tag);
    U32(0);
    return size_;
  }
  void EndSection(size_t start) { Patch(start - 4, static_cast<uint32_t>(size_ - start)); }
  // In the counting pass this does nothing, which keeps the count right because it only overwrites
  // bytes that were already counted.
  void Patch(size_t at, uint32_t v) {
    if (base_) memcpy(base_ + at, &v, 4);
  }
  size_t Size() const { return size_; }
  // Little-endian hosts only, which covers every target of the program.
  void Bytes(const void* p, size_t n) {
    if (base_ && n) memcpy(base_ + size_, p, n);
    size_ += n;
  }

 private:
  uint8_t* base_;
  size_t size_ = 0;
};

}  // namespace

namespace {

// The constant indices of the tables' names. They are added to the pool before it is written,
// once, ahead of both the measuring and the writing pass.
struct TableNames {
  std::vector<uint32_t> globals, functions, classes;
  std::vector<std::vector<uint32_t>> fields, members, interfaces;

  // pool.String can add new constants, so this must run before WriteAll measures the constant
  // section. Otherwise the two passes would disagree on the size. A null class slot gets the empty
  // string as its name and empty field, member and interface lists.
  TableNames(CompileUnit& program, const std::vector<ClassEntry*>& classList)
      : fields(classList.size()), members(classList.size()), interfaces(classList.size()) {
    ConstPool& pool = program.constants;
    for (const GlobalEntry& g : program.globals) globals.push_back(pool.String(g.name));
    functions.reserve(program.functions.size());
    for (const FuncEntry& f : program.functions) functions.push_back(pool.String(f.name));
    for (size_t i = 0; i < classList.size(); ++i) {
      const ClassEntry* c = classList[i];
      classes.push_back(c ? pool.String(c->name) : pool.String(u"", 0));
      if (!c) continue;
      for (const auto& n : c->fieldNames) fields[i].push_back(pool.String(n));
      for (const auto& m : c->memberOrder) members[i].push_back(pool.String(m.first));
      for (const ClassEntry* iface : c->interfaces) interfaces[i].push_back(pool.String(iface->name));
    }
  }
};

// Reads only from its arguments, so the counting pass and the writing pass emit the same sequence
// of bytes.
void WriteAll(const CompileUnit& program, const std::vector<ClassEntry*>& classes, const TableNames& names, Writer& w) {
  w.Bytes(kMagic, sizeof kMagic);
  w.U16(kVersionMajor);
  w.U16(kVersionMinor);
  // The Patch offsets 20 and 24 below assume this header layout with a four-byte kMagic:
  // 4+2+2+4+4+4 puts the total size at 20 and the section count at 24.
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

  const ConstPool& pool = program.constants;

  s = w.BeginSection(kTagConstants);
  w.U32(static_cast<uint32_t>(pool.Count()));
  for (size_t i = 0; i < pool.Count(); ++i) {
    const Constant& k = pool.Item(i);
    w.U32(k.kind);
    if (k.kind == CK_STRING) w.Text(pool.Text(k));
    else w.U64(k.bits);
  }
  w.EndSection(s);

  s = w.BeginSection(kTagGlobals);
  w.U32(static_cast<uint32_t>(program.globals.size()));
  for (size_t i = 0; i < program.globals.size(); ++i) {
    w.U32(names.globals[i]);
    w.U32(program.globals[i].flags);
    w.U32(program.globals[i].library);
  }
  w.EndSection(s);

  s = w.BeginSection(kTagFunctions);
  w.U32(static_cast<uint32_t>(program.functions.size()));
  for (size_t i = 0; i < program.functions.size(); ++i) {
    const FuncEntry& f = program.functions[i];
    w.U32(names.functions[i]);
    w.U32(f.flags);
    // The owning class index is written only for non-lambda functions whose owner has an assigned
    // index; every other function gets kNoIndex.
    w.U32(f.owner && f.owner->index != kNoIndex && !(f.flags & FF_LAMBDA) ? f.owner->index : kNoIndex);
    w.U32(f.params);
    // A function that reports zero registers is written as needing one.
    w.U32(f.registers ? f.registers : 1);
    w.U32(f.file);
    w.U32(f.line);
    w.U32(static_cast<uint32_t>(f.captures.size()));
    w.U32(static_cast<uint32_t>(f.code.size()));
    // The five counts come first, then the arrays in the same order: captures, code, line entries,
    // handlers.
    w.U32(f.lines.Count());
    w.U32(static_cast<uint32_t>(f.handlers.size()));
    w.Words(f.captures);
    w.Words(f.code);
    f.lines.ForEach([&w](const LineEntry& l) {
      w.U32(l.pc);
      w.U32(l.file);
      w.U32(l.line);
    });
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
    w.U32(names.classes[i]);
    // For a null class slot, the name lists are empty, so the member loop never dereferences c.
    w.U32(c && c->base ? c->base->index : kNoIndex);
    w.U32(c ? c->constructor : kNoIndex);
    w.U32(static_cast<uint32_t>(names.fields[i].size()));
    w.U32(static_cast<uint32_t>(names.members[i].size()));
    w.U32(static_cast<uint32_t>(names.interfaces[i].size()));
    w.Words(names.fields[i]);
    for (size_t m = 0; m < names.members[i].size(); ++m) {
      w.U32(names.members[i][m]);
      // memberOrder[m] lines up with names.members[i][m] because TableNames built that list in the
      // same order.
      w.U32(c->memberOrder[m].second.kind);
      w.U32(c->memberOrder[m].second.function);
    }
    w.Words(names.interfaces[i]);
  }
  w.EndSection(s);
  if (program.debugNames) {
    s = w.BeginSection(kTagLocals);
    w.U32(static_cast<uint32_t>(program.functions.size()));
    for (const FuncEntry& f : program.functions) {
      w.U32(static_cast<uint32_t>(f.locals.size()));
      for (const LocalRange& l : f.locals) {
        w.Text(l.name);
        // The cell flag is OR-ed into the register word.
        w.U32(l.reg | (l.cell ? kLocalInCell : 0u));
        w.U32(l.start);
        w.U32(l.end);
      }
    }
    w.EndSection(s);
    w.Patch(24, 6);
  }
  // Written last so the total size includes the optional locals section.
  w.Patch(20, static_cast<uint32_t>(w.Size()));
}

}  // namespace

// clear plus shrink_to_fit releases the old capacity, so resize allocates the buffer once at
// exactly the measured size.
void WriteByteCode(CompileUnit& program, const std::vector<ClassEntry*>& classes, std::vector<uint8_t>* out) {
  TableNames names(program, classes);
  Writer count(nullptr);
  WriteAll(program, classes, names, count);
  out->clear();
  out->shrink_to_fit();
  out->resize(count.Size());
  Writer w(out->data());
  WriteAll(program, classes, names, w);
}

}  // namespace vantra
