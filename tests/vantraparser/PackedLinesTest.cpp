// The compiler's packed line tables give back exactly the rows they were given, whatever the
// deltas between rows: large jumps, steps back, file switches and the largest values.
#include <gtest/gtest.h>

#include <vector>

#include "PackedLines.h"

using namespace vantra;

namespace {

// Collects the rows in the order ForEach visits them, so a test can compare them one by one with
// the rows given to Assign.
std::vector<LineEntry> Unpack(const PackedLines& packed) {
  std::vector<LineEntry> rows;
  packed.ForEach([&rows](const LineEntry& e) { rows.push_back(e); });
  return rows;
}

struct PackCase {
  const char* what;
  std::vector<LineEntry> rows;
};

TEST(VantraPackedLines, GiveBackEveryRowExactly) {
  // The largest uint32_t, used for pc, file and line at once, so every field and every delta
  // between neighbouring rows must survive at full 32-bit width.
  const uint32_t kMax = 0xFFFFFFFFu;
  const PackCase cases[] = {
      {"no rows", {}},
      {"one row at zero", {{0, 0, 0}}},
      {"a function's usual rows", {{0, 0, 3}, {2, 0, 4}, {5, 0, 5}, {9, 0, 7}, {12, 0, 6}}},
      {"into an included file and back", {{0, 0, 10}, {4, 2, 1}, {6, 2, 2}, {8, 0, 11}, {9, 1, 11}}},
      {"steps back in pc and line", {{10, 0, 100}, {3, 0, 50}, {0, 0, 0}}},
      {"the largest values", {{kMax, kMax, kMax}, {0, 0, 0}, {kMax, 0, kMax}, {kMax - 1, kMax, 1}}},
      {"jumps wider than seven bits", {{0, 0, 1}, {200, 0, 70000}, {70000, 5, 200}, {1u << 31, 6, 1u << 30}}},
  };
  // Each case gets a fresh PackedLines, and both Count and the unpacked rows must match the input
  // field by field. A failed ASSERT_EQ on the size returns from the whole test, so later cases do
  // not run; without it the index loop could read past the shorter vector.
  for (const PackCase& c : cases) {
    PackedLines packed;
    packed.Assign(c.rows);
    EXPECT_EQ(c.rows.size(), packed.Count()) << c.what;
    std::vector<LineEntry> back = Unpack(packed);
    ASSERT_EQ(c.rows.size(), back.size()) << c.what;
    for (size_t i = 0; i < back.size(); ++i) {
      EXPECT_EQ(c.rows[i].pc, back[i].pc) << c.what << ", row " << i;
      EXPECT_EQ(c.rows[i].file, back[i].file) << c.what << ", row " << i;
      EXPECT_EQ(c.rows[i].line, back[i].line) << c.what << ", row " << i;
    }
  }
}

TEST(VantraPackedLines, AssignReplacesTheRowsBefore) {
  PackedLines packed;
  packed.Assign({{0, 3, 9}, {4, 3, 12}, {8, 1, 2}});
  // The second Assign on the same object must drop the three earlier rows rather than append to
  // them, so exactly one row, {1, 0, 5}, comes back.
  packed.Assign({{1, 0, 5}});
  std::vector<LineEntry> back = Unpack(packed);
  ASSERT_EQ(1u, back.size());
  EXPECT_EQ(1u, back[0].pc);
  EXPECT_EQ(0u, back[0].file);
  EXPECT_EQ(5u, back[0].line);
}

}  // namespace
