// The library's exports, bound by ordinal through Dovrix.def.
#include "CJsonValue.h"
#include "CStreamSink.h"
#include "core/JsonEdit.h"
#include "core/JsonParser.h"
#include "core/JsonWriter.h"

using namespace dovrix;

namespace {

// wchar_t and char16_t are both 16-bit UTF-16 units on Windows, so caller text goes to the core
// without copying.
const char16_t* Chars(const wchar_t* s) { return reinterpret_cast<const char16_t*>(s); }

}  // namespace

DVXAPI DvxParse(DWORD flags, const wchar_t* text, UINT length, IJSONValue** value) {
  if (!value) return E_POINTER;
  *value = nullptr;
  // A null text is accepted only with a zero length, so no characters are ever read through it.
  if (flags != 0 || (!text && length)) return E_INVALIDARG;
  JsonNode* root;
  HRESULT hr = JsonParse(Chars(text), length, &root);
  if (FAILED(hr)) return hr;
  // The parsed root's reference passes to CreateValue, which keeps it in the new object or
  // releases it on failure.
  return CJsonValue::CreateValue(root, value);
}

DVXAPI DvxSerialize(IJSONObject* object, ISequentialStream* stream) {
  JsonNode* node = CJsonValue::NodeOf(object);
  // NodeOf is null for a null pointer or another implementation's object, so both give
  // E_INVALIDARG.
  if (!node || !stream) return E_INVALIDARG;
  CStreamSink sink(stream);
  return JsonWrite(node, JsonLayout::kJsonCompact, &sink);
}

DVXAPI DvxFormatText(const wchar_t* text, UINT length, ISequentialStream* stream) {
  if (!stream || (!text && length)) return E_INVALIDARG;
  JsonNode* root;
  HRESULT hr = JsonParse(Chars(text), length, &root);
  if (FAILED(hr)) return hr;
  CStreamSink sink(stream);
  hr = JsonWrite(root, JsonLayout::kJsonProjectFile, &sink);
  // The parsed document exists only for this call and is released whether or not writing
  // succeeded.
  JsonRelease(root);
  return hr;
}

DVXAPI DvxValueOfObject(IJSONObject* object, IJSONValue** value) {
  if (!value) return E_POINTER;
  *value = nullptr;
  // The NodeOf check confirms this is one of the library's objects before asking it for
  // IJSONValue, which returns the same object with one more reference.
  if (!CJsonValue::NodeOf(object)) return E_INVALIDARG;
  return object->QueryInterface(IID_IJSONValue, reinterpret_cast<void**>(value));
}

DVXAPI DvxValueOfArray(IJSONArray* array, IJSONValue** value) {
  if (!value) return E_POINTER;
  *value = nullptr;
  if (!CJsonValue::NodeOf(array)) return E_INVALIDARG;
  return array->QueryInterface(IID_IJSONValue, reinterpret_cast<void**>(value));
}

DVXAPI DvxNewObject(IJSONObject** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  JsonNode* node;
  HRESULT hr = JsonNewContainer(JsonKind::Object, &node);
  if (FAILED(hr)) return hr;
  return CJsonValue::CreateObject(node, object);
}

DVXAPI DvxNewArray(IJSONArray** array) {
  if (!array) return E_POINTER;
  *array = nullptr;
  JsonNode* node;
  HRESULT hr = JsonNewContainer(JsonKind::Array, &node);
  if (FAILED(hr)) return hr;
  return CJsonValue::CreateArray(node, array);
}

DVXAPI DvxStringValue(RStr string, IJSONValue** value) {
  if (!value) return E_POINTER;
  *value = nullptr;
  // A null RStr is refused before its characters or length are read.
  if (!string) return E_INVALIDARG;
  JsonNode* node;
  HRESULT hr = JsonNewString(Chars(RStrChars(string)), RStrLength(string), &node);
  if (FAILED(hr)) return hr;
  return CJsonValue::CreateValue(node, value);
}

DVXAPI DvxAddStringMember(IJSONObject* object, RStr name, const wchar_t* chars, UINT length) {
  JsonNode* target = CJsonValue::NodeOf(object);
  if (!target || !name || (!chars && length)) return E_INVALIDARG;
  JsonNode* value;
  HRESULT hr = JsonNewString(Chars(chars), length, &value);
  if (FAILED(hr)) return hr;
  hr = JsonSetMember(target, Chars(RStrChars(name)), RStrLength(name), value);
  // Drops the reference JsonNewString gave, whether or not JsonSetMember succeeded.
  JsonRelease(value);
  return hr;
}

DVXAPI DvxBooleanValue(bool value, IJSONValue** result) {
  if (!result) return E_POINTER;
  *result = nullptr;
  // The literal node goes to CreateValue, which takes over a reference on it and releases that
  // reference if allocation fails.
  return CJsonValue::CreateValue(JsonLiteral(value ? JsonKind::True : JsonKind::False), result);
}
