#pragma once
// Reading one object of a parsed message by member name, with defaults for what is absent or
// of another kind: a peer's malformed arguments read as missing ones, never as a crash.
#include <string>
#include <vector>

#include "Dovrix.h"

namespace vantra {

class CJsonIn {
 public:
  CJsonIn() {}
  explicit CJsonIn(IJSONObject* object) : object_(object) {}  // takes the reference
  ~CJsonIn() { if (object_) object_->Release(); }
  CJsonIn(CJsonIn&& other) noexcept : object_(other.object_) { other.object_ = nullptr; }
  CJsonIn& operator=(CJsonIn&& other) noexcept;
  CJsonIn(const CJsonIn&) = delete;
  CJsonIn& operator=(const CJsonIn&) = delete;

  bool Valid() const { return object_ != nullptr; }
  bool Has(const wchar_t* name) const;
  std::u16string Str(const wchar_t* name, const std::u16string& otherwise = std::u16string()) const;
  long long Int(const wchar_t* name, long long otherwise) const;
  bool Bool(const wchar_t* name, bool otherwise) const;
  CJsonIn Obj(const wchar_t* name) const;
  std::vector<CJsonIn> Objects(const wchar_t* name) const;
  std::vector<std::u16string> Strings(const wchar_t* name) const;
  std::vector<long long> Ints(const wchar_t* name) const;

 private:
  IJSONObject* object_ = nullptr;
};

}  // namespace vantra
