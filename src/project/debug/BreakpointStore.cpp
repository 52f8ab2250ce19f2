/*
 * Carries breakpoints between the project document's JSON and each file's CBreakpointLines.
 * ReadStoredBreakpoints walks the stored array, finds each entry's file by its path and adds the
 * line, shifted from 1-based to 0-based. StoreBreakpoints first refreshes the shown file's lines
 * from its editor markers, writes every file's lines as one JSON array in text, parses that text
 * and puts it in place of the old member.
 */
#include "BreakpointStore.h"
#include <cwchar>
#include <string>
#include "ScopedRStr.h"
#include "TComPtr.h"
#include "TextHelpers.h"

namespace {

constexpr wchar_t kBreakpointsKey[] = L"breakpoints";

// The first entry whose path matches, with case ignored, is returned; entries without a path are
// passed over.
CProjectFile* FileOfPath(TRStrMap<CProjectTab*>& files, const wchar_t* path) {
  for (int64_t i = 0; i < files.entries.count; ++i) {
    CProjectTab* entry = files.entries.data[i].value;
    if (entry->path && CompareTextNoCase(RStrChars(entry->path), path) == 0) return static_cast<CProjectFile*>(entry);
  }
  return nullptr;
}

// Wraps value in double quotes and puts a backslash before each quote and backslash, so C:\a is
// written as "C:\\a".
void AppendQuoted(std::wstring* text, const wchar_t* value) {
  *text += L'"';
  for (const wchar_t* c = value; *c; ++c) {
    if (*c == L'"' || *c == L'\\') *text += L'\\';
    *text += *c;
  }
  *text += L'"';
}

}  // namespace

void ReadStoredBreakpoints(IJSONObject* document, TRStrMap<CProjectTab*>& files) {
  TComPtr<IJSONArray> stored;
  if (!document || FAILED(document->GetArray(kBreakpointsKey, &stored))) return;
  for (ULONGLONG i = 0; i < stored->Count(); ++i) {
    TComPtr<IJSONObject> item;
    if (FAILED(stored->GetObject(i, &item))) continue;
    CScopedRStr path;
    LONGLONG line = 0;
    // Only whole lines from 1 to 0x7FFFFFFF are taken, so the 0-based line always fits a 32-bit
    // signed value.
    if (FAILED(item->GetString(L"path", &path)) || FAILED(item->GetInteger(L"line", &line)) || line < 1 ||
        line > 0x7FFFFFFF)
      continue;
    CProjectFile* file = FileOfPath(files, path.Chars());
    if (file) file->breakpoints.Add(line - 1);
  }
}

HRESULT StoreBreakpoints(IJSONObject* document, TRStrMap<CProjectTab*>& files, IEditorControl* editor, CProjectTab* shown) {
  if (!document) return E_UNEXPECTED;
  std::wstring text = L"[";
  bool any = false;
  for (int64_t i = 0; i < files.entries.count; ++i) {
    CProjectFile* file = static_cast<CProjectFile*>(files.entries.data[i].value);
    if (!file || !file->path) continue;
    // The shown file's markers are newer than what its entry kept when it was last hidden.
    if (file == shown && editor && file->Document() && file->Document() == editor->GetDocument())
      file->breakpoints.Keep(editor);
    for (INT64 b = 0; b < file->breakpoints.Count(); ++b) {
      text += any ? L",{\"path\":" : L"{\"path\":";
      AppendQuoted(&text, RStrChars(file->path));
      wchar_t line[32];
      // Each breakpoint becomes {"path":...,"line":N}, with N one more than the kept line.
      swprintf(line, 32, L",\"line\":%lld}", static_cast<long long>(file->breakpoints.LineAt(b) + 1));
      text += line;
      any = true;
    }
  }
  text += L"]";
  TComPtr<IJSONArray> old;
  bool had = SUCCEEDED(document->GetArray(kBreakpointsKey, &old));
  // With no breakpoints at all, an existing member is removed; a project that never had one stays
  // without it.
  if (!any) return had ? document->RemoveMember(kBreakpointsKey, nullptr) : S_FALSE;
  TComPtr<IJSONValue> value;
  // Parsing the built text gives the value SetMember takes; if parsing fails, the old member stays
  // as it was.
  HRESULT hr = DvxParse(0, text.data(), static_cast<UINT>(text.size()), &value);
  if (FAILED(hr)) return hr;
  return document->SetMember(kBreakpointsKey, value);
}
