#pragma once
#include <windows.h>
#include <string>
#include "Dovrix.h"

// The JSON of the messages the IDE exchanges with the debugging engine: requests are written
// as UTF-8 text here, answers and events are read through the JSON library.

// `text` as a quoted, escaped JSON string in UTF-8.
std::string JsonQuote(const wchar_t* text);
std::wstring WideFromUtf8(const std::string& utf8);

// One message from the engine. Every accessor answers a default for a member that is missing or
// of another kind, since a message from another process may lack anything.
class CDapMessage {
 public:
  CDapMessage() = default;
  explicit CDapMessage(IJSONObject* object) : m_object(object) {
    if (m_object) m_object->AddRef();
  }
  ~CDapMessage() {
    if (m_object) m_object->Release();
  }
  CDapMessage(const CDapMessage&) = delete;
  CDapMessage& operator=(const CDapMessage&) = delete;

  // DVX_E_SYNTAX for text that is not JSON, DVX_E_WRONG_KIND for JSON that is not an object.
  HRESULT Parse(const std::string& utf8);
  bool IsValid() const { return m_object != nullptr; }
  std::wstring String(const wchar_t* name) const;
  LONGLONG Integer(const wchar_t* name, LONGLONG otherwise = 0) const;
  bool Boolean(const wchar_t* name) const;
  // The member object, or an invalid message.
  HRESULT Object(const wchar_t* name, CDapMessage* member) const;
  // The array's object elements, one by one; false past the end.
  bool Element(const wchar_t* array, ULONGLONG index, CDapMessage* element) const;
  void Reset(IJSONObject* object);

 private:
  IJSONObject* m_object = nullptr;
};
