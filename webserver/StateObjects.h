#pragma once
// Session and Application as scripts see them. Both read and assign named values by calling the
// object itself (Session("name"), Session("name") = value), and through Contents.
#include "DispatchBase.h"
#include "PageContext.h"

class CSessionObject : public CDispatchBase {
 public:
  explicit CSessionObject(CPageContext& context);

 protected:
  HRESULT Call(DISPID id, WORD flags, const CDispatchArgs& args, VARIANT* result) override;

 private:
  CPageContext& context_;
};

class CApplicationObject : public CDispatchBase {
 public:
  CApplicationObject(CPageContext& context, CApplicationState& state);

 protected:
  HRESULT Call(DISPID id, WORD flags, const CDispatchArgs& args, VARIANT* result) override;

 private:
  CPageContext& context_;
  CApplicationState& state_;
};
