// Nothing leaks: the portable core's blocks are counted directly (this test links its own copy
// of the core), and the library as a whole is checked by walking the process heaps around work
// done through its exports.
#include <string>

#include "DovrixTestSupport.h"
#include "JsonEdit.h"
#include "JsonMemory.h"
#include "JsonParser.h"
#include "JsonWriter.h"

using namespace dovrix;

namespace {

JsonNode* ParseCore(const std::u16string& text) {
  JsonNode* root = nullptr;
  EXPECT_EQ(kJsonOk, JsonParse(text.data(), text.size(), &root));
  return root;
}

const std::u16string kDoc =
    u"{\"name\":\"Demo \\u00e9\",\"files\":[{\"path\":\"a\",\"default\":true},{\"path\":\"b\"}],"
    u"\"n\":[1,2.5,-3e4,null,false],\"o\":{\"k\":{\"x\":[]},\"y\":{}}}";

// Busy blocks on every heap of the process.
size_t HeapBlocks() {
  HANDLE heaps[64];
  DWORD count = GetProcessHeaps(64, heaps);
  size_t busy = 0;
  for (DWORD i = 0; i < count && i < 64; ++i) {
    if (!HeapLock(heaps[i])) continue;
    PROCESS_HEAP_ENTRY entry = {};
    while (HeapWalk(heaps[i], &entry)) {
      if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) ++busy;
    }
    HeapUnlock(heaps[i]);
  }
  return busy;
}

}  // namespace

TEST(DovrixLeaks, CoreParseAndFailedParsesGiveEverythingBack) {
  intptr_t before = JsonLiveBlocks();
  JsonRelease(ParseCore(kDoc));
  EXPECT_EQ(before, JsonLiveBlocks());
  // Every truncation fails part-way through, with nodes, chunks and shared names to undo.
  for (size_t n = 0; n < kDoc.size(); ++n) {
    JsonNode* root = nullptr;
    EXPECT_NE(kJsonOk, JsonParse(kDoc.data(), n, &root));
    EXPECT_EQ(nullptr, root);
    EXPECT_EQ(before, JsonLiveBlocks()) << n;
  }
  JsonNode* root = nullptr;
  // Repeated names drop the earlier values: on success and when the text fails later on.
  std::u16string duplicate = u"[{\"a\":1},{\"b\":[1,2],\"b\":3,\"long name beyond the shared ones\":{\"c\":[]},"
                             u"\"long name beyond the shared ones\":\"s\",\"b\":{\"d\":1}}]";
  JsonRelease(ParseCore(duplicate));
  EXPECT_EQ(before, JsonLiveBlocks());
  std::u16string failing = duplicate + u",";
  EXPECT_EQ(kJsonSyntax, JsonParse(failing.data(), failing.size(), &root));
  EXPECT_EQ(before, JsonLiveBlocks());
  failing = duplicate.substr(0, duplicate.size() - 1) + u",x]";
  EXPECT_EQ(kJsonSyntax, JsonParse(failing.data(), failing.size(), &root));
  std::u16string deep(600, u'[');
  EXPECT_EQ(kJsonTooDeep, JsonParse(deep.data(), deep.size(), &root));
  EXPECT_EQ(before, JsonLiveBlocks());
}

TEST(DovrixLeaks, CoreLargeParseFreesEveryChunk) {
  intptr_t before = JsonLiveBlocks();
  std::u16string text = u"[";
  for (int i = 0; i < 200000; ++i) text += i ? u",{\"id\":1,\"s\":\"some text here\"}" : u"{\"id\":1,\"s\":\"x\"}";
  text += u"]";
  JsonNode* root = ParseCore(text);
  EXPECT_GT(JsonLiveBlocks(), before + 2);
  // Keep one element alive past the document: its chunk must stay, then go with it.
  JsonNode* element = JsonElements(JsonAsContainer(root))[100000];
  JsonAddRef(element);
  JsonRelease(root);
  EXPECT_LT(before, JsonLiveBlocks());
  JsonRelease(element);
  EXPECT_EQ(before, JsonLiveBlocks());
}

TEST(DovrixLeaks, CoreEditingGivesEverythingBack) {
  intptr_t before = JsonLiveBlocks();
  JsonNode* root = ParseCore(kDoc);
  JsonNode* text;
  ASSERT_EQ(kJsonOk, JsonNewString(u"v", 1, &text));
  JsonNode* array;
  ASSERT_EQ(kJsonOk, JsonNewContainer(JsonKind::Array, &array));
  for (int i = 0; i < 100; ++i) ASSERT_EQ(kJsonOk, JsonInsertElement(array, 0, text));
  ASSERT_EQ(kJsonOk, JsonSetMember(root, u"files", 5, array));        // replaces a parsed array
  ASSERT_EQ(kJsonOk, JsonSetMember(root, u"extra", 5, text));         // grows parsed items
  EXPECT_EQ(kJsonCycle, JsonInsertElement(array, 0, root));
  EXPECT_EQ(kJsonCycle, JsonInsertElement(array, 0, array));
  EXPECT_EQ(kJsonHeld, JsonSetMember(root, u"again", 5, array));
  JsonNode* removed = nullptr;
  ASSERT_EQ(kJsonOk, JsonRemoveMember(root, JsonFindMember(root, u"o", 1), &removed));
  ASSERT_EQ(kJsonOk, JsonReplaceElement(array, 3, removed));
  ASSERT_EQ(kJsonOk, JsonRemoveElement(array, 5, nullptr));
  JsonRelease(removed);
  JsonRelease(array);
  JsonRelease(text);
  JsonClear(root);
  JsonRelease(root);
  EXPECT_EQ(before, JsonLiveBlocks());
}

TEST(DovrixLeaks, LibraryGivesBackEveryHeapBlock) {
  const std::wstring doc(kDoc.begin(), kDoc.end());
  auto work = [&doc] {
    IJSONValue* value = nullptr;
    if (FAILED(Parse(doc, &value))) return false;
    IJSONObject* object = nullptr;
    value->GetObject(&object);
    IJSONValue* member = nullptr;
    object->FindMember(L"files", &member);
    IJSONArray* files = nullptr;
    member->GetArray(&files);
    IJSONObject* first = nullptr;
    files->GetObject(0, &first);
    RStr path = 0;
    first->GetString(L"path", &path);
    IJSONValue* pathValue = nullptr;
    DvxStringValue(path, &pathValue);
    object->SetMember(L"copy", pathValue);
    object->RemoveMember(L"o", nullptr);
    files->Append(pathValue);
    CMemoryStream compact;
    DvxSerialize(object, &compact);
    CMemoryStream formatted;
    DvxFormatText(reinterpret_cast<const wchar_t*>(compact.Contents()), compact.ContentLength() / 2, &formatted);
    IJSONValue* bad = nullptr;
    DvxParse(0, doc.data(), static_cast<UINT>(doc.size() - 3), &bad);
    RStrRelease(path);
    // files and member are one object, as are object and value.
    files->Release();
    object->Release();
    ULONG left = pathValue->Release() + first->Release() + member->Release() + value->Release();
    return left == 0 && formatted.ContentLength() > compact.ContentLength() && !bad;
  };
  ASSERT_TRUE(work());  // warms up whatever the run-time library sets up once
  size_t before = HeapBlocks();
  bool ok = true;
  for (int i = 0; i < 20; ++i) ok = work() && ok;
  size_t after = HeapBlocks();
  EXPECT_TRUE(ok);
  EXPECT_GT(before, 0u);
  EXPECT_EQ(before, after);
}
