/*
 * Implements the Server page object. Each dispatch id maps to a case in Call, which reads its
 * argument as text and works on the page's context; the HTML and URL encoders are shared as free
 * functions. Execute and Transfer run another page through the context's runner. Transfer then
 * marks the page as ended and fails the call, so that the script unwinds.
 */
#include "ServerObject.h"

#include "PageRunner.h"
#include "ScriptRun.h"

namespace {
enum : DISPID { kMapPath = 1, kHtmlEncode, kUrlEncode, kUrlPathEncode, kScriptTimeout, kExecute, kTransfer };
const DISPATCH_MEMBER kMembers[] = {{L"MapPath", kMapPath},         {L"HTMLEncode", kHtmlEncode},
                                   {L"URLEncode", kUrlEncode},     {L"URLPathEncode", kUrlPathEncode},
                                   {L"ScriptTimeout", kScriptTimeout}, {L"Execute", kExecute},
                                   {L"Transfer", kTransfer}};
}  // namespace

// Escapes the five characters that are significant in markup, so a'<b becomes a&#39;&lt;b.
std::wstring HtmlEncode(const std::wstring& text) {
  std::wstring encoded;
  encoded.reserve(text.size());
  for (wchar_t c : text) {
    switch (c) {
      case L'<': encoded += L"&lt;"; break;
      case L'>': encoded += L"&gt;"; break;
      case L'&': encoded += L"&amp;"; break;
      case L'"': encoded += L"&quot;"; break;
      case L'\'': encoded += L"&#39;"; break;
      default: encoded += c;
    }
  }
  return encoded;
}

// Works on UTF-8 bytes. Letters, digits and -_.~ pass as they are, and so does / in path mode. A
// space becomes + outside path mode, and any other byte becomes %XX, so "a b" gives "a+b", or
// "a%20b" in path mode.
std::string UrlEncode(const std::string& utf8, bool path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (unsigned char c : utf8) {
    bool plain = isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' || (path && c == '/');
    if (plain) {
      encoded += static_cast<char>(c);
    } else if (c == ' ' && !path) {
      encoded += '+';
    } else {
      encoded += '%';
      encoded += kHex[c >> 4];
      encoded += kHex[c & 15];
    }
  }
  return encoded;
}

CServerObject::CServerObject(CPageContext& context)
    : CDispatchBase(kMembers, sizeof(kMembers) / sizeof(kMembers[0])), context_(context) {}

HRESULT CServerObject::Call(DISPID id, WORD flags, const CDispatchArgs& args, VARIANT* result) {
  // Both put forms count as assignment; only ScriptTimeout distinguishes an assignment from a
  // read.
  bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
  std::wstring text;
  switch (id) {
    case kMapPath: {
      if (!args.String(0, &text)) return DISP_E_BADPARAMCOUNT;
      std::wstring mapped;
      if (!context_.runner.MapPath(context_.pagePath, text, &mapped)) return Fail(L"MapPath: the path leaves the site");
      ReturnString(result, mapped);
      return S_OK;
    }
    case kHtmlEncode:
      if (!args.String(0, &text)) return DISP_E_BADPARAMCOUNT;
      ReturnString(result, HtmlEncode(text));
      return S_OK;
    case kUrlEncode:
    case kUrlPathEncode:
      if (!args.String(0, &text)) return DISP_E_BADPARAMCOUNT;
      ReturnUtf8(result, UrlEncode(WideToUtf8(text), id == kUrlPathEncode));
      return S_OK;
    case kScriptTimeout: {
      if (!put) {
        ReturnLong(result, context_.scriptTimeoutSeconds);
        return S_OK;
      }
      VARIANT value;
      VariantInit(&value);
      // The value is converted to a 32-bit integer, so "30" and 30.4 are both accepted as 30;
      // anything below 1 is refused.
      if (!args.PutValue() || FAILED(VariantChangeType(&value, const_cast<VARIANT*>(args.PutValue()), 0, VT_I4)) || value.lVal < 1)
        return Fail(L"ScriptTimeout needs a number of seconds, 1 or more");
      context_.scriptTimeoutSeconds = value.lVal;
      return S_OK;
    }
    case kExecute:
    case kTransfer: {
      if (!args.String(0, &text)) return DISP_E_BADPARAMCOUNT;
      std::wstring error;
      HRESULT hr = context_.runner.Execute(context_, text, &error);
      if (FAILED(hr)) return Fail(error.c_str());
      // Transfer ends the page after the other page has run. Setting endRequested keeps the error
      // that Fail raises from being reported as a script error while it unwinds the script.
      if (id == kTransfer) {
        context_.ended = true;
        if (context_.run) context_.run->endRequested = true;
        return Fail(L"Server.Transfer");
      }
      return S_OK;
    }
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}
