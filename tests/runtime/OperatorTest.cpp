// Arithmetic, equality, ordering, conversions and string forms, called on the machine directly.
#include <gtest/gtest.h>

#include <cmath>

#include "VmTestSupport.h"

namespace vantra {
namespace {

// "i:7" Int, "d:1.5" Double, "m:12.5" Money, "s:text" String, "b:1" Bool, "n" null,
// "a:1,2" an Array of Ints.
Value V(CVm& vm, const std::string& spec) {
  // The value text starts after the two-character tag, so "n" and "s:" both give an empty body,
  // the latter making an empty string.
  std::string body = spec.size() > 2 ? spec.substr(2) : "";
  switch (spec[0]) {
    case 'i': return Value::Int(std::stoll(body));
    case 'd': return Value::Double(std::stod(body));
    // Money is a scaled integer with four decimal places: Money(125000) prints as 12.50 in the
    // string-form test.
    case 'm': { int64_t m = 0; ParseMoney(Widen(body.c_str()), &m); return Value::Money(m); }
    case 's': return vm.Str(Widen(body.c_str()));
    // Only the body 1 gives true; any other body gives false.
    case 'b': return Value::Bool(body == "1");
    // Comma-separated Ints: "a:1,2" makes [1, 2], and an empty body makes an empty array because
    // the loop never runs.
    case 'a': {
      GcArray* arr = vm.NewArray();
      size_t pos = 0;
      while (pos < body.size()) {
        size_t comma = body.find(',', pos);
        if (comma == std::string::npos) comma = body.size();
        arr->items.push_back(Value::Int(std::stoll(body.substr(pos, comma - pos))));
        // Steps past the comma; after the last item pos exceeds body.size() and the loop stops.
        pos = comma + 1;
      }
      return Value::Object(VK_ARRAY, arr);
    }
    // Any other tag, such as n, gives the default Value, which prints as null.
    default: return Value();
  }
}

// When kind is "error", expected is the exact exception text rather than a printed value.
struct ArithCase { const char* a; unsigned op; const char* b; const char* kind; const char* expected; };

class ArithTest : public ::testing::TestWithParam<ArithCase> {};

TEST_P(ArithTest, GivesKindAndValueOrError) {
  const ArithCase& c = GetParam();
  TBareVm bare;
  Value out;
  // Arith reports through its status; on ST_THROW the message is read back from the machine.
  int st = bare.vm.Arith(c.op, V(bare.vm, c.a), V(bare.vm, c.b), &out);
  if (std::string(c.kind) == "error") {
    ASSERT_EQ(ST_THROW, st);
    EXPECT_EQ(c.expected, bare.ExceptionText());
  } else {
    ASSERT_EQ(ST_OK, st) << bare.ExceptionText();
    EXPECT_STREQ(c.kind, KindName(out.kind));
    EXPECT_EQ(c.expected, bare.Text(out));
  }
}

// The rows pin these rules: Int division truncates toward zero and a remainder takes the
// dividend's sign (-7 / 2 = -3, -7 % 2 = -1); Int overflow wraps; Money keeps four decimals,
// rounding ±0.0001 × 0.5 away from zero; Money / Money is a Double but Money / Int stays Money;
// Money must stay below 10^15 whole units (10^10 / 0.0001 = 10^14 fits, 10^12 / 0.0001 does not);
// the smallest Money mod 2 is -1.5808 because 922337203685477 is odd; and a shift count of 65 acts
// as 1.
INSTANTIATE_TEST_SUITE_P(Rules, ArithTest, ::testing::Values(
    ArithCase{"i:7", OP_DIV, "i:2", "int", "3"},
    ArithCase{"i:-7", OP_DIV, "i:2", "int", "-3"},
    ArithCase{"i:-7", OP_MOD, "i:2", "int", "-1"},
    ArithCase{"i:7", OP_MOD, "i:-2", "int", "1"},
    ArithCase{"i:9223372036854775807", OP_ADD, "i:1", "int", "-9223372036854775808"},
    ArithCase{"i:-9223372036854775808", OP_DIV, "i:-1", "int", "-9223372036854775808"},
    ArithCase{"i:1", OP_DIV, "i:0", "error", "division by zero"},
    ArithCase{"i:1", OP_MOD, "i:0", "error", "division by zero"},
    ArithCase{"d:7.0", OP_DIV, "i:2", "double", "3.5"},
    ArithCase{"d:1", OP_DIV, "i:0", "double", "inf"},
    ArithCase{"d:7.5", OP_MOD, "i:2", "double", "1.5"},
    ArithCase{"d:0.1", OP_ADD, "d:0.2", "double", "0.30000000000000004"},
    ArithCase{"m:12.5", OP_ADD, "i:1", "money", "13.50"},
    ArithCase{"m:1.25", OP_MUL, "m:1.25", "money", "1.5625"},
    ArithCase{"m:0.0001", OP_MUL, "m:0.5", "money", "0.0001"},
    ArithCase{"m:-0.0001", OP_MUL, "m:0.5", "money", "-0.0001"},
    ArithCase{"m:10", OP_DIV, "m:4", "double", "2.5"},
    ArithCase{"m:10", OP_DIV, "i:4", "money", "2.50"},
    ArithCase{"m:1.5", OP_ADD, "d:0.25", "double", "1.75"},
    ArithCase{"m:1", OP_DIV, "m:0", "error", "division by zero"},
    ArithCase{"m:-922337203685477.5808", OP_MOD, "m:-0.0001", "money", "0.00"},
    ArithCase{"m:-922337203685477.5808", OP_MOD, "m:2", "money", "-1.5808"},
    ArithCase{"i:1000000000000000", OP_MUL, "m:1", "error", "money out of range"},
    ArithCase{"m:1", OP_ADD, "i:-1000000000000000", "error", "money out of range"},
    ArithCase{"i:100000000000000", OP_MUL, "m:1", "money", "100000000000000.00"},
    ArithCase{"i:1000000000000", OP_DIV, "m:0.0001", "error", "money out of range"},
    ArithCase{"i:10000000000", OP_DIV, "m:0.0001", "money", "100000000000000.00"},
    ArithCase{"b:1", OP_ADD, "i:1", "int", "2"},
    ArithCase{"s:a", OP_ADD, "i:1", "string", "a1"},
    ArithCase{"d:1.5", OP_ADD, "s:x", "string", "1.5x"},
    ArithCase{"n", OP_ADD, "s:x", "string", "nullx"},
    ArithCase{"a:1,2", OP_ADD, "a:3", "array", "[1,2,3]"},
    ArithCase{"n", OP_ADD, "i:1", "error", "invalid operand null"},
    ArithCase{"a:1", OP_SUB, "i:1", "error", "invalid operands array and int"},
    ArithCase{"i:6", OP_BAND, "i:3", "int", "2"},
    ArithCase{"i:1", OP_SHL, "i:65", "int", "2"},
    ArithCase{"i:-8", OP_SHR, "i:1", "int", "-4"},
    ArithCase{"d:1", OP_BOR, "i:1", "error", "invalid operands double and int"}));

// order 9 marks pairs that Less must refuse with a "cannot compare" message; Equals must still
// answer for them.
struct CompareCase { const char* a; const char* b; bool equal; int order; };  // order: -1 <, 0 =, 1 >, 9 error

class CompareTest : public ::testing::TestWithParam<CompareCase> {};

TEST_P(CompareTest, EqualityAndOrder) {
  const CompareCase& c = GetParam();
  TBareVm bare;
  Value a = V(bare.vm, c.a), b = V(bare.vm, c.b);
  // Starting eq at the opposite of the expectation makes the check fail unless Equals writes it.
  bool eq = !c.equal;
  ASSERT_EQ(ST_OK, bare.vm.Equals(a, b, &eq));
  EXPECT_EQ(c.equal, eq);
  bool lt = false;
  // The third argument chooses strict less (false) or less-or-equal (true, below).
  int st = bare.vm.Less(a, b, false, &lt);
  if (c.order == 9) {
    ASSERT_EQ(ST_THROW, st);
    EXPECT_NE(std::string::npos, bare.ExceptionText().find("cannot compare"));
    // Pairs that cannot be ordered stop here, so the less-or-equal check runs only for ordered
    // pairs.
    return;
  }
  ASSERT_EQ(ST_OK, st);
  EXPECT_EQ(c.order < 0, lt);
  bool le = false;
  ASSERT_EQ(ST_OK, bare.vm.Less(a, b, true, &le));
  EXPECT_EQ(c.order <= 0, le);
}

// Numbers of different kinds compare by value, yet 2^53 + 1 stays greater than 2^53, so these two
// Ints are not compared as Doubles; strings order by character code, so B (66) sorts before a
// (97); two separately built arrays holding the same item are not equal.
INSTANTIATE_TEST_SUITE_P(Rules, CompareTest, ::testing::Values(
    CompareCase{"i:1", "d:1.0", true, 0},
    CompareCase{"i:1", "m:1", true, 0},
    CompareCase{"m:1.5", "d:1.5", true, 0},
    CompareCase{"i:2", "m:1.9999", false, 1},
    CompareCase{"i:9007199254740993", "i:9007199254740992", false, 1},
    CompareCase{"s:abc", "s:abd", false, -1},
    CompareCase{"s:B", "s:a", false, -1},
    CompareCase{"s:x", "s:x", true, 0},
    CompareCase{"s:1", "i:1", false, 9},
    CompareCase{"n", "n", true, 9},
    CompareCase{"b:1", "i:1", false, 9},
    CompareCase{"a:1", "a:1", false, 9}));

// type is one of the CONV_ codes; kind "error" again means expected is the exception text.
struct ConvCase { const char* in; unsigned type; const char* kind; const char* expected; };

class ConvertTest : public ::testing::TestWithParam<ConvCase> {};

TEST_P(ConvertTest, DeclaredTypes) {
  const ConvCase& c = GetParam();
  TBareVm bare;
  Value out;
  int st = bare.vm.Convert(V(bare.vm, c.in), c.type, &out);
  if (std::string(c.kind) == "error") {
    ASSERT_EQ(ST_THROW, st);
    EXPECT_EQ(c.expected, bare.ExceptionText());
    return;
  }
  ASSERT_EQ(ST_OK, st) << bare.ExceptionText();
  EXPECT_STREQ(c.kind, KindName(out.kind));
  EXPECT_EQ(c.expected, bare.Text(out));
}

// From Double to INT or LONG the fraction is dropped toward zero; 4294967297 (2^32 + 1) becomes 1
// under INT while LONG keeps it; FLOAT rounds through single precision, so 0.1 reads back as
// 0.10000000149011612; MONEY rounds to four decimals, 1.23456 to 1.2346; an empty string is true;
// -2^63 converts to LONG but 2^63 does not; and -922337203685477.5808 parses as Money while the
// same positive magnitude is refused.
INSTANTIATE_TEST_SUITE_P(Rules, ConvertTest, ::testing::Values(
    ConvCase{"d:7.9", CONV_INT, "int", "7"},
    ConvCase{"d:-7.9", CONV_INT, "int", "-7"},
    ConvCase{"i:4294967297", CONV_INT, "int", "1"},
    ConvCase{"i:4294967297", CONV_LONG, "int", "4294967297"},
    ConvCase{"s: 42 ", CONV_INT, "int", "42"},
    ConvCase{"s:0x1F", CONV_INT, "int", "31"},
    ConvCase{"s:abc", CONV_INT, "error", "cannot convert \"abc\" to int"},
    ConvCase{"n", CONV_INT, "int", "0"},
    ConvCase{"b:1", CONV_DOUBLE, "double", "1"},
    ConvCase{"s:2.5", CONV_DOUBLE, "double", "2.5"},
    ConvCase{"d:0.1", CONV_FLOAT, "double", "0.10000000149011612"},
    ConvCase{"s:", CONV_BOOL, "bool", "true"},
    ConvCase{"i:0", CONV_BOOL, "bool", "false"},
    ConvCase{"n", CONV_STRING, "string", ""},
    ConvCase{"a:1,2", CONV_STRING, "string", "[1,2]"},
    ConvCase{"d:1.23456", CONV_MONEY, "money", "1.2346"},
    ConvCase{"s:12.5", CONV_MONEY, "money", "12.50"},
    ConvCase{"d:1e300", CONV_MONEY, "error", "cannot convert 1e+300 to money: out of range"},
    ConvCase{"i:1000000000000000", CONV_MONEY, "error", "cannot convert 1000000000000000 to money: out of range"},
    ConvCase{"i:-922337203685477", CONV_MONEY, "money", "-922337203685477.00"},
    ConvCase{"d:1e300", CONV_LONG, "error", "cannot convert 1e+300 to long: out of range"},
    ConvCase{"d:1e20", CONV_INT, "error", "cannot convert 1e+20 to int: out of range"},
    ConvCase{"d:1e20", CONV_LONG, "error", "cannot convert 1e+20 to long: out of range"},
    ConvCase{"d:1e20", CONV_MONEY, "error", "cannot convert 1e+20 to money: out of range"},
    ConvCase{"d:9223372036854775808", CONV_LONG, "error", "cannot convert 9.223372036854776e+18 to long: out of range"},
    ConvCase{"d:-9223372036854775808", CONV_LONG, "int", "-9223372036854775808"},
    ConvCase{"s:1e300", CONV_INT, "error", "cannot convert \"1e300\" to int: out of range"},
    ConvCase{"s:-1e19", CONV_LONG, "error", "cannot convert \"-1e19\" to long: out of range"},
    ConvCase{"s:1e18", CONV_LONG, "int", "1000000000000000000"},
    ConvCase{"s:99999999999999999999", CONV_LONG, "error", "cannot convert \"99999999999999999999\" to long: out of range"},
    ConvCase{"s:9223372036854775808", CONV_LONG, "error", "cannot convert \"9223372036854775808\" to long: out of range"},
    ConvCase{"s:-9223372036854775808", CONV_LONG, "int", "-9223372036854775808"},
    ConvCase{"s:0xFFFFFFFFFFFFFFFF", CONV_LONG, "int", "-1"},
    ConvCase{"s:-922337203685477.5808", CONV_MONEY, "money", "-922337203685477.5808"},
    ConvCase{"s:922337203685477.5808", CONV_MONEY, "error", "cannot convert \"922337203685477.5808\" to money"},
    ConvCase{"s:99999999999999999999", CONV_MONEY, "error", "cannot convert \"99999999999999999999\" to money"},
    ConvCase{"n", CONV_ARRAY, "array", "[]"},
    ConvCase{"i:1", CONV_ARRAY, "error", "cannot convert int to array"},
    ConvCase{"s:x", CONV_MAP, "error", "cannot convert string to map"}));

// Doubles with no fraction print without a decimal point, and Money prints at least two decimals:
// 125000 as 12.50, 1234 as 0.1234.
TEST(StringForm, NumbersMoneyAndCollections) {
  TBareVm bare;
  struct { Value v; const char* text; } cases[] = {
      {Value::Double(1.5), "1.5"},         {Value::Double(2.0), "2"},
      {Value::Double(1e300), "1e+300"},    {Value::Double(NAN), "nan"},
      {Value::Double(-INFINITY), "-inf"},  {Value::Money(125000), "12.50"},
      {Value::Money(1234), "0.1234"},      {Value::Money(-50000), "-5.00"},
      {Value::Int(-42), "-42"},            {Value::Bool(false), "false"},
      {Value(), "null"},
  };
  for (auto& c : cases) EXPECT_EQ(c.text, bare.Text(c.v));
  // Insert returns the value slot for its key, which is written through at once.
  GcMap* map = bare.vm.NewMap();
  *map->Insert(bare.vm.Str(u"a\"b")) = Value::Int(1);
  *map->Insert(Value::Int(2)) = bare.vm.Str(u"x\ny");
  *map->Insert(bare.vm.Str(u"n")) = Value::Double(NAN);
  // The map prints as JSON-style text in insertion order: every key is quoted, the Int 2 included,
  // quotes and newlines are escaped, and the NaN value becomes the string "nan".
  EXPECT_EQ("{\"a\\\"b\":1,\"2\":\"x\\ny\",\"n\":\"nan\"}", bare.Text(Value::Object(VK_MAP, map)));
}

TEST(MapTable, KeepsOrderAcrossRemovalAndGrowthAndUnifiesNumericKeys) {
  TBareVm bare;
  GcMap* map = bare.vm.NewMap();
  // 1000 entries map each i to 2i.
  for (int i = 0; i < 1000; ++i) *map->Insert(Value::Int(i)) = Value::Int(i * 2);
  // Removing every even key leaves 500; removing 0 a second time reports false.
  for (int i = 0; i < 1000; i += 2) EXPECT_TRUE(map->Remove(Value::Int(i)));
  EXPECT_FALSE(map->Remove(Value::Int(0)));
  // After 100 more inserts the map holds 500 + 100 = 600 live entries.
  for (int i = 1000; i < 1100; ++i) *map->Insert(Value::Int(i)) = Value::Int(i * 2);
  EXPECT_EQ(600u, map->Size());
  std::vector<int64_t> keys;
  // Removed entries stay in entries with removed set, so they are skipped to get the live keys in
  // order.
  for (auto& e : map->entries)
    if (!e.removed) keys.push_back(e.key.i);
  ASSERT_EQ(600u, keys.size());
  // The odd keys 1 to 999 keep their order in slots 0 to 499 and the new keys follow from slot
  // 500, so neither removal nor growth reorders entries.
  EXPECT_EQ(1, keys[0]);
  EXPECT_EQ(999, keys[499]);
  EXPECT_EQ(1000, keys[500]);
  // A Double with a whole value finds the equal Int key: 3.0 reaches key 3 and its value 6, while
  // 3.5 matches none.
  ASSERT_NE(nullptr, map->Find(Value::Double(3.0)));
  EXPECT_EQ(6, map->Find(Value::Double(3.0))->i);
  EXPECT_EQ(nullptr, map->Find(Value::Double(3.5)));
  *map->Insert(bare.vm.Str(u"3")) = Value::Int(-1);
  EXPECT_EQ(6, map->Find(Value::Int(3))->i);  // the string "3" is another key
}

}  // namespace
}  // namespace vantra
