/*
 * Exposes the request to page scripts as a dispatch object. Member names map to DISPIDs through
 * kMembers, and Call answers reads from the CPageContext it was built with. The four collections
 * are forwarded to CallCollectionMember, while TotalBytes, Body and BinaryRead read the raw
 * request body. Every property assignment is refused.
 */
#include "RequestObject.h"

#include <oleauto.h>

namespace {
enum : DISPID { kItem = DISPID_VALUE, kQueryString = 1, kForm, kCookies, kServerVariables, kTotalBytes, kBody, kBinaryRead };
const DISPATCH_MEMBER kMembers[] = {{L"Item", kItem},         {L"QueryString", kQueryString},
                                   {L"Form", kForm},         {L"Cookies", kCookies},
                                   {L"ServerVariables", kServerVariables}, {L"TotalBytes", kTotalBytes},
                                   {L"Body", kBody},         {L"BinaryRead", kBinaryRead}};

// The raw bytes as a byte array, the form binary data takes in Active Scripting.
void ReturnBytes(VARIANT* result, const std::string& bytes) {
  // Without a result slot, or when the array can't be allocated, result is left untouched.
  if (!result) return;
  SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
  if (!array) return;
  void* data = nullptr;
  if (SUCCEEDED(SafeArrayAccessData(array, &data))) {
    if (!bytes.empty()) memcpy(data, bytes.data(), bytes.size());
    SafeArrayUnaccessData(array);
  }
  result->vt = VT_ARRAY | VT_UI1;
  result->parray = array;
}
}  // namespace

CRequestObject::CRequestObject(CPageContext& context)
    : CDispatchBase(kMembers, sizeof(kMembers) / sizeof(kMembers[0])), context_(context) {}

HRESULT CRequestObject::Call(DISPID id, WORD flags, const CDispatchArgs& args, VARIANT* result) {
  if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) return Fail(L"Request is read-only");
  DISPPARAMS* params = args.Params();
  switch (id) {
    // Each collection is forwarded as a property get, whatever flags the caller used.
    case kQueryString: return CallCollectionMember(context_.QueryString(), DISPATCH_PROPERTYGET, args, params, result);
    case kForm: return CallCollectionMember(context_.Form(), DISPATCH_PROPERTYGET, args, params, result);
    case kCookies: return CallCollectionMember(context_.Cookies(), DISPATCH_PROPERTYGET, args, params, result);
    case kServerVariables:
      return CallCollectionMember(context_.ServerVariables(), DISPATCH_PROPERTYGET, args, params, result);
    case kTotalBytes: ReturnLong(result, static_cast<long>(context_.request.body.size())); return S_OK;
    case kBody: ReturnUtf8(result, context_.request.body); return S_OK;
    case kBinaryRead: {
      long count = static_cast<long>(context_.request.body.size());
      // BinaryRead(n) returns the first n bytes. A negative count gives an empty array, and a
      // count past the end gives the whole body because substr stops at the end.
      args.Integer(0, &count);
      if (count < 0) count = 0;
      ReturnBytes(result, context_.request.body.substr(0, static_cast<size_t>(count)));
      return S_OK;
    }
    case kItem: {
      std::wstring name;
      if (!args.String(0, &name)) return Fail(L"Request(name) needs a name");
      std::string value;
      // Collections are searched in this order, and the first that holds the name wins; a name in
      // both the query string and the form returns the query string's value.
      for (CStringCollection* collection :
           {context_.QueryString(), context_.Form(), context_.Cookies(), context_.ServerVariables()}) {
        if (collection->Lookup(name, &value)) {
          ReturnUtf8(result, value);
          return S_OK;
        }
      }
      // A name found in no collection returns S_OK with result untouched.
      return S_OK;
    }
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}
