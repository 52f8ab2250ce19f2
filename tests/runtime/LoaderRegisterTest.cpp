// Every register operand of every instruction is bounded by its function's register count: an
// operand one past the last register (or a span that ends one past it) is refused, the same
// instruction one register lower loads. A missed bound lets the machine read and write outside
// the frame, so each operand has its own row and the rows are checked against the instruction set.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "VmTestSupport.h"

namespace vantra {
namespace {

// The register operands of each instruction, as the instruction set defines them; a span
// (R[A..A+B], R[B..B+C-1]...) counts as its first register's letter.
const char* const kRegisterOperands[] = {
    "",     // NOP
    "AB",   // MOVE
    "A",    // LOADNULL (span A..A+B-1)
    "A",    // LOADBOOL
    "A",    // LOADI
    "A",    // LOADK
    "A",    // GETGLOBAL
    "A",    // SETGLOBAL
    "A",    // GETUPV
    "A",    // SETUPV
    "AB",   // GETFIELD
    "AC",   // SETFIELD
    "AB",   // GETMEMBER
    "AB",   // SETMEMBER
    "ABC",  // GETINDEX
    "ABC",  // SETINDEX
    "AB",   // NEWARRAY (span B..B+C-1)
    "AB",   // APPEND (span B..B+C-1)
    "AB",   // NEWMAP (span B..B+2C-1)
    "A",    // NEWOBJ
    "ABC", "ABC", "ABC", "ABC", "ABC",  // ADD SUB MUL DIV MOD
    "ABC", "ABC", "ABC", "ABC", "ABC",  // BAND BOR BXOR SHL SHR
    "ABC", "ABC", "ABC", "ABC",         // EQ NE LT LE
    "AB", "AB", "AB", "AB",             // NOT NEG BNOT ADDI
    "",     // JMP
    "A",    // JMPT
    "A",    // JMPF
    "A",    // CALL (span A..A+B)
    "A",    // CALLF (span A..A+B)
    "A",    // CALLM (span A..A+B)
    "A",    // CALLB (span A..A+B)
    "A",    // RETURN
    "",     // RETNULL
    "A",    // CLOSURE
    "AB",   // CONV
    "A",    // THROW
    "AB",   // ITER
    "AB",   // NEXT
    "AB",   // DELINDEX
    "A",    // DELOBJ
    "A",    // FIBER (span A..A+B)
    "AB", "AB", "AB", "AB",  // JLT JLE JEQ JNE
};
static_assert(sizeof(kRegisterOperands) / sizeof(kRegisterOperands[0]) == OP_COUNT,
              "every opcode states its register operands");

// What a row's instruction may refer to besides registers.
struct TRefs {
  uint32_t text, global, function, closure, cls;
};

// Emits the instruction with the operand under test at last + past, where last is its highest
// register that still fits the frame of `r` registers.
using TEmit = std::function<void(TFunction& f, unsigned r, unsigned past, const TRefs& refs)>;

struct TRegisterRow {
  unsigned op;
  char operand;
  TEmit emit;
};

TRegisterRow ABC(unsigned op, char operand) {
  return {op, operand, [op, operand](TFunction& f, unsigned r, unsigned p, const TRefs&) {
            unsigned edge = r - 1 + p;
            f.Op(op, operand == 'A' ? edge : 0, operand == 'B' ? edge : 1, operand == 'C' ? edge : 2);
          }};
}
TRegisterRow AB(unsigned op, char operand, unsigned c = 0) {
  return {op, operand, [op, operand, c](TFunction& f, unsigned r, unsigned p, const TRefs&) {
            unsigned edge = r - 1 + p;
            f.Op(op, operand == 'A' ? edge : 0, operand == 'B' ? edge : 1, c);
          }};
}
TRegisterRow AX(unsigned op, uint32_t TRefs::*ref) {
  return {op, 'A', [op, ref](TFunction& f, unsigned r, unsigned p, const TRefs& refs) {
            f.OpX(op, r - 1 + p, 0, refs.*ref);
          }};
}
TRegisterRow ABX(unsigned op, char operand) {
  return {op, operand, [op, operand](TFunction& f, unsigned r, unsigned p, const TRefs& refs) {
            unsigned edge = r - 1 + p;
            f.OpX(op, operand == 'A' ? edge : 0, operand == 'B' ? edge : 1, refs.text);
          }};
}
// A call's arguments follow its A register: three arguments put the last one at A + 3.
TRegisterRow CallSpan(unsigned op, uint32_t TRefs::*ref) {
  return {op, 'A', [op, ref](TFunction& f, unsigned r, unsigned p, const TRefs& refs) {
            unsigned first = r - 4 + p;
            if (OpHasX(op))
              f.OpX(op, first, 3, refs.*ref);
            else
              f.Op(op, first, 3, op == OP_CALLB ? 58 : 0);
          }};
}
// Element spans: three elements (three pairs for a map) end exactly at the last register.
TRegisterRow ElementSpan(unsigned op, unsigned registersPerElement) {
  return {op, 'B', [op, registersPerElement](TFunction& f, unsigned r, unsigned p, const TRefs&) {
            f.Op(op, 0, r - 3 * registersPerElement + p, 3);
          }};
}

std::vector<TRegisterRow> RegisterRows() {
  std::vector<TRegisterRow> rows = {
      AB(OP_MOVE, 'A'), AB(OP_MOVE, 'B'),
      {OP_LOADNULL, 'A', [](TFunction& f, unsigned r, unsigned p, const TRefs&) { f.Op(OP_LOADNULL, r - 3 + p, 3); }},
      AB(OP_LOADBOOL, 'A'),
      {OP_LOADI, 'A', [](TFunction& f, unsigned r, unsigned p, const TRefs&) { f.LoadI(r - 1 + p, 7); }},
      AX(OP_LOADK, &TRefs::text), AX(OP_GETGLOBAL, &TRefs::global), AX(OP_SETGLOBAL, &TRefs::global),
      AB(OP_GETFIELD, 'A', 0), AB(OP_GETFIELD, 'B', 0),
      {OP_SETFIELD, 'A', [](TFunction& f, unsigned r, unsigned p, const TRefs&) { f.Op(OP_SETFIELD, r - 1 + p, 0, 1); }},
      {OP_SETFIELD, 'C', [](TFunction& f, unsigned r, unsigned p, const TRefs&) { f.Op(OP_SETFIELD, 0, 0, r - 1 + p); }},
      ABX(OP_GETMEMBER, 'A'), ABX(OP_GETMEMBER, 'B'), ABX(OP_SETMEMBER, 'A'), ABX(OP_SETMEMBER, 'B'),
      AB(OP_NEWARRAY, 'A'), ElementSpan(OP_NEWARRAY, 1),
      AB(OP_APPEND, 'A'), ElementSpan(OP_APPEND, 1),
      AB(OP_NEWMAP, 'A'), ElementSpan(OP_NEWMAP, 2),
      AX(OP_NEWOBJ, &TRefs::cls),
      AB(OP_NOT, 'A'), AB(OP_NOT, 'B'), AB(OP_NEG, 'A'), AB(OP_NEG, 'B'),
      AB(OP_BNOT, 'A'), AB(OP_BNOT, 'B'), AB(OP_ADDI, 'A', 5), AB(OP_ADDI, 'B', 5),
      {OP_JMPT, 'A', [](TFunction& f, unsigned r, unsigned p, const TRefs&) { f.OpX(OP_JMPT, r - 1 + p, 0, 0); }},
      {OP_JMPF, 'A', [](TFunction& f, unsigned r, unsigned p, const TRefs&) { f.OpX(OP_JMPF, r - 1 + p, 0, 0); }},
      CallSpan(OP_CALL, nullptr), CallSpan(OP_FIBER, nullptr), CallSpan(OP_CALLB, nullptr),
      CallSpan(OP_CALLF, &TRefs::function), CallSpan(OP_CALLM, &TRefs::text),
      AB(OP_RETURN, 'A'), AX(OP_CLOSURE, &TRefs::closure),
      AB(OP_CONV, 'A', CONV_INT), AB(OP_CONV, 'B', CONV_INT),
      AB(OP_THROW, 'A'), AB(OP_ITER, 'A'), AB(OP_ITER, 'B'),
      {OP_NEXT, 'A', [](TFunction& f, unsigned r, unsigned p, const TRefs&) { f.OpX(OP_NEXT, r - 1 + p, 0, 0); }},
      {OP_NEXT, 'B', [](TFunction& f, unsigned r, unsigned p, const TRefs&) { f.OpX(OP_NEXT, 0, r - 1 + p, 0); }},
      AB(OP_DELINDEX, 'A'), AB(OP_DELINDEX, 'B'), AB(OP_DELOBJ, 'A'),
  };
  for (unsigned op = OP_JLT; op <= OP_JNE; ++op) {
    for (char operand : {'A', 'B'})
      rows.push_back({op, operand, [op, operand](TFunction& f, unsigned r, unsigned p, const TRefs&) {
                        unsigned edge = r - 1 + p;
                        f.OpX(op, operand == 'A' ? edge : 0, operand == 'B' ? edge : 1, 0);
                      }});
  }
  for (unsigned op = OP_GETINDEX; op <= OP_LE; ++op) {
    if (op > OP_SETINDEX && op < OP_ADD) continue;
    for (char operand : {'A', 'B', 'C'}) rows.push_back(ABC(op, operand));
  }
  // Upvalue access needs a function with captures; its row runs in that function instead.
  rows.push_back({OP_GETUPV, 'A', nullptr});
  rows.push_back({OP_SETUPV, 'A', nullptr});
  return rows;
}

// A program whose function under test has `registers` registers and ends in the row's
// instruction, with everything the instruction may name present and valid.
bool LoadsWith(const TRegisterRow& row, unsigned registers, unsigned past, std::string* error) {
  TAssembler a;
  a.globals.push_back({u"g", GF_VARIABLE, u""});
  TRefs refs{};
  refs.text = a.Str(u"name");
  refs.global = 0;
  refs.function = a.AddFunction(u"callee", 0, 1);
  a.functions[refs.function].Op(OP_RETNULL);
  refs.closure = a.AddFunction(u"inner", 0, registers);
  TFunction& inner = a.functions[refs.closure];
  inner.captures = {0};
  a.classes.push_back(TClass{u"C", kNoIndex, refs.function, {u"x"}, {}});
  refs.cls = 0;
  TFunction& target = row.emit ? a.Chunk() : inner;
  target.registers = registers;
  if (row.emit)
    row.emit(target, registers, past, refs);
  else
    target.Op(row.op, registers - 1 + past, 0);
  a.Chunk().Op(OP_RETNULL);
  inner.Op(OP_RETNULL);
  std::vector<uint8_t> bytes = a.Build();
  Program prog;
  return LoadProgram(bytes.data(), bytes.size(), &prog, error);
}

TEST(LoaderRegisters, EachOperandIsBoundedAtTheFramesLastRegister) {
  for (const TRegisterRow& row : RegisterRows()) {
    for (unsigned registers : {12u, 250u}) {
      std::string error;
      EXPECT_TRUE(LoadsWith(row, registers, 0, &error))
          << "opcode " << row.op << " " << row.operand << " at the last of " << registers << ": " << error;
      EXPECT_FALSE(LoadsWith(row, registers, 1, &error))
          << "opcode " << row.op << " " << row.operand << " one past " << registers;
      // Refused for its operands, not for some other fault of the test program.
      EXPECT_EQ(0u, error.find("invalid byte code: bad operands at pc "))
          << "opcode " << row.op << " " << row.operand << " one past " << registers;
    }
  }
}

TEST(LoaderRegisters, EveryRegisterOperandOfTheInstructionSetHasARow) {
  std::vector<std::set<char>> covered(OP_COUNT);
  for (const TRegisterRow& row : RegisterRows()) covered[row.op].insert(row.operand);
  for (unsigned op = 0; op < OP_COUNT; ++op) {
    std::string stated = kRegisterOperands[op];
    EXPECT_EQ(std::set<char>(stated.begin(), stated.end()), covered[op]) << "opcode " << op;
  }
}

}  // namespace
}  // namespace vantra
