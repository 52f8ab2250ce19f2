#pragma once
// Helpers shared by the Dovrix tests: owning references, and text through the library.
#include <gtest/gtest.h>

#include <string>

#include "Dovrix.h"
#include "MemoryStream.h"

// Holds one reference and releases it.
template <class T>
class TRef {
 public:
  TRef() = default;
  TRef(const TRef&) = delete;
  TRef& operator=(const TRef&) = delete;
  ~TRef() { Reset(); }
  T** operator&() {
    Reset();
    return &p_;
  }
  T* operator->() const { return p_; }
  T* get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  void Reset() {
    if (p_) p_->Release();
    p_ = nullptr;
  }

 private:
  T* p_ = nullptr;
};

// Holds one RStr reference.
class CRStrHolder {
 public:
  CRStrHolder() = default;
  CRStrHolder(const CRStrHolder&) = delete;
  CRStrHolder& operator=(const CRStrHolder&) = delete;
  ~CRStrHolder() { RStrRelease(s_); }
  RStr* operator&() {
    RStrRelease(s_);
    s_ = 0;
    return &s_;
  }
  RStr get() const { return s_; }
  std::wstring str() const { return s_ ? std::wstring(RStrChars(s_), RStrLength(s_)) : std::wstring(); }

 private:
  RStr s_ = 0;
};

inline HRESULT Parse(const std::wstring& text, IJSONValue** value) {
  return DvxParse(0, text.data(), static_cast<UINT>(text.size()), value);
}

// The unread contents of a memory stream as wide text.
inline std::wstring StreamText(const CMemoryStream& stream) {
  return std::wstring(reinterpret_cast<const wchar_t*>(stream.Contents()), stream.ContentLength() / 2);
}

// Ordinal 9 of an object value.
inline std::wstring Serialize(IJSONValue* value) {
  TRef<IJSONObject> object;
  EXPECT_EQ(S_OK, value->GetObject(&object));
  CMemoryStream stream;
  EXPECT_EQ(S_OK, DvxSerialize(object.get(), &stream));
  return StreamText(stream);
}

// Ordinal 40.
inline std::wstring Format(const std::wstring& text, HRESULT expected = S_OK) {
  CMemoryStream stream;
  EXPECT_EQ(expected, DvxFormatText(text.data(), static_cast<UINT>(text.size()), &stream));
  return StreamText(stream);
}

// Text of any value: ordinal 40 lays out any document, ordinal 9 only objects, so a value is
// wrapped as the only element of an array and taken back out of the compact text.
inline std::wstring Compact(IJSONValue* value) {
  TRef<IJSONArray> array;
  EXPECT_EQ(S_OK, DvxNewArray(&array));
  EXPECT_EQ(S_OK, array->Append(value));
  TRef<IJSONObject> holder;
  EXPECT_EQ(S_OK, DvxNewObject(&holder));
  TRef<IJSONValue> arrayValue;
  EXPECT_EQ(S_OK, DvxValueOfArray(array.get(), &arrayValue));
  EXPECT_EQ(S_OK, holder->SetMember(L"v", arrayValue.get()));
  CMemoryStream stream;
  EXPECT_EQ(S_OK, DvxSerialize(holder.get(), &stream));
  std::wstring text = StreamText(stream);
  // {"v":[ ... ]}
  return text.substr(6, text.size() - 8);
}

inline std::wstring ParseAndCompact(const std::wstring& text) {
  TRef<IJSONValue> value;
  HRESULT hr = Parse(text, &value);
  EXPECT_EQ(S_OK, hr) << testing::PrintToString(text);
  return value ? Compact(value.get()) : std::wstring();
}
