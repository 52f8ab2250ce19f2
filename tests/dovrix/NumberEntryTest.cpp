// Numbers inside parsed containers, short and long (short ones are kept in their container's
// entry, not in a value of their own): every way of reading, handing out, removing and
// replacing them gives the number with its exact text, also after the document is gone.
#include <string>

#include "DovrixTestSupport.h"

namespace {

// One table row: the number's text, the double it reads as, what GetInteger returns, and the
// integer to compare when that result is S_OK.
struct NumberCase {
  const wchar_t* text;
  double number;
  HRESULT integerResult;
  LONGLONG integer;
};

// Around the longest number an entry holds (15 characters), and every character of the grammar.
const NumberCase kNumbers[] = {
    {L"0", 0.0, S_OK, 0},
    {L"-7", -7.0, S_OK, -7},
    {L"1.5", 1.5, DVX_E_WRONG_KIND, 0},
    {L"-2E+3", -2000.0, DVX_E_WRONG_KIND, 0},
    {L"12345678901234", 12345678901234.0, S_OK, 12345678901234},      // 14
    {L"-12345678901234", -12345678901234.0, S_OK, -12345678901234},   // 15
    {L"1234567890.5e-1", 123456789.05, DVX_E_WRONG_KIND, 0},         // 15
    {L"1234567890123456", 1234567890123456.0, S_OK, 1234567890123456},  // 16
    {L"12345678901234567890", 12345678901234567890.0, DVX_E_OVERFLOW, 0},
};

// Builds "[0,-7,1.5,...]" in table order, and text.size() > 1 is true only once a number follows
// the bracket, so no comma comes before the first.
std::wstring ArrayText() {
  std::wstring text = L"[";
  for (const NumberCase& c : kNumbers) text += std::wstring(text.size() > 1 ? L"," : L"") + c.text;
  return text + L"]";
}

// Builds {"n0":0,"n1":-7,...}, so row i can be found both by the name "n"+i and by place i.
std::wstring ObjectText() {
  std::wstring text = L"{";
  int i = 0;
  for (const NumberCase& c : kNumbers) {
    text += std::wstring(i ? L"," : L"") + L"\"n" + std::to_wstring(i) + L"\":" + c.text;
    ++i;
  }
  return text + L"}";
}

// Gives the number's text as kept, so the checks can compare spellings such as "2.50" and not just
// values.
std::wstring NumberText(IJSONValue* value) {
  CRStrHolder text;
  EXPECT_EQ(S_OK, value->GetNumberText(&text));
  return text.str();
}

}  // namespace

TEST(DovrixNumberEntries, ElementsReadAndHandOutWithTheirExactText) {
  TRef<IJSONValue> root;
  ASSERT_EQ(S_OK, Parse(ArrayText(), &root));
  // Compact gives back the input unchanged, so every number is written with its own text.
  EXPECT_EQ(ArrayText(), Compact(root.get()));
  TRef<IJSONArray> array;
  ASSERT_EQ(S_OK, root->GetArray(&array));
  ASSERT_EQ(std::size(kNumbers), array->Count());
  // Kept outside the document so that they can be checked after it is released.
  TRef<IJSONValue> values[std::size(kNumbers)];
  for (size_t i = 0; i < std::size(kNumbers); ++i) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(kNumbers[i].text)));
    ASSERT_EQ(S_OK, array->GetValue(i, &values[i]));
    DVX_KIND kind = DVX_KIND_NULL;
    ASSERT_EQ(S_OK, values[i]->GetKind(&kind));
    EXPECT_EQ(DVX_KIND_NUMBER, kind);
    // Reading it as another kind fails as for any number.
    TRef<IJSONObject> object;
    // Index reads as object, array or string all fail with WRONG_KIND, short entry or not.
    EXPECT_EQ(DVX_E_WRONG_KIND, array->GetObject(i, &object));
    TRef<IJSONArray> inner;
    EXPECT_EQ(DVX_E_WRONG_KIND, array->GetArray(i, &inner));
    CRStrHolder string;
    EXPECT_EQ(DVX_E_WRONG_KIND, array->GetString(i, &string));
    TRef<IJSONObject> asObject;
    EXPECT_EQ(DVX_E_WRONG_KIND, values[i]->GetObject(&asObject));
  }
  // The values handed out outlive the document.
  array.Reset();
  root.Reset();
  for (size_t i = 0; i < std::size(kNumbers); ++i) {
    const NumberCase& c = kNumbers[i];
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
    EXPECT_EQ(std::wstring(c.text), NumberText(values[i].get()));
    double d = 0;
    ASSERT_EQ(S_OK, values[i]->GetNumber(&d));
    EXPECT_EQ(c.number, d);
    LONGLONG n = 0;
    // 1234567890123456 fits in int64, while 12345678901234567890 is above INT64_MAX (about
    // 9.22e18) and overflows, though it still reads as a double.
    EXPECT_EQ(c.integerResult, values[i]->GetInteger(&n));
    if (c.integerResult == S_OK) {
      EXPECT_EQ(c.integer, n);
    }
    // Each value on its own is written as its exact text.
    EXPECT_EQ(std::wstring(c.text), Compact(values[i].get()));
  }
}

TEST(DovrixNumberEntries, MembersReadByNameAndByPlace) {
  TRef<IJSONValue> root;
  ASSERT_EQ(S_OK, Parse(ObjectText(), &root));
  EXPECT_EQ(ObjectText(), Serialize(root.get()));
  TRef<IJSONObject> object;
  ASSERT_EQ(S_OK, root->GetObject(&object));
  for (size_t i = 0; i < std::size(kNumbers); ++i) {
    const NumberCase& c = kNumbers[i];
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
    std::wstring name = L"n" + std::to_wstring(i);
    double d = 0;
    ASSERT_EQ(S_OK, object->GetNumber(name.c_str(), &d));
    EXPECT_EQ(c.number, d);
    LONGLONG n = 0;
    EXPECT_EQ(c.integerResult, object->GetInteger(name.c_str(), &n));
    if (c.integerResult == S_OK) {
      EXPECT_EQ(c.integer, n);
    }
    bool b = false;
    EXPECT_EQ(DVX_E_WRONG_KIND, object->GetBoolean(name.c_str(), &b));
    TRef<IJSONArray> array;
    EXPECT_EQ(DVX_E_WRONG_KIND, object->GetArray(name.c_str(), &array));
    TRef<IJSONValue> found;
    // The same member is reached by name and by place i, and the two agree because members keep
    // document order.
    ASSERT_EQ(S_OK, object->FindMember(name.c_str(), &found));
    EXPECT_EQ(std::wstring(c.text), NumberText(found.get()));
    TRef<IJSONValue> byPlace;
    ASSERT_EQ(S_OK, object->GetMemberValue(i, &byPlace));
    EXPECT_EQ(std::wstring(c.text), NumberText(byPlace.get()));
  }
}

TEST(DovrixNumberEntries, RemovedAndReplacedNumbersKeepTheirText) {
  TRef<IJSONValue> arrayRoot;
  // Holds a short 1, a 15-character and a 16-character number, and an object whose "k" keeps a
  // trailing zero.
  ASSERT_EQ(S_OK, Parse(L"[1,-12345678901234,1234567890123456,{\"k\":2.50,\"m\":3}]", &arrayRoot));
  TRef<IJSONArray> array;
  ASSERT_EQ(S_OK, arrayRoot->GetArray(&array));
  TRef<IJSONValue> removed;
  // removed is -12345678901234, and the array becomes [1,1234567890123456,{...}].
  ASSERT_EQ(S_OK, array->RemoveAt(1, &removed));
  // Removes 1, leaving [1234567890123456,{...}].
  ASSERT_EQ(S_OK, array->RemoveAt(0, nullptr));
  TRef<IJSONValue> word;
  RStr chars = 0;
  ASSERT_EQ(S_OK, RStrCreate(1, L"w", &chars));
  ASSERT_EQ(S_OK, DvxStringValue(chars, &word));
  RStrRelease(chars);
  // Replaces 1234567890123456 with "w", giving ["w",{...}].
  ASSERT_EQ(S_OK, array->SetAt(0, word.get()));
  // The removed number goes into another document and is written there.
  ASSERT_EQ(S_OK, array->Append(removed.get()));
  TRef<IJSONObject> inner;
  ASSERT_EQ(S_OK, array->GetObject(1, &inner));
  TRef<IJSONValue> k;
  ASSERT_EQ(S_OK, inner->RemoveMember(L"k", &k));
  // The 2.50 taken from "k" replaces 3 under "m", which keeps its place.
  ASSERT_EQ(S_OK, inner->SetMember(L"m", k.get()));
  EXPECT_EQ(L"[\"w\",{\"m\":2.50},-12345678901234]", Compact(arrayRoot.get()));
  inner.Reset();
  array.Reset();
  arrayRoot.Reset();
  // Once every reference to the document is gone, both handed-out numbers still give their text.
  EXPECT_EQ(L"-12345678901234", NumberText(removed.get()));
  EXPECT_EQ(L"2.50", NumberText(k.get()));
}
