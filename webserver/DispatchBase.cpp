/*
 * Implements IDispatch for the objects scripts call. GetIDsOfNames resolves a member name against
 * the subclass's table. Invoke wraps the raw DISPPARAMS in CDispatchArgs and hands the call to the
 * subclass's Call. A Call that ends in Fail comes back as DISP_E_EXCEPTION with its message copied
 * into EXCEPINFO, and the Return helpers fill the result VARIANT the script receives.
 */
#include "DispatchBase.h"

#include <oleauto.h>

#include "SiteFiles.h"

CDispatchArgs::CDispatchArgs(DISPPARAMS* params) : params_(params) {
  if (!params) return;
  count_ = params->cArgs;
  // A property put passes its new value as a named argument with DISPID_PROPERTYPUT; it is kept
  // apart and not counted, so Count covers positional arguments only.
  for (UINT i = 0; i < params->cNamedArgs; ++i) {
    if (params->rgdispidNamedArgs[i] == DISPID_PROPERTYPUT) {
      put_ = &params->rgvarg[i];
      --count_;
    }
  }
}

const VARIANT* CDispatchArgs::At(unsigned index) const {
  if (index >= count_) return nullptr;
  // rgvarg holds the arguments from the right; named ones come first.
  const VARIANT* value = &params_->rgvarg[params_->cArgs - 1 - index];
  while (value->vt == (VT_BYREF | VT_VARIANT)) value = value->pvarVal;
  // By-reference VARIANTs are followed until a plain value, so callers never see
  // VT_BYREF|VT_VARIANT.
  return value;
}

bool CDispatchArgs::ToString(const VARIANT* value, std::wstring* text) {
  text->clear();
  // A missing argument gives false, while an empty or null one counts as present with empty text.
  if (!value || value->vt == VT_EMPTY || value->vt == VT_NULL) return value != nullptr;
  if (value->vt == VT_BOOL) {  // as C-like script languages write it
    *text = value->boolVal ? L"true" : L"false";
    return true;
  }
  if (value->vt == VT_BSTR) {
    if (value->bstrVal) text->assign(value->bstrVal, SysStringLen(value->bstrVal));
    return true;
  }
  VARIANT converted;
  VariantInit(&converted);
  // Other types go through OLE conversion; a failed conversion returns false with text left empty.
  if (FAILED(VariantChangeType(&converted, const_cast<VARIANT*>(value), VARIANT_ALPHABOOL, VT_BSTR))) return false;
  if (converted.bstrVal) text->assign(converted.bstrVal, SysStringLen(converted.bstrVal));
  VariantClear(&converted);
  return true;
}

bool CDispatchArgs::String(unsigned index, std::wstring* text) const { return ToString(At(index), text); }

bool CDispatchArgs::Integer(unsigned index, long* number) const {
  const VARIANT* value = At(index);
  if (!value) return false;
  if (value->vt == VT_I4 || value->vt == VT_INT) {  // the common case, without a call into OLE
    *number = value->lVal;
    return true;
  }
  VARIANT converted;
  VariantInit(&converted);
  // Other types, such as strings of digits, are converted by OLE; a value that cannot convert or
  // does not fit 32 bits returns false and leaves number as it was.
  if (FAILED(VariantChangeType(&converted, const_cast<VARIANT*>(value), 0, VT_I4))) return false;
  *number = converted.lVal;
  return true;
}

STDMETHODIMP CDispatchBase::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IDispatch) {
    *object = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CDispatchBase::Release() {
  ULONG left = --references_;
  // The object deletes itself when its last reference goes; the count starts at one for its
  // creator.
  if (left == 0) delete this;
  return left;
}

STDMETHODIMP CDispatchBase::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}

STDMETHODIMP CDispatchBase::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info) *info = nullptr;
  return E_NOTIMPL;
}

STDMETHODIMP CDispatchBase::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  if (!names || !ids) return E_POINTER;
  HRESULT hr = S_OK;
  for (UINT i = 0; i < count; ++i) {
    ids[i] = DISPID_UNKNOWN;
    if (i > 0) {  // named arguments are not taken
      hr = DISP_E_UNKNOWNNAME;
      continue;
    }
    for (size_t m = 0; m < memberCount_; ++m)
      if (_wcsicmp(names[i], members_[m].name) == 0) ids[i] = members_[m].id;
    if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
  }
  return hr;
}

STDMETHODIMP CDispatchBase::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* exception, UINT* argumentError) {
  if (argumentError) *argumentError = 0;
  if (result) VariantInit(result);
  // Cleared first so that a message from an earlier call never reaches this call's EXCEPINFO.
  failure_.clear();
  HRESULT hr = Call(id, flags, CDispatchArgs(params), result);
  // EXCEPINFO is filled only when the member failed through Fail and the caller supplied one; the
  // strings are allocated here for the caller to free.
  if (hr == DISP_E_EXCEPTION && exception) {
    ZeroMemory(exception, sizeof(*exception));
    exception->bstrSource = SysAllocString(L"VantraWeb");
    exception->bstrDescription = SysAllocString(failure_.c_str());
    exception->scode = E_FAIL;
  }
  return hr;
}

HRESULT CDispatchBase::Fail(const wchar_t* message) {
  failure_ = message;
  return DISP_E_EXCEPTION;
}

void ReturnString(VARIANT* result, const std::wstring& text) {
  if (!result) return;
  result->vt = VT_BSTR;
  result->bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

void ReturnUtf8(VARIANT* result, const std::string& text) {
  std::wstring wide;
  if (!Utf8ToWide(text, &wide)) {  // bytes that are not UTF-8 pass as Latin-1
    wide.clear();
    for (unsigned char c : text) wide += static_cast<wchar_t>(c);
  }
  ReturnString(result, wide);
}

void ReturnLong(VARIANT* result, long value) {
  if (!result) return;
  result->vt = VT_I4;
  result->lVal = value;
}

void ReturnBool(VARIANT* result, bool value) {
  if (!result) return;
  result->vt = VT_BOOL;
  result->boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

void ReturnObject(VARIANT* result, IDispatch* object) {
  if (!result || !object) return;
  object->AddRef();
  result->vt = VT_DISPATCH;
  result->pdispVal = object;
}

HRESULT CallCollectionMember(IDispatch* collection, WORD flags, const CDispatchArgs& args, DISPPARAMS* params,
                             VARIANT* result) {
  // A bare reference with no index and no assignment yields the collection object; anything else
  // goes unchanged to the collection's default member.
  if (args.Count() == 0 && !args.PutValue()) {
    ReturnObject(result, collection);
    return S_OK;
  }
  return collection->Invoke(DISPID_VALUE, IID_NULL, LOCALE_USER_DEFAULT, flags, params, result, nullptr, nullptr);
}
