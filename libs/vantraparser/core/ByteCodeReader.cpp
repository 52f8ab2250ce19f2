/*
 * Loads a byte-code image into a Module and checks it before anything uses it. ReadByteCode reads
 * the fixed header, then reads the tagged sections through bounds-checked Cursors. Next it checks
 * that every cross-table index falls inside its table, and then it runs CheckCode on each function
 * to verify opcodes, register operands, jump targets, the line table and the handlers. Any failure
 * returns false with a short message in *error. LineOfPc maps a pc back to a file and line.
 * Disassemble indexes constants by function name without checks, so it relies on a Module that
 * ReadByteCode accepted.
 */
#include "ByteCodeReader.h"

#include <cstdio>
#include <cstring>

#include "BuiltinTable.h"
#include "ByteCodeFormat.h"
#include "Opcodes.h"

namespace vantra {

namespace {

// Reads fixed-size values from a byte range in host byte order. Every read first checks the bytes
// left and returns false without moving when there are too few.
class Cursor {
 public:
  Cursor(const uint8_t* p, size_t n) : p_(p), n_(n) {}
  bool U32(uint32_t* v) { return Take(v, 4); }
  bool U16(uint16_t* v) { return Take(v, 2); }
  bool U64(uint64_t* v) { return Take(v, 8); }
  bool Words(std::vector<uint32_t>* w, uint32_t count) {
    // Comparing count with the number of whole words left, rather than count * 4 with the bytes
    // left, keeps the product from overflowing for huge counts.
    if (count > (n_ - pos_) / 4) return false;
    w->resize(count);
    if (count) memcpy(w->data(), p_ + pos_, count * 4u);
    pos_ += count * 4u;
    return true;
  }
  bool Text(std::u16string* s) {
    uint32_t length;
    // A text is a 32-bit length in UTF-16 units, followed by the units. The length is checked
    // against the space left before resizing, so each U16 read in the loop succeeds.
    if (!U32(&length) || length > (n_ - pos_) / 2) return false;
    s->resize(length);
    for (uint32_t i = 0; i < length; ++i) {
      uint16_t c = 0;
      U16(&c);
      (*s)[i] = static_cast<char16_t>(c);
    }
    // An odd length is followed by one padding unit, which keeps the next field on a 4-byte
    // boundary.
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

// Stores the message only when error is non-null, and always returns false, so callers can write
// return Fail(...).
bool Fail(std::string* error, const char* what) {
  if (error) *error = what;
  return false;
}

// Works in two passes. The first pass marks the pc of every instruction start; an instruction is
// one word, or two when the opcode carries an extra word x. The second pass can then insist that
// jumps and handlers land on a start and not inside an instruction.
bool CheckCode(const Module& m, const RFunction& f, std::string* error) {
  std::vector<bool> starts(f.code.size() + 1, false);
  for (size_t pc = 0; pc < f.code.size();) {
    starts[pc] = true;
    uint32_t w = f.code[pc];
    unsigned op = OpOf(w);
    if (op >= OP_COUNT) return Fail(error, "unknown opcode");
    pc += OpHasX(op) ? 2 : 1;
    // A trailing x word must exist. For example, 3 words of code that end with a two-word opcode
    // at pc 2 reach pc 4 > 3 and fail.
    if (pc > f.code.size()) return Fail(error, "instruction cut off at the end of the code");
  }
  // The end of the code counts as a start, so a jump may target the spot just past the last
  // instruction.
  starts[f.code.size()] = true;
  for (size_t pc = 0; pc < f.code.size();) {
    uint32_t w = f.code[pc];
    unsigned op = OpOf(w), a = AOf(w), b = BOf(w), c = COf(w);
    bool hasX = OpHasX(op);
    uint32_t x = hasX ? f.code[pc + 1] : 0;
    size_t next = pc + (hasX ? 2 : 1);
    uint32_t regs = f.registers;
    auto reg = [&](unsigned r) { return r < regs; };
    bool ok = true;
    switch (op) {
      case OP_NOP: case OP_RETNULL: break;
      case OP_MOVE: case OP_NOT: case OP_NEG: case OP_BNOT: case OP_ADDI: case OP_ITER: case OP_DELINDEX:
        ok = reg(a) && reg(b); break;
      // The check treats this as the run of b registers from a. For example, a = 3 and b = 2 fit
      // in 5 registers (3 + 2 <= 5) but not in 4.
      case OP_LOADNULL: ok = b >= 1 && a + b <= regs; break;
      case OP_LOADBOOL: case OP_LOADI: case OP_RETURN: case OP_THROW: case OP_DELOBJ: ok = reg(a); break;
      case OP_LOADK: ok = reg(a) && x < m.constants.size(); break;
      case OP_GETGLOBAL: case OP_SETGLOBAL: ok = reg(a) && x < m.globals.size(); break;
      case OP_GETUPV: case OP_SETUPV: ok = reg(a) && b < f.captures.size(); break;
      case OP_GETFIELD: ok = reg(a) && reg(b); break;
      case OP_SETFIELD: ok = reg(a) && reg(c); break;
      case OP_GETMEMBER: case OP_SETMEMBER: ok = reg(a) && reg(b) && x < m.constants.size() && m.constants[x].kind == CK_STRING; break;
      case OP_GETINDEX: case OP_SETINDEX: case OP_EQ: case OP_NE: case OP_LT: case OP_LE:
      case OP_ADD: case OP_SUB: case OP_MUL: case OP_DIV: case OP_MOD: case OP_BAND: case OP_BOR:
      case OP_BXOR: case OP_SHL: case OP_SHR:
        ok = reg(a) && reg(b) && reg(c); break;
      // These read c registers from b. NEWMAP below reads c key-value pairs, which is 2 * c
      // registers.
      case OP_NEWARRAY: case OP_APPEND: ok = reg(a) && b + c <= regs; break;
      case OP_NEWMAP: ok = reg(a) && b + 2 * c <= regs; break;
      case OP_NEWOBJ: ok = reg(a) && x < m.classes.size(); break;
      case OP_JMP: case OP_JMPT: case OP_JMPF: case OP_NEXT: {
        // x is a signed offset from the next instruction. For example, a two-word JMP at pc 10
        // with x = -4 has next = 12 and targets 8. JMP alone has no register operand, and NEXT
        // also checks b.
        int64_t target = static_cast<int64_t>(next) + static_cast<int32_t>(x);
        ok = target >= 0 && target <= static_cast<int64_t>(f.code.size()) && starts[static_cast<size_t>(target)] &&
             (op == OP_JMP || reg(a)) && (op != OP_NEXT || reg(b));
        break;
      }
      // The strict test means registers a through a + b must all exist, which is b + 1 registers.
      case OP_CALL: case OP_FIBER: ok = a + b < regs; break;
      case OP_CALLF: ok = a + b < regs && x < m.functions.size(); break;
      case OP_CALLM: ok = a + b < regs && x < m.constants.size() && m.constants[x].kind == CK_STRING; break;
      case OP_CALLB: ok = a + b < regs && c < kBuiltinCount; break;
      case OP_CLOSURE: ok = reg(a) && x < m.functions.size(); break;
      // The conversion kind in c must lie in the CONV_INT..CONV_MAP range.
      case OP_CONV: ok = reg(a) && reg(b) && c >= CONV_INT && c <= CONV_MAP; break;
      default: ok = false;
    }
    if (!ok) {
      // The static buffer holds the formatted text until Fail copies it into *error.
      static char buffer[80];
      snprintf(buffer, sizeof buffer, "bad operands at pc %u (opcode %u)", static_cast<unsigned>(pc), op);
      return Fail(error, buffer);
    }
    pc = next;
  }
  uint32_t lastPc = 0;
  // Line entries must rise strictly in pc, stay inside the code and name a known file. LineOfPc
  // depends on this order to stop at the first entry past a pc.
  for (size_t i = 0; i < f.lines.size(); ++i) {
    if (f.lines[i].pc >= f.code.size() || (i && f.lines[i].pc <= lastPc) || f.lines[i].file >= m.files.size())
      return Fail(error, "bad line table");
    lastPc = f.lines[i].pc;
  }
  // start may not exceed end, and end may equal the code size. The handler pc must be an
  // instruction start, and reg must be one of the function's registers.
  for (const RHandler& h : f.handlers)
    if (h.start > h.end || h.end > f.code.size() || h.handler >= f.code.size() || !starts[h.handler] || h.reg >= f.registers)
      return Fail(error, "bad handler");
  return true;
}

}  // namespace

// Resets *m first. On failure, whatever was read before the failing point stays in it.
bool ReadByteCode(const uint8_t* data, size_t size, Module* m, std::string* error) {
  *m = Module();
  Cursor head(data, size);
  uint8_t magic[4] = {};
  // The header fields after the magic are read without checking each result, relying on this
  // length check.
  if (size < kHeaderSize) return Fail(error, "file shorter than its header");
  memcpy(magic, data, 4);
  if (memcmp(magic, kMagic, 4) != 0) return Fail(error, "not a byte-code file");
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
  // The header's total must match the buffer exactly, so a truncated file and one with trailing
  // bytes both fail.
  if (total != size) return Fail(error, "size in the header differs from the file's");
  Cursor c(data + kHeaderSize, size - kHeaderSize);
  // One flag per required section: files, constants, globals, functions and classes. A repeated
  // tag appends to the same table. An unknown tag is skipped, but it still needs its count word.
  bool seen[5] = {};
  for (uint32_t s = 0; s < sections; ++s) {
    uint32_t tag, length;
    // Section lengths are whole words and must fit in what is left of the file.
    if (!c.U32(&tag) || !c.U32(&length) || length > c.Left() || (length & 3)) return Fail(error, "bad section");
    std::vector<uint32_t> payloadWords;
    // p parses only inside this payload while c skips over it, so a record that overruns its
    // section fails even when more of the file follows.
    size_t offset = size - c.Left();
    Cursor p(data + offset, length);
    std::vector<uint32_t> skip;
    c.Words(&skip, length / 4);
    uint32_t count;
    if (!p.U32(&count)) return Fail(error, "empty section");
    if (tag == kTagFile) {
      seen[0] = true;
      for (uint32_t i = 0; i < count; ++i) {
        std::u16string path;
        if (!p.Text(&path)) return Fail(error, "bad file name");
        m->files.push_back(path);
      }
    } else if (tag == kTagConstants) {
      seen[1] = true;
      for (uint32_t i = 0; i < count; ++i) {
        RConstant k{};
        if (!p.U32(&k.kind)) return Fail(error, "bad constant");
        if (k.kind == CK_STRING) {
          if (!p.Text(&k.s)) return Fail(error, "bad string constant");
        } else if (k.kind == CK_INT || k.kind == CK_MONEY || k.kind == CK_DOUBLE) {
          uint64_t bits;
          if (!p.U64(&bits)) return Fail(error, "bad number constant");
          // The same 8 bytes are kept both as an integer and as a double, and kind says which one
          // holds the value.
          memcpy(&k.i, &bits, 8);
          memcpy(&k.d, &bits, 8);
        } else {
          return Fail(error, "unknown constant kind");
        }
        m->constants.push_back(k);
      }
    } else if (tag == kTagGlobals) {
      seen[2] = true;
      for (uint32_t i = 0; i < count; ++i) {
        RGlobal g;
        if (!p.U32(&g.name) || !p.U32(&g.flags) || !p.U32(&g.library)) return Fail(error, "bad global");
        m->globals.push_back(g);
      }
    } else if (tag == kTagFunctions) {
      seen[3] = true;
      for (uint32_t i = 0; i < count; ++i) {
        RFunction f;
        uint32_t captures, words, lines, handlers;
        if (!p.U32(&f.name) || !p.U32(&f.flags) || !p.U32(&f.cls) || !p.U32(&f.params) || !p.U32(&f.registers) ||
            !p.U32(&f.file) || !p.U32(&f.line) || !p.U32(&captures) || !p.U32(&words) || !p.U32(&lines) ||
            !p.U32(&handlers))
          return Fail(error, "bad function record");
        if (!p.Words(&f.captures, captures) || !p.Words(&f.code, words)) return Fail(error, "bad function code");
        std::vector<uint32_t> raw;
        // Testing lines against the bytes left divided by 12 before multiplying keeps lines * 3
        // from overflowing 32 bits. Each entry is three words: pc, file and line.
        if (lines > p.Left() / 12 || !p.Words(&raw, lines * 3)) return Fail(error, "bad line table");
        for (uint32_t k = 0; k < lines; ++k) f.lines.push_back(RLine{raw[3 * k], raw[3 * k + 1], raw[3 * k + 2]});
        // Same guard at 16 bytes per handler. raw is reused, and Words resizes it.
        if (handlers > p.Left() / 16 || !p.Words(&raw, handlers * 4)) return Fail(error, "bad handler table");
        for (uint32_t k = 0; k < handlers; ++k) f.handlers.push_back(RHandler{raw[4 * k], raw[4 * k + 1], raw[4 * k + 2], raw[4 * k + 3]});
        m->functions.push_back(std::move(f));
      }
    } else if (tag == kTagClasses) {
      seen[4] = true;
      for (uint32_t i = 0; i < count; ++i) {
        RClass k;
        uint32_t fields, members, interfaces;
        if (!p.U32(&k.name) || !p.U32(&k.base) || !p.U32(&k.constructor) || !p.U32(&fields) || !p.U32(&members) ||
            !p.U32(&interfaces) || !p.Words(&k.fields, fields))
          return Fail(error, "bad class record");
        std::vector<uint32_t> raw;
        // Same guard at 12 bytes per member, before the member count is multiplied by 3.
        if (members > p.Left() / 12 || !p.Words(&raw, members * 3)) return Fail(error, "bad member table");
        for (uint32_t j = 0; j < members; ++j) k.members.push_back(RMember{raw[3 * j], raw[3 * j + 1], raw[3 * j + 2]});
        if (!p.Words(&k.interfaces, interfaces)) return Fail(error, "bad interface list");
        m->classes.push_back(std::move(k));
      }
    }
  }
  for (bool s : seen)
    if (!s) return Fail(error, "a section is missing");
  auto isString = [&](uint32_t k) { return k < m->constants.size() && m->constants[k].kind == CK_STRING; };
  for (const RGlobal& g : m->globals)
    if (!isString(g.name) || (g.library != kNoIndex && !isString(g.library))) return Fail(error, "bad global name");
  // A chunk function must always exist, while main is optional and is kNoIndex when absent.
  if (m->functions.empty() || m->chunk >= m->functions.size()) return Fail(error, "no chunk function");
  if (m->main != kNoIndex && m->main >= m->functions.size()) return Fail(error, "bad main index");
  for (size_t i = 0; i < m->classes.size(); ++i) {
    const RClass& k = m->classes[i];
    // A base must be an earlier class, so base chains cannot loop. For example, class 2 may only
    // extend class 0 or 1.
    if (!isString(k.name) || (k.base != kNoIndex && k.base >= i) || k.constructor >= m->functions.size())
      return Fail(error, "bad class");
    // Member kinds must fall within MK_METHOD..MK_OPERATOR.
    for (const RMember& mem : k.members)
      if (!isString(mem.name) || mem.function >= m->functions.size() || mem.kind < MK_METHOD || mem.kind > MK_OPERATOR)
        return Fail(error, "bad class member");
  }
  for (const RFunction& f : m->functions) {
    // A function needs between 1 and kMaxRegisters registers. Its class index, when set, must be a
    // real class.
    if (!isString(f.name) || f.registers == 0 || f.registers > kMaxRegisters || f.file >= m->files.size() ||
        (f.cls != kNoIndex && f.cls >= m->classes.size()))
      return Fail(error, "bad function");
    if (!CheckCode(*m, f, error)) return false;
  }
  return true;
}

uint32_t LineOfPc(const RFunction& f, uint32_t pc, uint32_t* file) {
  uint32_t line = 0;
  if (file) *file = 0;
  for (const RLine& l : f.lines) {
    if (l.pc > pc) break;
    line = l.line;
    if (file) *file = l.file;
  }
  return line;
}

std::string Disassemble(const Module& m) {
  // Indexed by opcode number, so the names must stand in opcode order.
  static const char* const kNames[OP_COUNT] = {
      "NOP", "MOVE", "LOADNULL", "LOADBOOL", "LOADI", "LOADK", "GETGLOBAL", "SETGLOBAL", "GETUPV", "SETUPV",
      "GETFIELD", "SETFIELD", "GETMEMBER", "SETMEMBER", "GETINDEX", "SETINDEX", "NEWARRAY", "APPEND", "NEWMAP",
      "NEWOBJ", "ADD", "SUB", "MUL", "DIV", "MOD", "BAND", "BOR", "BXOR", "SHL", "SHR", "EQ", "NE", "LT", "LE",
      "NOT", "NEG", "BNOT", "ADDI", "JMP", "JMPT", "JMPF", "CALL", "CALLF", "CALLM", "CALLB", "RETURN", "RETNULL",
      "CLOSURE", "CONV", "THROW", "ITER", "NEXT", "DELINDEX", "DELOBJ", "FIBER"};
  std::string out;
  char line[160];
  for (size_t i = 0; i < m.functions.size(); ++i) {
    const RFunction& f = m.functions[i];
    std::string name;
    // UTF-16 units outside ASCII print as '?'.
    for (char16_t ch : m.constants[f.name].s) name.push_back(ch < 128 ? static_cast<char>(ch) : '?');
    snprintf(line, sizeof line, "function %u %s params=%u registers=%u\n", static_cast<unsigned>(i), name.c_str(), f.params, f.registers);
    out += line;
    for (size_t pc = 0; pc < f.code.size();) {
      uint32_t w = f.code[pc];
      unsigned op = OpOf(w);
      bool hasX = OpHasX(op);
      // x is printed as signed, so backward jump offsets show as negative numbers.
      if (hasX)
        snprintf(line, sizeof line, "  %4u %-9s %u %u %u x=%d\n", static_cast<unsigned>(pc), kNames[op], AOf(w), BOf(w), COf(w), static_cast<int32_t>(f.code[pc + 1]));
      else
        snprintf(line, sizeof line, "  %4u %-9s %u %u %u\n", static_cast<unsigned>(pc), kNames[op], AOf(w), BOf(w), COf(w));
      out += line;
      pc += hasX ? 2 : 1;
    }
  }
  return out;
}

}  // namespace vantra
