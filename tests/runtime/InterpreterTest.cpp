// Programs assembled by hand and run by the interpreter: control flow, calls, exceptions,
// classes, closures, fibers, limits.
#include <gtest/gtest.h>

#include "BuiltinTable.h"
#include "VmTestSupport.h"

namespace vantra {
namespace {

// Indices into the builtin table used by CALLB; in every call below the result lands in register A
// and the arguments sit in the registers right after it.
constexpr unsigned kPrint = 57, kPrintln = 58, kYield = 26, kWait = 49;

// R[0] is the sum, R[1] the counter and R[2] the bound: each pass tests R[1] <= 100, leaves
// through JMPF once that is false, then adds and increments, so the sum is 1 + 2 + … + 100 = 5050.
TEST(Interpreter, LoopWithBackwardJumpSumsOneToHundred) {
  TAssembler a;
  TFunction& f = a.Chunk();
  f.LoadI(0, 0).LoadI(1, 1).LoadI(2, 100);
  uint32_t loop = f.Pc();
  f.Op(OP_LE, 3, 1, 2);
  size_t exit = f.Jump(OP_JMPF, 3);
  f.Op(OP_ADD, 0, 0, 1).Op(OP_ADDI, 1, 1, 1);
  f.JumpBack(OP_JMP, 0, loop);
  f.Land(exit);
  f.Op(OP_MOVE, 5, 0).Op(OP_CALLB, 4, 1, kPrintln).Op(OP_RETNULL);
  TRunResult r = RunAsm(a);
  ASSERT_TRUE(r.loaded) << r.loadError;
  EXPECT_EQ("5050\n", r.output);
  EXPECT_EQ(0, r.exitCode);
}

// After CALLF the argument registers R[4] and R[5] must hold swap's final parameter values, not
// the values passed in; copying them back into R[1] and R[2] is how a by-reference call sees the
// swap, so 1, 2 prints as "21".
TEST(Interpreter, ArgumentRegistersHoldFinalParameterValuesForRefCopyBack) {
  TAssembler a;
  uint32_t swap = a.AddFunction(u"swap", 2, 3);
  a.functions[swap].Op(OP_MOVE, 2, 0).Op(OP_MOVE, 0, 1).Op(OP_MOVE, 1, 2).Op(OP_RETNULL);
  TFunction& f = a.Chunk();
  f.registers = 10;
  f.LoadI(1, 1).LoadI(2, 2);
  // CALLF's arguments follow register A, here R[4] and R[5].
  f.Op(OP_MOVE, 4, 1).Op(OP_MOVE, 5, 2).OpX(OP_CALLF, 3, 2, swap);
  f.Op(OP_MOVE, 1, 4).Op(OP_MOVE, 2, 5);
  f.Op(OP_MOVE, 7, 1).Op(OP_MOVE, 8, 2).Op(OP_CALLB, 6, 2, kPrintln).Op(OP_RETNULL);
  TRunResult r = RunAsm(a);
  ASSERT_TRUE(r.loaded) << r.loadError;
  EXPECT_EQ("21\n", r.output);
}

// show declares one parameter in three registers, so R[1] is one of its locals; the caller's
// second argument (6) must not show up there, and returning it must give null.
TEST(Interpreter, MissingArgumentsAreNullAndExtraOnesDoNotLeakIntoLocals) {
  TAssembler a;
  uint32_t show = a.AddFunction(u"show", 1, 3);
  // R[1] is a local: an extra argument passed there must not be seen.
  a.functions[show].Op(OP_MOVE, 2, 1).Op(OP_RETURN, 2);
  TFunction& f = a.Chunk();
  f.LoadI(1, 5).LoadI(2, 6).OpX(OP_CALLF, 0, 2, show);  // two arguments, one parameter
  f.Op(OP_MOVE, 4, 0).Op(OP_CALLB, 3, 1, kPrintln).Op(OP_RETNULL);
  TRunResult r = RunAsm(a);
  ASSERT_TRUE(r.loaded) << r.loadError;
  EXPECT_EQ("null\n", r.output);
}

// thrower() divides by zero at line 10; the chunk calls it inside a try at line 3.
TAssembler ThrowingProgram(bool withHandler) {
  TAssembler a;
  uint32_t thrower = a.AddFunction(u"thrower", 0, 3);
  // The function's own line (9) differs from its body's line (10), so the report's "(10)" shows
  // the line of the failing instruction, not the declaration.
  a.functions[thrower].line = 9;
  a.functions[thrower].Line(10).LoadI(0, 1).LoadI(1, 0).Op(OP_DIV, 2, 0, 1).Op(OP_RETURN, 2);
  TFunction& f = a.Chunk();
  f.Line(3);
  uint32_t start = f.Pc();
  f.OpX(OP_CALLF, 1, 0, thrower);
  uint32_t end = f.Pc();
  f.Line(4).Op(OP_RETNULL);
  uint32_t handler = f.Pc();
  f.Line(5).OpX(OP_LOADK, 3, 0, a.Str(u"caught: ")).Op(OP_MOVE, 4, 0).Op(OP_CALLB, 2, 2, kPrintln).Op(OP_RETNULL);
  // The range covers only the CALLF, so the throw inside thrower unwinds one frame before it
  // matches; the caught value goes to R[0], which the handler prints after "caught: ".
  if (withHandler) f.handlers = {start, end, handler, 0};
  return a;
}

TEST(Interpreter, ThrowInCalleeIsCaughtByCallersHandler) {
  TAssembler a = ThrowingProgram(true);
  TRunResult r = RunAsm(a);
  ASSERT_TRUE(r.loaded) << r.loadError;
  EXPECT_EQ("caught: division by zero\n", r.output);
  EXPECT_EQ(0, r.exitCode);
}

// Each frame line names the file, the line of the instruction running in that frame and the
// function, innermost first.
TEST(Interpreter, UncaughtThrowReportsMessageLineAndStack) {
  TAssembler a = ThrowingProgram(false);
  TRunResult r = RunAsm(a);
  EXPECT_EQ(1, r.exitCode);
  EXPECT_EQ(
      "Uncaught exception: division by zero\n"
      "    at C:\\test\\prog.vantra(10) in thrower\n"
      "    at C:\\test\\prog.vantra(3) in <chunk>\n",
      r.report);
}

// The trace of a caught throw two frames deep must leave nothing behind in the trace of a later
// throw from one frame.
TEST(Interpreter, RethrowFromTheHandlerReportsOnlyItsOwnStack) {
  TAssembler a = ThrowingProgram(true);
  TFunction& f = a.Chunk();
  f.code.back() = Encode(OP_THROW, 0, 0, 0);  // the handler's RETNULL
  TRunResult r = RunAsm(a);
  EXPECT_EQ("caught: division by zero\n", r.output);
  EXPECT_EQ(1, r.exitCode);
  EXPECT_EQ(
      "Uncaught exception: division by zero\n"
      "    at C:\\test\\prog.vantra(5) in <chunk>\n",
      r.report);
}

// innerEnd equals innerHandler, so the second THROW sits outside the inner range but still inside
// the outer one; it must reach the outer handler (value in R[2]) and not be caught again by the
// inner handler that is running.
TEST(Interpreter, ThrowInsideCatchGoesToTheEnclosingHandler) {
  TAssembler a;
  TFunction& f = a.Chunk();
  uint32_t outerStart = f.Pc();
  uint32_t innerStart = f.Pc();
  f.OpX(OP_LOADK, 0, 0, a.Str(u"first")).Op(OP_THROW, 0);
  uint32_t innerEnd = f.Pc();
  uint32_t innerHandler = f.Pc();  // the catch body: rethrows a new value
  f.OpX(OP_LOADK, 1, 0, a.Str(u"second")).Op(OP_THROW, 1);
  uint32_t outerEnd = f.Pc();
  uint32_t outerHandler = f.Pc();
  f.Op(OP_MOVE, 4, 2).Op(OP_CALLB, 3, 1, kPrintln).Op(OP_RETNULL);
  // Two entries of four values each, the inner one listed first.
  f.handlers = {innerStart, innerEnd, innerHandler, 1, outerStart, outerEnd, outerHandler, 2};
  TRunResult r = RunAsm(a);
  ASSERT_TRUE(r.loaded) << r.loadError;
  EXPECT_EQ("second\n", r.output);
}

// rec calls itself with no end; the frame limit has to turn into an ordinary exception whose
// message the chunk's handler can catch and print from R[0].
TEST(Interpreter, EndlessRecursionEndsWithStackOverflowThatCanBeCaught) {
  TAssembler a;
  uint32_t rec = a.AddFunction(u"rec", 0, 2);
  a.functions[rec].Line(7).OpX(OP_CALLF, 0, 0, rec).Op(OP_RETURN, 0);
  TFunction& f = a.Chunk();
  uint32_t start = f.Pc();
  f.OpX(OP_CALLF, 1, 0, rec);
  uint32_t end = f.Pc();
  f.Op(OP_RETNULL);
  uint32_t handler = f.Pc();
  f.Op(OP_MOVE, 4, 0).Op(OP_CALLB, 3, 1, kPrintln).Op(OP_RETNULL);
  f.handlers = {start, end, handler, 0};
  TRunResult r = RunAsm(a);
  ASSERT_TRUE(r.loaded) << r.loadError;
  EXPECT_EQ("stack overflow\n", r.output);
}

TEST(Interpreter, RunawayAllocationEndsWithOutOfMemory) {
  TAssembler a;
  TFunction& f = a.Chunk();
  f.Line(2).Op(OP_NEWARRAY, 0, 0, 0);
  uint32_t loop = f.Pc();
  f.Line(3).OpX(OP_LOADK, 2, 0, a.Str(u"some text")).Op(OP_NEWARRAY, 1, 2, 1).Op(OP_APPEND, 0, 1, 1);
  f.JumpBack(OP_JMP, 0, loop);
  VmLimits limits;
  limits.memoryLimit = 16u << 20;
  TRunResult r = RunAsm(a, limits);
  ASSERT_TRUE(r.loaded) << r.loadError;
  EXPECT_EQ(1, r.exitCode);
  EXPECT_NE(std::string::npos, r.report.find("Uncaught exception: out of memory")) << r.report;
  EXPECT_NE(std::string::npos, r.report.find("prog.vantra(3)")) << r.report;
}

// The two arrays made in each pass become unreachable on the next pass, so only collection keeps
// 300000 passes under the limit; the counter printed at the end proves the loop ran to completion.
TEST(Interpreter, GarbageIsCollectedSoABoundedLoopStaysUnderTheLimit) {
  TAssembler a;
  TFunction& f = a.Chunk();
  f.OpX(OP_LOADK, 0, 0, a.Int(300000)).LoadI(1, 0);
  uint32_t loop = f.Pc();
  f.Op(OP_LT, 2, 1, 0);
  size_t exit = f.Jump(OP_JMPF, 2);
  f.OpX(OP_LOADK, 3, 0, a.Str(u"garbage")).Op(OP_NEWARRAY, 4, 3, 1).Op(OP_NEWARRAY, 5, 3, 1);
  f.Op(OP_ADDI, 1, 1, 1).JumpBack(OP_JMP, 0, loop);
  f.Land(exit);
  f.Op(OP_MOVE, 7, 1).Op(OP_CALLB, 6, 1, kPrintln).Op(OP_RETNULL);
  VmLimits limits;
  limits.memoryLimit = 16u << 20;  // the loop allocates well over this in total
  TRunResult r = RunAsm(a, limits);
  ASSERT_TRUE(r.loaded) << r.loadError;
  EXPECT_EQ("300000\n", r.output) << r.report;
}

// CBase.describe() calls area() through CALLM, so CDerived's override answers; CDerived has a
// getter, an operator + and toString.
TAssembler ClassProgram() {
  TAssembler a;
  uint32_t baseCtor = a.AddFunction(u"CBase.CBase", 0, 2, FF_METHOD | FF_CONSTRUCTOR);
  // Field 0 (name) is set to "shape"; the constructor returns its receiver in R[0].
  a.functions[baseCtor].OpX(OP_LOADK, 1, 0, a.Str(u"shape")).Op(OP_SETFIELD, 0, 0, 1).Op(OP_RETURN, 0);
  uint32_t baseArea = a.AddFunction(u"CBase.area", 0, 2, FF_METHOD | FF_VIRTUAL);
  a.functions[baseArea].LoadI(1, 0).Op(OP_RETURN, 1);
  uint32_t describe = a.AddFunction(u"CBase.describe", 0, 6, FF_METHOD);
  // The receiver is copied into R[2] because CALLM uses register A as the receiver and writes the
  // result there, which would otherwise overwrite R[0].
  a.functions[describe].Op(OP_MOVE, 2, 0).OpX(OP_CALLM, 2, 0, a.Str(u"area"));
  a.functions[describe].Op(OP_GETFIELD, 1, 0, 0).OpX(OP_LOADK, 3, 0, a.Str(u" "));
  // Builds name + " " + area, e.g. "shape" + " " + 12 gives "shape 12".
  a.functions[describe].Op(OP_ADD, 1, 1, 3).Op(OP_ADD, 1, 1, 2).Op(OP_RETURN, 1);
  uint32_t derivedCtor = a.AddFunction(u"CDerived.CDerived", 2, 4, FF_METHOD | FF_CONSTRUCTOR);
  // The base constructor runs first on the receiver in R[3], then fields 1 and 2 take the two
  // parameters w and h.
  a.functions[derivedCtor].Op(OP_MOVE, 3, 0).OpX(OP_CALLF, 3, 0, baseCtor);
  a.functions[derivedCtor].Op(OP_SETFIELD, 0, 1, 1).Op(OP_SETFIELD, 0, 2, 2).Op(OP_RETURN, 0);
  uint32_t derivedArea = a.AddFunction(u"CDerived.area", 0, 4, FF_METHOD | FF_VIRTUAL);
  a.functions[derivedArea].Op(OP_GETFIELD, 1, 0, 1).Op(OP_GETFIELD, 2, 0, 2).Op(OP_MUL, 3, 1, 2).Op(OP_RETURN, 3);
  uint32_t wide = a.AddFunction(u"CDerived.get_Wide", 0, 4, FF_METHOD | FF_GETTER);
  // Wide is true when h < w.
  a.functions[wide].Op(OP_GETFIELD, 1, 0, 1).Op(OP_GETFIELD, 2, 0, 2).Op(OP_LT, 3, 2, 1).Op(OP_RETURN, 3);
  uint32_t plus = a.AddFunction(u"CDerived.+", 1, 8, FF_METHOD | FF_OPERATOR);
  TFunction& p = a.functions[plus];
  // The operator's right operand is in R[1]; its fields are read by name through GETMEMBER, while
  // the receiver's are read by index.
  p.Op(OP_GETFIELD, 3, 0, 1).OpX(OP_GETMEMBER, 4, 1, a.Str(u"w")).Op(OP_ADD, 3, 3, 4);
  p.Op(OP_GETFIELD, 4, 0, 2).OpX(OP_GETMEMBER, 5, 1, a.Str(u"h")).Op(OP_ADD, 4, 4, 5);
  // The sums are passed in R[3] and R[4] to the derived constructor on a new object in R[2], so
  // the result is a fresh object and neither operand changes.
  p.OpX(OP_NEWOBJ, 2, 0, 1).OpX(OP_CALLF, 2, 2, derivedCtor).Op(OP_RETURN, 2);
  uint32_t toString = a.AddFunction(u"CDerived.toString", 0, 3, FF_METHOD);
  a.functions[toString].OpX(OP_LOADK, 1, 0, a.Str(u"rect ")).Op(OP_MOVE, 2, 0).OpX(OP_CALLM, 2, 0, a.Str(u"area"));
  a.functions[toString].Op(OP_ADD, 1, 1, 2).Op(OP_RETURN, 1);
  // TClass takes the name, parent class index (kNoIndex for none), constructor, field names and
  // members; the derived class lists describe again with the base's function so it is reachable
  // through its own member table.
  TClass base{u"CBase", kNoIndex, baseCtor, {u"name"},
              {{u"area", MK_METHOD, baseArea}, {u"describe", MK_METHOD, describe}}};
  TClass derived{u"CDerived", 0, derivedCtor, {u"name", u"w", u"h"},
                 {{u"area", MK_METHOD, derivedArea}, {u"describe", MK_METHOD, describe},
                  {u"Wide", MK_GETTER, wide}, {u"+", MK_OPERATOR, plus},
                  {u"toString", MK_METHOD, toString}}};
  a.classes = {base, derived};
  // Each method records the index of the class it belongs to in a.classes.
  for (uint32_t fn : {baseCtor, baseArea, describe}) a.functions[fn].cls = 0;
  for (uint32_t fn : {derivedCtor, derivedArea, wide, plus, toString}) a.functions[fn].cls = 1;
  return a;
}

TEST(Interpreter, ClassesDispatchVirtuallyAndUseGettersOperatorsAndToString) {
  TAssembler a = ClassProgram();
  TFunction& f = a.Chunk();
  f.registers = 12;
  // Two objects: (w 3, h 2) and (w 1, h 1); their sum is (4, 3), so its area is 12 and Wide is
  // true because 3 < 4.
  f.OpX(OP_NEWOBJ, 0, 0, 1).LoadI(1, 3).LoadI(2, 2).OpX(OP_CALLF, 0, 2, a.classes[1].constructor);
  f.OpX(OP_NEWOBJ, 1, 0, 1).LoadI(2, 1).LoadI(3, 1).OpX(OP_CALLF, 1, 2, a.classes[1].constructor);
  f.Op(OP_ADD, 2, 0, 1);                                   // operator +: 3 x 4
  f.Op(OP_MOVE, 4, 2).OpX(OP_CALLM, 4, 0, a.Str(u"describe"));
  f.OpX(OP_GETMEMBER, 5, 2, a.Str(u"Wide"));
  f.OpX(OP_LOADK, 6, 0, a.Str(u" ")).Op(OP_MOVE, 7, 2);     // print uses toString
  // print gets describe's text, a space and Wide, giving "shape 12 true" without a line break; the
  // println that follows adds " rect 12".
  f.Op(OP_MOVE, 9, 4).Op(OP_MOVE, 10, 6).Op(OP_MOVE, 11, 5).Op(OP_CALLB, 8, 3, kPrint);
  f.Op(OP_MOVE, 9, 6).Op(OP_MOVE, 10, 7).Op(OP_CALLB, 8, 2, kPrintln);
  // A CBase object has no override, so its describe gives "shape 0".
  f.OpX(OP_NEWOBJ, 3, 0, 0).OpX(OP_CALLF, 3, 0, a.classes[0].constructor);
  f.OpX(OP_CALLM, 3, 0, a.Str(u"describe")).Op(OP_MOVE, 9, 3).Op(OP_CALLB, 8, 1, kPrintln);
  f.Line(20).OpX(OP_CALLM, 0, 0, a.Str(u"missing")).Op(OP_RETNULL);
  TRunResult r = RunAsm(a);
  ASSERT_TRUE(r.loaded) << r.loadError;
  EXPECT_EQ("shape 12 true rect 12\nshape 0\n", r.output) << r.report;
  EXPECT_NE(std::string::npos, r.report.find("no member missing in CDerived")) << r.report;
  EXPECT_NE(std::string::npos, r.report.find("prog.vantra(20)")) << r.report;
}

TEST(Interpreter, DeleteCallsDisposeAndLaterUseThrows) {
  TAssembler a;
  uint32_t ctor = a.AddFunction(u"C.C", 0, 1, FF_METHOD | FF_CONSTRUCTOR);
  a.functions[ctor].Op(OP_RETURN, 0);
  uint32_t dispose = a.AddFunction(u"C.Dispose", 0, 3, FF_METHOD);
  a.functions[dispose].OpX(OP_LOADK, 2, 0, a.Str(u"disposed")).Op(OP_CALLB, 1, 1, kPrintln).Op(OP_RETNULL);
  a.classes = {TClass{u"C", kNoIndex, ctor, {u"x"}, {{u"Dispose", MK_METHOD, dispose}}}};
  TFunction& f = a.Chunk();
  f.OpX(OP_NEWOBJ, 0, 0, 0).OpX(OP_CALLF, 0, 0, ctor).Op(OP_DELOBJ, 0);
  f.Line(4).Op(OP_GETFIELD, 1, 0, 0).Op(OP_RETNULL);
  TRunResult r = RunAsm(a);
  ASSERT_TRUE(r.loaded) << r.loadError;
  EXPECT_EQ("disposed\n", r.output);
  EXPECT_NE(std::string::npos, r.report.find("Uncaught exception: object deleted")) << r.report;
}

TEST(Interpreter, ClosuresCaptureCopiesAtCreation) {
  TAssembler a;
  uint32_t lambda = a.AddFunction(u"<lambda>", 0, 2, FF_LAMBDA);
  // captures lists the creator's registers copied into the closure's upvalues when CLOSURE runs.
  a.functions[lambda].captures = {0};  // the chunk's R[0]
  // Adds one to its own copy and returns it.
  a.functions[lambda].Op(OP_GETUPV, 0, 0).Op(OP_ADDI, 0, 0, 1).Op(OP_SETUPV, 0, 0).Op(OP_RETURN, 0);
  TFunction& f = a.Chunk();
  f.registers = 12;
  f.LoadI(0, 10).OpX(OP_CLOSURE, 1, 0, lambda).OpX(OP_CLOSURE, 2, 0, lambda);
  // Each closure keeps its own copy starting at 10: the first is called twice (11, then 12), the
  // second once (11), and the chunk's R[0] stays 10, printing "121110".
  f.Op(OP_MOVE, 3, 1).Op(OP_CALL, 3, 0).Op(OP_MOVE, 3, 1).Op(OP_CALL, 3, 0);  // 11, then 12
  f.Op(OP_MOVE, 4, 2).Op(OP_CALL, 4, 0);                                     // the other: 11
  f.Op(OP_MOVE, 6, 3).Op(OP_MOVE, 7, 4).Op(OP_MOVE, 8, 0).Op(OP_CALLB, 5, 3, kPrintln).Op(OP_RETNULL);
  TRunResult r = RunAsm(a);
  ASSERT_TRUE(r.loaded) << r.loadError;
  EXPECT_EQ("121110\n", r.output);
}

TEST(Interpreter, IterationVisitsAppendedElementsMapKeysAndCharacters) {
  TAssembler a;
  TFunction& f = a.Chunk();
  f.registers = 12;
  f.LoadI(1, 1).LoadI(2, 2).Op(OP_NEWARRAY, 0, 1, 2);  // [1, 2]
  // ITER puts an iterator in R[3]; each NEXT writes the next element to R[4] or jumps to done when
  // none is left.
  f.Op(OP_ITER, 3, 0);
  uint32_t loop = f.Pc();
  size_t done = f.Jump(OP_NEXT, 3, 4);
  f.Op(OP_MOVE, 6, 4).Op(OP_CALLB, 5, 1, kPrint);
  // Reading 1 appends 3 and reading 2 appends 4; neither 3 nor 4 is below 3, so the array ends at
  // four elements and the loop still stops.
  f.LoadI(7, 3).Op(OP_LT, 8, 4, 7);  // append 3 while reading 1 or 2: the loop sees it
  size_t skip = f.Jump(OP_JMPF, 8);
  f.Op(OP_ADDI, 9, 4, 2).Op(OP_APPEND, 0, 9, 1);
  f.Land(skip);
  f.JumpBack(OP_JMP, 0, loop);
  f.Land(done);
  f.OpX(OP_LOADK, 1, 0, a.Str(u"b")).LoadI(2, 1).OpX(OP_LOADK, 3, 0, a.Str(u"a")).LoadI(4, 2);
  // The map is built from two key/value pairs in R[1] to R[4]; iterating it yields keys in the
  // order they were inserted, "b" then "a".
  f.Op(OP_NEWMAP, 0, 1, 2).Op(OP_ITER, 5, 0);
  uint32_t loop2 = f.Pc();
  size_t done2 = f.Jump(OP_NEXT, 5, 6);
  f.Op(OP_MOVE, 8, 6).Op(OP_CALLB, 7, 1, kPrint).JumpBack(OP_JMP, 0, loop2);
  f.Land(done2);
  f.OpX(OP_LOADK, 0, 0, a.Str(u"xy")).Op(OP_ITER, 5, 0);
  uint32_t loop3 = f.Pc();
  size_t done3 = f.Jump(OP_NEXT, 5, 6);
  f.Op(OP_MOVE, 8, 6).Op(OP_CALLB, 7, 1, kPrint).JumpBack(OP_JMP, 0, loop3);
  f.Land(done3);
  f.LoadI(0, 5).Line(9).Op(OP_ITER, 5, 0).Op(OP_RETNULL);
  TRunResult r = RunAsm(a);
  ASSERT_TRUE(r.loaded) << r.loadError;
  EXPECT_EQ("1234baxy", r.output);
  EXPECT_NE(std::string::npos, r.report.find("cannot iterate over int")) << r.report;
}

// index is used on the two-element array [7, 8]; write stores 9 there; expected is the printed
// output on success or text the report must contain on failure.
struct IndexCase { int index; bool write; const char* expected; };

class IndexTest : public ::testing::TestWithParam<IndexCase> {};

TEST_P(IndexTest, ArrayBounds) {
  const IndexCase& c = GetParam();
  TAssembler a;
  TFunction& f = a.Chunk();
  f.LoadI(1, 7).LoadI(2, 8).Op(OP_NEWARRAY, 0, 1, 2).LoadI(3, c.index).LoadI(4, 9);
  if (c.write) f.Op(OP_SETINDEX, 0, 3, 4).Op(OP_MOVE, 6, 0);
  else f.Op(OP_GETINDEX, 6, 0, 3);
  f.Op(OP_CALLB, 5, 1, kPrintln).Op(OP_RETNULL);
  TRunResult r = RunAsm(a);
  ASSERT_TRUE(r.loaded) << r.loadError;
  // A case passes either way its run ends: through the output when it exits normally, through the
  // report otherwise.
  if (r.exitCode == 0) EXPECT_EQ(c.expected, r.output);
  else EXPECT_NE(std::string::npos, r.report.find(c.expected)) << r.report;
}

// Writing at index 2, one past the end, appends and gives [7,8,9]; reading there, or writing at 3
// or at -1, is out of range.
INSTANTIATE_TEST_SUITE_P(Cases, IndexTest, ::testing::Values(
    IndexCase{1, false, "8\n"}, IndexCase{2, false, "index out of range"},
    IndexCase{-1, false, "index out of range"}, IndexCase{1, true, "[7,9]\n"},
    IndexCase{2, true, "[7,8,9]\n"}, IndexCase{3, true, "index out of range"},
    IndexCase{-1, true, "index out of range"}));

// Creating the fiber does not run it: the chunk prints "m1 " before body starts, each yield hands
// control to the other side, and Wait gives body's return value 42.
TEST(Fibers, RunRoundRobinAndWaitReturnsTheResult) {
  TAssembler a;
  uint32_t body = a.AddFunction(u"body", 0, 4);
  TFunction& b = a.functions[body];
  b.OpX(OP_LOADK, 1, 0, a.Str(u"f1 ")).Op(OP_CALLB, 0, 1, kPrint).Op(OP_CALLB, 0, 0, kYield);
  b.OpX(OP_LOADK, 1, 0, a.Str(u"f2 ")).Op(OP_CALLB, 0, 1, kPrint).LoadI(2, 42).Op(OP_RETURN, 2);
  TFunction& f = a.Chunk();
  // FIBER makes a fiber from the closure in R[0] and keeps it in R[0], which Wait later receives
  // through R[2].
  f.OpX(OP_CLOSURE, 0, 0, body).Op(OP_FIBER, 0, 0);
  f.OpX(OP_LOADK, 2, 0, a.Str(u"m1 ")).Op(OP_CALLB, 1, 1, kPrint).Op(OP_CALLB, 1, 0, kYield);
  f.OpX(OP_LOADK, 2, 0, a.Str(u"m2 ")).Op(OP_CALLB, 1, 1, kPrint);
  f.Op(OP_MOVE, 2, 0).Op(OP_CALLB, 1, 1, kWait).Op(OP_MOVE, 3, 1).Op(OP_CALLB, 2, 1, kPrintln).Op(OP_RETNULL);
  TRunResult r = RunAsm(a);
  ASSERT_TRUE(r.loaded) << r.loadError;
  EXPECT_EQ("m1 f1 m2 f2 42\n", r.output) << r.report;
}

// body throws "boom"; the chunk keeps running, and the Wait inside the handler's range rethrows
// the value into R[4].
TEST(Fibers, AThrowEndsOnlyThatFiberAndWaitRethrowsIt) {
  TAssembler a;
  uint32_t body = a.AddFunction(u"body", 0, 2);
  a.functions[body].OpX(OP_LOADK, 0, 0, a.Str(u"boom")).Op(OP_THROW, 0);
  TFunction& f = a.Chunk();
  f.OpX(OP_CLOSURE, 0, 0, body).Op(OP_FIBER, 0, 0);
  uint32_t start = f.Pc();
  f.Op(OP_MOVE, 2, 0).Op(OP_CALLB, 1, 1, kWait);
  uint32_t end = f.Pc();
  f.Op(OP_RETNULL);
  uint32_t handler = f.Pc();
  f.OpX(OP_LOADK, 2, 0, a.Str(u"rethrown: ")).Op(OP_MOVE, 3, 4).Op(OP_CALLB, 1, 2, kPrintln).Op(OP_RETNULL);
  f.handlers = {start, end, handler, 4};
  TRunResult r = RunAsm(a);
  ASSERT_TRUE(r.loaded) << r.loadError;
  EXPECT_EQ("rethrown: boom\n", r.output) << r.report;
}

// The chunk runs before main, main receives the arguments as one array in R[0], and main's return
// value becomes the exit code, expected to be 2 for the two arguments passed.
TEST(Program, MainGetsArgumentsAndItsResultIsTheExitCode) {
  TAssembler a;
  uint32_t mainFn = a.AddFunction(u"main", 1, 4);
  a.functions[mainFn].Op(OP_MOVE, 2, 0).Op(OP_CALLB, 1, 1, kPrintln).Op(OP_CALLB, 1, 1, 0).Op(OP_RETURN, 1);
  a.mainFunction = mainFn;
  a.Chunk().OpX(OP_LOADK, 1, 0, a.Str(u"chunk first")).Op(OP_CALLB, 0, 1, kPrintln).Op(OP_RETNULL);
  TRunResult r = RunBytes(a.Build(), VmLimits(), {u"x", u"\u00e9"});
  ASSERT_TRUE(r.loaded) << r.loadError;
  // The second argument is printed as UTF-8, so é appears as the two bytes C3 A9.
  EXPECT_EQ("chunk first\n[\"x\",\"\xc3\xa9\"]\n", r.output);
  EXPECT_EQ(2, r.exitCode);
}

}  // namespace
}  // namespace vantra

namespace vantra {
namespace {

// The same programs with a collection at every safe point give the same output: nothing the
// machine still uses is left unrooted.
TEST(Collector, ProgramsRunTheSameWhenEverySafePointCollects) {
  // Each program is built once and run twice from the same bytes, once normally and once
  // collecting at every safe point; output, report and exit code must match.
  std::vector<TAssembler> programs = {ThrowingProgram(true), ThrowingProgram(false)};
  TAssembler classes = ClassProgram();
  TFunction& f = classes.Chunk();
  f.registers = 12;
  f.OpX(OP_NEWOBJ, 0, 0, 1).LoadI(1, 3).LoadI(2, 2).OpX(OP_CALLF, 0, 2, classes.classes[1].constructor);
  f.OpX(OP_NEWOBJ, 1, 0, 1).LoadI(2, 1).LoadI(3, 1).OpX(OP_CALLF, 1, 2, classes.classes[1].constructor);
  // Adds the second object twice: (3, 2) + (1, 1) + (1, 1) gives (5, 4), so println uses toString
  // and prints "rect 20".
  f.Op(OP_ADD, 2, 0, 1).Op(OP_ADD, 2, 2, 1).Op(OP_MOVE, 4, 2).Op(OP_CALLB, 3, 1, kPrintln).Op(OP_RETNULL);
  programs.push_back(classes);
  for (TAssembler& a : programs) {
    std::vector<uint8_t> bytes = a.Build();
    TRunResult normal = RunBytes(bytes);
    VmLimits stress;
    stress.gcStress = true;
    TRunResult stressed = RunBytes(bytes, stress);
    EXPECT_EQ(normal.output, stressed.output);
    EXPECT_EQ(normal.report, stressed.report);
    EXPECT_EQ(normal.exitCode, stressed.exitCode);
  }
  // Checks the normal run of the class program actually produced its text, so equal outputs cannot
  // come from two runs that both failed.
  EXPECT_EQ("rect 20\n", RunBytes(programs.back().Build()).output);
}

}  // namespace
}  // namespace vantra
