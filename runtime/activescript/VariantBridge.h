#pragma once
// VARIANT <-> script value conversions for calls between the machine and COM objects.
#include <windows.h>
#include <oaidl.h>

#include "Vm.h"

namespace vantra {

// A script value as a VARIANT the caller clears: null VT_NULL, Bool VT_BOOL, Int VT_I4 (VT_R8
// beyond 32 bits, as other script engines pass large numbers), Double VT_R8, Money VT_CY,
// String VT_BSTR, an Array a SAFEARRAY of VARIANTs, a host object its own IDispatch. Script
// functions, maps and objects have no COM form: that throws.
int ToVariant(CVm& vm, const Value& v, VARIANT* out);
// A VARIANT as a script value: numbers, Bool, BSTR, VT_CY Money, VT_DATE as "YYYY-MM-DD hh:mm:ss",
// VT_EMPTY/VT_NULL/VT_ERROR null, IDispatch objects wrapped as host objects, one-dimensional
// arrays as Arrays; references are followed.
int FromVariant(CVm& vm, const VARIANT& in, Value* out);
// The description of a failed IDispatch::Invoke, as a script error.
int InvokeError(CVm& vm, const std::u16string& what, HRESULT hr, const EXCEPINFO& info);

}  // namespace vantra
