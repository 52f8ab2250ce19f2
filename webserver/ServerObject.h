/*
 * Declares the Server page object, which serves its members against one page's context, along with
 * the HTML and URL encoding helpers.
 */
#pragma once
#include "DispatchBase.h"
#include "PageContext.h"

// Server: MapPath, HTMLEncode, URLEncode, URLPathEncode, ScriptTimeout, Execute, Transfer.
class CServerObject : public CDispatchBase {
 public:
  explicit CServerObject(CPageContext& context);

 protected:
  HRESULT Call(DISPID id, WORD flags, const CDispatchArgs& args, VARIANT* result) override;

 private:
  CPageContext& context_;
};

std::wstring HtmlEncode(const std::wstring& text);
std::string UrlEncode(const std::string& utf8, bool path);
