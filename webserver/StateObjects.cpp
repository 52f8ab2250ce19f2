/*
 * Implements the Session and Application script objects over CDispatchBase. Each name table maps
 * member names to DISPIDs. Call handles the object's own members and passes every other DISPID to
 * CallStoreMember on the session's or the application's CVariantStore. Contents wraps that same
 * store in a CStoreCollection made for one call. Application.Lock and Unlock take and release the
 * shared state lock and count the holds in the page context.
 */
#include "StateObjects.h"

#include "PageRunner.h"

namespace {
// Own members start at 1, so they do not clash with the store members' DISPID_VALUE and 101 to
// 105.
enum : DISPID { kContents = 1, kSessionId, kTimeout, kAbandon, kLock, kUnlock };
const DISPATCH_MEMBER kSessionMembers[] = {
    {L"Item", kStoreItem},     {L"Contents", kContents}, {L"SessionID", kSessionId}, {L"Timeout", kTimeout},
    {L"Abandon", kAbandon},    {L"Count", kStoreCount},  {L"Key", kStoreKey},        {L"Remove", kStoreRemove},
    {L"RemoveAll", kStoreRemoveAll}, {L"SetValue", kStoreSetValue}};
const DISPATCH_MEMBER kApplicationMembers[] = {
    {L"Item", kStoreItem}, {L"Contents", kContents}, {L"Lock", kLock},         {L"Unlock", kUnlock},
    {L"Count", kStoreCount}, {L"Key", kStoreKey},    {L"Remove", kStoreRemove}, {L"RemoveAll", kStoreRemoveAll},
    {L"SetValue", kStoreSetValue}};

HRESULT CallContents(CVariantStore& store, WORD flags, const CDispatchArgs& args, VARIANT* result) {
  CStoreCollection* contents = new CStoreCollection(store);
  HRESULT hr = CallCollectionMember(contents, flags, args, args.Params(), result);
  contents->Release();
  return hr;
}
}  // namespace

CSessionObject::CSessionObject(CPageContext& context)
    : CDispatchBase(kSessionMembers, sizeof(kSessionMembers) / sizeof(kSessionMembers[0])), context_(context) {}

HRESULT CSessionObject::Call(DISPID id, WORD flags, const CDispatchArgs& args, VARIANT* result) {
  CSession& session = context_.Session();
  switch (id) {
    case kContents:
      return CallContents(session.values, flags, args, result);
    case kSessionId:
      ReturnUtf8(result, session.id);
      return S_OK;
    case kTimeout: {
      // A read returns the minutes as a double (VT_R8); result may be null when the caller drops
      // the value.
      if (!(flags & DISPATCH_PROPERTYPUT)) {
        VARIANT value;
        value.vt = VT_R8;
        value.dblVal = session.timeoutMinutes;
        if (result) *result = value;
        return S_OK;
      }
      // Minutes; fractions are allowed, so a test need not wait a minute.
      VARIANT value;
      VariantInit(&value);
      // The put value is converted to a double. A missing value, a failed conversion, or zero or
      // less (for example -1) fails the call and keeps the old timeout.
      if (!args.PutValue() || FAILED(VariantChangeType(&value, const_cast<VARIANT*>(args.PutValue()), 0, VT_R8)) || value.dblVal <= 0)
        return Fail(L"Session.Timeout needs a number of minutes above 0");
      session.timeoutMinutes = value.dblVal;
      return S_OK;
    }
    case kAbandon:
      // This only marks the session; the values are not cleared here.
      session.abandoned = true;
      return S_OK;
    default: {
      bool handled = false;
      HRESULT hr = CallStoreMember(session.values, id, flags, args, result, &handled);
      // DISP_E_TYPEMISMATCH from the store becomes a script error with this text; other results
      // pass through.
      if (hr == DISP_E_TYPEMISMATCH) return Fail(L"a session keeps texts, numbers, dates and booleans only");
      return hr;
    }
  }
}

CApplicationObject::CApplicationObject(CPageContext& context, CApplicationState& state)
    : CDispatchBase(kApplicationMembers, sizeof(kApplicationMembers) / sizeof(kApplicationMembers[0])),
      context_(context), state_(state) {}

HRESULT CApplicationObject::Call(DISPID id, WORD flags, const CDispatchArgs& args, VARIANT* result) {
  switch (id) {
    case kContents:
      return CallContents(state_.values, flags, args, result);
    case kLock:
      // Lock blocks until the application lock is free. Each hold is counted in the page context,
      // so Unlock releases only holds this page took.
      state_.lock.lock();
      ++context_.applicationLocks;
      return S_OK;
    case kUnlock:
      // Unlock without Lock is harmless, as scripts expect.
      if (context_.applicationLocks > 0) {
        --context_.applicationLocks;
        state_.lock.unlock();
      }
      return S_OK;
    default: {
      bool handled = false;
      HRESULT hr = CallStoreMember(state_.values, id, flags, args, result, &handled);
      if (hr == DISP_E_TYPEMISMATCH) return Fail(L"Application keeps texts, numbers, dates and booleans only");
      return hr;
    }
  }
}
