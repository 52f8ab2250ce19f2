// Changing documents through the interfaces: members, elements, kinds, failures.
#include "DovrixTestSupport.h"

namespace {

class DovrixEdit : public testing::Test {
 protected:
  void SetUp() override {
    // The four members cover each kind the tests below touch: a string, an integer, a two-element
    // array and a nested object with one member.
    ASSERT_EQ(S_OK, Parse(L"{\"name\":\"x\",\"n\":7,\"list\":[1,2],\"child\":{\"k\":\"v\"}}", &doc_));
    ASSERT_EQ(S_OK, doc_->GetObject(&root_));
  }

  TRef<IJSONValue> doc_;
  // doc_ and root_ are two references to one node, so a test that wants the document gone must
  // reset both, as ValuesMayOutliveTheirDocument does.
  TRef<IJSONObject> root_;
};

// Builds a string value from a null-terminated wide string. Failures are recorded with EXPECT so
// the helper can stay void, and the holder drops its own reference to the string on return.
void NewString(const wchar_t* text, IJSONValue** out) {
  CRStrHolder s;
  // wcslen counts characters without the terminator, which is the length RStrCreate is given here.
  EXPECT_EQ(S_OK, RStrCreate(static_cast<unsigned>(wcslen(text)), text, &s));
  EXPECT_EQ(S_OK, DvxStringValue(s.get(), out));
}

}  // namespace

TEST_F(DovrixEdit, EnumeratesMembersInOrder) {
  const wchar_t* names[] = {L"name", L"n", L"list", L"child"};
  // Members come back in document order, so index 0 to 3 map to name, n, list and child.
  ASSERT_EQ(4u, root_->Count());
  for (ULONGLONG i = 0; i < 4; ++i) {
    CRStrHolder name;
    ASSERT_EQ(S_OK, root_->GetMemberName(i, &name));
    EXPECT_EQ(names[i], name.str());
  }
  CRStrHolder name;
  // Index 4 equals Count, the first index past the end, and both the name and the value lookups
  // refuse it.
  EXPECT_EQ(DVX_E_BOUNDS, root_->GetMemberName(4, &name));
  TRef<IJSONValue> value;
  EXPECT_EQ(DVX_E_BOUNDS, root_->GetMemberValue(4, &value));
}

TEST_F(DovrixEdit, WrongKindsAndAbsentMembersFail) {
  CRStrHolder s;
  // "n" holds 7, so a string read reports the kind mismatch, which is kept apart from the
  // NOT_FOUND of an absent name.
  EXPECT_EQ(DVX_E_WRONG_KIND, root_->GetString(L"n", &s));
  EXPECT_EQ(DVX_E_NOT_FOUND, root_->GetString(L"missing", &s));
  bool flag;
  EXPECT_EQ(DVX_E_WRONG_KIND, root_->GetBoolean(L"n", &flag));
  TRef<IJSONObject> object;
  EXPECT_EQ(DVX_E_WRONG_KIND, root_->GetObject(L"list", &object));
  TRef<IJSONArray> array;
  EXPECT_EQ(DVX_E_WRONG_KIND, root_->GetArray(L"child", &array));
  TRef<IJSONValue> value;
  // value starts empty and stays empty when the lookup fails, which EXPECT_FALSE checks.
  EXPECT_EQ(DVX_E_NOT_FOUND, root_->FindMember(L"Name", &value));  // names are case-sensitive
  EXPECT_FALSE(value);
  // QueryInterface follows the kind.
  TRef<IJSONValue> n;
  ASSERT_EQ(S_OK, root_->FindMember(L"n", &n));
  // A number value answers IID_IJSONObject with E_NOINTERFACE, so the interfaces a value offers
  // depend on its kind.
  EXPECT_EQ(E_NOINTERFACE, n->QueryInterface(IID_IJSONObject, reinterpret_cast<void**>(&object)));
}

TEST_F(DovrixEdit, NumbersReadAsDoubleAndInteger) {
  TRef<IJSONValue> doc;
  // max and min are the exact int64 limits, over is INT64_MAX plus one, huge is beyond the double
  // range and tiny is negative zero.
  ASSERT_EQ(S_OK, Parse(L"{\"max\":9223372036854775807,\"min\":-9223372036854775808,\"over\":9223372036854775808,"
                        L"\"frac\":1.5,\"exp\":1e2,\"tenth\":0.1,\"huge\":1e400,\"tiny\":-0,"
                        L"\"longfrac\":92233720368547758070.5,\"longexp\":-92233720368547758070e1}",
                        &doc));
  TRef<IJSONObject> o;
  ASSERT_EQ(S_OK, doc->GetObject(&o));
  LONGLONG i = 0;
  ASSERT_EQ(S_OK, o->GetInteger(L"max", &i));
  EXPECT_EQ(INT64_MAX, i);
  ASSERT_EQ(S_OK, o->GetInteger(L"min", &i));
  EXPECT_EQ(INT64_MIN, i);
  // 9223372036854775808 is integer text but one past INT64_MAX, so it overflows here, while
  // GetNumber below still reads it as 2^63.
  EXPECT_EQ(DVX_E_OVERFLOW, o->GetInteger(L"over", &i));
  EXPECT_EQ(DVX_E_WRONG_KIND, o->GetInteger(L"frac", &i));
  // 1e2 is worth 100 but is written with an exponent, so it is not integer text.
  EXPECT_EQ(DVX_E_WRONG_KIND, o->GetInteger(L"exp", &i));
  // Not integer text, however long its integer part: the kind decides before the range.
  EXPECT_EQ(DVX_E_WRONG_KIND, o->GetInteger(L"longfrac", &i));
  EXPECT_EQ(DVX_E_WRONG_KIND, o->GetInteger(L"longexp", &i));
  // -0 is integer text and reads as 0.
  ASSERT_EQ(S_OK, o->GetInteger(L"tiny", &i));
  EXPECT_EQ(0, i);
  double d = 0;
  ASSERT_EQ(S_OK, o->GetNumber(L"frac", &d));
  EXPECT_EQ(1.5, d);
  ASSERT_EQ(S_OK, o->GetNumber(L"exp", &d));
  EXPECT_EQ(100.0, d);
  ASSERT_EQ(S_OK, o->GetNumber(L"tenth", &d));
  // Exact equality with the literal 0.1 needs the parse to give the same nearest double the
  // compiler gives.
  EXPECT_EQ(0.1, d);
  ASSERT_EQ(S_OK, o->GetNumber(L"over", &d));
  EXPECT_EQ(9223372036854775808.0, d);
  // 1e400 is beyond the largest double, and the read reports DVX_E_OVERFLOW.
  EXPECT_EQ(DVX_E_OVERFLOW, o->GetNumber(L"huge", &d));
}

TEST_F(DovrixEdit, SetMemberAddsOrReplacesAndKeepsTheCallersReference) {
  TRef<IJSONValue> value;
  NewString(L"new", &value);
  // Replacing "n" keeps its second place, and "added" is new, so it goes at the end, as the
  // serialised text shows.
  ASSERT_EQ(S_OK, root_->SetMember(L"n", value.get()));
  // The same string value goes in twice and both inserts succeed, unlike a container held
  // elsewhere, which gets DVX_E_HELD.
  ASSERT_EQ(S_OK, root_->SetMember(L"added", value.get()));
  // The caller's reference is still its own: one more and one less gives back what it had.
  value->AddRef();
  // Release returns the count left, and 1 shows that only the caller's TRef counts on this object
  // after both inserts.
  EXPECT_EQ(1u, value->Release());
  EXPECT_EQ(L"{\"name\":\"x\",\"n\":\"new\",\"list\":[1,2],\"child\":{\"k\":\"v\"},\"added\":\"new\"}",
            Serialize(doc_.get()));
  EXPECT_EQ(E_INVALIDARG, root_->SetMember(nullptr, value.get()));
  EXPECT_EQ(E_INVALIDARG, root_->SetMember(L"x", nullptr));
}

TEST_F(DovrixEdit, RemoveMemberHandsBackTheValueOrSaysNothingWasThere) {
  TRef<IJSONValue> removed;
  // The removed value comes back through the out pointer, and the caller's TRef then owns it.
  ASSERT_EQ(S_OK, root_->RemoveMember(L"child", &removed));
  TRef<IJSONObject> child;
  ASSERT_EQ(S_OK, removed->GetObject(&child));
  EXPECT_EQ(1u, child->Count());
  // Removing a name that is no longer there gives S_FALSE rather than an error, and a null out
  // pointer is accepted when the value is not wanted.
  EXPECT_EQ(S_FALSE, root_->RemoveMember(L"child", nullptr));
  ASSERT_EQ(S_OK, root_->RemoveMember(L"name", nullptr));
  EXPECT_EQ(L"{\"n\":7,\"list\":[1,2]}", Serialize(doc_.get()));
  // Once out, the container may go into another document.
  ASSERT_EQ(S_OK, root_->SetMember(L"moved", removed.get()));
  EXPECT_EQ(L"{\"n\":7,\"list\":[1,2],\"moved\":{\"k\":\"v\"}}", Serialize(doc_.get()));
}

TEST_F(DovrixEdit, ArraysInsertRemoveReplaceInOrder) {
  TRef<IJSONArray> list;
  ASSERT_EQ(S_OK, root_->GetArray(L"list", &list));
  TRef<IJSONValue> a, b;
  NewString(L"a", &a);
  NewString(L"b", &b);
  // list was [1,2] and becomes [a,1,2], with count 3.
  ASSERT_EQ(S_OK, list->InsertAt(0, a.get()));
  // Index 3 equals the count, so b is appended and the list is [a,1,2,b].
  ASSERT_EQ(S_OK, list->InsertAt(3, b.get()));  // at the count: appends
  // The count is now 4, and 5 lies beyond even the append position.
  EXPECT_EQ(DVX_E_BOUNDS, list->InsertAt(5, b.get()));
  TRef<IJSONValue> removed;
  // Removes the integer 1, leaving [a,2,b].
  ASSERT_EQ(S_OK, list->RemoveAt(1, &removed));
  LONGLONG i = 0;
  ASSERT_EQ(S_OK, removed->GetInteger(&i));
  EXPECT_EQ(1, i);
  // Replaces 2 with a, giving [a,a,b].
  ASSERT_EQ(S_OK, list->SetAt(1, a.get()));
  // With a count of 3, index 3 is accepted by InsertAt as an append but refused by SetAt, RemoveAt
  // and reads.
  EXPECT_EQ(DVX_E_BOUNDS, list->SetAt(3, a.get()));
  EXPECT_EQ(DVX_E_BOUNDS, list->RemoveAt(3, nullptr));
  TRef<IJSONValue> value;
  EXPECT_EQ(DVX_E_BOUNDS, list->GetValue(3, &value));
  CRStrHolder s;
  EXPECT_EQ(DVX_E_BOUNDS, list->GetString(7, &s));
  ASSERT_EQ(S_OK, list->GetString(2, &s));
  EXPECT_EQ(L"b", s.str());
  EXPECT_EQ(L"{\"name\":\"x\",\"n\":7,\"list\":[\"a\",\"a\",\"b\"],\"child\":{\"k\":\"v\"}}", Serialize(doc_.get()));
  // Growing well past the parsed size.
  for (int k = 0; k < 1000; ++k) ASSERT_EQ(S_OK, list->Append(b.get()));
  // 3 elements plus 1000 appends of the same string value.
  EXPECT_EQ(1003u, list->Count());
}

TEST_F(DovrixEdit, ContainersCannotFormCyclesOrSitInTwoPlaces) {
  TRef<IJSONValue> child;
  ASSERT_EQ(S_OK, root_->FindMember(L"child", &child));
  TRef<IJSONObject> childObject;
  ASSERT_EQ(S_OK, child->GetObject(&childObject));
  // Into itself, or into its own subtree.
  EXPECT_EQ(DVX_E_CYCLE, childObject->SetMember(L"self", child.get()));
  EXPECT_EQ(DVX_E_CYCLE, childObject->SetMember(L"up", doc_.get()));
  // Already held by the root.
  TRef<IJSONArray> list;
  ASSERT_EQ(S_OK, root_->GetArray(L"list", &list));
  // child already sits under root_, so neither an array nor a second member name may take it.
  EXPECT_EQ(DVX_E_HELD, list->Append(child.get()));
  EXPECT_EQ(DVX_E_HELD, root_->SetMember(L"again", child.get()));
  // Setting a member to the value it already holds changes nothing.
  EXPECT_EQ(S_OK, root_->SetMember(L"child", child.get()));
  EXPECT_EQ(L"{\"name\":\"x\",\"n\":7,\"list\":[1,2],\"child\":{\"k\":\"v\"}}", Serialize(doc_.get()));
  // Replaced, it is free again.
  TRef<IJSONValue> yes;
  ASSERT_EQ(S_OK, DvxBooleanValue(true, &yes));
  // Replacing "child" with true frees the object, so the Append below succeeds.
  ASSERT_EQ(S_OK, root_->SetMember(L"child", yes.get()));
  ASSERT_EQ(S_OK, list->Append(child.get()));
  EXPECT_EQ(L"{\"name\":\"x\",\"n\":7,\"list\":[1,2,{\"k\":\"v\"}],\"child\":true}", Serialize(doc_.get()));
}

TEST_F(DovrixEdit, ValuesMayOutliveTheirDocument) {
  TRef<IJSONValue> child;
  ASSERT_EQ(S_OK, root_->FindMember(L"child", &child));
  // Dropping both references lets the document go, while child keeps its own reference.
  root_.Reset();
  doc_.Reset();
  TRef<IJSONObject> object;
  ASSERT_EQ(S_OK, child->GetObject(&object));
  CRStrHolder v;
  ASSERT_EQ(S_OK, object->GetString(L"k", &v));
  EXPECT_EQ(L"v", v.str());
  // No longer held by anything, it can be inserted elsewhere.
  TRef<IJSONArray> array;
  ASSERT_EQ(S_OK, DvxNewArray(&array));
  // With no holder left, child can go into a new array.
  EXPECT_EQ(S_OK, array->Append(child.get()));
}

TEST(DovrixExportsEdit, NewValuesAndStringMembers) {
  TRef<IJSONObject> object;
  ASSERT_EQ(S_OK, DvxNewObject(&object));
  EXPECT_EQ(0u, object->Count());
  CRStrHolder name;
  ASSERT_EQ(S_OK, RStrCreate(4, L"path", &name));
  // Length 3 takes in the embedded null, so the count passed in, not a terminator, sets the
  // string's extent.
  ASSERT_EQ(S_OK, DvxAddStringMember(object.get(), name.get(), L"a\0b", 3));
  ASSERT_EQ(S_OK, DvxAddStringMember(object.get(), name.get(), L"second", 6));  // replaces
  // A null pointer with length 0 gives the empty string, but with length 1 it is refused further
  // down.
  ASSERT_EQ(S_OK, DvxAddStringMember(object.get(), name.get(), nullptr, 0));
  CRStrHolder value;
  ASSERT_EQ(S_OK, object->GetString(L"path", &value));
  EXPECT_EQ(L"", value.str());
  // A zero RStr is refused as a name, and the same goes for DvxStringValue further down.
  EXPECT_EQ(E_INVALIDARG, DvxAddStringMember(object.get(), 0, L"x", 1));
  EXPECT_EQ(E_INVALIDARG, DvxAddStringMember(object.get(), name.get(), nullptr, 1));
  EXPECT_EQ(E_INVALIDARG, DvxAddStringMember(nullptr, name.get(), L"x", 1));

  TRef<IJSONValue> s;
  ASSERT_EQ(S_OK, DvxStringValue(name.get(), &s));
  DVX_KIND kind;
  ASSERT_EQ(S_OK, s->GetKind(&kind));
  EXPECT_EQ(DVX_KIND_STRING, kind);
  EXPECT_EQ(E_INVALIDARG, DvxStringValue(0, &s));

  TRef<IJSONValue> b;
  ASSERT_EQ(S_OK, DvxBooleanValue(false, &b));
  ASSERT_EQ(S_OK, b->GetKind(&kind));
  EXPECT_EQ(DVX_KIND_BOOLEAN, kind);

  TRef<IJSONValue> objectValue;
  // Wraps the object as an IJSONValue, and GetObject on the wrapper gives back the very same
  // pointer.
  ASSERT_EQ(S_OK, DvxValueOfObject(object.get(), &objectValue));
  // The same object, seen through another interface.
  TRef<IJSONObject> back;
  ASSERT_EQ(S_OK, objectValue->GetObject(&back));
  EXPECT_EQ(object.get(), back.get());

  // Objects of another implementation are refused.
  CMemoryStream stream;
  TRef<IJSONValue> none;
  // The IUnknown of a CMemoryStream is passed in as an object, and DvxValueOfObject refuses it as
  // not one of its own.
  EXPECT_EQ(E_INVALIDARG, DvxValueOfObject(reinterpret_cast<IJSONObject*>(static_cast<IUnknown*>(&stream)), &none));
  // DvxSerialize needs both an object and a stream.
  EXPECT_EQ(E_INVALIDARG, DvxSerialize(nullptr, &stream));
  EXPECT_EQ(E_INVALIDARG, DvxSerialize(object.get(), nullptr));
}
