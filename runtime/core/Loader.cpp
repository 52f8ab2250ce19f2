// Reads and checks a byte-code file. Every count is checked against the bytes that remain and
// every index against its table before anything is kept, so a damaged or hostile file is refused
// with a message instead of being run.
#include <cstring>

#include "BuiltinTable.h"
#include "ByteCodeFormat.h"
#include "Opcodes.h"
#include "Program.h"

namespace vantra {
namespace {

class CReader {
 public:
  CReader(const uint8_t* p, size_t n) : p_(p), n_(n) {}
  bool U32(uint32_t* v) {
    if (n_ - pos_ < 4) return false;
    std::memcpy(v, p_ + pos_, 4);
    pos_ += 4;
    return true;
  }
  bool U64(uint64_t* v) {
    if (n_ - pos_ < 8) return false;
    std::memcpy(v, p_ + pos_, 8);
    pos_ += 8;
    return true;
  }
  bool String(std::u16string* s) {
    uint32_t len;
    if (!U32(&len)) return false;
    size_t units = size_t(len) + (len & 1);
    if ((n_ - pos_) / 2 < units) return false;
    s->resize(len);
    if (len) std::memcpy(&(*s)[0], p_ + pos_, size_t(len) * 2);
    pos_ += units * 2;
    return true;
  }
  // Reads count words when they fit.
  bool Words(uint32_t count, std::vector<uint32_t>* out) {
    if ((n_ - pos_) / 4 < count) return false;
    out->resize(count);
    if (count) std::memcpy(out->data(), p_ + pos_, size_t(count) * 4);
    pos_ += size_t(count) * 4;
    return true;
  }
  // Whether count records of the given size can still be present (guards reserve() sizes).
  bool Fits(uint32_t count, size_t recordBytes) const { return (n_ - pos_) / recordBytes >= count; }
  bool AtEnd() const { return pos_ == n_; }

 private:
  const uint8_t* p_;
  size_t n_;
  size_t pos_ = 0;
};

struct CLoad {
  Program* prog;
  std::string* error;
  bool Fail(const char* what) {
    *error = std::string("invalid byte code: ") + what;
    return false;
  }
  bool IsString(uint32_t k) const {
    return k < prog->constants.size() && prog->constants[k].kind == CK_STRING;
  }

  bool Files(CReader& r) {
    uint32_t n;
    if (!r.U32(&n) || !r.Fits(n, 4)) return Fail("file table");
    prog->files.resize(n);
    for (auto& f : prog->files)
      if (!r.String(&f)) return Fail("file table");
    return r.AtEnd() || Fail("file table length");
  }

  bool Constants(CReader& r) {
    uint32_t n;
    if (!r.U32(&n) || !r.Fits(n, 8)) return Fail("constant table");
    prog->constants.resize(n);
    for (uint32_t k = 0; k < n; ++k) {
      ConstantInfo& c = prog->constants[k];
      uint64_t bits;
      if (!r.U32(&c.kind)) return Fail("constant table");
      switch (c.kind) {
        case CK_INT: case CK_MONEY:
          if (!r.U64(&bits)) return Fail("constant table");
          c.i = int64_t(bits);
          break;
        case CK_DOUBLE:
          if (!r.U64(&bits)) return Fail("constant table");
          std::memcpy(&c.d, &bits, 8);
          break;
        case CK_STRING:
          if (!r.String(&c.s)) return Fail("constant table");
          prog->stringConstant.emplace(c.s, k);
          break;
        default:
          return Fail("constant kind");
      }
    }
    return r.AtEnd() || Fail("constant table length");
  }

  bool Globals(CReader& r) {
    uint32_t n;
    if (!r.U32(&n) || !r.Fits(n, 12)) return Fail("global table");
    prog->globals.resize(n);
    for (auto& g : prog->globals) {
      if (!r.U32(&g.name) || !r.U32(&g.flags) || !r.U32(&g.library)) return Fail("global table");
      if (!IsString(g.name)) return Fail("global name");
      if (g.library != kNoIndex && !IsString(g.library)) return Fail("global library");
      if (g.flags != GF_VARIABLE && g.flags != GF_HOST_OBJECT && g.flags != GF_HOST_FUNCTION &&
          g.flags != GF_STATIC_FIELD)
        return Fail("global flags");
    }
    return r.AtEnd() || Fail("global table length");
  }

  bool Functions(CReader& r) {
    uint32_t n;
    if (!r.U32(&n) || n == 0 || !r.Fits(n, 44)) return Fail("function table");
    prog->functions.resize(n);
    for (auto& f : prog->functions) {
      uint32_t captures, codeWords, lineCount, handlerCount;
      if (!r.U32(&f.name) || !r.U32(&f.flags) || !r.U32(&f.cls) || !r.U32(&f.params) ||
          !r.U32(&f.registers) || !r.U32(&f.file) || !r.U32(&f.line) || !r.U32(&captures) ||
          !r.U32(&codeWords) || !r.U32(&lineCount) || !r.U32(&handlerCount))
        return Fail("function record");
      if (!IsString(f.name)) return Fail("function name");
      if (f.registers > kMaxRegisters) return Fail("register count");
      uint32_t self = (f.flags & FF_METHOD) ? 1 : 0;
      if (f.params > f.registers || f.params + self > f.registers) return Fail("parameter count");
      if (f.file >= prog->files.size() && !(prog->files.empty() && f.file == 0))
        return Fail("function file");
      if (!r.Words(captures, &f.captures) || !r.Words(codeWords, &f.code))
        return Fail("function code");
      if (!r.Fits(lineCount, 12)) return Fail("line table");
      f.lines.resize(lineCount);
      for (auto& l : f.lines) {
        if (!r.U32(&l.pc) || !r.U32(&l.file) || !r.U32(&l.line)) return Fail("line table");
        if (l.pc > codeWords || l.file >= prog->files.size()) return Fail("line entry");
      }
      if (!r.Fits(handlerCount, 16)) return Fail("handler table");
      f.handlers.resize(handlerCount);
      for (auto& h : f.handlers)
        if (!r.U32(&h.start) || !r.U32(&h.end) || !r.U32(&h.handler) || !r.U32(&h.reg))
          return Fail("handler table");
      f.displayName = prog->constants[f.name].s;
    }
    return r.AtEnd() || Fail("function table length");
  }

  bool Classes(CReader& r) {
    uint32_t n;
    if (!r.U32(&n) || !r.Fits(n, 24)) return Fail("class table");
    prog->classes.resize(n);
    for (uint32_t ci = 0; ci < n; ++ci) {
      ClassInfo& c = prog->classes[ci];
      c.index = ci;
      uint32_t fieldCount, memberCount, interfaceCount;
      if (!r.U32(&c.name) || !r.U32(&c.base) || !r.U32(&c.constructor) || !r.U32(&fieldCount) ||
          !r.U32(&memberCount) || !r.U32(&interfaceCount))
        return Fail("class record");
      if (!IsString(c.name)) return Fail("class name");
      if (c.base != kNoIndex && c.base >= ci) return Fail("base class");
      if (c.constructor >= prog->functions.size()) return Fail("constructor");
      if (!r.Words(fieldCount, &c.fields)) return Fail("field table");
      if (c.base != kNoIndex && prog->classes[c.base].fields.size() > c.fields.size())
        return Fail("field table");
      for (uint32_t s = 0; s < fieldCount; ++s) {
        if (!IsString(c.fields[s])) return Fail("field name");
        c.fieldByName.emplace(c.fields[s], s);
      }
      if (!r.Fits(memberCount, 12)) return Fail("member table");
      c.members.resize(memberCount);
      for (auto& m : c.members) {
        if (!r.U32(&m.name) || !r.U32(&m.kind) || !r.U32(&m.function)) return Fail("member table");
        if (!IsString(m.name) || m.function >= prog->functions.size() || m.kind < MK_METHOD ||
            m.kind > MK_OPERATOR)
          return Fail("member entry");
        auto& table = m.kind == MK_METHOD ? c.methodByName
                      : m.kind == MK_GETTER ? c.getterByName
                      : m.kind == MK_SETTER ? c.setterByName
                                            : c.operatorByName;
        table[m.name] = m.function;
        const std::u16string& name = prog->constants[m.name].s;
        if (m.kind == MK_METHOD && name == u"toString") c.toStringMethod = int32_t(m.function);
        if (m.kind == MK_METHOD && name == u"Dispose") c.disposeMethod = int32_t(m.function);
      }
      if (!r.Words(interfaceCount, &c.interfaces)) return Fail("interface table");
      c.displayName = prog->constants[c.name].s;
    }
    return r.AtEnd() || Fail("class table length");
  }

  bool Register(const FunctionInfo& f, unsigned reg) { return reg < f.registers; }
  bool Span(const FunctionInfo& f, unsigned first, unsigned count) {
    return first + count <= f.registers;
  }

  // Operands, indexes and jump targets of every instruction of one function.
  bool Code(const FunctionInfo& f) {
    const std::vector<uint32_t>& code = f.code;
    size_t n = code.size();
    std::vector<uint8_t> start(n + 1, 0);
    std::vector<std::pair<size_t, int64_t>> jumps;
    size_t pc = 0;
    while (pc < n) {
      start[pc] = 1;
      uint32_t w = code[pc];
      unsigned op = OpOf(w), a = AOf(w), b = BOf(w), c = COf(w);
      if (op >= OP_COUNT) return Fail("unknown opcode");
      bool hasX = OpHasX(op);
      if (hasX && pc + 1 >= n) return Fail("truncated instruction");
      uint32_t x = hasX ? code[pc + 1] : 0;
      size_t next = pc + (hasX ? 2 : 1);
      bool ok = true;
      switch (op) {
        case OP_NOP: case OP_RETNULL: break;
        case OP_MOVE: case OP_NOT: case OP_NEG: case OP_BNOT: case OP_ADDI: case OP_ITER:
        case OP_DELINDEX:
          ok = Register(f, a) && Register(f, b); break;
        case OP_LOADNULL: ok = Span(f, a, b); break;
        case OP_LOADBOOL: case OP_LOADI: case OP_RETURN: case OP_THROW: case OP_DELOBJ:
          ok = Register(f, a); break;
        case OP_LOADK: ok = Register(f, a) && x < prog->constants.size(); break;
        case OP_GETGLOBAL: case OP_SETGLOBAL: ok = Register(f, a) && x < prog->globals.size(); break;
        case OP_GETUPV: case OP_SETUPV: ok = Register(f, a) && b < f.captures.size(); break;
        case OP_GETFIELD: ok = Register(f, a) && Register(f, b); break;
        case OP_SETFIELD: ok = Register(f, a) && Register(f, c); break;
        case OP_GETMEMBER: case OP_SETMEMBER:
          ok = Register(f, a) && Register(f, b) && IsString(x); break;
        case OP_GETINDEX: case OP_SETINDEX:
        case OP_ADD: case OP_SUB: case OP_MUL: case OP_DIV: case OP_MOD: case OP_BAND:
        case OP_BOR: case OP_BXOR: case OP_SHL: case OP_SHR: case OP_EQ: case OP_NE: case OP_LT:
        case OP_LE:
          ok = Register(f, a) && Register(f, b) && Register(f, c); break;
        case OP_NEWARRAY: case OP_APPEND: ok = Register(f, a) && Span(f, b, c); break;
        case OP_NEWMAP: ok = Register(f, a) && Span(f, b, 2 * c); break;
        case OP_NEWOBJ: ok = Register(f, a) && x < prog->classes.size(); break;
        case OP_JMP: jumps.emplace_back(next, int32_t(x)); break;
        case OP_JMPT: case OP_JMPF: case OP_NEXT:
          ok = Register(f, a) && (op != OP_NEXT || Register(f, b));
          jumps.emplace_back(next, int32_t(x));
          break;
        case OP_CALL: case OP_FIBER: ok = Span(f, a, b + 1); break;
        case OP_CALLF: ok = Span(f, a, b + 1) && x < prog->functions.size(); break;
        case OP_CALLM: ok = Span(f, a, b + 1) && IsString(x); break;
        case OP_CALLB:
          ok = Span(f, a, b + 1) && c < kBuiltinCount && b >= kBuiltins[c].minArgs &&
               (kBuiltins[c].maxArgs == kBuiltinVariadic || b <= kBuiltins[c].maxArgs);
          break;
        case OP_CLOSURE: ok = Register(f, a) && x < prog->functions.size() && Captures(f, x); break;
        case OP_CONV: ok = Register(f, a) && Register(f, b) && c >= CONV_INT && c <= CONV_MAP; break;
        default: ok = false;
      }
      if (!ok) return Fail("operand out of range");
      pc = next;
    }
    start[n] = 1;  // a jump to the end is a fall off the end, which returns null
    for (auto& j : jumps) {
      int64_t target = int64_t(j.first) + j.second;
      if (target < 0 || target > int64_t(n) || !start[size_t(target)]) return Fail("jump target");
    }
    for (const HandlerEntry& h : f.handlers)
      if (h.start > h.end || h.end > n || h.handler >= n || !start[h.handler] ||
          h.reg >= f.registers)
        return Fail("handler entry");
    return true;
  }

  bool Captures(const FunctionInfo& outer, uint32_t fi) {
    for (uint32_t from : prog->functions[fi].captures) {
      if (from & kCaptureFromUpvalue) {
        if ((from & ~kCaptureFromUpvalue) >= outer.captures.size()) return false;
      } else if (from >= outer.registers) {
        return false;
      }
    }
    return true;
  }
};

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
  CLoad load{out, error};
  CReader head(data, size);
  uint32_t magic, version, flags, chunk, mainIndex, total, sections, reserved;
  if (size < kHeaderSize || std::memcmp(data, kMagic, 4) != 0) return load.Fail("not a byte-code file");
  head.U32(&magic);
  head.U32(&version);
  head.U32(&flags);
  head.U32(&chunk);
  head.U32(&mainIndex);
  head.U32(&total);
  head.U32(&sections);
  head.U32(&reserved);
  if ((version & 0xFFFF) != kVersionMajor) return load.Fail("unsupported major version");
  if (total != size) return load.Fail("file size");
  if (chunk != 0) return load.Fail("chunk index");
  out->isPage = (flags & kHeaderFlagPage) != 0;
  out->mainFunction = mainIndex;
  size_t pos = kHeaderSize;
  bool seen[5] = {};
  const uint32_t order[5] = {kTagFile, kTagConstants, kTagGlobals, kTagFunctions, kTagClasses};
  for (uint32_t s = 0; s < sections; ++s) {
    CReader r(data + pos, size - pos);
    uint32_t tag, length;
    if (!r.U32(&tag) || !r.U32(&length) || length % 4 || size - pos - 8 < length)
      return load.Fail("section header");
    CReader body(data + pos + 8, length);
    int which = -1;
    for (int t = 0; t < 5; ++t)
      if (order[t] == tag) which = t;
    if (which >= 0) {
      // Each table refers only to tables before it, so they must come in this order.
      for (int t = 0; t < which; ++t)
        if (!seen[t]) return load.Fail("section order");
      if (seen[which]) return load.Fail("repeated section");
      seen[which] = true;
      bool ok = which == 0   ? load.Files(body)
                : which == 1 ? load.Constants(body)
                : which == 2 ? load.Globals(body)
                : which == 3 ? load.Functions(body)
                             : load.Classes(body);
      if (!ok) return false;
    }
    pos += 8 + size_t(length);
  }
  for (bool b : seen)
    if (!b) return load.Fail("missing section");
  if (mainIndex != kNoIndex && mainIndex >= out->functions.size()) return load.Fail("main index");
  for (const FunctionInfo& f : out->functions) {
    if (f.cls != kNoIndex && f.cls >= out->classes.size()) return load.Fail("function class");
    if (!load.Code(f)) return false;
    f.callCache.assign(f.code.size(), CallSiteCache());
  }
  return true;
}

}  // namespace vantra
