// Byte code that the loader accepts runs safely even where no compiler would write it: code that
// falls off its end, captures that the running closure does not have, and loops closed by a
// handler or an iterator instead of a backward jump.
#include <gtest/gtest.h>

#include <functional>

#include "VmTestSupport.h"

namespace vantra {
namespace {

constexpr unsigned kPrintln = 58;

// A function that returns what its code leaves; the chunk prints its result.
struct EndCase {
  const char* what;
  std::function<void(TFunction&)> body;
};

const EndCase kEndCases[] = {
    {"last instruction falls through", [](TFunction& f) { f.LoadI(0, 7); }},
    {"comparison is the last instruction", [](TFunction& f) { f.LoadI(1, 1).LoadI(2, 2).Op(OP_LT, 0, 1, 2); }},
    {"comparison then a jump to the end", [](TFunction& f) {
       f.LoadI(1, 2).LoadI(2, 1).Op(OP_LT, 0, 1, 2);
       f.Land(f.Jump(OP_JMPF, 0));
     }},
    {"jump to the end", [](TFunction& f) {
       size_t j = f.Jump(OP_JMP);
       f.LoadI(0, 9).Op(OP_RETURN, 0);
       f.Land(j);
     }},
};

class FallOffEndTest : public ::testing::TestWithParam<int> {};

TEST_P(FallOffEndTest, ReturnsNull) {
  const EndCase& c = kEndCases[GetParam()];
  TAssembler a;
  uint32_t fn = a.AddFunction(u"f", 0, 3);
  c.body(a.functions[fn]);
  a.Chunk().OpX(OP_CALLF, 1, 0, fn).Op(OP_CALLB, 0, 1, kPrintln);  // no RETNULL either
  TRunResult r = RunAsm(a);
  ASSERT_TRUE(r.loaded) << c.what << ": " << r.loadError;
  EXPECT_EQ("null\n", r.output) << c.what;
  EXPECT_EQ(0, r.exitCode) << c.what << ": " << r.report;
}

INSTANTIATE_TEST_SUITE_P(Cases, FallOffEndTest, ::testing::Range(0, int(sizeof(kEndCases) / sizeof(kEndCases[0]))));

// The loader checks a capture of a capture against the enclosing function's declared list, but
// the chunk and main run with closures made by the machine, which hold no captured values.
TEST(AcceptedCode, CaptureMissingFromTheRunningClosureThrows) {
  for (bool inMain : {false, true}) {
    TAssembler a;
    uint32_t inner = a.AddFunction(u"inner", 0, 1);
    a.functions[inner].captures = {kCaptureFromUpvalue | 0};
    a.functions[inner].Op(OP_RETNULL);
    uint32_t outer = 0;
    if (inMain) {
      outer = a.AddFunction(u"main", 0, 2);
      a.mainFunction = outer;
      a.Chunk().Op(OP_RETNULL);
    }
    a.functions[outer].captures = {1};
    a.functions[outer].OpX(OP_CLOSURE, 0, 0, inner).Op(OP_RETNULL);
    TRunResult r = RunAsm(a);
    ASSERT_TRUE(r.loaded) << r.loadError;
    EXPECT_EQ(1, r.exitCode) << inMain;
    EXPECT_NE(std::string::npos, r.report.find("no captured value 0")) << r.report;
  }
}

// Loops that allocate on every turn and pass no backward jump: a collection must still be able
// to run in them, which the run budget (counted in collections) makes visible as their end.
struct LoopCase {
  const char* what;
  std::function<void(TFunction&)> body;
};

const LoopCase kLoopCases[] = {
    // Each turn makes an error message ("no member in null") and catches it where it began.
    {"handler inside its own range", [](TFunction& f) {
       f.Op(OP_GETFIELD, 0, 1, 0);
       f.handlers = {0, 1, 0, 2};
     }},
    {"handler falling into its range", [](TFunction& f) {
       f.Op(OP_NOP).Op(OP_GETFIELD, 0, 1, 0);
       f.handlers = {1, 2, 0, 2};
     }},
    // Each turn makes a new iterator over null, which is at once exhausted and jumps back.
    {"iterator jumping backward", [](TFunction& f) {
       f.Op(OP_ITER, 0, 1).OpX(OP_NEXT, 0, 2, uint32_t(-3));
     }},
};

class SafePointLoopTest : public ::testing::TestWithParam<int> {};

TEST_P(SafePointLoopTest, EndsAtTheRunBudget) {
  const LoopCase& c = kLoopCases[GetParam()];
  TAssembler a;
  c.body(a.Chunk());
  VmLimits limits;
  limits.gcStress = true;
  limits.maxCollections = 200;
  limits.memoryLimit = 4u << 20;
  TRunResult r = RunAsm(a, limits);
  ASSERT_TRUE(r.loaded) << c.what << ": " << r.loadError;
  EXPECT_EQ(1, r.exitCode) << c.what;
  EXPECT_NE(std::string::npos, r.report.find("run budget")) << c.what << ": " << r.report;
}

INSTANTIATE_TEST_SUITE_P(Cases, SafePointLoopTest, ::testing::Range(0, int(sizeof(kLoopCases) / sizeof(kLoopCases[0]))));

// The budget stops a script that catches everything: no handler sees the stop.
TEST(AcceptedCode, RunBudgetIsNotCaughtByTheScript) {
  TAssembler a;
  uint32_t g = a.AddFunction(u"g", 0, 1);
  a.functions[g].Op(OP_RETNULL);
  TFunction& f = a.Chunk();
  f.OpX(OP_CALLF, 0, 0, g);  // a call is a safe point; the handler takes the loop up again
  f.JumpBack(OP_JMP, 0, 0);
  f.handlers = {0, f.Pc(), 0, 3};
  VmLimits limits;
  limits.gcStress = true;
  limits.maxCollections = 50;
  TRunResult r = RunAsm(a, limits);
  ASSERT_TRUE(r.loaded) << r.loadError;
  EXPECT_EQ(1, r.exitCode);
  EXPECT_NE(std::string::npos, r.report.find("run budget")) << r.report;
}

}  // namespace
}  // namespace vantra
