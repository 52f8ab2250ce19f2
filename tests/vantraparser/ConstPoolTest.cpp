// The compiler's constant pool: each value is stored once, kinds never share an entry, and the
// index finds every value again after it has grown many times.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ByteCodeFormat.h"
#include "CompileUnit.h"

using namespace vantra;

namespace {

std::u16string Name(int i) {
  std::u16string s = u"name";
  for (char c : std::to_string(i)) s += static_cast<char16_t>(c);
  return s;
}

TEST(VantraConstPool, EqualValuesShareAnEntryAndKindsNeverDo) {
  ConstPool pool;
  uint32_t five = pool.Int(5);
  EXPECT_EQ(five, pool.Int(5));
  EXPECT_NE(five, pool.Money(5));
  EXPECT_NE(five, pool.Double(5.0));
  // Equal as numbers, different bits: both are kept.
  EXPECT_NE(pool.Double(0.0), pool.Double(-0.0));
  uint32_t empty = pool.String(u"", 0);
  EXPECT_EQ(empty, pool.String(std::u16string()));
  EXPECT_NE(empty, pool.String(u"a", 1));
  // A prefix is another string.
  EXPECT_NE(pool.String(u"ab", 2), pool.String(u"abc", 3));
  const Constant& k = pool.Item(pool.String(u"abc", 3));
  EXPECT_EQ(static_cast<uint32_t>(CK_STRING), k.kind);
  EXPECT_EQ(u"abc", pool.Text(k));
  EXPECT_EQ(static_cast<uint64_t>(5), pool.Item(pool.Money(5)).bits);
  EXPECT_EQ(static_cast<uint32_t>(CK_MONEY), pool.Item(pool.Money(5)).kind);
}

TEST(VantraConstPool, FindsEveryValueAgainAfterGrowing) {
  ConstPool pool;
  std::vector<uint32_t> ints, strings;
  for (int i = 0; i < 20000; ++i) {
    ints.push_back(pool.Int(i * 7919LL - 50000));
    strings.push_back(pool.String(Name(i)));
  }
  EXPECT_EQ(40000u, pool.Count());
  for (int i = 0; i < 20000; ++i) {
    ASSERT_EQ(ints[i], pool.Int(i * 7919LL - 50000)) << i;
    ASSERT_EQ(strings[i], pool.String(Name(i))) << i;
    ASSERT_EQ(Name(i), pool.Text(pool.Item(strings[i]))) << i;
  }
  EXPECT_EQ(40000u, pool.Count());
}

}  // namespace
