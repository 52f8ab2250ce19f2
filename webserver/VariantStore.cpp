/*
 * Implements CVariantStore as a vector of entries searched linearly by name without case. Each
 * method holds the store's lock for its whole search or change. Set copies the value in with
 * references resolved and refuses objects; Get copies out; Remove and RemoveAll clear the variants
 * they drop. CallStoreMember maps script members onto these methods, and CStoreCollection exposes
 * it as a dispatch object.
 */
#include "VariantStore.h"

#include <oleauto.h>

void CVariantStore::Get(const std::wstring& name, VARIANT* value) {
  std::lock_guard<CSlimLock> lock(mutex_);
  for (Entry& entry : entries_) {
    if (_wcsicmp(entry.name.c_str(), name.c_str()) == 0) {
      // When no name matches, value is not written, so callers pass an initialized VARIANT.
      VariantCopy(value, &entry.value);
      return;
    }
  }
}

HRESULT CVariantStore::Set(const std::wstring& name, const VARIANT* value) {
  VARIANT copy;
  VariantInit(&copy);
  // VariantCopyInd follows a VT_BYREF value, so the store keeps the value itself, not a pointer
  // into the script's variable.
  HRESULT hr = VariantCopyInd(&copy, const_cast<VARIANT*>(value));
  if (FAILED(hr)) return hr;
  // A script's objects belong to the engine that made them, which ends with its page: only plain
  // values may outlive it.
  VARTYPE type = copy.vt & VT_TYPEMASK;
  if (type == VT_DISPATCH || type == VT_UNKNOWN) {
    VariantClear(&copy);
    return DISP_E_TYPEMISMATCH;
  }
  // The copy is made before the lock is taken, so the locked part only swaps values.
  std::lock_guard<CSlimLock> lock(mutex_);
  for (Entry& entry : entries_) {
    if (_wcsicmp(entry.name.c_str(), name.c_str()) == 0) {
      VariantClear(&entry.value);
      // The old value is cleared first; the entry then owns the copy.
      entry.value = copy;
      return S_OK;
    }
  }
  entries_.push_back({name, copy});
  return S_OK;
}

void CVariantStore::Remove(const std::wstring& name) {
  std::lock_guard<CSlimLock> lock(mutex_);
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (_wcsicmp(entries_[i].name.c_str(), name.c_str()) == 0) {
      VariantClear(&entries_[i].value);
      entries_.erase(entries_.begin() + i);
      return;
    }
  }
}

void CVariantStore::RemoveAll() {
  std::lock_guard<CSlimLock> lock(mutex_);
  for (Entry& entry : entries_) VariantClear(&entry.value);
  entries_.clear();
}

long CVariantStore::Count() {
  std::lock_guard<CSlimLock> lock(mutex_);
  return static_cast<long>(entries_.size());
}

bool CVariantStore::KeyAt(long index, std::wstring* name) {
  std::lock_guard<CSlimLock> lock(mutex_);
  if (index < 1 || static_cast<size_t>(index) > entries_.size()) return false;
  *name = entries_[index - 1].name;
  return true;
}

HRESULT CallStoreMember(CVariantStore& store, DISPID id, WORD flags, const CDispatchArgs& args, VARIANT* result,
                        bool* handled) {
  *handled = true;
  std::wstring name;
  switch (id) {
    case kStoreItem: {
      const VARIANT* which = args.At(0);
      if (!which) return DISP_E_BADPARAMCOUNT;
      if (which->vt == VT_I4 || which->vt == VT_I2) {
        // A number picks the name at that position, from 1. Out of range, the call succeeds with
        // nothing read or stored.
        if (!store.KeyAt(which->vt == VT_I4 ? which->lVal : which->iVal, &name)) return S_OK;
      } else if (!args.String(0, &name)) {
        return DISP_E_TYPEMISMATCH;
      }
      if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
        // An assignment's value comes from the put argument, or else from a second argument.
        const VARIANT* value = args.PutValue() ? args.PutValue() : args.At(1);
        if (!value) return DISP_E_BADPARAMCOUNT;
        return store.Set(name, value);
      }
      if (result) store.Get(name, result);
      return S_OK;
    }
    case kStoreCount:
      ReturnLong(result, store.Count());
      return S_OK;
    case kStoreKey: {
      long index = 0;
      if (!args.Integer(0, &index)) return DISP_E_TYPEMISMATCH;
      if (store.KeyAt(index, &name)) ReturnString(result, name);
      return S_OK;
    }
    case kStoreRemove:
      if (!args.String(0, &name)) return DISP_E_BADPARAMCOUNT;
      store.Remove(name);
      return S_OK;
    case kStoreRemoveAll:
      store.RemoveAll();
      return S_OK;
    case kStoreSetValue:
      if (!args.String(0, &name) || !args.At(1)) return DISP_E_BADPARAMCOUNT;
      return store.Set(name, args.At(1));
    default:
      *handled = false;
      return DISP_E_MEMBERNOTFOUND;
  }
}

namespace {
const DISPATCH_MEMBER kMembers[] = {{L"Item", kStoreItem},
                                   {L"Count", kStoreCount},
                                   {L"Key", kStoreKey},
                                   {L"Remove", kStoreRemove},
                                   {L"RemoveAll", kStoreRemoveAll},
                                   {L"SetValue", kStoreSetValue}};
}  // namespace

CStoreCollection::CStoreCollection(CVariantStore& store)
    : CDispatchBase(kMembers, sizeof(kMembers) / sizeof(kMembers[0])), store_(store) {}

HRESULT CStoreCollection::Call(DISPID id, WORD flags, const CDispatchArgs& args, VARIANT* result) {
  bool handled = false;
  return CallStoreMember(store_, id, flags, args, result, &handled);
}
