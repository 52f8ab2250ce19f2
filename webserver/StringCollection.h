#pragma once
// A read-only collection of named texts (query string, form, cookies, server variables). A name
// may repeat; asked by name the collection answers its values joined by ", ", asked by a number
// (from 1) the value at that place. Calling the collection itself reads an item.
#include <string>
#include <utility>
#include <vector>

#include "DispatchBase.h"

using NamedValues = std::vector<std::pair<std::string, std::string>>;  // UTF-8, in arrival order

class CStringCollection : public CDispatchBase {
 public:
  explicit CStringCollection(NamedValues values);
  const NamedValues& Values() const { return values_; }
  // The joined value of a name; false when the name is absent.
  bool Lookup(const std::wstring& name, std::string* value) const;

 protected:
  HRESULT Call(DISPID id, WORD flags, const CDispatchArgs& args, VARIANT* result) override;

 private:
  NamedValues values_;
  std::vector<std::string> keys_;  // distinct names, first arrival order
};
