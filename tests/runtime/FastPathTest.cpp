// The interpreter decides common operand pairs in place (Int and Double arithmetic and
// comparisons, compare-and-branch); every pair must come out exactly as the machine's full
// rules say. Each case runs one instruction on two constants and is checked against the same
// operation called on the machine directly.
#include <gtest/gtest.h>

#include <cmath>

#include "VmTestSupport.h"

namespace vantra {
namespace {

constexpr unsigned kPrintln = 58;

struct TOperand {
  const char* label;
  uint32_t (*constant)(TAssembler& a);
  Value (*value)(CVm& vm);
};

const TOperand kOperands[] = {
    {"7", [](TAssembler& a) { return a.Int(7); }, [](CVm&) { return Value::Int(7); }},
    {"-3", [](TAssembler& a) { return a.Int(-3); }, [](CVm&) { return Value::Int(-3); }},
    {"0", [](TAssembler& a) { return a.Int(0); }, [](CVm&) { return Value::Int(0); }},
    {"2.5", [](TAssembler& a) { return a.Double(2.5); }, [](CVm&) { return Value::Double(2.5); }},
    {"7.0", [](TAssembler& a) { return a.Double(7.0); }, [](CVm&) { return Value::Double(7.0); }},
    {"-0.0", [](TAssembler& a) { return a.Double(-0.0); }, [](CVm&) { return Value::Double(-0.0); }},
    {"nan", [](TAssembler& a) { return a.Double(std::nan("")); }, [](CVm&) { return Value::Double(std::nan("")); }},
    {"1.5m", [](TAssembler& a) { return a.Money(15000); }, [](CVm&) { return Value::Money(15000); }},
    {"\"7\"", [](TAssembler& a) { return a.Str(u"7"); }, [](CVm& vm) { return vm.Str(u"7"); }},
};

// What the machine's own operation gives: the result's text, or "throws: <message>".
std::string Expected(unsigned op, const TOperand& x, const TOperand& y) {
  TBareVm bare;
  CVm& vm = bare.vm;
  Value a = x.value(vm), b = y.value(vm), out;
  bool flag = false;
  int st;
  switch (op) {
    case OP_LT: case OP_JLT: st = vm.Less(a, b, false, &flag); out = Value::Bool(flag); break;
    case OP_LE: case OP_JLE: st = vm.Less(a, b, true, &flag); out = Value::Bool(flag); break;
    case OP_EQ: case OP_JEQ: st = vm.Equals(a, b, &flag); out = Value::Bool(flag); break;
    case OP_NE: case OP_JNE: st = vm.Equals(a, b, &flag); out = Value::Bool(!flag); break;
    default: st = vm.Arith(op, a, b, &out); break;
  }
  if (st != ST_OK) return "throws: " + bare.ExceptionText();
  return bare.Text(out);
}

// The same through the interpreter: the value instruction prints its result; a compare-and-
// branch prints whether it jumped, once for each sense.
std::string Interpreted(unsigned op, const TOperand& x, const TOperand& y, bool sense) {
  TAssembler a;
  TFunction& f = a.Chunk();
  f.OpX(OP_LOADK, 1, 0, x.constant(a)).OpX(OP_LOADK, 2, 0, y.constant(a));
  if (op >= OP_JLT) {
    size_t jump = f.Jump(op, 1, 2);
    f.code[jump - 1] |= Encode(0, 0, 0, sense ? 1 : 0);
    f.Op(OP_LOADBOOL, 0, sense ? 0 : 1);
    size_t over = f.Jump(OP_JMP);
    f.Land(jump);
    f.Op(OP_LOADBOOL, 0, sense ? 1 : 0);
    f.Land(over);
  } else {
    f.Op(op, 0, 1, 2);
  }
  f.Op(OP_MOVE, 4, 0).Op(OP_CALLB, 3, 1, kPrintln).Op(OP_RETNULL);
  TRunResult r = RunAsm(a);
  if (!r.loaded) return "not loaded: " + r.loadError;
  if (r.exitCode != 0) {
    std::string first = r.report.substr(0, r.report.find('\n'));
    const std::string prefix = "Uncaught exception: ";
    return "throws: " + (first.rfind(prefix, 0) == 0 ? first.substr(prefix.size()) : first);
  }
  return r.output.substr(0, r.output.size() - 1);
}

TEST(InterpreterFastPaths, EveryOperandPairMatchesTheMachinesRules) {
  const unsigned ops[] = {OP_ADD, OP_SUB, OP_MUL, OP_DIV, OP_MOD, OP_LT, OP_LE, OP_EQ, OP_NE,
                          OP_JLT, OP_JLE, OP_JEQ, OP_JNE};
  for (unsigned op : ops)
    for (const TOperand& x : kOperands)
      for (const TOperand& y : kOperands) {
        std::string expected = Expected(op, x, y);
        for (bool sense : {false, true}) {
          EXPECT_EQ(expected, Interpreted(op, x, y, sense))
              << kOpNames[op] << " " << x.label << ", " << y.label << (sense ? " (jump if true)" : "");
          if (op < OP_JLT) break;  // a value instruction has no sense
        }
      }
}

// A compare-and-branch that closes a loop is a safe point, where a script is stopped (by the
// host, or here by its run budget): a loop that only counts must still end there.
TEST(InterpreterFastPaths, LoopClosedByCompareAndBranchStopsAtItsSafePoint) {
  TAssembler a;
  TFunction& f = a.Chunk();
  f.LoadI(1, 0).OpX(OP_LOADK, 2, 0, a.Int(10000000));
  uint32_t top = f.Pc();
  f.Op(OP_ADDI, 1, 1, 1);
  f.OpX(OP_JLT, 1, 2, 0);
  f.code[f.code.size() - 2] |= Encode(0, 0, 0, 1);
  f.code.back() = uint32_t(int32_t(top) - int32_t(f.Pc()));
  f.Op(OP_RETNULL);
  VmLimits limits;
  limits.gcStress = true;  // every safe point collects
  limits.maxCollections = 3;
  TRunResult r = RunAsm(a, limits);
  ASSERT_TRUE(r.loaded) << r.loadError;
  EXPECT_EQ(1, r.exitCode);
  EXPECT_NE(std::string::npos, r.report.find("run budget")) << r.report;
}

}  // namespace
}  // namespace vantra
