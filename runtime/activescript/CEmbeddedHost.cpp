/*
 * Gives the machine the host's named items as wrapped IDispatch objects and routes print output to
 * the host. Items are fetched by name from IItemSource. WriteText looks up Response or WScript
 * once and then writes through late-bound calls by method name.
 */
#include "CEmbeddedHost.h"

#include "CForeignDispatch.h"

namespace vantra {

CEmbeddedHost::CEmbeddedHost(IItemSource* items) : CEngineHost(this, false), items_(items) {}

CEmbeddedHost::~CEmbeddedHost() {
  if (response_) response_->Release();
  if (echo_) echo_->Release();
}

Value CEmbeddedHost::BindObject(CVm& vm, const std::u16string& name) {
  // ItemDispatch hands over a reference and WrapDispatch takes its own, so this one is released; a
  // missing item becomes an empty Value.
  IDispatch* item = items_->ItemDispatch(name);
  Value v = WrapDispatch(vm, item);
  if (item) item->Release();
  return v;
}

void CEmbeddedHost::Call(IDispatch* target, const wchar_t* method, const std::u16string& text) {
  LPOLESTR names[] = {const_cast<LPOLESTR>(method)};
  DISPID id;
  if (FAILED(target->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id))) return;
  VARIANT arg;
  arg.vt = VT_BSTR;
  // The text is passed as a counted BSTR, so embedded nulls survive; VariantClear below frees it.
  arg.bstrVal = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()), UINT(text.size()));
  DISPPARAMS params = {&arg, nullptr, 1, 0};
  target->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
  VariantClear(&arg);
}

void CEmbeddedHost::WriteText(const std::u16string& text) {
  if (!looked_) {
    looked_ = true;
    response_ = items_->ItemDispatch(u"Response");
    // WScript is asked for only when there is no Response, so a host with both writes through
    // Response.
    if (!response_) echo_ = items_->ItemDispatch(u"WScript");
  }
  if (response_) {
    Call(response_, L"Write", text);
    return;
  }
  if (!echo_) return;
  pending_ += text;
  size_t start = 0;
  // Each complete line is echoed without its \n or \r\n. For example, "a\r\nb" echoes "a" and
  // keeps "b" pending for the next write or Flush.
  for (size_t end; (end = pending_.find(u'\n', start)) != std::u16string::npos; start = end + 1) {
    size_t stop = end > start && pending_[end - 1] == u'\r' ? end - 1 : end;
    Call(echo_, L"Echo", pending_.substr(start, stop - start));
  }
  pending_.erase(0, start);
}

void CEmbeddedHost::Flush() {
  if (echo_ && !pending_.empty()) Call(echo_, L"Echo", pending_);
  pending_.clear();
}

}  // namespace vantra
