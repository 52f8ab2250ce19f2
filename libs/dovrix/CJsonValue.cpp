/*
 * Wraps document nodes as COM objects: each CJsonValue holds one node reference and answers the
 * value interface, plus the object or array interface when its node's kind matches. The getters
 * resolve a node or a container entry through the helpers below, which check the out pointer, then
 * presence, then kind, and add a node reference before wrapping. HandOut copies a number stored
 * inside an entry into a node of its own before wrapping it. The mutators accept only this
 * library's objects, found through NodeOf and a private IID, and pass the borrowed node to the
 * core's edit functions.
 */
#include "CJsonValue.h"

#include <new>

#include "core/JsonEdit.h"
#include "core/JsonNumber.h"

using namespace dovrix;

namespace {

// Answers only inside this library: it hands back the CJsonValue itself.
// {4567e049-7221-4ed3-8f68-9ac70e5b1fb2}
constexpr IID IID_CJsonValue = {0x4567e049, 0x7221, 0x4ed3, {0x8f, 0x68, 0x9a, 0xc7, 0x0e, 0x5b, 0x1f, 0xb2}};

// wchar_t and char16_t are both 16-bit UTF-16 units on Windows, so the core reads the caller's
// names in place.
const char16_t* Chars(const wchar_t* s) { return reinterpret_cast<const char16_t*>(s); }

HRESULT StringOf(const JsonNode* entry, RStr* value) {
  JsonNumberCopy copy;
  // copy is handed to JsonEntryNode and stays in scope while n is read; a null entry, such as a
  // missing member, skips resolving and ends as DVX_E_NOT_FOUND.
  const JsonNode* n = entry ? JsonEntryNode(entry, &copy) : nullptr;
  if (!value) return E_POINTER;
  *value = 0;
  if (!n) return DVX_E_NOT_FOUND;
  if (n->kind != JsonKind::String) return DVX_E_WRONG_KIND;
  return RStrCreate(n->length, reinterpret_cast<const wchar_t*>(JsonText(n)), value);
}

HRESULT NumberOf(const JsonNode* entry, double* value) {
  JsonNumberCopy copy;
  const JsonNode* n = entry ? JsonEntryNode(entry, &copy) : nullptr;
  if (!value) return E_POINTER;
  if (!n) return DVX_E_NOT_FOUND;
  if (n->kind != JsonKind::Number) return DVX_E_WRONG_KIND;
  return JsonNumberToDouble(n, value);
}

HRESULT IntegerOf(const JsonNode* entry, LONGLONG* value) {
  JsonNumberCopy copy;
  const JsonNode* n = entry ? JsonEntryNode(entry, &copy) : nullptr;
  if (!value) return E_POINTER;
  if (!n) return DVX_E_NOT_FOUND;
  if (n->kind != JsonKind::Number) return DVX_E_WRONG_KIND;
  int64_t v;
  // Only the core's conversion decides whether the text is integral and fits; the caller's
  // variable is written only on success.
  HRESULT hr = JsonNumberToInt64(n, &v);
  if (SUCCEEDED(hr)) *value = v;
  return hr;
}

HRESULT BooleanOf(const JsonNode* entry, bool* value) {
  JsonNumberCopy copy;
  const JsonNode* n = entry ? JsonEntryNode(entry, &copy) : nullptr;
  if (!value) return E_POINTER;
  if (!n) return DVX_E_NOT_FOUND;
  // Both literal kinds count as booleans; null and every other kind give DVX_E_WRONG_KIND.
  if (n->kind != JsonKind::True && n->kind != JsonKind::False) return DVX_E_WRONG_KIND;
  *value = n->kind == JsonKind::True;
  return S_OK;
}

HRESULT ValueOf(JsonNode* n, IJSONValue** value) {
  if (!value) return E_POINTER;
  *value = nullptr;
  if (!n) return DVX_E_NOT_FOUND;
  // HandOut takes over this new reference, so the document's own reference on the node is left
  // alone.
  JsonAddRef(n);
  return CJsonValue::HandOut(n, value);
}

HRESULT ObjectOf(JsonNode* n, IJSONObject** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!n) return DVX_E_NOT_FOUND;
  // CreateObject takes over the reference added next, and the kind check here means QueryInterface
  // for IJSONObject on the result succeeds.
  if (!JsonIsContainer(n) || n->kind != JsonKind::Object) return DVX_E_WRONG_KIND;
  JsonAddRef(n);
  return CJsonValue::CreateObject(n, object);
}

HRESULT ArrayOf(JsonNode* n, IJSONArray** array) {
  if (!array) return E_POINTER;
  *array = nullptr;
  if (!n) return DVX_E_NOT_FOUND;
  if (!JsonIsContainer(n) || n->kind != JsonKind::Array) return DVX_E_WRONG_KIND;
  JsonAddRef(n);
  return CJsonValue::CreateArray(n, array);
}

// An index checked against a count, as the core's size type.
bool InRange(ULONGLONG index, uint32_t count) { return index < count; }

}  // namespace

HRESULT CJsonValue::CreateValue(JsonNode* node, IJSONValue** out) {
  auto* v = new (std::nothrow) CJsonValue(node);
  // On allocation failure the node reference is released here, which is how CreateValue takes it
  // over even when it fails.
  if (!v) {
    JsonRelease(node);
    return E_OUTOFMEMORY;
  }
  *out = static_cast<IJSONValue*>(v);
  return S_OK;
}

HRESULT CJsonValue::HandOut(JsonNode* entry, IJSONValue** out) {
  // An entry that is already a node is wrapped as it is; only a number stored in place takes the
  // copying path.
  if (!JsonIsInlineNumber(entry)) return CreateValue(entry, out);
  // A number kept in its entry gets a node of its own, which outlives the document.
  JsonNumberCopy copy;
  JsonNode* node;
  HRESULT hr = JsonCopyNumber(JsonEntryNode(entry, &copy), &node);
  if (FAILED(hr)) return hr;
  return CreateValue(node, out);
}

HRESULT CJsonValue::CreateObject(JsonNode* node, IJSONObject** out) {
  IJSONValue* v;
  HRESULT hr = CreateValue(node, &v);
  // Casting down to CJsonValue* and back up lets the compiler shift the pointer to the IJSONObject
  // base, whose vtable sits at another offset than IJSONValue's.
  if (SUCCEEDED(hr)) *out = static_cast<IJSONObject*>(static_cast<CJsonValue*>(v));
  return hr;
}

HRESULT CJsonValue::CreateArray(JsonNode* node, IJSONArray** out) {
  IJSONValue* v;
  HRESULT hr = CreateValue(node, &v);
  if (SUCCEEDED(hr)) *out = static_cast<IJSONArray*>(static_cast<CJsonValue*>(v));
  return hr;
}

JsonNode* CJsonValue::NodeOf(IUnknown* object) {
  if (!object) return nullptr;
  void* self = nullptr;
  // Only CJsonValue answers IID_CJsonValue, so a null pointer or another implementation's object
  // yields null.
  if (FAILED(object->QueryInterface(IID_CJsonValue, &self)) || !self) return nullptr;
  auto* v = static_cast<CJsonValue*>(self);
  JsonNode* node = v->node_;
  v->Release();  // the caller's own reference keeps the node
  return node;
}

CJsonValue::~CJsonValue() { JsonRelease(node_); }

STDMETHODIMP CJsonValue::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // IUnknown maps to the IJSONValue base so the object has one identity pointer; the object and
  // array interfaces are offered only for a matching node kind, and the private IID returns the
  // object itself for NodeOf.
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IJSONValue)) {
    *object = static_cast<IJSONValue*>(this);
  } else if (IsEqualIID(iid, IID_IJSONObject) && node_->kind == JsonKind::Object) {
    *object = static_cast<IJSONObject*>(this);
  } else if (IsEqualIID(iid, IID_IJSONArray) && node_->kind == JsonKind::Array) {
    *object = static_cast<IJSONArray*>(this);
  } else if (IsEqualIID(iid, IID_CJsonValue)) {
    *object = this;
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

// refs_ starts at 1, which is the creator's reference.
STDMETHODIMP_(ULONG) CJsonValue::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }

STDMETHODIMP_(ULONG) CJsonValue::Release() {
  LONG left = InterlockedDecrement(&refs_);
  // The local count is returned because the object may already be deleted.
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

STDMETHODIMP CJsonValue::GetKind(DVX_KIND* kind) {
  if (!kind) return E_POINTER;
  switch (node_->kind) {
    case JsonKind::Null: *kind = DVX_KIND_NULL; break;
    // False and True share one kind; GetBoolean tells them apart.
    case JsonKind::False:
    case JsonKind::True: *kind = DVX_KIND_BOOLEAN; break;
    case JsonKind::Number: *kind = DVX_KIND_NUMBER; break;
    case JsonKind::String: *kind = DVX_KIND_STRING; break;
    case JsonKind::Array: *kind = DVX_KIND_ARRAY; break;
    case JsonKind::Object: *kind = DVX_KIND_OBJECT; break;
  }
  return S_OK;
}

STDMETHODIMP CJsonValue::GetString(RStr* value) { return StringOf(node_, value); }
STDMETHODIMP CJsonValue::GetNumber(double* value) { return NumberOf(node_, value); }
STDMETHODIMP CJsonValue::GetInteger(LONGLONG* value) { return IntegerOf(node_, value); }
STDMETHODIMP CJsonValue::GetBoolean(bool* value) { return BooleanOf(node_, value); }

STDMETHODIMP CJsonValue::GetNumberText(RStr* text) {
  if (!text) return E_POINTER;
  *text = 0;
  if (node_->kind != JsonKind::Number) return DVX_E_WRONG_KIND;
  wchar_t* chars;
  // The buffer holds node_->length characters, and the number's text is unpacked into it only when
  // that allocation succeeded.
  HRESULT hr = RStrNewBuffer(node_->length, text, &chars);
  if (SUCCEEDED(hr)) JsonUnpackNumber(node_, reinterpret_cast<char16_t*>(chars));
  return hr;
}

STDMETHODIMP CJsonValue::GetObject(IJSONObject** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (node_->kind != JsonKind::Object) return DVX_E_WRONG_KIND;
  // No new object is made: the same CJsonValue is returned through another base with one more
  // reference.
  AddRef();
  *object = static_cast<IJSONObject*>(this);
  return S_OK;
}

STDMETHODIMP CJsonValue::GetArray(IJSONArray** array) {
  if (!array) return E_POINTER;
  *array = nullptr;
  if (node_->kind != JsonKind::Array) return DVX_E_WRONG_KIND;
  AddRef();
  *array = static_cast<IJSONArray*>(this);
  return S_OK;
}

// A non-container counts as 0.
STDMETHODIMP_(ULONGLONG) CJsonValue::Count() { return JsonIsContainer(node_) ? node_->length : 0; }

STDMETHODIMP CJsonValue::Clear() {
  JsonClear(node_);
  return S_OK;
}

JsonNode* CJsonValue::Member(const wchar_t* name) const {
  if (!name || node_->kind != JsonKind::Object) return nullptr;
  // The name is matched by its wcslen character count; kJsonNoIndex marks a missing name.
  size_t i = JsonFindMember(node_, Chars(name), wcslen(name));
  return i == kJsonNoIndex ? nullptr : JsonMembers(JsonAsContainer(node_))[i].value;
}

JsonNode* CJsonValue::Element(ULONGLONG index) const {
  // A non-array, or an index at or past the length, gives null: with length 3 only indexes 0 to 2
  // pass.
  if (node_->kind != JsonKind::Array || !InRange(index, node_->length)) return nullptr;
  return JsonElements(JsonAsContainer(node_))[index];
}

STDMETHODIMP CJsonValue::GetMemberName(ULONGLONG index, RStr* name) {
  if (!name) return E_POINTER;
  *name = 0;
  if (!InRange(index, node_->length)) return DVX_E_BOUNDS;
  // Member names are stored as string nodes, so StringOf reads them like any string value.
  return StringOf(JsonMembers(JsonAsContainer(node_))[index].name, name);
}

STDMETHODIMP CJsonValue::GetMemberValue(ULONGLONG index, IJSONValue** value) {
  if (!value) return E_POINTER;
  *value = nullptr;
  if (!InRange(index, node_->length)) return DVX_E_BOUNDS;
  return ValueOf(JsonMembers(JsonAsContainer(node_))[index].value, value);
}

STDMETHODIMP CJsonValue::GetString(const wchar_t* name, RStr* value) { return StringOf(Member(name), value); }
STDMETHODIMP CJsonValue::GetObject(const wchar_t* name, IJSONObject** object) { return ObjectOf(Member(name), object); }
STDMETHODIMP CJsonValue::GetArray(const wchar_t* name, IJSONArray** array) { return ArrayOf(Member(name), array); }
STDMETHODIMP CJsonValue::GetBoolean(const wchar_t* name, bool* value) { return BooleanOf(Member(name), value); }
STDMETHODIMP CJsonValue::GetNumber(const wchar_t* name, double* value) { return NumberOf(Member(name), value); }
STDMETHODIMP CJsonValue::GetInteger(const wchar_t* name, LONGLONG* value) { return IntegerOf(Member(name), value); }
STDMETHODIMP CJsonValue::FindMember(const wchar_t* name, IJSONValue** value) {
  // A null name is an argument error here, while the other by-name getters pass it through Member
  // and report DVX_E_NOT_FOUND.
  if (!name) return E_INVALIDARG;
  return ValueOf(Member(name), value);
}

STDMETHODIMP CJsonValue::SetMember(const wchar_t* name, IJSONValue* value) {
  // A null value or one from another implementation gives no node, hence E_INVALIDARG.
  JsonNode* v = NodeOf(value);
  if (!name || !v) return E_INVALIDARG;
  return JsonSetMember(node_, Chars(name), wcslen(name), v);
}

STDMETHODIMP CJsonValue::RemoveMember(const wchar_t* name, IJSONValue** removed) {
  if (removed) *removed = nullptr;
  if (!name) return E_INVALIDARG;
  size_t i = JsonFindMember(node_, Chars(name), wcslen(name));
  // A missing name is not an error: S_FALSE, with removed already null.
  if (i == kJsonNoIndex) return S_FALSE;
  JsonNode* gone;
  HRESULT hr = JsonRemoveMember(node_, i, &gone);
  if (FAILED(hr)) return hr;
  // gone carries a reference: it is dropped when the caller did not ask for the value, otherwise
  // passed to HandOut.
  if (!removed) {
    JsonRelease(gone);
    return S_OK;
  }
  return HandOut(gone, removed);
}

STDMETHODIMP CJsonValue::Append(IJSONValue* value) { return InsertAt(Count(), value); }

STDMETHODIMP CJsonValue::GetValue(ULONGLONG index, IJSONValue** value) {
  if (value) *value = nullptr;
  JsonNode* n = Element(index);
  // A null out pointer gives E_POINTER whether or not the index is valid, through ValueOf or
  // through this test.
  return n ? ValueOf(n, value) : (value ? DVX_E_BOUNDS : E_POINTER);
}

STDMETHODIMP CJsonValue::InsertAt(ULONGLONG index, IJSONValue* value) {
  JsonNode* v = NodeOf(value);
  if (!v) return E_INVALIDARG;
  // index may equal the length, which appends: with 3 elements, 3 adds a fourth and 4 gives
  // DVX_E_BOUNDS.
  if (index > node_->length) return DVX_E_BOUNDS;
  return JsonInsertElement(node_, static_cast<size_t>(index), v);
}

STDMETHODIMP CJsonValue::RemoveAt(ULONGLONG index, IJSONValue** removed) {
  if (removed) *removed = nullptr;
  // Element also rejects a non-array node, so this fails with DVX_E_BOUNDS on an object.
  if (!Element(index)) return DVX_E_BOUNDS;
  JsonNode* gone;
  HRESULT hr = JsonRemoveElement(node_, static_cast<size_t>(index), &gone);
  if (FAILED(hr)) return hr;
  if (!removed) {
    JsonRelease(gone);
    return S_OK;
  }
  return HandOut(gone, removed);
}

STDMETHODIMP CJsonValue::SetAt(ULONGLONG index, IJSONValue* value) {
  JsonNode* v = NodeOf(value);
  if (!v) return E_INVALIDARG;
  // Unlike InsertAt, the index must name an existing element.
  if (!Element(index)) return DVX_E_BOUNDS;
  return JsonReplaceElement(node_, static_cast<size_t>(index), v);
}

STDMETHODIMP CJsonValue::GetObject(ULONGLONG index, IJSONObject** object) {
  if (object) *object = nullptr;
  JsonNode* n = Element(index);
  return n ? ObjectOf(n, object) : (object ? DVX_E_BOUNDS : E_POINTER);
}

STDMETHODIMP CJsonValue::GetArray(ULONGLONG index, IJSONArray** array) {
  if (array) *array = nullptr;
  JsonNode* n = Element(index);
  return n ? ArrayOf(n, array) : (array ? DVX_E_BOUNDS : E_POINTER);
}

STDMETHODIMP CJsonValue::GetString(ULONGLONG index, RStr* value) {
  if (value) *value = 0;
  JsonNode* n = Element(index);
  return n ? StringOf(n, value) : (value ? DVX_E_BOUNDS : E_POINTER);
}
