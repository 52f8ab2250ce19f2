// Objects that repeat a member name, as hand-edited or merged project files do: read as
// JavaScript's JSON.parse reads them (one member per name, in the first one's place, with the
// last one's value), found by name, and written back that way.
#include <string>

#include "DovrixTestSupport.h"

namespace {

struct RepeatCase {
  const wchar_t* text;
  const wchar_t* compact;  // what JSON.stringify(JSON.parse(text)) gives
};

std::wstring Members(int count, const wchar_t* prefix) {
  std::wstring text;
  for (int i = 0; i < count; ++i) text += std::wstring(L",\"") + prefix + std::to_wstring(i) + L"\":" + std::to_wstring(i);
  return text;
}

TEST(DovrixRepeatedNames, ParseKeepsTheFirstPlaceAndTheLastValue) {
  const std::wstring many = Members(40, L"m");  // beyond the small-object path
  const std::wstring manyText = L"{\"m7\":\"first\"" + many + L",\"m3\":\"last\"}";
  std::wstring manyCompact = L"{\"m7\":" + std::wstring(L"0");
  for (int i = 0; i < 40; ++i) {
    if (i == 7) continue;
    manyCompact += L",\"m" + std::to_wstring(i) + L"\":" + (i == 3 ? std::wstring(L"\"last\"") : std::to_wstring(i));
  }
  manyCompact += L"}";
  // m7 first appears at the front, so it stays there with the value 7 of its second appearance.
  manyCompact.replace(6, 1, L"7");
  const RepeatCase cases[] = {
      {L"{\"a\":1,\"a\":2}", L"{\"a\":2}"},
      {L"{\"a\":1,\"b\":2,\"a\":3}", L"{\"a\":3,\"b\":2}"},
      {L"{\"a\":1,\"b\":2,\"a\":3,\"c\":4,\"a\":5,\"b\":6}", L"{\"a\":5,\"b\":6,\"c\":4}"},
      {L"{\"a\":[1,2],\"a\":{\"x\":true}}", L"{\"a\":{\"x\":true}}"},     // container replaced by container
      {L"{\"a\":{\"x\":[{}]},\"a\":null}", L"{\"a\":null}"},              // container replaced by a literal
      {L"{\"\":1,\"\":2}", L"{\"\":2}"},                                    // the empty name
      {L"{\"\\u00e9\":1,\"\u00e9\":2}", L"{\"\u00e9\":2}"},                 // escaped and plain spelling
      {L"{\"a\":1,\"A\":2,\"a\":3}", L"{\"a\":3,\"A\":2}"},                 // names are case-sensitive
      // Depth 2 and 4, and inside arrays; the outer objects are left alone.
      {L"{\"o\":{\"k\":1,\"k\":2},\"o2\":3}", L"{\"o\":{\"k\":2},\"o2\":3}"},
      {L"[{\"a\":1},{\"a\":2,\"a\":3}]", L"[{\"a\":1},{\"a\":3}]"},
      {L"{\"o\":{\"p\":[{\"q\":{\"r\":1,\"s\":2,\"r\":3}}]}}", L"{\"o\":{\"p\":[{\"q\":{\"r\":3,\"s\":2}}]}}"},
      // An inner object with repeats, itself the value of a repeated name.
      {L"{\"f\":{\"x\":1},\"f\":{\"y\":1,\"y\":2},\"g\":0}", L"{\"f\":{\"y\":2},\"g\":0}"},
      {L"{\"long name, beyond the names a parse shares with itself\":1,"
       L"\"long name, beyond the names a parse shares with itself\":2}",
       L"{\"long name, beyond the names a parse shares with itself\":2}"},
      {manyText.c_str(), manyCompact.c_str()},
  };
  for (const RepeatCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
    TRef<IJSONValue> value;
    ASSERT_EQ(S_OK, Parse(c.text, &value));
    EXPECT_EQ(std::wstring(c.compact), Compact(value.get()));
    // The project-file layout is made from the same reading.
    EXPECT_EQ(Format(c.compact), Format(c.text));
  }
}

TEST(DovrixRepeatedNames, LookUpFindsTheLastValueAtEveryDepth) {
  const std::wstring text =
      L"{\"target\":\"vrx\",\"files\":[{\"path\":\"a\"}],\"target\":\"web\","
      L"\"o\":{\"k\":1,\"in\":{\"deep\":false,\"deep\":true},\"k\":2},\"files\":[{\"path\":\"b\",\"path\":\"c\"}]}";
  TRef<IJSONValue> value;
  ASSERT_EQ(S_OK, Parse(text, &value));
  TRef<IJSONObject> root;
  ASSERT_EQ(S_OK, value->GetObject(&root));
  EXPECT_EQ(3u, root->Count());
  CRStrHolder name;
  ASSERT_EQ(S_OK, root->GetMemberName(1, &name));
  EXPECT_EQ(L"files", name.str());  // in its first place, before "o"

  CRStrHolder target;
  ASSERT_EQ(S_OK, root->GetString(L"target", &target));
  EXPECT_EQ(L"web", target.str());

  TRef<IJSONArray> files;
  ASSERT_EQ(S_OK, root->GetArray(L"files", &files));
  ASSERT_EQ(1u, files->Count());
  TRef<IJSONObject> file;
  ASSERT_EQ(S_OK, files->GetObject(0, &file));
  EXPECT_EQ(1u, file->Count());
  CRStrHolder path;
  ASSERT_EQ(S_OK, file->GetString(L"path", &path));
  EXPECT_EQ(L"c", path.str());

  TRef<IJSONObject> o;
  ASSERT_EQ(S_OK, root->GetObject(L"o", &o));
  EXPECT_EQ(2u, o->Count());
  LONGLONG k = 0;
  ASSERT_EQ(S_OK, o->GetInteger(L"k", &k));
  EXPECT_EQ(2, k);
  TRef<IJSONObject> in;
  ASSERT_EQ(S_OK, o->GetObject(L"in", &in));
  EXPECT_EQ(1u, in->Count());
  bool deep = false;
  ASSERT_EQ(S_OK, in->GetBoolean(L"deep", &deep));
  EXPECT_TRUE(deep);

  // Removing the name removes it wholly: no earlier value comes back.
  EXPECT_EQ(S_OK, in->RemoveMember(L"deep", nullptr));
  TRef<IJSONValue> gone;
  EXPECT_EQ(DVX_E_NOT_FOUND, in->FindMember(L"deep", &gone));
}

TEST(DovrixRepeatedNames, WriteBackAfterEditsHoldsOneMemberPerName) {
  TRef<IJSONValue> value;
  ASSERT_EQ(S_OK, Parse(L"{\"a\":1,\"b\":{\"c\":1,\"c\":2},\"a\":3}", &value));
  TRef<IJSONObject> root;
  ASSERT_EQ(S_OK, value->GetObject(&root));
  TRef<IJSONValue> yes;
  ASSERT_EQ(S_OK, DvxBooleanValue(true, &yes));
  ASSERT_EQ(S_OK, root->SetMember(L"a", yes.get()));
  TRef<IJSONObject> b;
  ASSERT_EQ(S_OK, root->GetObject(L"b", &b));
  ASSERT_EQ(S_OK, b->SetMember(L"c", yes.get()));
  EXPECT_EQ(L"{\"a\":true,\"b\":{\"c\":true}}", Serialize(value.get()));
  // What was written reads back as the same document.
  TRef<IJSONValue> again;
  ASSERT_EQ(S_OK, Parse(Serialize(value.get()), &again));
  EXPECT_EQ(Serialize(value.get()), Serialize(again.get()));
}

}  // namespace
