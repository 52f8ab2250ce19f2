/*
 * Wraps a host IDispatch as a machine object: member reads, writes and calls become late-bound
 * Invoke calls, and each name is turned into a DISPID once and cached. Arguments are converted
 * into a self-clearing VARIANT list and the result is converted back. A failed Invoke becomes a
 * machine error through InvokeError. Calls on the object itself go to its default member
 * (DISPID_VALUE), and Text reads that member as a string.
 */
#include "CForeignDispatch.h"

#include <vector>

#include "VariantBridge.h"

namespace vantra {
namespace {

// VARIANTs that are cleared however the call ends.
class CVariantList {
 public:
  explicit CVariantList(size_t count) : items_(count) {
    // Every slot starts as VT_EMPTY, so the destructor can clear slots that an early return never
    // filled.
    for (VARIANT& v : items_) VariantInit(&v);
  }
  ~CVariantList() {
    for (VARIANT& v : items_) VariantClear(&v);
  }
  VARIANT* Data() { return items_.empty() ? nullptr : items_.data(); }
  VARIANT& operator[](size_t i) { return items_[i]; }

 private:
  std::vector<VARIANT> items_;
};

// SysFreeString accepts null, so fields Invoke left empty are harmless here.
void ClearExcepInfo(EXCEPINFO* info) {
  SysFreeString(info->bstrSource);
  SysFreeString(info->bstrDescription);
  SysFreeString(info->bstrHelpFile);
}

}  // namespace

// The wrapper holds its own reference for its lifetime, apart from the caller's.
CForeignDispatch::CForeignDispatch(IDispatch* target) : target_(target) { target_->AddRef(); }

CForeignDispatch::~CForeignDispatch() { target_->Release(); }

Value WrapDispatch(CVm& vm, IDispatch* target) {
  // A null dispatch becomes an empty Value rather than an object.
  if (!target) return Value();
  return Value::Object(VK_HANDLE, vm.Heap().New<CForeignDispatch>(target));
}

int CForeignDispatch::Id(CVm& vm, const std::u16string& name, DISPID* id) {
  // Names already resolved come from ids_; a failed lookup is not cached and is asked again the
  // next time.
  auto known = ids_.find(name);
  if (known != ids_.end()) {
    *id = known->second;
    return ST_OK;
  }
  LPOLESTR names[] = {const_cast<LPOLESTR>(reinterpret_cast<const OLECHAR*>(name.c_str()))};
  HRESULT hr = target_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, id);
  if (FAILED(hr)) return vm.ErrorText(u"no member " + name + u" in the host object");
  ids_.emplace(name, *id);
  return ST_OK;
}

int CForeignDispatch::Invoke(CVm& vm, const std::u16string& what, DISPID id, WORD flags, const Value* args,
                             unsigned count, const Value* put, Value* out) {
  // With two arguments and an assigned value, total is 3: args[0] goes to slot 2, args[1] to slot
  // 1 and the value to slot 0.
  unsigned total = count + (put ? 1 : 0);
  CVariantList list(total);
  // IDispatch takes the arguments last first; an assigned value goes before all of them.
  for (unsigned i = 0; i < count; ++i)
    if (int st = ToVariant(vm, args[i], &list[total - 1 - i])) return st;
  if (put)
    if (int st = ToVariant(vm, *put, &list[0])) return st;
  DISPID named = DISPID_PROPERTYPUT;
  // The assigned value is passed as the one named argument, DISPID_PROPERTYPUT, which IDispatch
  // requires for property puts.
  DISPPARAMS params = {list.Data(), put ? &named : nullptr, total, put ? 1u : 0u};
  VARIANT result;
  VariantInit(&result);
  EXCEPINFO info = {};
  UINT badArg = 0;
  // A result VARIANT is asked for only when the caller wants a value.
  HRESULT hr = target_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, out ? &result : nullptr, &info,
                               &badArg);
  // A deferred EXCEPINFO is filled in before InvokeError reads it.
  if (hr == DISP_E_EXCEPTION && info.pfnDeferredFillIn) info.pfnDeferredFillIn(&info);
  int st = ST_OK;
  if (FAILED(hr)) st = InvokeError(vm, what, hr, info);
  else if (out) st = FromVariant(vm, result, out);
  // The exception strings are freed only after InvokeError has used them.
  ClearExcepInfo(&info);
  VariantClear(&result);
  return st;
}

int CForeignDispatch::GetMember(CVm& vm, const std::u16string& name, Value* out) {
  DISPID id;
  if (int st = Id(vm, name, &id)) return st;
  return Invoke(vm, name, id, DISPATCH_PROPERTYGET, nullptr, 0, nullptr, out);
}

int CForeignDispatch::SetMember(CVm& vm, const std::u16string& name, const Value& v) {
  DISPID id;
  if (int st = Id(vm, name, &id)) return st;
  return Invoke(vm, name, id, DISPATCH_PROPERTYPUT, nullptr, 0, &v, nullptr);
}

int CForeignDispatch::CallMember(CVm& vm, const std::u16string& name, Value* args, unsigned count, Value* out) {
  DISPID id;
  if (int st = Id(vm, name, &id)) return st;
  int st = Invoke(vm, name, id, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args, count, nullptr, out);
  // Success, or a failure with no arguments, ends here; only a failed call with arguments tries
  // reading the property and then calling its default member.
  if (st == ST_OK || count == 0) return st;
  // Request.Form("name") on an object whose Form is a plain property giving a collection: read
  // the property, then its default member with the arguments.
  Value collection;
  // When that path cannot start, the caller sees the first call's error.
  if (Invoke(vm, name, id, DISPATCH_PROPERTYGET, nullptr, 0, nullptr, &collection) != ST_OK) return st;
  GcForeign* inner = AsForeign(collection);
  if (!inner) return st;
  // The collection is pushed on vm.tempRoots for the nested call and popped right after it.
  vm.tempRoots.push_back(collection);
  st = inner->CallSelf(vm, args, count, out);
  vm.tempRoots.pop_back();
  return st;
}

int CForeignDispatch::CallSelf(CVm& vm, Value* args, unsigned count, Value* out) {
  // With no arguments only a property read is asked for, so a default member that is only a method
  // is not called.
  WORD flags = count ? WORD(DISPATCH_METHOD | DISPATCH_PROPERTYGET) : WORD(DISPATCH_PROPERTYGET);
  return Invoke(vm, u"default member", DISPID_VALUE, flags, args, count, nullptr, out);
}

int CForeignDispatch::SetSelf(CVm& vm, Value* args, unsigned count, const Value& v) {
  // The arguments go before the assigned value, so x(i) = v reaches the default member as a put
  // with index i.
  return Invoke(vm, u"default member", DISPID_VALUE, DISPATCH_PROPERTYPUT, args, count, &v, nullptr);
}

bool CForeignDispatch::Text(std::u16string* out) const {
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  VARIANT result, text;
  VariantInit(&result);
  VariantInit(&text);
  HRESULT hr = target_->Invoke(DISPID_VALUE, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &result,
                               nullptr, nullptr);
  // Object results are refused rather than converted, and anything else is coerced to a BSTR; a
  // null BSTR leaves *out unchanged while still returning true.
  bool ok = SUCCEEDED(hr) && result.vt != VT_DISPATCH && result.vt != VT_UNKNOWN &&
            SUCCEEDED(VariantChangeType(&text, &result, 0, VT_BSTR));
  if (ok && text.bstrVal) out->assign(reinterpret_cast<const char16_t*>(text.bstrVal), SysStringLen(text.bstrVal));
  VariantClear(&result);
  VariantClear(&text);
  return ok;
}

}  // namespace vantra
