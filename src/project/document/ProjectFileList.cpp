// The project document's target, files list and text, kept apart from the window.
#include "ProjectFileList.h"
#include "MemoryStream.h"
#include "ProjectKeys.h"
#include "ScopedRStr.h"
#include "TComPtr.h"
#include "TextFile.h"

bool IsWebTarget(IJSONObject* document) {
  if (!document) return false;
  TComPtr<IJSONValue> target;
  if (FAILED(FindProjectValue(document, ProjectKey::kTarget, &target))) return false;
  CScopedRStr text;
  if (FAILED(target->GetString(&text))) return false;
  int order = 1;
  HRESULT hr = RStrCompareLiteral(text.Get(), L"web", &order);
  return SUCCEEDED(hr) && order == 0;
}

CProjectFile* FindDefaultEntry(const TRStrMap<CProjectTab*>& files) {
  for (int64_t i = 0; i < files.entries.count; ++i) {
    // Every table value is cast to CProjectFile, so the table is expected to hold only script
    // entries.
    CProjectFile* file = static_cast<CProjectFile*>(files.entries.data[i].value);
    if (file->isDefault) return file;
  }
  return nullptr;
}

HRESULT WriteFileList(IJSONObject* document, const TRStrMap<CProjectTab*>& files) {
  TComPtr<IJSONArray> list;
  HRESULT hr = DvxNewArray(&list);
  // The loop stops at the first failure, and "files" is replaced only when every item was built,
  // so a failure leaves the old list in the document.
  for (int64_t i = 0; SUCCEEDED(hr) && i < files.entries.count; ++i) {
    CProjectFile* file = static_cast<CProjectFile*>(files.entries.data[i].value);
    TComPtr<IJSONObject> item;
    TComPtr<IJSONValue> pathValue, defaultValue, itemValue;
    hr = DvxNewObject(&item);
    if (SUCCEEDED(hr)) hr = DvxStringValue(file->path, &pathValue);
    if (SUCCEEDED(hr)) hr = SetProjectValue(item.Get(), ProjectKey::kPath, pathValue);
    // Entries that are not default get no "default" key, which ReadFileList reads back as false.
    if (SUCCEEDED(hr) && file->isDefault) {
      hr = DvxBooleanValue(true, &defaultValue);
      if (SUCCEEDED(hr)) hr = SetProjectValue(item.Get(), ProjectKey::kDefault, defaultValue);
    }
    if (SUCCEEDED(hr)) hr = DvxValueOfObject(item, &itemValue);
    if (SUCCEEDED(hr)) hr = list->Append(itemValue);
  }
  TComPtr<IJSONValue> listValue;
  if (SUCCEEDED(hr)) hr = DvxValueOfArray(list, &listValue);
  if (SUCCEEDED(hr)) hr = SetProjectValue(document, ProjectKey::kFiles, listValue);
  return hr;
}

HRESULT WriteProjectDocument(IJSONObject* document, const wchar_t* path) {
  // The document is serialized compact, then reformatted; both streams hold UTF-16, so byte
  // lengths are halved into unit counts.
  CMemoryStream compact, formatted;
  HRESULT hr = DvxSerialize(document, &compact);
  if (SUCCEEDED(hr))
    hr = DvxFormatText(reinterpret_cast<const wchar_t*>(compact.Contents()), compact.ContentLength() / sizeof(wchar_t),
                       &formatted);
  if (SUCCEEDED(hr))
    hr = WriteUtf8File(reinterpret_cast<const wchar_t*>(formatted.Contents()),
                       static_cast<int>(formatted.ContentLength() / sizeof(wchar_t)), path);
  return hr;
}
