#pragma once
// Named values that outlive one page: a session's or the application's. Many page threads read
// and write one store, so every access takes its lock; values are copied in and out.
#include <string>
#include <vector>

#include "DispatchBase.h"
#include "SlimLock.h"

class CVariantStore {
 public:
  CVariantStore() = default;
  ~CVariantStore() { RemoveAll(); }
  CVariantStore(const CVariantStore&) = delete;
  CVariantStore& operator=(const CVariantStore&) = delete;

  void Get(const std::wstring& name, VARIANT* value);  // VT_EMPTY when absent
  HRESULT Set(const std::wstring& name, const VARIANT* value);
  void Remove(const std::wstring& name);
  void RemoveAll();
  long Count();
  bool KeyAt(long index, std::wstring* name);  // index from 1

 private:
  struct Entry {
    std::wstring name;
    VARIANT value;
  };
  CSlimLock mutex_;
  std::vector<Entry> entries_;
};

// Store access for scripts: Item (also by calling the collection; assigning it stores), SetValue
// (name, value) for languages that cannot assign to a call, Count, Key, Remove, RemoveAll.
// The Session and Application objects answer the same members for their own store.
HRESULT CallStoreMember(CVariantStore& store, DISPID id, WORD flags, const CDispatchArgs& args, VARIANT* result,
                        bool* handled);

enum : DISPID { kStoreItem = DISPID_VALUE, kStoreCount = 101, kStoreKey = 102, kStoreRemove = 103, kStoreRemoveAll = 104,
       kStoreSetValue = 105 };

class CStoreCollection : public CDispatchBase {
 public:
  explicit CStoreCollection(CVariantStore& store);

 protected:
  HRESULT Call(DISPID id, WORD flags, const CDispatchArgs& args, VARIANT* result) override;

 private:
  CVariantStore& store_;
};
