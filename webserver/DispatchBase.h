#pragma once
// The base of the page objects that scripts reach through IDispatch: a reference count, a member
// table for GetIDsOfNames (names compare without case, as script languages expect) and Invoke
// handed to one Call per object with its arguments in reading order.
#include <oaidl.h>
#include <windows.h>

#include <atomic>
#include <string>

struct DISPATCH_MEMBER {
  const wchar_t* name;
  DISPID id;
};

// The arguments of one Invoke: positional ones from the left, and the assigned value of a
// property put apart.
class CDispatchArgs {
 public:
  explicit CDispatchArgs(DISPPARAMS* params);
  unsigned Count() const { return count_; }
  const VARIANT* At(unsigned index) const;  // null past the end
  const VARIANT* PutValue() const { return put_; }
  DISPPARAMS* Params() const { return params_; }  // to hand the same call on
  bool String(unsigned index, std::wstring* text) const;  // any value in its string form
  bool Integer(unsigned index, long* value) const;
  static bool ToString(const VARIANT* value, std::wstring* text);

 private:
  DISPPARAMS* params_;
  const VARIANT* put_ = nullptr;
  unsigned count_ = 0;
};

class CDispatchBase : public IDispatch {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
  STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP GetTypeInfoCount(UINT* count) override;
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override;
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                      UINT* argumentError) override;

 protected:
  CDispatchBase(const DISPATCH_MEMBER* members, size_t count) : members_(members), memberCount_(count) {}
  virtual ~CDispatchBase() = default;

  // One member's call. flags are Invoke's (DISPATCH_PROPERTYPUT for an assignment).
  virtual HRESULT Call(DISPID id, WORD flags, const CDispatchArgs& args, VARIANT* result) = 0;

  // Gives the script a message with a failing call (shown with the page's line).
  HRESULT Fail(const wchar_t* message);

 private:
  std::atomic<ULONG> references_{1};
  const DISPATCH_MEMBER* members_;
  size_t memberCount_;
  std::wstring failure_;
};

// Result helpers: each leaves the VARIANT untouched when there is no result to fill.
void ReturnString(VARIANT* result, const std::wstring& text);
void ReturnUtf8(VARIANT* result, const std::string& text);
void ReturnLong(VARIANT* result, long value);
void ReturnBool(VARIANT* result, bool value);
void ReturnObject(VARIANT* result, IDispatch* object);  // adds a reference for the caller

// A member that is a collection: with arguments it reads (or assigns) an item, without it is the
// collection itself.
HRESULT CallCollectionMember(IDispatch* collection, WORD flags, const CDispatchArgs& args, DISPPARAMS* params,
                             VARIANT* result);
