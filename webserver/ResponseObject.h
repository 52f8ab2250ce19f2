#pragma once
#include "DispatchBase.h"
#include "PageContext.h"

// Response: Write, WriteBlock (the page's literal text n), BinaryWrite, ContentType, Charset,
// Status, AddHeader, Redirect, Cookies, Buffer, Flush, Clear, End.
class CResponseObject : public CDispatchBase {
 public:
  explicit CResponseObject(CPageContext& context);

 protected:
  HRESULT Call(DISPID id, WORD flags, const CDispatchArgs& args, VARIANT* result) override;

 private:
  HRESULT End();
  bool HeadersSent() const { return context_.flushed; }

  CPageContext& context_;
  IDispatch* cookies_ = nullptr;
  ~CResponseObject() override;
};

// The text of a value as the response's bytes (UTF-8).
std::string ResponseText(const VARIANT* value);
