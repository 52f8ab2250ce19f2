#pragma once
#include "DispatchBase.h"
#include "PageContext.h"

// Request: QueryString, Form, Cookies, ServerVariables (each a collection, or one item when given
// a name), TotalBytes, Body (the raw body as text), BinaryRead, and Request("x") searching them.
class CRequestObject : public CDispatchBase {
 public:
  explicit CRequestObject(CPageContext& context);

 protected:
  HRESULT Call(DISPID id, WORD flags, const CDispatchArgs& args, VARIANT* result) override;

 private:
  CPageContext& context_;
};
