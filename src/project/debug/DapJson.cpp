/*
 * Converts between the IDE's wide strings and the UTF-8 JSON of the engine's messages. JsonQuote
 * escapes and quotes text and converts it to UTF-8 for request bodies. WideFromUtf8 turns a
 * received body back into wide text, which CDapMessage::Parse hands to the JSON library. A
 * CDapMessage holds one counted reference to a parsed object; its accessors read members from that
 * object and give nested objects out as further CDapMessages.
 */
#include "DapJson.h"
#include <cwchar>
#include "ScopedRStr.h"
#include "TComPtr.h"

std::string JsonQuote(const wchar_t* text) {
  std::wstring escaped = L"\"";
  for (const wchar_t* c = text ? text : L""; *c; ++c) {
    if (*c == L'"' || *c == L'\\') {
      escaped += L'\\';
      escaped += *c;
    } else if (*c < 0x20) {
      wchar_t code[8];
      swprintf(code, 8, L"\\u%04x", static_cast<unsigned>(*c));
      escaped += code;
    } else {
      escaped += *c;
    }
  }
  escaped += L'"';
  // The first call only measures the UTF-8 size and the second converts; a size of 0 yields an
  // empty string.
  int size = WideCharToMultiByte(CP_UTF8, 0, escaped.data(), static_cast<int>(escaped.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(size > 0 ? size : 0, '\0');
  if (size > 0)
    WideCharToMultiByte(CP_UTF8, 0, escaped.data(), static_cast<int>(escaped.size()), &utf8[0], size, nullptr, nullptr);
  return utf8;
}

std::wstring WideFromUtf8(const std::string& utf8) {
  if (utf8.empty()) return std::wstring();
  int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(size > 0 ? size : 0, L'\0');
  if (size > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0], size);
  return wide;
}

void CDapMessage::Reset(IJSONObject* object) {
  // AddRef comes before Release, so resetting to the object already held does not free it in
  // between.
  if (object) object->AddRef();
  if (m_object) m_object->Release();
  m_object = object;
}

HRESULT CDapMessage::Parse(const std::string& utf8) {
  // Any object held before is let go first, so a failed parse leaves the message invalid.
  Reset(nullptr);
  std::wstring text = WideFromUtf8(utf8);
  TComPtr<IJSONValue> value;
  HRESULT hr = DvxParse(0, text.data(), static_cast<UINT>(text.size()), &value);
  if (FAILED(hr)) return hr;
  // When the JSON is not an object, m_object stays null and the error is returned.
  return value->GetObject(&m_object);
}

std::wstring CDapMessage::String(const wchar_t* name) const {
  CScopedRStr value;
  if (!m_object || FAILED(m_object->GetString(name, &value))) return std::wstring();
  return std::wstring(value.Chars(), value.Length());
}

LONGLONG CDapMessage::Integer(const wchar_t* name, LONGLONG otherwise) const {
  LONGLONG value = 0;
  return m_object && SUCCEEDED(m_object->GetInteger(name, &value)) ? value : otherwise;
}

bool CDapMessage::Boolean(const wchar_t* name) const {
  bool value = false;
  return m_object && SUCCEEDED(m_object->GetBoolean(name, &value)) && value;
}

HRESULT CDapMessage::Object(const wchar_t* name, CDapMessage* member) const {
  member->Reset(nullptr);
  if (!m_object) return E_UNEXPECTED;
  IJSONObject* object = nullptr;
  HRESULT hr = m_object->GetObject(name, &object);
  if (FAILED(hr)) return hr;
  // The reference from GetObject is kept without another AddRef, and the destructor releases it.
  member->m_object = object;  // the reference GetObject gave
  return S_OK;
}

bool CDapMessage::Element(const wchar_t* array, ULONGLONG index, CDapMessage* element) const {
  element->Reset(nullptr);
  TComPtr<IJSONArray> items;
  if (!m_object || FAILED(m_object->GetArray(array, &items)) || index >= items->Count()) return false;
  IJSONObject* object = nullptr;
  // An element of another kind is skipped as an empty object would be.
  if (SUCCEEDED(items->GetObject(index, &object))) element->m_object = object;
  return true;
}
