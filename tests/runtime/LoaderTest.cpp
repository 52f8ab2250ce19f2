// Damaged and hostile byte-code files are refused with "invalid byte code", never run or crash.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "VmTestSupport.h"

namespace vantra {
namespace {

// Builds the program every damage case starts from: add takes two parameters in a three-register
// frame and returns R0 + R1 from R2, and the chunk calls add with 2 and 3, then copies R0 to R4,
// the one argument of the built-in call at R3, so a clean run prints 5.
TAssembler SmallProgram() {
  TAssembler a;
  uint32_t add = a.AddFunction(u"add", 2, 3);
  a.functions[add].Op(OP_ADD, 2, 0, 1).Op(OP_RETURN, 2);
  TFunction& f = a.Chunk();
  // CALLF's arguments follow its A register, so B = 2 sends R1 and R2, which the two LoadI steps
  // have just set to 2 and 3.
  f.Line(1).LoadI(1, 2).LoadI(2, 3).OpX(OP_CALLF, 0, 2, add);
  // The handler range opens after the call and covers only the MOVE and the built-in call.
  uint32_t start = f.Pc();
  f.Op(OP_MOVE, 4, 0).Op(OP_CALLB, 3, 1, 58);
  // The first two entries bound the guarded pcs and the fourth is a register inside the frame; the
  // damage cases below push entry 1 and entry 3 out of range.
  f.handlers = {start, f.Pc(), start, 5};
  f.Op(OP_RETNULL);
  return a;
}

// The undamaged program must both load and run, so each refusal below comes from its damage alone.
TEST(Loader, AcceptsAWellFormedProgram) {
  TAssembler a = SmallProgram();
  TRunResult r = RunAsm(a);
  ASSERT_TRUE(r.loaded) << r.loadError;
  EXPECT_EQ("5\n", r.output);
}

// what labels a failure; damage alters a fresh SmallProgram before it is built into bytes.
struct BadCase {
  const char* what;
  std::function<void(TAssembler&)> damage;
};

// The parameter is an index into kBadPrograms.
class LoaderRefusesTest : public ::testing::TestWithParam<int> {};

const BadCase kBadPrograms[] = {
    {"unknown opcode", [](TAssembler& a) { a.Chunk().code[0] = Encode(200, 0, 0, 0); }},
    {"register beyond the frame", [](TAssembler& a) { a.Chunk().code[0] = Encode(OP_MOVE, 9, 0, 0); }},
    {"constant index", [](TAssembler& a) { a.Chunk().OpX(OP_LOADK, 0, 0, 999); }},
    {"function index", [](TAssembler& a) { a.Chunk().OpX(OP_CALLF, 0, 0, 77); }},
    {"class index", [](TAssembler& a) { a.Chunk().OpX(OP_NEWOBJ, 0, 0, 3); }},
    {"global index", [](TAssembler& a) { a.Chunk().OpX(OP_GETGLOBAL, 0, 0, 0); }},
    {"member name that is no string", [](TAssembler& a) { a.Chunk().OpX(OP_GETMEMBER, 0, 0, a.Int(5)); }},
    {"jump into an instruction's X word", [](TAssembler& a) {
       TFunction& f = a.Chunk();
       f.code.insert(f.code.begin(), {Encode(OP_JMP, 0, 0, 0), 3});  // lands on CALLF's X
     }},
    {"jump out of the function", [](TAssembler& a) { a.Chunk().code.insert(a.Chunk().code.begin(), {Encode(OP_JMP, 0, 0, 0), 5000}); }},
    {"truncated X word", [](TAssembler& a) { a.Chunk().code.push_back(Encode(OP_LOADK, 0, 0, 0)); }},
    {"built-in id", [](TAssembler& a) { a.Chunk().Op(OP_CALLB, 0, 0, 200); }},
    {"built-in argument count", [](TAssembler& a) { a.Chunk().Op(OP_CALLB, 0, 0, 0); }},
    {"arguments past the frame", [](TAssembler& a) { a.Chunk().Op(OP_CALL, 6, 5); }},
    {"conversion type", [](TAssembler& a) { a.Chunk().Op(OP_CONV, 0, 0, 42); }},
    {"handler register", [](TAssembler& a) { a.Chunk().handlers[3] = 99; }},
    {"handler range", [](TAssembler& a) { a.Chunk().handlers[1] = 9999; }},
    {"upvalue of a function without captures", [](TAssembler& a) { a.Chunk().Op(OP_GETUPV, 0, 0); }},
    {"register count over 250", [](TAssembler& a) { a.Chunk().registers = 251; }},
    {"line table file", [](TAssembler& a) { a.Chunk().lines[1] = 4; }},
    {"base class after its subclass", [](TAssembler& a) { a.classes.push_back(TClass{u"C", 0, 0, {}, {}}); }},
    {"constructor index", [](TAssembler& a) { a.classes.push_back(TClass{u"C", kNoIndex, 55, {}, {}}); }},
    {"main index", [](TAssembler& a) { a.mainFunction = 9; }},
    {"line table out of pc order", [](TAssembler& a) { a.Chunk().lines.insert(a.Chunk().lines.end(), {0, 0, 7}); }},
    {"line entry past the last instruction", [](TAssembler& a) {
       // Pc() is the index after the last instruction, so this entry names a pc with no
       // instruction there.
       a.Chunk().lines.insert(a.Chunk().lines.end(), {a.Chunk().Pc(), 0, 7});
     }},
    {"function without registers", [](TAssembler& a) { a.AddFunction(u"empty", 0, 0); }},
    {"parameters beyond the frame", [](TAssembler& a) { a.AddFunction(u"wide", 4, 3); }},
    {"varargs without a parameter to gather them", [](TAssembler& a) { a.AddFunction(u"rest", 0, 1, FF_VARARGS); }},
    {"null run of no registers", [](TAssembler& a) { a.Chunk().Op(OP_LOADNULL, 0, 0); }},
    {"null run past the frame", [](TAssembler& a) { a.Chunk().Op(OP_LOADNULL, 6, 3); }},
    {"closure capturing past the frame", [](TAssembler& a) {
       // inner has one register of its own; the capture index 40 is what lies past the frame.
       uint32_t inner = a.AddFunction(u"inner", 0, 1);
       a.functions[inner].captures = {40};
       a.Chunk().OpX(OP_CLOSURE, 0, 0, inner);
     }},
};

// find returning 0 means the message starts with the prefix; npos or a later match fails the
// check.
TEST_P(LoaderRefusesTest, DamagedTables) {
  const BadCase& c = kBadPrograms[GetParam()];
  TAssembler a = SmallProgram();
  c.damage(a);
  std::vector<uint8_t> bytes = a.Build();
  Program prog;
  std::string error;
  EXPECT_FALSE(LoadProgram(bytes.data(), bytes.size(), &prog, &error)) << c.what;
  EXPECT_EQ(0u, error.find("invalid byte code")) << c.what << ": " << error;
}

// The range follows the table's length, so a new row becomes a new case with no other edit.
INSTANTIATE_TEST_SUITE_P(Cases, LoaderRefusesTest,
                         ::testing::Range(0, int(sizeof(kBadPrograms) / sizeof(kBadPrograms[0]))));

TEST(Loader, RefusesDamagedHeaders) {
  std::vector<uint8_t> good = SmallProgram().Build();
  struct { const char* what; size_t offset; uint32_t value; } cases[] = {
      {"magic", 0, 0x43425859},      {"major version", 4, 2},
      {"size field", 20, 12345},     {"chunk index", 12, 1},
      {"section length", 36, 0xFFFFFFF0u},
  };
  // Each case starts from a fresh copy, so only one header field is wrong at a time.
  for (auto& c : cases) {
    std::vector<uint8_t> bytes = good;
    // Overwrites four bytes at the case's offset with the value in host byte order.
    std::memcpy(bytes.data() + c.offset, &c.value, 4);
    Program prog;
    std::string error;
    EXPECT_FALSE(LoadProgram(bytes.data(), bytes.size(), &prog, &error)) << c.what;
  }
  // A higher minor version is accepted.
  std::vector<uint8_t> minor = good;
  minor[6] = 3;
  Program prog;
  std::string error;
  EXPECT_TRUE(LoadProgram(minor.data(), minor.size(), &prog, &error)) << error;
}

// Every truncation and every single-byte change either is refused or runs to an end: the
// machine never reads outside what the loader checked.
TEST(Loader, TruncatedOrFlippedFilesNeverCrash) {
  std::vector<uint8_t> good = SmallProgram().Build();
  size_t refused = 0;
  // Every proper prefix, from zero bytes up to one byte short of the whole file, must be refused.
  for (size_t n = 0; n < good.size(); ++n) {
    Program prog;
    std::string error;
    EXPECT_FALSE(LoadProgram(good.data(), n, &prog, &error)) << n;
  }
  for (size_t i = 0; i < good.size(); ++i) {
    // Each byte is tried with its low bit, its high bit and all eight bits inverted.
    for (uint8_t flip : {uint8_t(0x01), uint8_t(0x80), uint8_t(0xFF)}) {
      std::vector<uint8_t> bytes = good;
      bytes[i] ^= flip;
      VmLimits limits;
      // 8u << 20 is 8 MiB, a memory cap for changed programs that still load and then run.
      limits.memoryLimit = 8u << 20;
      TRunResult r = RunBytes(bytes, limits);
      // Only loader refusals are counted; a changed program that loads and then stops or throws
      // also passes, as long as the run returns.
      if (!r.loaded) ++refused;
    }
  }
  // There are three flips per byte, so this asks that more than a third of all changed files fail
  // to load.
  EXPECT_GT(refused, good.size());  // most damage is caught by the loader itself
}

}  // namespace
}  // namespace vantra
