// The interpreter decides common operand pairs in place (Int and Double arithmetic and
// comparisons); every pair must come out exactly as the machine's full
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
    case OP_LT: st = vm.Less(a, b, false, &flag); out = Value::Bool(flag); break;
    case OP_LE: st = vm.Less(a, b, true, &flag); out = Value::Bool(flag); break;
    case OP_EQ: st = vm.Equals(a, b, &flag); out = Value::Bool(flag); break;
    case OP_NE: st = vm.Equals(a, b, &flag); out = Value::Bool(!flag); break;
    default: st = vm.Arith(op, a, b, &out); break;
  }
  if (st != ST_OK) return "throws: " + bare.ExceptionText();
  return bare.Text(out);
}

// The same through the interpreter: the instruction's result, printed.
std::string Interpreted(unsigned op, const TOperand& x, const TOperand& y) {
  TAssembler a;
  TFunction& f = a.Chunk();
  f.OpX(OP_LOADK, 1, 0, x.constant(a)).OpX(OP_LOADK, 2, 0, y.constant(a));
  f.Op(op, 0, 1, 2);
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
  const unsigned ops[] = {OP_ADD, OP_SUB, OP_MUL, OP_DIV, OP_MOD, OP_LT, OP_LE, OP_EQ, OP_NE};
  for (unsigned op : ops)
    for (const TOperand& x : kOperands)
      for (const TOperand& y : kOperands)
        EXPECT_EQ(Expected(op, x, y), Interpreted(op, x, y)) << kOpNames[op] << " " << x.label << ", " << y.label;
}

}  // namespace
}  // namespace vantra
