// The names of locals a compile for a debugger adds (the LOCL section): what the compiler
// writes, and that the reader refuses a damaged section instead of trusting it.
#include <gtest/gtest.h>

#include <cstring>

#include "ByteCodeFormat.h"
#include "VpTestSupport.h"

using namespace vantra;
using namespace vptest;

namespace {

const char kSource[] =
    "function f(a, b) {\n"
    "  var s = a + b;\n"
    "  if (s > 2) {\n"
    "    var inner = s * 2;\n"
    "    s = inner;\n"
    "  }\n"
    "  return s;\n"
    "}\n"
    "println(f(1, 2));\n";

void CompileWithNames(bool names, Result* r, const char* source = kSource) {
  MemoryLoader loader;
  loader.Add("/t/main.vantra", source);
  r->rc = CompileProgram(U("/t/main.vantra"), &loader, &r->status, 100, &r->bytes, nullptr, names);
  ASSERT_EQ(r->rc, 0) << r->status.Text();
  std::string error;
  ASSERT_TRUE(ReadByteCode(r->bytes.data(), r->bytes.size(), &r->module, &error)) << error;
}

const LocalRange* Named(const RFunction& f, const char* name) {
  for (const LocalRange& l : f.locals)
    if (N(l.name) == name) return &l;
  return nullptr;
}

TEST(LocalNames, OnlyACompileForADebuggerWritesThem) {
  Result plain, named;
  CompileWithNames(false, &plain);
  CompileWithNames(true, &named);
  uint32_t sections;
  memcpy(&sections, plain.bytes.data() + 24, 4);
  EXPECT_EQ(5u, sections);
  memcpy(&sections, named.bytes.data() + 24, 4);
  EXPECT_EQ(6u, sections);
  for (const RFunction& fn : plain.module.functions) EXPECT_TRUE(fn.locals.empty());
  // The code itself is the same either way.
  ASSERT_EQ(plain.module.functions.size(), named.module.functions.size());
  for (size_t i = 0; i < plain.module.functions.size(); ++i)
    EXPECT_EQ(plain.module.functions[i].code, named.module.functions[i].code);
}

TEST(LocalNames, EachLocalNamesItsRegisterWhereItLives) {
  Result r;
  CompileWithNames(true, &r);
  const RFunction* f = FindFunction(r.module, "f");
  ASSERT_TRUE(f);
  const LocalRange* a = Named(*f, "a");
  const LocalRange* b = Named(*f, "b");
  const LocalRange* s = Named(*f, "s");
  const LocalRange* inner = Named(*f, "inner");
  ASSERT_TRUE(a && b && s && inner);
  uint32_t size = static_cast<uint32_t>(f->code.size());
  // Parameters live from the start, in their registers; every range ends inside the code.
  EXPECT_EQ(0u, a->start);
  EXPECT_EQ(0u, a->reg);
  EXPECT_EQ(1u, b->reg);
  EXPECT_EQ(size, a->end);
  EXPECT_EQ(size, s->end);
  EXPECT_NE(s->reg, inner->reg);
  // A block's local lives only inside its block, after s was declared.
  EXPECT_GT(inner->start, s->start);
  EXPECT_LT(inner->end, s->end);
  EXPECT_LE(inner->start, inner->end);
}

// A debugger shows a variable that an inner function shares by the value in its cell: the
// record says which registers hold cells, and only those.
TEST(LocalNames, SharedVariablesAreMarkedAsHeldInCells) {
  const char source[] =
      "function f(shared, plain) {\n"
      "  var count = 1;\n"
      "  var own = 2;\n"
      "  function step() { count += shared; return step; }\n"
      "  return step() + own + plain;\n"
      "}\n"
      "f(1, 2);\n";
  Result r;
  CompileWithNames(true, &r, source);
  const RFunction* f = FindFunction(r.module, "f");
  ASSERT_TRUE(f);
  struct Expect {
    const char* name;
    bool cell;
  } expected[] = {{"count", true}, {"shared", true}, {"step", true}, {"own", false}, {"plain", false}};
  for (const Expect& e : expected) {
    // A shared parameter moves into its cell: the later record is the one that lasts.
    const LocalRange* l = nullptr;
    for (const LocalRange& any : f->locals)
      if (N(any.name) == e.name) l = &any;
    ASSERT_TRUE(l) << e.name;
    EXPECT_EQ(e.cell, l->cell) << e.name;
    EXPECT_LT(l->reg, f->registers) << e.name;  // the flag is not part of the register
  }
}

// Appends a LOCL section made of these words to a file without one, fixing the header.
std::vector<uint8_t> WithSection(const std::vector<uint8_t>& file, const std::vector<uint32_t>& words, size_t at = 0) {
  std::vector<uint8_t> out = file;
  std::vector<uint8_t> section(8 + words.size() * 4);
  uint32_t tag = kTagLocals, length = static_cast<uint32_t>(words.size() * 4);
  memcpy(section.data(), &tag, 4);
  memcpy(section.data() + 4, &length, 4);
  if (!words.empty()) memcpy(section.data() + 8, words.data(), words.size() * 4);
  out.insert(out.begin() + static_cast<long>(at ? at : out.size()), section.begin(), section.end());
  uint32_t total = static_cast<uint32_t>(out.size()), sections;
  memcpy(&sections, out.data() + 24, 4);
  ++sections;
  memcpy(out.data() + 20, &total, 4);
  memcpy(out.data() + 24, &sections, 4);
  return out;
}

TEST(LocalNames, ReaderRefusesADamagedSection) {
  Result r;
  CompileWithNames(false, &r);
  uint32_t count = static_cast<uint32_t>(r.module.functions.size());
  size_t fIndex = 0;
  for (size_t i = 0; i < r.module.functions.size(); ++i)
    if (&r.module.functions[i] == FindFunction(r.module, "f")) fIndex = i;
  const RFunction& f = r.module.functions[fIndex];
  uint32_t size = static_cast<uint32_t>(f.code.size());
  // The section with one local "x" (name: length 1, one UTF-16 unit, padding) in f.
  auto oneLocal = [&](uint32_t reg, uint32_t start, uint32_t end) {
    std::vector<uint32_t> w{count};
    for (uint32_t i = 0; i < count; ++i) {
      if (i != fIndex) { w.push_back(0); continue; }
      w.insert(w.end(), {1, 1, 'x', reg, start, end});
    }
    return w;
  };
  std::string error;
  Module m;
  std::vector<uint8_t> good = WithSection(r.bytes, oneLocal(0, 0, size));
  ASSERT_TRUE(ReadByteCode(good.data(), good.size(), &m, &error)) << error;
  ASSERT_EQ(1u, m.functions[fIndex].locals.size());
  EXPECT_EQ("x", N(m.functions[fIndex].locals[0].name));
  EXPECT_FALSE(m.functions[fIndex].locals[0].cell);
  std::vector<uint8_t> inCell = WithSection(r.bytes, oneLocal(kLocalInCell | 1, 0, size));
  ASSERT_TRUE(ReadByteCode(inCell.data(), inCell.size(), &m, &error)) << error;
  EXPECT_TRUE(m.functions[fIndex].locals[0].cell);
  EXPECT_EQ(1u, m.functions[fIndex].locals[0].reg);

  std::vector<uint32_t> wrongCount = oneLocal(0, 0, size);
  wrongCount[0] = count + 1;
  std::vector<uint32_t> hugeCount{count, 0xFFFFFFFFu};
  std::vector<uint32_t> longer = oneLocal(0, 0, size);
  longer.push_back(0);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"function count", WithSection(r.bytes, wrongCount)},
      {"register beyond the frame", WithSection(r.bytes, oneLocal(f.registers, 0, size))},
      {"cell register beyond the frame", WithSection(r.bytes, oneLocal(kLocalInCell | f.registers, 0, size))},
      {"range past the code", WithSection(r.bytes, oneLocal(0, 0, size + 1))},
      {"range that ends before it starts", WithSection(r.bytes, oneLocal(0, 3, 2))},
      {"more locals than bytes", WithSection(r.bytes, hugeCount)},
      {"empty section", WithSection(r.bytes, {})},
      {"section longer than its table", WithSection(r.bytes, longer)},
      {"repeated section", WithSection(WithSection(r.bytes, oneLocal(0, 0, size)), oneLocal(0, 0, size))},
      {"before the functions", WithSection(r.bytes, oneLocal(0, 0, size), kHeaderSize)},
  };
  for (const Case& c : cases) {
    Module out;
    EXPECT_FALSE(ReadByteCode(c.bytes.data(), c.bytes.size(), &out, &error)) << c.what;
  }
}

}  // namespace
