/*
 * Reads a byte-code image from memory into a Module and verifies it. ReadByteCode checks the
 * header, then walks the sections with bounded Cursor reads: the five tables go to ReadSection in
 * their fixed order, and LOCL goes to ReadLocals once functions exist. Unknown tags are skipped.
 * After all sections are read, CheckTables checks every cross-table index, and CheckCode verifies
 * each function's instructions through OperandsFit and CapturesFit. Every failure goes through
 * Fail, which stores a reason when one is wanted. LineOfPc and Disassemble read a Module that has
 * already been accepted.
 */
#include "ByteCodeReader.h"

#include <cstdio>
#include <cstring>

#include "BuiltinTable.h"
#include "ByteCodeFormat.h"
#include "Opcodes.h"

namespace vantra {

namespace {

// A read position over a byte range; every read is checked against what is left, and a failed read
// leaves the position where it was.
class Cursor {
 public:
  Cursor(const uint8_t* p, size_t n) : p_(p), n_(n) {}
  bool U32(uint32_t* v) { return Take(v, 4); }
  bool U16(uint16_t* v) { return Take(v, 2); }
  bool U64(uint64_t* v) { return Take(v, 8); }
  bool Words(std::vector<uint32_t>* w, uint32_t count) {
    // Dividing what is left, instead of multiplying count, keeps count * 4 from overflowing on a
    // huge count.
    if (count > (n_ - pos_) / 4) return false;
    w->resize(count);
    if (count) memcpy(w->data(), p_ + pos_, count * 4u);
    pos_ += count * 4u;
    return true;
  }
  // A string is a u32 length followed by that many UTF-16 units, padded to a 4-byte boundary. For
  // example, length 3 takes 4 + 6 + 2 bytes of padding, 12 bytes in all.
  bool Text(std::u16string* s) {
    uint32_t length;
    if (!U32(&length) || length > (n_ - pos_) / 2) return false;
    s->resize(length);
    for (uint32_t i = 0; i < length; ++i) {
      uint16_t c = 0;
      // This read cannot fail, because the length was already checked against the bytes left.
      U16(&c);
      (*s)[i] = static_cast<char16_t>(c);
    }
    if (length & 1) {
      uint16_t pad = 0;
      if (!U16(&pad)) return false;
    }
    return true;
  }
  size_t Left() const { return n_ - pos_; }

 private:
  bool Take(void* v, size_t k) {
    if (n_ - pos_ < k) return false;
    memcpy(v, p_ + pos_, k);
    pos_ += k;
    return true;
  }
  const uint8_t* p_;
  size_t n_;
  size_t pos_ = 0;
};

// Always returns false, so a caller can write "return Fail(...)" or "ok || Fail(...)". A null
// error just drops the reason.
bool Fail(std::string* error, const char* what) {
  if (error) *error = what;
  return false;
}

// Whether the function's closure can be made where outer runs: each capture names a register of
// outer or one of outer's own captures.
bool CapturesFit(const RFunction& outer, const RFunction& inner) {
  // A capture with the high bit set names the outer function's capture by index. Any other capture
  // names one of the outer function's registers.
  for (uint32_t from : inner.captures) {
    if (from & kCaptureFromUpvalue) {
      if ((from & ~kCaptureFromUpvalue) >= outer.captures.size()) return false;
    } else if (from >= outer.registers) {
      return false;
    }
  }
  return true;
}

bool IsString(const Module& m, uint32_t k) { return k < m.constants.size() && m.constants[k].kind == CK_STRING; }

// The operands of one instruction, by its shape; jumps are checked once every start is known.
bool OperandsFit(const Module& m, const RFunction& f, uint32_t w, uint32_t x) {
  // The four operand fields are read out of every word. Which of them count as registers, counts
  // or indices depends only on the opcode's shape.
  unsigned op = OpOf(w), a = AOf(w), b = BOf(w), c = COf(w);
  uint32_t regs = f.registers;
  auto reg = [&](unsigned r) { return r < regs; };
  // A run of count registers starting at first must end at or below the register count. A count of
  // 0 always fits.
  auto span = [&](unsigned first, unsigned count) { return first + count <= regs; };
  switch (kOpShapes[op]) {
    case SHAPE_NONE: case SHAPE_JUMP: return true;
    case SHAPE_A: case SHAPE_A_JUMP: return reg(a);
    case SHAPE_AB: case SHAPE_AB_JUMP: return reg(a) && reg(b);
    case SHAPE_AC: return reg(a) && reg(c);
    case SHAPE_ABC: return reg(a) && reg(b) && reg(c);
    case SHAPE_A_SPAN: return b >= 1 && span(a, b);
    case SHAPE_A_LIST: return reg(a) && span(b, c);
    case SHAPE_A_PAIRS: return reg(a) && span(b, 2 * c);
    case SHAPE_A_UPV: return reg(a) && b < f.captures.size();
    case SHAPE_A_CONST: return reg(a) && x < m.constants.size();
    case SHAPE_A_GLOBAL: return reg(a) && x < m.globals.size();
    case SHAPE_A_CLASS: return reg(a) && x < m.classes.size();
    case SHAPE_A_FUNC: return reg(a) && x < m.functions.size() && CapturesFit(f, m.functions[x]);
    case SHAPE_AB_NAME: return reg(a) && reg(b) && IsString(m, x);
    case SHAPE_AB_CONV: return reg(a) && reg(b) && c >= CONV_INT && c <= CONV_MAP;
    // A call uses the callee register A plus B argument registers after it, so B + 1 registers in
    // all.
    case SHAPE_CALL: return span(a, b + 1);
    case SHAPE_CALL_FUNC: return span(a, b + 1) && x < m.functions.size();
    case SHAPE_CALL_NAME: return span(a, b + 1) && IsString(m, x);
    case SHAPE_CALL_BUILTIN:
      // The argument count B must lie between the built-in's minimum and its maximum; a variadic
      // maximum sets no upper bound here.
      return span(a, b + 1) && c < kBuiltinCount && b >= kBuiltins[c].minArgs &&
             (kBuiltins[c].maxArgs == kBuiltinVariadic || b <= kBuiltins[c].maxArgs);
  }
  // Reached only for a shape value outside the enum.
  return false;
}

// Runs in two passes. The first pass finds where every instruction starts and rejects unknown
// opcodes or an X word cut off at the end. The second pass checks operands, and can check jump
// targets because every start is now known.
bool CheckCode(const Module& m, const RFunction& f, std::string* error) {
  std::vector<bool> starts(f.code.size() + 1, false);
  for (size_t pc = 0; pc < f.code.size();) {
    starts[pc] = true;
    uint32_t w = f.code[pc];
    unsigned op = OpOf(w);
    if (op >= OP_COUNT) return Fail(error, "unknown opcode");
    // An opcode with an X word takes two words, so the word after it is never treated as an
    // instruction start.
    pc += OpHasX(op) ? 2 : 1;
    if (pc > f.code.size()) return Fail(error, "instruction cut off at the end of the code");
  }
  starts[f.code.size()] = true;  // a jump to the end falls off it, which returns null
  for (size_t pc = 0; pc < f.code.size();) {
    uint32_t w = f.code[pc];
    unsigned op = OpOf(w);
    bool hasX = OpHasX(op);
    uint32_t x = hasX ? f.code[pc + 1] : 0;
    size_t next = pc + (hasX ? 2 : 1);
    OpShape shape = kOpShapes[op];
    bool ok = OperandsFit(m, f, w, x);
    if (ok && (shape == SHAPE_JUMP || shape == SHAPE_A_JUMP || shape == SHAPE_AB_JUMP)) {
      // A jump is relative to the instruction after it. For example, a JMP at pc 4 has next = 6,
      // and X = -6 gives target 0.
      int64_t target = static_cast<int64_t>(next) + static_cast<int32_t>(x);
      // The target must be an instruction start or exactly the end of the code; a target inside an
      // X word is rejected.
      ok = target >= 0 && target <= static_cast<int64_t>(f.code.size()) && starts[static_cast<size_t>(target)];
    }
    if (!ok) {
      char buffer[80];
      snprintf(buffer, sizeof buffer, "bad operands at pc %u (%s)", static_cast<unsigned>(pc), kOpNames[op]);
      return Fail(error, buffer);
    }
    pc = next;
  }
  uint32_t lastPc = 0;
  for (size_t i = 0; i < f.lines.size(); ++i) {
    // Line rows must be in strictly increasing pc order, which LineOfPc depends on. Each row must
    // point inside the code and at a known file.
    if (f.lines[i].pc >= f.code.size() || (i && f.lines[i].pc <= lastPc) || f.lines[i].file >= m.files.size())
      return Fail(error, "bad line table");
    lastPc = f.lines[i].pc;
  }
  for (const HandlerEntry& h : f.handlers)
    if (h.start > h.end || h.end > f.code.size() || h.handler >= f.code.size() || !starts[h.handler] || h.reg >= f.registers)
      return Fail(error, "bad handler");
  return true;
}

// The tables after all are read: every index they hold must name an entry of the right kind.
bool CheckTables(const Module& m, std::string* error) {
  // Only a String constant may serve as a name. Indices out of range fail here as well.
  auto isString = [&](uint32_t k) { return IsString(m, k); };
  for (const RGlobal& g : m.globals) {
    if (!isString(g.name) || (g.library != kNoIndex && !isString(g.library))) return Fail(error, "bad global name");
    if (g.flags != GF_VARIABLE && g.flags != GF_HOST_OBJECT && g.flags != GF_HOST_FUNCTION && g.flags != GF_STATIC_FIELD)
      return Fail(error, "bad global flags");
  }
  // The chunk function must exist and must be function 0.
  if (m.functions.empty() || m.chunk != 0) return Fail(error, "no chunk function");
  if (m.main != kNoIndex && m.main >= m.functions.size()) return Fail(error, "bad main index");
  for (size_t i = 0; i < m.classes.size(); ++i) {
    const RClass& k = m.classes[i];
    // A base class must come earlier in the table. This rules out cycles, including a class that
    // names itself.
    if (!isString(k.name) || (k.base != kNoIndex && k.base >= i) || k.constructor >= m.functions.size())
      return Fail(error, "bad class");
    // A derived class holds at least as many field names as its base.
    if (k.base != kNoIndex && m.classes[k.base].fields.size() > k.fields.size()) return Fail(error, "bad field table");
    for (uint32_t field : k.fields)
      if (!isString(field)) return Fail(error, "bad field name");
    for (const RMember& mem : k.members)
      if (!isString(mem.name) || mem.function >= m.functions.size() || mem.kind < MK_METHOD || mem.kind > MK_OPERATOR)
        return Fail(error, "bad class member");
  }
  for (const RFunction& f : m.functions) {
    // A method takes an extra register for this, so params + 1 must fit within its registers.
    uint32_t self = (f.flags & FF_METHOD) ? 1 : 0;
    // The register count must be between 1 and kMaxRegisters. A varargs function needs at least
    // one parameter to receive the Array.
    if (!isString(f.name) || f.registers == 0 || f.registers > kMaxRegisters || f.file >= m.files.size() ||
        f.params > f.registers || f.params + self > f.registers || (f.cls != kNoIndex && f.cls >= m.classes.size()) ||
        ((f.flags & FF_VARARGS) && f.params == 0))
      return Fail(error, "bad function");
    if (!CheckCode(m, f, error)) return false;
  }
  return true;
}

// The five tables, in this order: each refers only to the ones before it.
const uint32_t kSectionOrder[5] = {kTagFile, kTagConstants, kTagGlobals, kTagFunctions, kTagClasses};

// which is the index into kSectionOrder. Before each loop, count is checked against the smallest
// possible size of an entry: 4, 8, 12, 44 or 24 bytes. This rejects an absurd count before any
// allocation.
bool ReadSection(int which, Cursor& p, Module* m, std::string* error) {
  uint32_t count;
  if (!p.U32(&count)) return Fail(error, "empty section");
  if (which == 0) {
    if (count > p.Left() / 4) return Fail(error, "bad file table");
    for (uint32_t i = 0; i < count; ++i) {
      std::u16string path;
      if (!p.Text(&path)) return Fail(error, "bad file name");
      m->files.push_back(path);
    }
  } else if (which == 1) {
    if (count > p.Left() / 8) return Fail(error, "bad constant table");
    for (uint32_t i = 0; i < count; ++i) {
      // Kinds 1 to 4 are the only ones read. A string needs its length word, and a number needs
      // its 8 bytes.
      RConstant k{};
      if (!p.U32(&k.kind)) return Fail(error, "bad constant");
      if (k.kind == CK_STRING) {
        if (!p.Text(&k.s)) return Fail(error, "bad string constant");
      } else if (k.kind == CK_INT || k.kind == CK_MONEY || k.kind == CK_DOUBLE) {
        uint64_t bits;
        if (!p.U64(&bits)) return Fail(error, "bad number constant");
        // The same 8 bytes are stored both as an integer and as a double; the kind says which one
        // the runtime uses.
        memcpy(&k.i, &bits, 8);
        memcpy(&k.d, &bits, 8);
      } else {
        return Fail(error, "unknown constant kind");
      }
      m->constants.push_back(std::move(k));
    }
  } else if (which == 2) {
    if (count > p.Left() / 12) return Fail(error, "bad global table");
    for (uint32_t i = 0; i < count; ++i) {
      RGlobal g;
      if (!p.U32(&g.name) || !p.U32(&g.flags) || !p.U32(&g.library)) return Fail(error, "bad global");
      m->globals.push_back(g);
    }
  } else if (which == 3) {
    if (count > p.Left() / 44) return Fail(error, "bad function table");
    for (uint32_t i = 0; i < count; ++i) {
      RFunction f;
      uint32_t captures, words, lines, handlers;
      if (!p.U32(&f.name) || !p.U32(&f.flags) || !p.U32(&f.cls) || !p.U32(&f.params) || !p.U32(&f.registers) ||
          !p.U32(&f.file) || !p.U32(&f.line) || !p.U32(&captures) || !p.U32(&words) || !p.U32(&lines) ||
          !p.U32(&handlers))
        return Fail(error, "bad function record");
      if (!p.Words(&f.captures, captures) || !p.Words(&f.code, words)) return Fail(error, "bad function code");
      std::vector<uint32_t> raw;
      // The row count is checked before lines * 3 is computed, so the product stays in range. raw
      // is reused for the handler rows that follow.
      if (lines > p.Left() / 12 || !p.Words(&raw, lines * 3)) return Fail(error, "bad line table");
      for (uint32_t k = 0; k < lines; ++k) f.lines.push_back(LineEntry{raw[3 * k], raw[3 * k + 1], raw[3 * k + 2]});
      if (handlers > p.Left() / 16 || !p.Words(&raw, handlers * 4)) return Fail(error, "bad handler table");
      for (uint32_t k = 0; k < handlers; ++k)
        f.handlers.push_back(HandlerEntry{raw[4 * k], raw[4 * k + 1], raw[4 * k + 2], raw[4 * k + 3]});
      m->functions.push_back(std::move(f));
    }
  } else {
    if (count > p.Left() / 24) return Fail(error, "bad class table");
    for (uint32_t i = 0; i < count; ++i) {
      RClass k;
      uint32_t fields, members, interfaces;
      if (!p.U32(&k.name) || !p.U32(&k.base) || !p.U32(&k.constructor) || !p.U32(&fields) || !p.U32(&members) ||
          !p.U32(&interfaces) || !p.Words(&k.fields, fields))
        return Fail(error, "bad class record");
      std::vector<uint32_t> raw;
      // Each member row is three words: name, kind, function.
      if (members > p.Left() / 12 || !p.Words(&raw, members * 3)) return Fail(error, "bad member table");
      for (uint32_t j = 0; j < members; ++j) k.members.push_back(RMember{raw[3 * j], raw[3 * j + 1], raw[3 * j + 2]});
      if (!p.Words(&k.interfaces, interfaces)) return Fail(error, "bad interface list");
      m->classes.push_back(std::move(k));
    }
  }
  // A table that ends before its section does is as damaged as one that runs past it.
  return p.Left() == 0 || Fail(error, "section longer than its table");
}

// LOCL: per function, its named locals. Only a compile for a debugger writes it.
bool ReadLocals(Cursor& p, Module* m, std::string* error) {
  uint32_t count;
  if (!p.U32(&count) || count != m->functions.size()) return Fail(error, "bad local-name table");
  for (RFunction& f : m->functions) {
    uint32_t n;
    // A local entry takes at least 16 bytes: its string's length word plus reg, start and end.
    if (!p.U32(&n) || n > p.Left() / 16) return Fail(error, "bad local-name table");
    for (uint32_t i = 0; i < n; ++i) {
      LocalRange l;
      if (!p.Text(&l.name) || !p.U32(&l.reg) || !p.U32(&l.start) || !p.U32(&l.end)) return Fail(error, "bad local name");
      // Bit 31 of the stored register is the cell flag. It is removed before the register is
      // compared with the function's count.
      l.cell = (l.reg & kLocalInCell) != 0;
      l.reg &= ~kLocalInCell;
      if (l.reg >= f.registers || l.start > l.end || l.end > f.code.size()) return Fail(error, "bad local range");
      f.locals.push_back(std::move(l));
    }
  }
  return p.Left() == 0 || Fail(error, "section longer than its table");
}

}  // namespace

bool ReadByteCode(const uint8_t* data, size_t size, Module* m, std::string* error) {
  *m = Module();
  if (size < kHeaderSize) return Fail(error, "file shorter than its header");
  if (memcmp(data, kMagic, 4) != 0) return Fail(error, "not a byte-code file");
  // size is at least 32 at this point, so the 28 bytes read after the magic cannot run short.
  // Their results are not checked.
  Cursor h(data + 4, size - 4);
  uint32_t total, sections, reserved;
  h.U16(&m->major);
  h.U16(&m->minor);
  h.U32(&m->flags);
  h.U32(&m->chunk);
  h.U32(&m->main);
  h.U32(&total);
  h.U32(&sections);
  h.U32(&reserved);
  if (m->major != kVersionMajor) return Fail(error, "unsupported major version");
  // The header's total size must match the buffer exactly.
  if (total != size) return Fail(error, "size in the header differs from the file's");
  Cursor c(data + kHeaderSize, size - kHeaderSize);
  bool seen[5] = {};
  bool seenLocals = false;
  for (uint32_t s = 0; s < sections; ++s) {
    uint32_t tag, length;
    // A section header is a tag and a byte length. The length must fit in what is left and be a
    // multiple of 4.
    if (!c.U32(&tag) || !c.U32(&length) || length > c.Left() || (length & 3)) return Fail(error, "bad section");
    // p covers only this section's bytes. size - c.Left() is the section's absolute offset in
    // data.
    Cursor p(data + (size - c.Left()), length);
    std::vector<uint32_t> skip;
    // Moves the outer cursor past the section body, whatever kind the section is.
    c.Words(&skip, length / 4);
    int which = -1;
    for (int t = 0; t < 5; ++t)
      if (kSectionOrder[t] == tag) which = t;
    if (tag == kTagLocals) {
      // Read once the functions are known; it names their registers and code ranges.
      if (!seen[3]) return Fail(error, "section out of order");
      if (seenLocals) return Fail(error, "repeated section");
      seenLocals = true;
      if (!ReadLocals(p, m, error)) return false;
      continue;
    }
    if (which < 0) continue;  // a later minor version's section
    // A table section is accepted only after every table that comes before it in kSectionOrder.
    for (int t = 0; t < which; ++t)
      if (!seen[t]) return Fail(error, "section out of order");
    if (seen[which]) return Fail(error, "repeated section");
    seen[which] = true;
    if (!ReadSection(which, p, m, error)) return false;
  }
  // Each of the five table sections must appear exactly once. LOCL may be absent.
  for (bool s : seen)
    if (!s) return Fail(error, "a section is missing");
  return CheckTables(*m, error);
}

uint32_t LineOfPc(const RFunction& f, uint32_t pc, uint32_t* file) {
  uint32_t line = 0;
  if (file) *file = 0;
  for (const LineEntry& l : f.lines) {
    if (l.pc > pc) break;
    line = l.line;
    if (file) *file = l.file;
  }
  return line;
}

// Expects a Module that ReadByteCode has accepted. It indexes constants by function name and reads
// each X word without bounds checks.
std::string Disassemble(const Module& m) {
  std::string out;
  char line[160];
  for (size_t i = 0; i < m.functions.size(); ++i) {
    const RFunction& f = m.functions[i];
    std::string name;
    // Non-ASCII name units are printed as '?'.
    for (char16_t ch : m.constants[f.name].s) name.push_back(ch < 128 ? static_cast<char>(ch) : '?');
    snprintf(line, sizeof line, "function %u %s params=%u registers=%u\n", static_cast<unsigned>(i), name.c_str(), f.params, f.registers);
    out += line;
    for (size_t pc = 0; pc < f.code.size();) {
      uint32_t w = f.code[pc];
      unsigned op = OpOf(w);
      bool hasX = OpHasX(op);
      if (hasX)
        snprintf(line, sizeof line, "  %4u %-9s %u %u %u x=%d\n", static_cast<unsigned>(pc), kOpNames[op], AOf(w), BOf(w), COf(w), static_cast<int32_t>(f.code[pc + 1]));
      else
        snprintf(line, sizeof line, "  %4u %-9s %u %u %u\n", static_cast<unsigned>(pc), kOpNames[op], AOf(w), BOf(w), COf(w));
      out += line;
      pc += hasX ? 2 : 1;
    }
  }
  return out;
}

}  // namespace vantra
