/*
 * Converts values between COM VARIANTs and the machine's script values for calls between scripts
 * and host objects, and turns failed IDispatch::Invoke results into script errors. FromVariant
 * first follows by-reference values, hands arrays to FromSafeArray, and maps each scalar type to a
 * Value; FromSafeArray calls FromVariant back for every element. ToVariant starts ToVariantAt at
 * depth 0, and ToVariantAt recurses into Arrays up to kMaxNesting levels. Each failure is raised
 * through vm.Error or vm.ErrorText and its status returned, so callers test the int result rather
 * than the out value.
 */
#include "VariantBridge.h"

#include <cstdio>

#include "CForeignDispatch.h"

namespace vantra {
namespace {

// A null BSTR reads as the empty string. The length comes from SysStringLen, so zero characters
// inside the text are kept.
std::u16string FromBstr(BSTR text) {
  if (!text) return std::u16string();
  return std::u16string(reinterpret_cast<const char16_t*>(text), SysStringLen(text));
}

// The caller owns the returned BSTR. A null return means the allocation failed, which the
// VK_STRING case checks.
BSTR ToBstr(const std::u16string& text) {
  return SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()), UINT(text.size()));
}

// Dates read as the same text now() gives, so that a script compares and prints them alike.
std::u16string DateText(DATE date) {
  SYSTEMTIME t;
  // A DATE that VariantTimeToSystemTime rejects becomes the empty string rather than an error.
  if (!VariantTimeToSystemTime(date, &t)) return std::u16string();
  char buffer[32];
  // Every field is zero-padded, so the text is always 19 characters and fits the 32-byte buffer.
  std::snprintf(buffer, sizeof buffer, "%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour,
                t.wMinute, t.wSecond);
  return Widen(buffer);
}

int FromSafeArray(CVm& vm, SAFEARRAY* array, VARTYPE type, Value* out) {
  // A null array converts to null. The bounds are inclusive, and if a bound read fails, the
  // defaults of low 0 and high -1 give no iterations.
  if (!array) { *out = Value(); return ST_OK; }
  if (SafeArrayGetDim(array) != 1) return vm.Error("arrays of more than one dimension are not supported");
  LONG low = 0, high = -1;
  SafeArrayGetLBound(array, 1, &low);
  SafeArrayGetUBound(array, 1, &high);
  GcArray* result = vm.NewArray();
  Value holder = Value::Object(VK_ARRAY, result);
  // The new array is rooted while its elements are converted, because converting strings and host
  // objects allocates. It is popped again on every path before the return.
  vm.tempRoots.push_back(holder);
  int st = ST_OK;
  // Conversion stops at the first failing element. The partly filled array is then dropped and
  // *out is left as it was.
  for (LONG i = low; i <= high && st == ST_OK; ++i) {
    VARIANT item;
    VariantInit(&item);
    HRESULT hr;
    // A VT_VARIANT array yields whole VARIANT copies. A typed array writes the raw element into
    // the VARIANT's data union and tags it with the element type, so FromVariant and VariantClear
    // treat it as a value of that type.
    if (type == VT_VARIANT) {
      hr = SafeArrayGetElement(array, &i, &item);
    } else {
      // Elements of a typed array are read into a VARIANT of that type.
      item.vt = type;
      hr = SafeArrayGetElement(array, &i, &item.lVal);
      // The tag is reset on failure so that VariantClear does not free a union it never filled.
      if (FAILED(hr)) item.vt = VT_EMPTY;
    }
    Value v;
    if (FAILED(hr)) st = vm.Error("cannot read element %ld of an array (0x%08lX)", long(i), static_cast<unsigned long>(hr));
    else st = FromVariant(vm, item, &v);
    // This frees the copy that SafeArrayGetElement handed out, such as a BSTR or an interface
    // reference, after its content has been converted.
    VariantClear(&item);
    if (st == ST_OK) result->items.push_back(v);
  }
  vm.tempRoots.pop_back();
  if (st == ST_OK) *out = holder;
  return st;
}

}  // namespace

int FromVariant(CVm& vm, const VARIANT& in, Value* out) {
  VARIANT plain;
  VariantInit(&plain);
  const VARIANT* v = &in;
  // A by-reference value is first copied out into plain. plain stays VT_EMPTY otherwise, so
  // clearing it on each return path is harmless either way.
  if (in.vt & VT_BYREF) {
    if (FAILED(VariantCopyInd(&plain, const_cast<VARIANT*>(&in)))) return vm.Error("cannot read a value passed by reference");
    v = &plain;
  }
  int st = ST_OK;
  if (v->vt & VT_ARRAY) {
    // The element type is the VARTYPE without its array flag. For example, VT_ARRAY|VT_I4 reads
    // each element as VT_I4.
    st = FromSafeArray(vm, v->parray, VARTYPE(v->vt & VT_TYPEMASK), out);
    VariantClear(&plain);
    return st;
  }
  switch (v->vt) {
    case VT_EMPTY: case VT_NULL: case VT_ERROR: *out = Value(); break;
    case VT_BOOL: *out = Value::Bool(v->boolVal != VARIANT_FALSE); break;
    case VT_I1: *out = Value::Int(v->cVal); break;
    case VT_UI1: *out = Value::Int(v->bVal); break;
    case VT_I2: *out = Value::Int(v->iVal); break;
    case VT_UI2: *out = Value::Int(v->uiVal); break;
    case VT_I4: case VT_INT: *out = Value::Int(v->lVal); break;
    // Value::Int takes 64 bits, so unsigned 32-bit values up to 4294967295 stay positive.
    case VT_UI4: case VT_UINT: *out = Value::Int(v->ulVal); break;
    case VT_I8: *out = Value::Int(v->llVal); break;
    case VT_UI8: *out = Value::Int(int64_t(v->ullVal)); break;
    case VT_R4: *out = Value::Double(v->fltVal); break;
    case VT_R8: *out = Value::Double(v->dblVal); break;
    case VT_CY: *out = Value::Money(v->cyVal.int64); break;  // both count 1/10000 units
    // Dates become Strings, not a separate kind.
    case VT_DATE: *out = vm.Str(DateText(v->date)); break;
    case VT_BSTR: *out = vm.Str(FromBstr(v->bstrVal)); break;
    case VT_DISPATCH: *out = WrapDispatch(vm, v->pdispVal); break;
    case VT_UNKNOWN: {
      IDispatch* d = nullptr;
      // An IUnknown is usable only through IDispatch. The reference that QueryInterface added is
      // released once WrapDispatch has the pointer.
      if (v->punkVal && SUCCEEDED(v->punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d)))) {
        *out = WrapDispatch(vm, d);
        d->Release();
      } else {
        // A null IUnknown reads as null, while a non-null one without IDispatch is an error.
        st = v->punkVal ? vm.Error("a host object without IDispatch cannot be used") : ST_OK;
        if (st == ST_OK) *out = Value();
      }
      break;
    }
    default: {
      // Anything else (VT_DECIMAL, ...) as a Double when it has one.
      VARIANT number;
      VariantInit(&number);
      // The value is coerced with no flags. For example, a VT_DECIMAL holding 1.5 becomes Double
      // 1.5.
      if (SUCCEEDED(VariantChangeType(&number, const_cast<VARIANT*>(v), 0, VT_R8))) *out = Value::Double(number.dblVal);
      else st = vm.Error("a host value of type %u has no script form", unsigned(v->vt));
      VariantClear(&number);
      break;
    }
  }
  VariantClear(&plain);
  return st;
}

namespace {

// Arrays nest at most this deep on the way out: an array that contains itself would otherwise
// recurse until the stack ends.
constexpr int kMaxNesting = 64;

// This is declared ahead so that ToVariant, which lies outside the anonymous namespace, can call
// it.
int ToVariantAt(CVm& vm, const Value& v, VARIANT* out, int depth);

}  // namespace

int ToVariant(CVm& vm, const Value& v, VARIANT* out) { return ToVariantAt(vm, v, out, 0); }

namespace {

int ToVariantAt(CVm& vm, const Value& v, VARIANT* out, int depth) {
  // Initialising first leaves out as a clearable VT_EMPTY on every error return.
  VariantInit(out);
  switch (v.kind) {
    case VK_NULL: out->vt = VT_NULL; return ST_OK;
    case VK_BOOL: out->vt = VT_BOOL; out->boolVal = v.b ? VARIANT_TRUE : VARIANT_FALSE; return ST_OK;
    case VK_INT:
      // The value round-trips through int32_t to test its range. 2147483647 stays VT_I4, while
      // 2147483648 fails the test and goes as VT_R8 2147483648.0; beyond 2^53 the double loses low
      // digits.
      if (v.i == int64_t(int32_t(v.i))) { out->vt = VT_I4; out->lVal = LONG(v.i); }
      else { out->vt = VT_R8; out->dblVal = double(v.i); }
      return ST_OK;
    case VK_DOUBLE: out->vt = VT_R8; out->dblVal = v.d; return ST_OK;
    case VK_MONEY: out->vt = VT_CY; out->cyVal.int64 = v.i; return ST_OK;
    case VK_STRING:
      out->vt = VT_BSTR;
      out->bstrVal = ToBstr(static_cast<GcString*>(v.o)->text);
      if (!out->bstrVal) { out->vt = VT_EMPTY; return vm.Error("out of memory"); }
      return ST_OK;
    case VK_ARRAY: {
      // depth counts the enclosing arrays, so the 65th nested level fails.
      if (depth >= kMaxNesting)
        return vm.Error("cannot pass an array nested more than %d deep to a host object", kMaxNesting);
      auto* arr = static_cast<GcArray*>(v.o);
      SAFEARRAY* sa = SafeArrayCreateVector(VT_VARIANT, 0, ULONG(arr->items.size()));
      if (!sa) return vm.Error("out of memory");
      for (size_t i = 0; i < arr->items.size(); ++i) {
        VARIANT item;
        // On failure the partly filled vector is destroyed. The recursive call has already
        // initialised the failing item.
        if (int st = ToVariantAt(vm, arr->items[i], &item, depth + 1)) {
          SafeArrayDestroy(sa);
          return st;
        }
        LONG index = LONG(i);
        // SafeArrayPutElement stores its own copy of the VARIANT, so the local item is cleared
        // straight after.
        SafeArrayPutElement(sa, &index, &item);
        VariantClear(&item);
      }
      out->vt = VT_ARRAY | VT_VARIANT;
      out->parray = sa;
      return ST_OK;
    }
    case VK_HANDLE:
      // A host object goes back as the IDispatch it wraps, with a reference added that the
      // caller's VariantClear releases.
      if (GcForeign* foreign = AsForeign(v)) {
        out->vt = VT_DISPATCH;
        out->pdispVal = static_cast<CForeignDispatch*>(foreign)->Target();
        out->pdispVal->AddRef();
        return ST_OK;
      } else {
        // The engine's own handles (string builders, ...) go as their text when they have one.
        std::u16string text;
        if (static_cast<GcHandle*>(v.o)->Text(&text)) {
          out->vt = VT_BSTR;
          out->bstrVal = ToBstr(text);
          return ST_OK;
        }
      }
      // Handles without text fall through to the error below, together with functions, maps and
      // objects.
      break;
    default: break;
  }
  return vm.Error("cannot pass %s to a host object", KindName(v.kind));
}

}  // namespace

int InvokeError(CVm& vm, const std::u16string& what, HRESULT hr, const EXCEPINFO& info) {
  std::u16string message = what + u": ";
  // The host's own description is used when it is non-empty; otherwise the HRESULT is named. For
  // example, DISP_E_BADPARAMCOUNT for what "open" gives "open: wrong number of arguments
  // (0x8002000E)".
  if (info.bstrDescription && SysStringLen(info.bstrDescription)) {
    message += FromBstr(info.bstrDescription);
  } else {
    char code[48];
    // The two name-not-found codes share one text.
    const char* known = hr == DISP_E_MEMBERNOTFOUND ? "no such member"
                        : hr == DISP_E_UNKNOWNNAME ? "no such member"
                        : hr == DISP_E_BADPARAMCOUNT ? "wrong number of arguments"
                        : hr == DISP_E_TYPEMISMATCH ? "an argument has the wrong type"
                        : nullptr;
    if (known) std::snprintf(code, sizeof code, "%s (0x%08lX)", known, static_cast<unsigned long>(hr));
    else std::snprintf(code, sizeof code, "failed (0x%08lX)", static_cast<unsigned long>(hr));
    message += Widen(code);
  }
  return vm.ErrorText(message);
}

}  // namespace vantra
