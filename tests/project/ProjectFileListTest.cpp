/*
 * Tests the helpers that read and write a project document's JSON: deciding from "target" whether
 * a project is a web project, picking the default entry of a file table, and writing the table
 * back as the "files" list. The local helpers parse text into a document object, count its list
 * and read string members, so each test can inspect the document after a call. FileTable builds a
 * path-keyed map of CProjectFile entries and keeps them alive in its own vector for as long as the
 * map is used.
 */
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include "ProjectFileList.h"
#include "ProjectKeys.h"
#include "ScopedRStr.h"
#include "TComPtr.h"

namespace {

// The document parsed from `text`; a failure when it is not a JSON object.
HRESULT ParseDocument(const std::wstring& text, IJSONObject** document) {
  // Any JSON value parses; GetObject then turns a non-object, such as an array or a number, into a
  // failure, so on success the caller holds an object.
  TComPtr<IJSONValue> value;
  HRESULT hr = DvxParse(0, text.data(), static_cast<UINT>(text.size()), &value);
  return SUCCEEDED(hr) ? value->GetObject(document) : hr;
}

// The number of elements of the document's "files", -1 when it has no list.
int64_t FileListCount(IJSONObject* document) {
  TComPtr<IJSONValue> value;
  TComPtr<IJSONArray> files;
  // The short-circuit keeps GetArray off a value that was never found, and a "files" member of
  // another type also counts as no list, giving -1.
  if (FAILED(FindProjectValue(document, ProjectKey::kFiles, &value)) || FAILED(value->GetArray(&files))) return -1;
  return static_cast<int64_t>(files->Count());
}

std::wstring StringMember(IJSONObject* object, TProjectKey<RStr> key) {
  CScopedRStr text;
  if (FAILED(GetProjectValue(object, key, &text))) return L"<none>";
  return std::wstring(text.Chars(), text.Length());
}

// A file table owning its entries, as the project window's is.
struct FileTable {
  // Values point into owned; the map does not own them, so owned must outlive every lookup made
  // through map.
  TRStrMap<CProjectTab*> map;
  std::vector<std::unique_ptr<CProjectFile>> owned;

  CProjectFile* Add(const wchar_t* path, bool isDefault) {
    auto file = std::make_unique<CProjectFile>();
    EXPECT_EQ(S_OK, RStrCreate(static_cast<unsigned>(wcslen(path)), path, &file->path));
    file->isDefault = isDefault;
    // FindDefaultEntry and WriteFileList see entries in the map's order, which the tests below
    // expect to follow the path keys, not the order of the Add calls.
    EXPECT_EQ(S_OK, map.Add(file->path, file.get()));
    owned.push_back(std::move(file));
    return owned.back().get();
  }
};

// Only the exact string "web" counts: prefixes, longer strings, an empty string, other types, an
// array holding "web" and the same text under another key all give false.
TEST(ProjectFileListTest, OnlyTheTargetWebIsAWebProject) {
  const struct {
    const wchar_t* document;
    bool web;
  } cases[] = {
      {L"{\"target\": \"web\"}", true},
      {L"{\"files\": [], \"target\": \"web\"}", true},
      {L"{\"target\": \"vrx\"}", false},
      {L"{\"target\": \"wvrx\"}", false},
      {L"{\"target\": \"webx\"}", false},
      {L"{\"target\": \"we\"}", false},
      {L"{\"target\": \"\"}", false},
      {L"{\"target\": true}", false},
      {L"{\"target\": [\"web\"]}", false},
      {L"{\"webHost\": \"web\"}", false},
      {L"{}", false},
  };
  for (const auto& c : cases) {
    TComPtr<IJSONObject> document;
    ASSERT_EQ(S_OK, ParseDocument(c.document, &document)) << c.document;
    EXPECT_EQ(c.web, IsWebTarget(document.Get())) << c.document;
  }
  // A null document is answered with false rather than a failure.
  EXPECT_FALSE(IsWebTarget(nullptr));
}

// Nothing marked and an empty table both give null. Entries added as c, a, b sit in the table as
// a, b, c, so with b and c marked the first marked entry is b, and clearing b leaves c.
TEST(ProjectFileListTest, TheDefaultIsTheFirstMarkedEntryInTableOrder) {
  FileTable none;
  none.Add(L"a.vantra", false);
  none.Add(L"b.vantra", false);
  EXPECT_EQ(nullptr, FindDefaultEntry(none.map));

  FileTable empty;
  EXPECT_EQ(nullptr, FindDefaultEntry(empty.map));

  // A hand-edited project may mark several; the table is sorted by path.
  FileTable several;
  CProjectFile* c = several.Add(L"c.vantra", true);
  several.Add(L"a.vantra", false);
  CProjectFile* b = several.Add(L"b.vantra", true);
  EXPECT_EQ(b, FindDefaultEntry(several.map));
  b->isDefault = false;
  EXPECT_EQ(c, FindDefaultEntry(several.map));
}

// The starting document has its own one-item list and unrelated members; a three-entry write must
// replace only the list and leave "target" and "custom" as they were.
TEST(ProjectFileListTest, WritingTheListReplacesOnlyTheFilesAndMarksOnlyTheDefault) {
  TComPtr<IJSONObject> document;
  ASSERT_EQ(S_OK, ParseDocument(
                      L"{\"target\": \"vrx\", \"files\": [{\"path\": \"old.vantra\", \"default\": true}], \"custom\": [1, 2]}",
                      &document));
  FileTable table;
  table.Add(L"lib\\b.vantra", false);
  table.Add(L".\\main.vantra", true);
  table.Add(L"a.vantra", false);
  ASSERT_EQ(S_OK, WriteFileList(document.Get(), table.map));
  // FileListCount gives -1 for a missing or non-array list, so an equal count also proves the
  // member was written as an array.
  EXPECT_EQ(table.map.entries.count, FileListCount(document.Get()));

  EXPECT_EQ(L"vrx", StringMember(document.Get(), ProjectKey::kTarget));
  TComPtr<IJSONValue> custom;
  EXPECT_EQ(S_OK, document->FindMember(L"custom", &custom));

  TComPtr<IJSONValue> filesValue;
  ASSERT_EQ(S_OK, FindProjectValue(document.Get(), ProjectKey::kFiles, &filesValue));
  TComPtr<IJSONArray> files;
  ASSERT_EQ(S_OK, filesValue->GetArray(&files));
  ASSERT_EQ(static_cast<ULONGLONG>(table.map.entries.count), files->Count());
  for (ULONGLONG i = 0; i < files->Count(); ++i) {
    // Items are expected in the map's entry order, so index i names the same file in both the
    // array and the table.
    const CProjectFile* file = static_cast<CProjectFile*>(table.map.entries.data[i].value);
    TComPtr<IJSONObject> item;
    ASSERT_EQ(S_OK, files->GetObject(i, &item));
    EXPECT_EQ(std::wstring(RStrChars(file->path)), StringMember(item.Get(), ProjectKey::kPath)) << i;
    bool isDefault = false;
    HRESULT hr = GetProjectValue(item.Get(), ProjectKey::kDefault, &isDefault);
    // Only the default carries the member at all; the others leave it out rather than say false.
    EXPECT_EQ(file->isDefault, SUCCEEDED(hr)) << i;
    // When present, the member must be true; a written false would fail here even though the
    // presence check passed.
    if (SUCCEEDED(hr)) EXPECT_TRUE(isDefault) << i;
  }

  // An empty table leaves an empty list, not a missing one.
  FileTable empty;
  // The same document is reused, so this also shows that a second write replaces the three-item
  // list rather than adding to it.
  ASSERT_EQ(S_OK, WriteFileList(document.Get(), empty.map));
  EXPECT_EQ(0, FileListCount(document.Get()));
}

}  // namespace
