#pragma once
// A host's COM object inside the machine: members reached through IDispatch by name, the
// default member through DISPID_VALUE.
#include <windows.h>
#include <oaidl.h>

#include <string>
#include <unordered_map>

#include "Objects.h"

namespace vantra {

class CForeignDispatch final : public GcForeign {
 public:
  // Takes a reference of its own.
  explicit CForeignDispatch(IDispatch* target);
  ~CForeignDispatch() override;
  CForeignDispatch(const CForeignDispatch&) = delete;
  CForeignDispatch& operator=(const CForeignDispatch&) = delete;

  int GetMember(CVm& vm, const std::u16string& name, Value* out) override;
  int SetMember(CVm& vm, const std::u16string& name, const Value& v) override;
  int CallMember(CVm& vm, const std::u16string& name, Value* args, unsigned count, Value* out) override;
  int CallSelf(CVm& vm, Value* args, unsigned count, Value* out) override;
  int SetSelf(CVm& vm, Value* args, unsigned count, const Value& v) override;
  bool Text(std::u16string* out) const override;
  size_t Bytes() const override { return sizeof(*this); }
  IDispatch* Target() const { return target_; }

 private:
  int Id(CVm& vm, const std::u16string& name, DISPID* id);
  // Invoke with the script's arguments (first argument first); a property put passes v too.
  int Invoke(CVm& vm, const std::u16string& what, DISPID id, WORD flags, const Value* args, unsigned count,
             const Value* put, Value* out);

  IDispatch* target_;
  std::unordered_map<std::u16string, DISPID> ids_;  // GetIDsOfNames answers, asked once per name
};

// The machine's value for an IDispatch pointer (null for a null pointer).
Value WrapDispatch(CVm& vm, IDispatch* target);

}  // namespace vantra
