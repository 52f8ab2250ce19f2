/*
 * Reads members of one held Dovrix object, each getter falling back to its default or an empty
 * result when there is no object or the member is absent or of another kind. The object's
 * reference is owned: the destructor and move assignment release it, and moves leave the source
 * empty. Strings come back through DovrixTake, which copies and releases them.
 */
#include "JsonIn.h"

#include "DovrixAccess.h"

namespace vantra {

// The self check keeps a self-move from releasing the object it would then keep.
CJsonIn& CJsonIn::operator=(CJsonIn&& other) noexcept {
  if (this != &other) {
    if (object_) object_->Release();
    object_ = other.object_;
    other.object_ = nullptr;
  }
  return *this;
}

bool CJsonIn::Has(const wchar_t* name) const {
  IJSONValue* v = nullptr;
  if (!object_ || FAILED(object_->FindMember(name, &v))) return false;
  // Only presence matters, so the found value is released at once.
  v->Release();
  return true;
}

std::u16string CJsonIn::Str(const wchar_t* name, const std::u16string& otherwise) const {
  RStr s = 0;
  if (!object_ || FAILED(object_->GetString(name, &s))) return otherwise;
  return DovrixTake(s);
}

long long CJsonIn::Int(const wchar_t* name, long long otherwise) const {
  LONGLONG v = 0;
  if (!object_ || FAILED(object_->GetInteger(name, &v))) return otherwise;
  return v;
}

bool CJsonIn::Bool(const wchar_t* name, bool otherwise) const {
  bool v = false;
  if (!object_ || FAILED(object_->GetBoolean(name, &v))) return otherwise;
  return v;
}

CJsonIn CJsonIn::Obj(const wchar_t* name) const {
  IJSONObject* o = nullptr;
  if (!object_ || FAILED(object_->GetObject(name, &o))) return CJsonIn();
  return CJsonIn(o);
}

std::vector<CJsonIn> CJsonIn::Objects(const wchar_t* name) const {
  std::vector<CJsonIn> out;
  IJSONArray* a = nullptr;
  if (!object_ || FAILED(object_->GetArray(name, &a))) return out;
  for (ULONGLONG i = 0, n = a->Count(); i < n; ++i) {
    IJSONObject* o = nullptr;
    // A non-object element becomes an invalid CJsonIn in its place, so indices match the array's.
    out.push_back(SUCCEEDED(a->GetObject(i, &o)) ? CJsonIn(o) : CJsonIn());
  }
  a->Release();
  return out;
}

std::vector<std::u16string> CJsonIn::Strings(const wchar_t* name) const {
  std::vector<std::u16string> out;
  IJSONArray* a = nullptr;
  if (!object_ || FAILED(object_->GetArray(name, &a))) return out;
  for (ULONGLONG i = 0, n = a->Count(); i < n; ++i) {
    RStr s = 0;
    // Unlike Objects, elements of another kind are skipped: ["a", 1, "b"] yields {"a", "b"}.
    if (SUCCEEDED(a->GetString(i, &s))) out.push_back(DovrixTake(s));
  }
  a->Release();
  return out;
}

std::vector<long long> CJsonIn::Ints(const wchar_t* name) const {
  std::vector<long long> out;
  IJSONArray* a = nullptr;
  if (!object_ || FAILED(object_->GetArray(name, &a))) return out;
  for (ULONGLONG i = 0, n = a->Count(); i < n; ++i) {
    IJSONValue* v = nullptr;
    LONGLONG x = 0;
    if (SUCCEEDED(a->GetValue(i, &v))) {
      if (SUCCEEDED(v->GetInteger(&x))) out.push_back(x);
      v->Release();
    }
  }
  a->Release();
  return out;
}

}  // namespace vantra
