#pragma once
// What the machine gets from the in-process engine: the host's named items as host objects,
// and print/println written through the host's own objects.
#include <windows.h>
#include <oaidl.h>

#include "EngineHost.h"

namespace vantra {

class IItemSource {
 public:
  virtual ~IItemSource() {}
  // The named item's IDispatch (a reference for the caller), or null when there is none.
  virtual IDispatch* ItemDispatch(const std::u16string& name) = 0;
};

// print and println: through Response.Write when the host added an item "Response" (a web
// server's page), else line by line through WScript.Echo when it added "WScript" (the command
// script host), else dropped.
class CEmbeddedHost final : public CEngineHost, private IOutputSink {
 public:
  explicit CEmbeddedHost(IItemSource* items);
  ~CEmbeddedHost() override;
  Value BindObject(CVm& vm, const std::u16string& name) override;
  // Writes what is left of an unfinished line (at the end of each run).
  void Flush();

 private:
  void WriteText(const std::u16string& text) override;
  void Call(IDispatch* target, const wchar_t* method, const std::u16string& text);

  IItemSource* items_;
  IDispatch* response_ = nullptr;  // looked up at the first print
  IDispatch* echo_ = nullptr;
  bool looked_ = false;
  std::u16string pending_;  // a line not yet ended, for Echo
};

}  // namespace vantra
