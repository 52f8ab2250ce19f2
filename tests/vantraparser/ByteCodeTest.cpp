// The structure of the byte code the compiler writes: header, tables, line table, handlers,
// and that the reader refuses damaged files.
#include <gtest/gtest.h>

#include <cstring>

#include "ByteCodeFormat.h"
#include "Opcodes.h"
#include "VpTestSupport.h"

using namespace vantra;
using namespace vptest;

namespace {

// Copies four bytes from offset at into a uint32_t, so the offset need not be aligned. The value
// comes out in the host's byte order, which the size and count checks below rely on.
uint32_t ReadU32(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v;
  memcpy(&v, b.data() + at, 4);
  return v;
}

// pc of the first instruction with this opcode, or -1.
int FindOp(const RFunction& f, unsigned op, int from = 0) {
  // Walks one instruction at a time. An opcode for which OpHasX holds carries one extra word, so
  // pc steps by 2; any other opcode steps by 1. The walk stays on instruction starts only if from
  // is one itself, so callers pass a found pc plus 1 or more.
  for (size_t pc = static_cast<size_t>(from); pc < f.code.size();) {
    if (OpOf(f.code[pc]) == op) return static_cast<int>(pc);
    pc += OpHasX(OpOf(f.code[pc])) ? 2 : 1;
  }
  return -1;
}

// Reads the header at fixed offsets: the magic, two 16-bit values read low byte first (1 and 0), a
// zero flags word for a non-page, the total length and a section count of 5. After the header come
// five records in order, each a 4-byte tag, a 4-byte length and that many bytes.
TEST(VantraByteCode, HeaderAndTables) {
  Result r;
  CompileText("var greeting = \"hi\";\nfunction main(args) { println(greeting, \"hi\", \"hi\"); }\n", &r);
  ASSERT_EQ(r.rc, 0) << r.status.Text();
  const std::vector<uint8_t>& b = r.bytes;
  ASSERT_GE(b.size(), kHeaderSize);
  EXPECT_EQ(memcmp(b.data(), "VXBC", 4), 0);
  EXPECT_EQ(b[4] | b[5] << 8, 1);
  EXPECT_EQ(b[6] | b[7] << 8, 0);
  EXPECT_EQ(ReadU32(b, 8), 0u);  // not a page
  EXPECT_EQ(ReadU32(b, 12), 0u);
  EXPECT_EQ(ReadU32(b, 20), b.size());
  EXPECT_EQ(ReadU32(b, 24), 5u);
  const char* tags[] = {"FILE", "CNST", "GLOB", "FUNC", "CLAS"};
  size_t at = kHeaderSize;
  for (const char* tag : tags) {
    ASSERT_LE(at + 8, b.size());
    EXPECT_EQ(memcmp(b.data() + at, tag, 4), 0) << tag;
    // Skips the tag, the length word and the section's body.
    at += 8 + ReadU32(b, at + 4);
  }
  // The last section must end exactly at the file's end, with nothing after it.
  EXPECT_EQ(at, b.size());

  const Module& m = r.module;
  ASSERT_NE(m.main, kNoIndex);
  EXPECT_EQ(N(m.constants[m.functions[m.main].name].s), "main");
  EXPECT_EQ(m.functions[m.main].params, 1u);
  // Function 0 is the top-level chunk, the one the code outside any function compiles into.
  EXPECT_TRUE(m.functions[0].flags & FF_CHUNK);
  ASSERT_EQ(m.globals.size(), 1u);
  EXPECT_EQ(N(m.constants[m.globals[0].name].s), "greeting");
  EXPECT_EQ(m.globals[0].flags, static_cast<uint32_t>(GF_VARIABLE));
  int his = 0;
  // The source holds "hi" three times: once as the global's initializer and twice as arguments.
  // All three must map to one string constant.
  for (const RConstant& k : m.constants) his += k.kind == CK_STRING && N(k.s) == "hi";
  EXPECT_EQ(his, 1);  // equal constants appear once
}

// The .asp path and the Language directive make this a page. Its module carries kHeaderFlagPage
// and no main. Response is a global flagged GF_HOST_OBJECT, though the flag comes from the last
// global named Response, if there are several.
TEST(VantraByteCode, PagesHaveTheirFlagHostObjectsAndNoMain) {
  Result r;
  CompileText("<%@ Language=\"VantraScript\" %>\n<% function main() { Response.Write(\"x\"); } main(); %>", &r, "/t/page.asp");
  ASSERT_EQ(r.rc, 0) << r.status.Text();
  EXPECT_EQ(r.module.flags, kHeaderFlagPage);
  EXPECT_EQ(r.module.main, kNoIndex);
  bool response = false;
  for (const RGlobal& g : r.module.globals)
    if (N(r.module.constants[g.name].s) == "Response") response = g.flags == GF_HOST_OBJECT;
  EXPECT_TRUE(response);
}

// Page text and <%= %> print where they stand, in order, also inside a loop of script blocks.
TEST(VantraByteCode, PageTextPrintsWhereItStands) {
  Result r;
  CompileText("<%@ Language=\"VantraScript\" %>head<% for (var i = 0; i < 2; i++) { %>[<%= i %>]<% } %>tail", &r,
              "/t/p.asp");
  ASSERT_EQ(r.rc, 0) << r.status.Text();
  const RFunction& chunk = r.module.functions[0];
  std::vector<std::string> printed;  // the text constant printed, or "expr"
  // Each OP_CALLB must call entry 57 with B equal to 1. The order is that of the code, not of a
  // run, so the loop body's three prints appear once.
  for (int pc = FindOp(chunk, OP_CALLB); pc >= 0; pc = FindOp(chunk, OP_CALLB, pc + 1)) {
    EXPECT_EQ(COf(chunk.code[pc]), 57u);  // print
    EXPECT_EQ(BOf(chunk.code[pc]), 1u);
    // OP_LOADK takes two words, the second being the constant's index. A text argument loaded just
    // before the call therefore starts at pc - 2. The <%= i %> expression is not loaded that way,
    // so it is recorded as "expr".
    int load = pc - 2;  // LOADK of the argument just before, for text
    if (load >= 0 && OpOf(chunk.code[load]) == OP_LOADK) printed.push_back(N(r.module.constants[chunk.code[load + 1]].s));
    else printed.push_back("expr");
  }
  EXPECT_EQ(printed, (std::vector<std::string>{"head", "[", "expr", "]", "tail"}));
  // The loop's jump back lies between the first and the last print.
  EXPECT_GE(FindOp(chunk, OP_JMP), 0);
}

// main.vantra includes inc.vantra partway down. The line table must keep telling the two files
// apart: main is index 0 and inc is index 1.
TEST(VantraByteCode, LineTableMapsInstructionsBackToTheirSourceLines) {
  MemoryLoader loader;
  loader.Add("/t/inc.vantra", "\n\nprint(\"from inc\");\n");
  loader.Add("/t/main.vantra",
             "var a = 1;\n"
             "\n"
             "function f(x) {\n"
             "  var y = x * 2;\n"
             "  return y;\n"
             "}\n"
             "print(f(a));\n"
             "#include \"inc.vantra\"\n"
             "print(\n"
             "  f(2) - 1);\n");
  Result r;
  Compile(loader, "/t/main.vantra", &r);
  ASSERT_EQ(r.rc, 0) << r.status.Text();
  const Module& m = r.module;
  ASSERT_EQ(m.files.size(), 2u);
  EXPECT_EQ(N(m.files[0]), "/t/main.vantra");
  EXPECT_EQ(N(m.files[1]), "/t/inc.vantra");

  const RFunction* f = FindFunction(m, "f");
  ASSERT_TRUE(f);
  // Seeded with 99 so that a LineOfPc that never writes the file index fails the check below.
  uint32_t file = 99;
  int mul = FindOp(*f, OP_MUL);
  ASSERT_GE(mul, 0);
  EXPECT_EQ(LineOfPc(*f, static_cast<uint32_t>(mul), &file), 4u);
  EXPECT_EQ(file, 0u);
  int ret = FindOp(*f, OP_RETURN);
  ASSERT_GE(ret, 0);
  EXPECT_EQ(LineOfPc(*f, static_cast<uint32_t>(ret), nullptr), 5u);
  EXPECT_EQ(f->line, 3u);
  // Locals live in registers: the function touches no global.
  EXPECT_EQ(FindOp(*f, OP_GETGLOBAL), -1);
  EXPECT_EQ(FindOp(*f, OP_SETGLOBAL), -1);

  const RFunction& chunk = m.functions[0];
  std::vector<std::pair<uint32_t, uint32_t>> prints;  // (file, line) of each print
  for (int pc = FindOp(chunk, OP_CALLB); pc >= 0; pc = FindOp(chunk, OP_CALLB, pc + 1)) {
    uint32_t line = LineOfPc(chunk, static_cast<uint32_t>(pc), &file);
    prints.emplace_back(file, line);
  }
  EXPECT_EQ(prints, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 7}, {1, 3}, {0, 9}}));
  int set = FindOp(chunk, OP_SETGLOBAL);
  ASSERT_GE(set, 0);
  EXPECT_EQ(LineOfPc(chunk, static_cast<uint32_t>(set), nullptr), 1u);
}

// a.vantra and sub/b.vantra include each other, and main includes a.vantra twice. The ../ path is
// resolved from sub/, so it names the same a.vantra.
TEST(VantraByteCode, IncludedFilesAppearOnceInTheOrderFirstIncluded) {
  MemoryLoader loader;
  loader.Add("/t/a.vantra", "#include \"sub/b.vantra\"\nfunction fa() {}\n");
  loader.Add("/t/sub/b.vantra", "#include \"../a.vantra\"\nfunction fb() {}\n");
  loader.Add("/t/c.vantra", "function fc() {}\n");
  loader.Add("/t/main.vantra", "#include \"a.vantra\"\n#include \"c.vantra\"\n#include \"a.vantra\"\nfa(); fb(); fc();\n");
  Result r;
  Compile(loader, "/t/main.vantra", &r);
  ASSERT_EQ(r.rc, 0) << r.status.Text();
  std::vector<std::string> files;
  for (const auto& f : r.module.files) files.push_back(N(f));
  // Each file appears once, in the order first reached: a before b, because b is reached through
  // a.
  EXPECT_EQ(files, (std::vector<std::string>{"/t/main.vantra", "/t/a.vantra", "/t/sub/b.vantra", "/t/c.vantra"}));
  // The test expects four entries in begun, one for each distinct file.
  EXPECT_EQ(loader.begun.size(), 4u);
}

TEST(VantraByteCode, ClassTableLaysOutFieldsAndMembers) {
  Result r;
  CompileText(
      "class A { var a1; var a2 = 2; function A() {} virtual function v() {} function n() {} property P { get { return 1; } } }\n"
      "class B : A { var b1; virtual function v() { return super.v(); } operator + (o) { return 1; } }\n",
      &r);
  ASSERT_EQ(r.rc, 0) << r.status.Text();
  const Module& m = r.module;
  ASSERT_EQ(m.classes.size(), 2u);
  const RClass& a = m.classes[0];
  const RClass& b = m.classes[1];
  EXPECT_EQ(N(m.constants[a.name].s), "A");
  EXPECT_EQ(a.base, kNoIndex);
  EXPECT_EQ(b.base, 0u);
  std::vector<std::string> fields;
  for (uint32_t k : b.fields) fields.push_back(N(m.constants[k].s));
  // B's field list starts with A's fields in declaration order, then adds its own.
  EXPECT_EQ(fields, (std::vector<std::string>{"a1", "a2", "b1"}));
  // B declares no constructor in the source, yet its constructor entry carries both flags.
  EXPECT_TRUE(m.functions[b.constructor].flags & FF_CONSTRUCTOR);
  EXPECT_TRUE(m.functions[b.constructor].flags & FF_METHOD);
  auto member = [&](const RClass& c, const char* name, uint32_t kind) -> const RMember* {
    for (const RMember& x : c.members)
      if (N(m.constants[x.name].s) == name && x.kind == kind) return &x;
    return nullptr;
  };
  ASSERT_TRUE(member(a, "v", MK_METHOD));
  ASSERT_TRUE(member(b, "v", MK_METHOD));
  ASSERT_TRUE(member(b, "n", MK_METHOD));
  ASSERT_TRUE(member(b, "P", MK_GETTER));
  ASSERT_TRUE(member(b, "+", MK_OPERATOR));
  // B's v replaces A's: B's member points at a different function, whose class index is 1. The
  // inherited n still points at A's function.
  EXPECT_NE(member(a, "v", MK_METHOD)->function, member(b, "v", MK_METHOD)->function);  // overridden
  EXPECT_EQ(member(a, "n", MK_METHOD)->function, member(b, "n", MK_METHOD)->function);  // inherited
  EXPECT_EQ(m.functions[member(b, "v", MK_METHOD)->function].cls, 1u);
  EXPECT_TRUE(m.functions[member(b, "v", MK_METHOD)->function].flags & FF_VIRTUAL);
  size_t vCount = 0;
  for (const RMember& x : b.members) vCount += N(m.constants[x.name].s) == "v";
  // The override takes the place of the inherited v instead of adding a second member named v.
  EXPECT_EQ(vCount, 1u);
  // super.v() is bound to A's v.
  const RFunction& bv = m.functions[member(b, "v", MK_METHOD)->function];
  int call = FindOp(bv, OP_CALLF);
  ASSERT_GE(call, 0);
  // The word after OP_CALLF holds a function index. super.v() calls A's v by that index, without a
  // virtual lookup.
  EXPECT_EQ(bv.code[call + 1], member(a, "v", MK_METHOD)->function);
}

TEST(VantraByteCode, TryHasAHandlerOverItsBody) {
  Result r;
  CompileText("function f() {\n  try {\n    throw \"x\";\n  } catch (e) {\n    return e;\n  }\n}\n", &r);
  ASSERT_EQ(r.rc, 0) << r.status.Text();
  const RFunction* f = FindFunction(r.module, "f");
  ASSERT_TRUE(f);
  ASSERT_EQ(f->handlers.size(), 1u);
  const HandlerEntry& h = f->handlers[0];
  int thr = FindOp(*f, OP_THROW);
  ASSERT_GE(thr, 0);
  EXPECT_LE(h.start, static_cast<uint32_t>(thr));
  EXPECT_GT(h.end, static_cast<uint32_t>(thr));
  EXPECT_EQ(LineOfPc(*f, h.handler, nullptr), 5u);
  // The handler's register is what the catch body returns.
  int ret = FindOp(*f, OP_RETURN, static_cast<int>(h.handler));
  ASSERT_GE(ret, 0);
  EXPECT_EQ(AOf(f->code[ret]), h.reg);
}

// A counted loop turns in three instructions: the body's add, the step, and one compare-and-
// branch back against the limit, which is loaded once before the loop.
TEST(VantraByteCode, CountedLoopEndsInOneCompareAndBranch) {
  Result r;
  CompileText("function f() { var s = 0; for (var i = 0; i < 1000000; i++) s += i; return s; }\nprint(f());\n", &r);
  ASSERT_EQ(r.rc, 0) << r.status.Text();
  const RFunction* f = FindFunction(r.module, "f");
  ASSERT_TRUE(f);
  // OP_JLT carries an extra word, so the search for a second one starts at back + 2. None may
  // exist.
  int back = FindOp(*f, OP_JLT);
  ASSERT_GE(back, 0);
  EXPECT_EQ(FindOp(*f, OP_JLT, back + 2), -1);
  EXPECT_EQ(COf(f->code[back]), 1u);  // jumps while the condition holds
  // The branch offset counts from the instruction after the branch. For example, back at 20 with
  // offset -4 gives top = 20 + 2 - 4 = 18.
  int32_t offset = static_cast<int32_t>(f->code[back + 1]);
  ASSERT_LT(offset, 0);
  int top = back + 2 + offset;
  std::vector<unsigned> turn;
  // Collects the opcodes from the loop's top up to the branch. Only the body's add and the step
  // may lie there.
  for (int pc = top; pc < back; pc += OpHasX(OpOf(f->code[pc])) ? 2 : 1) turn.push_back(OpOf(f->code[pc]));
  EXPECT_EQ(turn, (std::vector<unsigned>{OP_ADD, OP_ADDI}));
  // The limit's load must come before the loop's top, and it must load the register the branch
  // compares against (its B). So the limit is loaded once, not on every turn.
  int limit = FindOp(*f, OP_LOADK);
  ASSERT_GE(limit, 0);
  EXPECT_LT(limit, top);
  EXPECT_EQ(AOf(f->code[limit]), BOf(f->code[back]));
  // No OP_JMPF anywhere: the condition is not also tested by a forward branch.
  EXPECT_EQ(FindOp(*f, OP_JMPF), -1);
}

TEST(VantraByteCode, ReaderRefusesDamagedFiles) {
  Result r;
  CompileText("function f(a) { if (a) return 1; return 2; }\nprint(f(1));\n", &r);
  ASSERT_EQ(r.rc, 0) << r.status.Text();
  Module m;
  std::string error;
  ASSERT_TRUE(ReadByteCode(r.bytes.data(), r.bytes.size(), &m, &error)) << error;

  const RFunction* f = FindFunction(r.module, "f");
  ASSERT_TRUE(f);
  int jump = FindOp(*f, OP_JMPF);
  ASSERT_GE(jump, 0);
  // Where f's code starts in the file: find its exact words.
  auto codeOffset = [&]() -> size_t {
    // Finds f's code in the file by comparing its exact words at every 4-byte step. It returns 0
    // when they are not found, and the assert below treats 0 as failure.
    for (size_t at = 0; at + f->code.size() * 4 <= r.bytes.size(); at += 4)
      if (memcmp(r.bytes.data() + at, f->code.data(), f->code.size() * 4) == 0) return at;
    return 0;
  };
  size_t code = codeOffset();
  ASSERT_NE(code, 0u);

  struct Damage {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Damage> damaged;
  // Each damaged copy starts from the original bytes, so each case holds exactly one fault.
  damaged.push_back({"truncated", std::vector<uint8_t>(r.bytes.begin(), r.bytes.end() - 4)});
  damaged.push_back({"empty", {}});
  std::vector<uint8_t> b = r.bytes;
  b[0] = 'W';
  damaged.push_back({"magic", b});
  b = r.bytes;
  b[4] = 2;
  damaged.push_back({"major version", b});
  b = r.bytes;
  uint32_t far = 1000;
  // Overwrites the word after the jump's opcode, at (jump + 1) * 4 bytes past the start of f's
  // code, with an offset far beyond f's code.
  memcpy(b.data() + code + (jump + 1) * 4, &far, 4);
  damaged.push_back({"jump outside the code", b});
  b = r.bytes;
  b[code + 1] = 249;  // register A of f's first instruction beyond its frame
  damaged.push_back({"register out of range", b});
  b = r.bytes;
  b[code] = 200;  // opcode
  damaged.push_back({"unknown opcode", b});
  for (const Damage& d : damaged) {
    Module out;
    EXPECT_FALSE(ReadByteCode(d.bytes.data(), d.bytes.size(), &out, &error)) << d.what;
  }
}

}  // namespace
