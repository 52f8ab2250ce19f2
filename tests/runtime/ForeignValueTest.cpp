// Host objects (GcForeign) inside the machine: indexing and assigning reach their default member,
// and where they stand for a value (arithmetic, comparison, conversion) that member's value is used.
#include <gtest/gtest.h>

#include "VmTestSupport.h"

namespace vantra {
namespace {

// Answers like a host object whose default member is a value, or a collection when given a key.
struct TFakeForeign final : GcForeign {
  std::string calls;
  Value value;  // the default member without arguments
  int CallSelf(CVm& vm, Value* args, unsigned count, Value* out) override {
    calls += "get" + std::to_string(count) + ";";
    if (count == 0) { *out = value; return ST_OK; }
    std::u16string key;
    vm.AppendText(args[0], &key);
    *out = vm.Str(u"item:" + key);
    return ST_OK;
  }
  int SetSelf(CVm& vm, Value* args, unsigned count, const Value& v) override {
    std::u16string text;
    for (unsigned i = 0; i < count; ++i) vm.AppendText(args[i], &text);
    text += u"=";
    vm.AppendText(v, &text);
    calls += "set " + Narrow(text) + ";";
    return ST_OK;
  }
  size_t Bytes() const override { return sizeof(*this); }
};

struct TForeignVm : TBareVm {
  TFakeForeign* fake = vm.Heap().New<TFakeForeign>();
  Value obj = Value::Object(VK_HANDLE, fake);
};

TEST(ForeignValue, IndexReadsAndAssignsTheDefaultMember) {
  TForeignVm t;
  Value out;
  ASSERT_EQ(ST_OK, t.vm.GetIndex(t.obj, t.vm.Str(u"id"), &out));
  EXPECT_EQ("item:id", t.Text(out));
  ASSERT_EQ(ST_OK, t.vm.SetIndex(t.obj, t.vm.Str(u"name"), Value::Int(5)));
  EXPECT_EQ("get1;set name=5;", t.fake->calls);
}

struct TValueCase {
  const char* what;
  Value defaultValue;
  unsigned op;         // an arithmetic opcode, or 0 for a comparison with 41
  Value other;
  const char* result;  // the text of the result
};

TEST(ForeignValue, StandsForItsDefaultValueInOperations) {
  const TValueCase cases[] = {
      {"int plus int", Value::Int(41), OP_ADD, Value::Int(1), "42"},
      {"double times int", Value::Double(1.5), OP_MUL, Value::Int(4), "6"},
      {"equal to an int", Value::Int(41), 0, Value::Int(41), "true"},
      {"not equal to an int", Value::Int(40), 0, Value::Int(41), "false"},
  };
  for (const TValueCase& c : cases) {
    TForeignVm t;
    t.fake->value = c.defaultValue;
    Value out;
    if (c.op) {
      ASSERT_EQ(ST_OK, t.vm.Arith(c.op, t.obj, c.other, &out)) << c.what << ": " << t.ExceptionText();
    } else {
      bool eq = false;
      ASSERT_EQ(ST_OK, t.vm.Equals(t.obj, c.other, &eq)) << c.what;
      out = Value::Bool(eq);
    }
    EXPECT_EQ(c.result, t.Text(out)) << c.what;
    EXPECT_EQ("get0;", t.fake->calls) << c.what;
  }
}

TEST(ForeignValue, ConcatenationComparisonAndConversionUseTheDefaultValue) {
  TForeignVm t;
  t.fake->value = t.vm.Str(u"7");
  Value out;
  ASSERT_EQ(ST_OK, t.vm.Arith(OP_ADD, t.vm.Str(u"id="), t.obj, &out));
  EXPECT_EQ("id=7", t.Text(out));
  ASSERT_EQ(ST_OK, t.vm.Convert(t.obj, CONV_INT, &out));
  EXPECT_EQ(VK_INT, out.kind);
  EXPECT_EQ(7, out.i);
  bool less = false;
  ASSERT_EQ(ST_OK, t.vm.Less(t.vm.Str(u"6"), t.obj, false, &less));
  EXPECT_TRUE(less);
}

TEST(ForeignValue, ADefaultValueThatIsAnObjectAgainIsRefused) {
  TForeignVm t;
  t.fake->value = t.obj;
  Value out;
  EXPECT_EQ(ST_THROW, t.vm.Arith(OP_ADD, t.obj, Value::Int(1), &out));
  EXPECT_EQ("the default value of a host object is an object", t.ExceptionText());
}

}  // namespace
}  // namespace vantra
