// The interpreter's own integer paths for / and %, run as instructions rather than through the
// arithmetic helper: the smallest integer divided by -1 traps on the processor, so it must never
// reach a plain machine division.
#include <gtest/gtest.h>

#include <cstdint>

#include "VmTestSupport.h"

namespace vantra {
namespace {

constexpr unsigned kPrintln = 58;

struct DivisionCase {
  unsigned op;
  int64_t left, right;
  bool inPlace;  // the result overwrites the left operand, as `/=` and `%=` compile
  const char* printed;
};

const DivisionCase kDivisionCases[] = {
    {OP_DIV, INT64_MIN, -1, false, "-9223372036854775808\n"},
    {OP_DIV, INT64_MIN, -1, true, "-9223372036854775808\n"},
    {OP_MOD, INT64_MIN, -1, false, "0\n"},
    {OP_MOD, INT64_MIN, -1, true, "0\n"},
    {OP_DIV, INT64_MAX, -1, false, "-9223372036854775807\n"},
    {OP_DIV, INT64_MIN, 1, true, "-9223372036854775808\n"},
    {OP_MOD, INT64_MIN, 2, false, "0\n"},
    {OP_MOD, INT64_MIN, INT64_MAX, true, "-1\n"},
    {OP_DIV, -7, 2, false, "-3\n"},
    {OP_MOD, -7, 2, true, "-1\n"},
    {OP_DIV, 7, -2, true, "-3\n"},
    {OP_MOD, 7, -2, false, "1\n"},
};

class IntegerDivisionTest : public ::testing::TestWithParam<DivisionCase> {};

TEST_P(IntegerDivisionTest, GivesTheTruncatedResultWithoutTrapping) {
  const DivisionCase& c = GetParam();
  TAssembler a;
  TFunction& f = a.Chunk();
  f.OpX(OP_LOADK, 1, 0, a.Int(c.left)).OpX(OP_LOADK, 2, 0, a.Int(c.right));
  const unsigned result = c.inPlace ? 1 : 3;
  f.Op(c.op, result, 1, 2);
  f.Op(OP_MOVE, 5, result).Op(OP_CALLB, 4, 1, kPrintln).Op(OP_RETNULL);
  TRunResult r = RunAsm(a);
  ASSERT_TRUE(r.loaded) << r.loadError;
  EXPECT_EQ(c.printed, r.output) << c.left << (c.op == OP_DIV ? " / " : " % ") << c.right;
  EXPECT_EQ("", r.report);
}

INSTANTIATE_TEST_SUITE_P(Cases, IntegerDivisionTest, ::testing::ValuesIn(kDivisionCases));

TEST(IntegerDivision, ByZeroThrowsForBothOperators) {
  for (unsigned op : {OP_DIV, OP_MOD}) {
    TAssembler a;
    a.Chunk().OpX(OP_LOADK, 1, 0, a.Int(INT64_MIN)).LoadI(2, 0).Op(op, 1, 1, 2).Op(OP_RETNULL);
    TRunResult r = RunAsm(a);
    ASSERT_TRUE(r.loaded) << r.loadError;
    EXPECT_NE(std::string::npos, r.report.find("division by zero")) << op << ": " << r.report;
  }
}

}  // namespace
}  // namespace vantra
