#pragma once
// The COM face of a document node: one small object per reference handed out, answering
// IJSONValue always, and IJSONObject or IJSONArray when its node is one. The node is shared with
// the document; the object holds one reference on it.
#include "Dovrix.h"
#include "core/JsonNode.h"

class CJsonValue final : public IJSONValue, public IJSONObject, public IJSONArray {
 public:
  // Each takes over the caller's reference on `node`, also when it fails.
  static HRESULT CreateValue(dovrix::JsonNode* node, IJSONValue** out);
  static HRESULT CreateObject(dovrix::JsonNode* node, IJSONObject** out);
  static HRESULT CreateArray(dovrix::JsonNode* node, IJSONArray** out);
  // As CreateValue, for a container's entry, which may hold a number in place of a node.
  static HRESULT HandOut(dovrix::JsonNode* entry, IJSONValue** out);
  // The node behind one of this library's objects, borrowed from it; null for any other object.
  static dovrix::JsonNode* NodeOf(IUnknown* object);

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;

  // IJSONValue
  STDMETHODIMP GetKind(DVX_KIND* kind) override;
  STDMETHODIMP GetString(RStr* value) override;
  STDMETHODIMP GetNumber(double* value) override;
  STDMETHODIMP GetObject(IJSONObject** object) override;
  STDMETHODIMP GetArray(IJSONArray** array) override;
  STDMETHODIMP GetInteger(LONGLONG* value) override;
  STDMETHODIMP GetNumberText(RStr* text) override;
  STDMETHODIMP GetBoolean(bool* value) override;

  // IJSONObject and IJSONArray
  STDMETHODIMP_(ULONGLONG) Count() override;
  STDMETHODIMP Clear() override;

  // IJSONObject
  STDMETHODIMP GetMemberName(ULONGLONG index, RStr* name) override;
  STDMETHODIMP GetMemberValue(ULONGLONG index, IJSONValue** value) override;
  STDMETHODIMP GetString(const wchar_t* name, RStr* value) override;
  STDMETHODIMP GetObject(const wchar_t* name, IJSONObject** object) override;
  STDMETHODIMP GetArray(const wchar_t* name, IJSONArray** array) override;
  STDMETHODIMP SetMember(const wchar_t* name, IJSONValue* value) override;
  STDMETHODIMP GetBoolean(const wchar_t* name, bool* value) override;
  STDMETHODIMP RemoveMember(const wchar_t* name, IJSONValue** removed) override;
  STDMETHODIMP GetNumber(const wchar_t* name, double* value) override;
  STDMETHODIMP GetInteger(const wchar_t* name, LONGLONG* value) override;
  STDMETHODIMP FindMember(const wchar_t* name, IJSONValue** value) override;

  // IJSONArray
  STDMETHODIMP Append(IJSONValue* value) override;
  STDMETHODIMP GetValue(ULONGLONG index, IJSONValue** value) override;
  STDMETHODIMP InsertAt(ULONGLONG index, IJSONValue* value) override;
  STDMETHODIMP RemoveAt(ULONGLONG index, IJSONValue** removed) override;
  STDMETHODIMP SetAt(ULONGLONG index, IJSONValue* value) override;
  STDMETHODIMP GetObject(ULONGLONG index, IJSONObject** object) override;
  STDMETHODIMP GetArray(ULONGLONG index, IJSONArray** array) override;
  STDMETHODIMP GetString(ULONGLONG index, RStr* value) override;

 private:
  explicit CJsonValue(dovrix::JsonNode* node) : node_(node) {}
  ~CJsonValue();
  CJsonValue(const CJsonValue&) = delete;
  CJsonValue& operator=(const CJsonValue&) = delete;

  // The member of that name, borrowed; null when absent.
  dovrix::JsonNode* Member(const wchar_t* name) const;
  // The element at index, borrowed; null when out of range.
  dovrix::JsonNode* Element(ULONGLONG index) const;

  volatile LONG refs_ = 1;
  dovrix::JsonNode* node_;
};
