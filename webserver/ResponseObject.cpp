/*
 * Implements Response for page scripts. Call writes into the CPageContext's output and sets its
 * status, headers, content type, charset and buffering, and refuses header changes once flushed is
 * set. Response.Cookies is a CResponseCookies collection that finds or adds a ResponseCookie by
 * name and hands out CResponseCookie objects holding only its index. End and Redirect mark the
 * context ended and return a failure that unwinds the script. After that, only ContentType,
 * Status, Charset and Buffer still run.
 */
#include "ResponseObject.h"

#include <oleauto.h>

#include <cstdio>

#include "HttpDate.h"
#include "ScriptRun.h"
#include "SiteFiles.h"

namespace {
enum : DISPID {
  kWrite = 1, kWriteBlock, kBinaryWrite, kContentType, kCharset, kStatus, kAddHeader, kRedirect, kCookies, kBuffer,
  kFlush, kClear, kEnd
};
const DISPATCH_MEMBER kMembers[] = {
    {L"Write", kWrite},       {L"WriteBlock", kWriteBlock}, {L"BinaryWrite", kBinaryWrite}, {L"ContentType", kContentType},
    {L"Charset", kCharset},   {L"Status", kStatus},         {L"AddHeader", kAddHeader},     {L"Redirect", kRedirect},
    {L"Cookies", kCookies},   {L"Buffer", kBuffer},         {L"Flush", kFlush},             {L"Clear", kClear},
    {L"End", kEnd}};

bool IsPut(WORD flags) { return (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0; }

// A header name or value must not carry a line break that would start a header of its own.
bool IsSafeHeaderText(const std::string& text) {
  for (char c : text)
    if (c == '\r' || c == '\n' || c == '\0') return false;
  return true;
}

// String's result is not checked here, so callers check the argument count themselves.
std::string ArgUtf8(const CDispatchArgs& args, unsigned index) {
  std::wstring text;
  args.String(index, &text);
  return WideToUtf8(text);
}

// One cookie of Response.Cookies: its value by default, and its attributes.
class CResponseCookie : public CDispatchBase {
 public:
  enum : DISPID { kValue = DISPID_VALUE, kExpires = 1, kPath, kDomain, kHttpOnly, kSecure };
  CResponseCookie(CPageContext& context, size_t index);

 protected:
  HRESULT Call(DISPID id, WORD flags, const CDispatchArgs& args, VARIANT* result) override;

 private:
  CPageContext& context_;
  // An index rather than a pointer, so it stays valid when context.cookies grows.
  size_t index_;
};

// Value and Item share DISPID_VALUE, so the cookie object itself reads or sets its value.
const DISPATCH_MEMBER kCookieMembers[] = {{L"Value", CResponseCookie::kValue},     {L"Item", CResponseCookie::kValue},
                                          {L"Expires", CResponseCookie::kExpires}, {L"Path", CResponseCookie::kPath},
                                          {L"Domain", CResponseCookie::kDomain},   {L"HttpOnly", CResponseCookie::kHttpOnly},
                                          {L"Secure", CResponseCookie::kSecure}};

CResponseCookie::CResponseCookie(CPageContext& context, size_t index)
    : CDispatchBase(kCookieMembers, sizeof(kCookieMembers) / sizeof(kCookieMembers[0])), context_(context), index_(index) {}

HRESULT CResponseCookie::Call(DISPID id, WORD flags, const CDispatchArgs& args, VARIANT* result) {
  // Entries are only appended to context.cookies in this file, so the index keeps naming the same
  // cookie.
  ResponseCookie& cookie = context_.cookies[index_];
  const VARIANT* put = args.PutValue();
  if (IsPut(flags) && !put) return DISP_E_PARAMNOTOPTIONAL;
  // Reads are allowed after flushing; only writes are refused.
  if (IsPut(flags) && context_.flushed) return Fail(L"the headers were already sent");
  std::wstring text;
  // The put value is converted to text up front, while Expires and the flags convert it again from
  // the VARIANT.
  if (put) CDispatchArgs::ToString(put, &text);
  switch (id) {
    case kValue:
      if (put) cookie.value = WideToUtf8(text);
      else ReturnUtf8(result, cookie.value);
      return S_OK;
    case kExpires: {
      if (!put) {
        ReturnUtf8(result, cookie.expires);
        return S_OK;
      }
      // A date (or a text a date converts from), written as an HTTP date.
      VARIANT date;
      VariantInit(&date);
      if (FAILED(VariantChangeType(&date, const_cast<VARIANT*>(put), 0, VT_DATE))) return Fail(L"Expires needs a date");
      SYSTEMTIME st;
      FILETIME time;
      if (!VariantTimeToSystemTime(date.date, &st) || !SystemTimeToFileTime(&st, &time)) return Fail(L"Expires needs a date");
      ULARGE_INTEGER value;
      value.LowPart = time.dwLowDateTime;
      value.HighPart = time.dwHighDateTime;
      // A FILETIME counts 100 ns units, so dividing by 10,000,000 gives whole seconds, which
      // FormatHttpDate is given. The date is used as converted, with no shift between local time
      // and UTC.
      cookie.expires = FormatHttpDate(value.QuadPart / 10000000ull);
      return S_OK;
    }
    case kPath:
      if (put) cookie.path = WideToUtf8(text);
      else ReturnUtf8(result, cookie.path);
      return S_OK;
    case kDomain:
      if (put) cookie.domain = WideToUtf8(text);
      else ReturnUtf8(result, cookie.domain);
      return S_OK;
    case kHttpOnly:
    case kSecure: {
      bool& flag = id == kHttpOnly ? cookie.httpOnly : cookie.secure;
      if (!put) {
        ReturnBool(result, flag);
        return S_OK;
      }
      VARIANT value;
      VariantInit(&value);
      if (FAILED(VariantChangeType(&value, const_cast<VARIANT*>(put), 0, VT_BOOL))) return Fail(L"a flag needs true or false");
      // Any converted value other than VARIANT_FALSE counts as true.
      flag = value.boolVal != VARIANT_FALSE;
      return S_OK;
    }
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}

// Response.Cookies: Cookies("name") is that cookie (made when new); assigning sets its value.
class CResponseCookies : public CDispatchBase {
 public:
  explicit CResponseCookies(CPageContext& context);

 protected:
  HRESULT Call(DISPID id, WORD flags, const CDispatchArgs& args, VARIANT* result) override;

 private:
  CPageContext& context_;
};

const DISPATCH_MEMBER kCookiesMembers[] = {{L"Item", DISPID_VALUE}, {L"Count", 1}};

CResponseCookies::CResponseCookies(CPageContext& context)
    : CDispatchBase(kCookiesMembers, sizeof(kCookiesMembers) / sizeof(kCookiesMembers[0])), context_(context) {}

HRESULT CResponseCookies::Call(DISPID id, WORD flags, const CDispatchArgs& args, VARIANT* result) {
  // DISPID 1 is Count, as kCookiesMembers maps it.
  if (id == 1) {
    ReturnLong(result, static_cast<long>(context_.cookies.size()));
    return S_OK;
  }
  if (id != DISPID_VALUE) return DISP_E_MEMBERNOTFOUND;
  std::wstring wideName;
  if (!args.String(0, &wideName) || wideName.empty()) return Fail(L"a cookie needs a name");
  std::string name = WideToUtf8(wideName);
  for (char c : name)
    if (c <= ' ' || c == '=' || c == ';' || c == ',' || c == 0x7f) return Fail(L"a cookie name may not hold blanks, '=', ';' or ','");
  size_t index = 0;
  while (index < context_.cookies.size() && context_.cookies[index].name != name) ++index;
  // A new cookie is added only before the headers go out, while an existing one can still be
  // reached afterwards.
  if (index == context_.cookies.size()) {
    if (context_.flushed) return Fail(L"the headers were already sent");
    context_.cookies.push_back(ResponseCookie());
    context_.cookies.back().name = name;
  }
  CResponseCookie* cookie = new CResponseCookie(context_, index);
  HRESULT hr = S_OK;
  // For an assignment such as Response.Cookies("a") = "b", the value comes from the put value, or
  // from a second argument when there is none. Otherwise the cookie object is returned.
  if (IsPut(flags)) {
    const VARIANT* value = args.PutValue() ? args.PutValue() : args.At(1);
    std::wstring text;
    if (!value || !CDispatchArgs::ToString(value, &text)) hr = DISP_E_TYPEMISMATCH;
    else context_.cookies[index].value = WideToUtf8(text);
  } else {
    ReturnObject(result, cookie);
  }
  cookie->Release();
  return hr;
}
}  // namespace

// The general conversion: any VARIANT is turned to text and then to UTF-8. It serves header values
// and the values AppendResponseText doesn't special-case.
std::string ResponseText(const VARIANT* value) {
  std::wstring text;
  CDispatchArgs::ToString(value, &text);
  return WideToUtf8(text);
}

// Response.Write runs hundreds of times in a page, mostly with short texts and whole numbers:
// those are appended here without the BSTR, the wide copy and the conversion that the general path
// makes, each an allocation from the heap that every script thread shares.
static void AppendResponseText(const VARIANT* value, std::string* output) {
  // VT_I4 and VT_INT both hold a 32-bit integer in lVal. 16 characters fit any such value with its
  // sign; -2147483648 takes 11.
  if (value->vt == VT_I4 || value->vt == VT_INT) {
    char digits[16];
    int length = snprintf(digits, sizeof(digits), "%ld", static_cast<long>(value->lVal));
    output->append(digits, length);
  } else if (value->vt == VT_BSTR) {
    // A null BSTR is an empty text and writes nothing.
    if (value->bstrVal) AppendUtf8(value->bstrVal, SysStringLen(value->bstrVal), output);
  } else {
    *output += ResponseText(value);
  }
}

CResponseObject::CResponseObject(CPageContext& context)
    : CDispatchBase(kMembers, sizeof(kMembers) / sizeof(kMembers[0])), context_(context),
      cookies_(new CResponseCookies(context)) {}

// Drops the reference the constructor took with new.
CResponseObject::~CResponseObject() { cookies_->Release(); }

// Sets ended on the context and, when a run is attached, endRequested on it. It then returns a
// failure whose text is Response.End.
HRESULT CResponseObject::End() {
  context_.ended = true;
  if (context_.run) context_.run->endRequested = true;
  // Unwinds the script; the run knows this is no error.
  return Fail(L"Response.End");
}

HRESULT CResponseObject::Call(DISPID id, WORD flags, const CDispatchArgs& args, VARIANT* result) {
  // After End nothing more is written, even by code that caught the unwinding.
  if (context_.ended && id != kContentType && id != kStatus && id != kCharset && id != kBuffer) return End();
  const VARIANT* put = IsPut(flags) ? args.PutValue() : nullptr;
  if (IsPut(flags) && !put) return DISP_E_PARAMNOTOPTIONAL;
  switch (id) {
    case kWrite:
      if (!args.At(0)) return DISP_E_BADPARAMCOUNT;
      AppendResponseText(args.At(0), &context_.output);
      return S_OK;
    case kWriteBlock: {
      long index = -1;
      // Blocks are taken from the last page in context.pages. A missing index or an empty page
      // list counts as a bad parameter count.
      if (!args.Integer(0, &index) || context_.pages.empty()) return DISP_E_BADPARAMCOUNT;
      const CompiledPage* page = context_.pages.back();
      if (index < 0 || static_cast<size_t>(index) >= page->blocks.size()) return Fail(L"WriteBlock: no such block");
      context_.output += page->blocks[index];
      return S_OK;
    }
    case kBinaryWrite: {
      const VARIANT* value = args.At(0);
      if (!value) return DISP_E_BADPARAMCOUNT;
      if (value->vt == (VT_ARRAY | VT_UI1) && value->parray) {
        void* data = nullptr;
        // An array whose upper bound is below its lower bound writes nothing. The byte count is
        // high - low + 1, so bounds 0 to 9 give 10 bytes.
        LONG low = 0, high = -1;
        SafeArrayGetLBound(value->parray, 1, &low);
        SafeArrayGetUBound(value->parray, 1, &high);
        if (high >= low && SUCCEEDED(SafeArrayAccessData(value->parray, &data))) {
          context_.output.append(static_cast<const char*>(data), static_cast<size_t>(high - low + 1));
          SafeArrayUnaccessData(value->parray);
        }
        return S_OK;
      }
      // A text: each unit below 256 is one byte, so scripts without byte arrays can send binary.
      std::wstring text;
      if (!CDispatchArgs::ToString(value, &text)) return DISP_E_TYPEMISMATCH;
      for (wchar_t c : text) {
        // Characters before the offending one are already appended when this fails.
        if (c > 0xff) return Fail(L"BinaryWrite: a text may hold only characters below 256");
        context_.output += static_cast<char>(c);
      }
      return S_OK;
    }
    case kContentType:
    case kCharset: {
      std::string& field = id == kContentType ? context_.contentType : context_.charset;
      if (!put) {
        ReturnUtf8(result, field);
        return S_OK;
      }
      if (context_.flushed) return Fail(L"the headers were already sent");
      std::string text = ResponseText(put);
      if (!IsSafeHeaderText(text)) return Fail(L"a header may not hold a line break");
      field = text;
      return S_OK;
    }
    case kStatus: {
      if (!put) {
        // Read back as the code with its reason text, as in "404 Not Found", or the code alone
        // when there is no reason.
        ReturnUtf8(result, std::to_string(context_.status) + (context_.statusText.empty() ? "" : " " + context_.statusText));
        return S_OK;
      }
      if (context_.flushed) return Fail(L"the headers were already sent");
      std::string text = ResponseText(put);
      // atoi reads the leading number, so "404 Not Found" gives 404. A text without a leading
      // number gives 0 and is refused.
      int code = atoi(text.c_str());
      if (code < 100 || code > 999 || !IsSafeHeaderText(text)) return Fail(L"Status needs a code from 100 to 999, as in \"404 Not Found\"");
      size_t blank = text.find(' ');
      context_.status = code;
      // The reason is everything after the first space, and a code with no space keeps an empty
      // reason.
      context_.statusText = blank == std::string::npos ? std::string() : text.substr(blank + 1);
      return S_OK;
    }
    case kAddHeader: {
      std::string name = ArgUtf8(args, 0), value = ArgUtf8(args, 1);
      // Both arguments are converted before the count is checked, and with fewer than two the
      // converted texts are discarded.
      if (args.Count() < 2) return DISP_E_BADPARAMCOUNT;
      if (context_.flushed) return Fail(L"the headers were already sent");
      // A colon in the name is refused as well as line breaks and NUL.
      if (name.empty() || !IsSafeHeaderText(name) || !IsSafeHeaderText(value) || name.find(':') != std::string::npos)
        return Fail(L"AddHeader: a header name and value may not hold line breaks");
      // Headers are appended, so the same name may be added more than once.
      context_.headers.push_back({name, value});
      return S_OK;
    }
    case kRedirect: {
      std::string location = ArgUtf8(args, 0);
      if (!args.At(0)) return DISP_E_BADPARAMCOUNT;
      if (context_.flushed) return Fail(L"the headers were already sent");
      if (!IsSafeHeaderText(location)) return Fail(L"Redirect: the address may not hold a line break");
      context_.status = 302;
      context_.statusText = "Found";
      context_.headers.push_back({"Location", location});
      // The output written so far is replaced by a short page linking to the location. The call
      // then ends the page as Response.End does.
      context_.output = "<html><body>Object moved to <a href=\"" + location + "\">here</a>.</body></html>";
      return End();
    }
    case kCookies:
      // Forwarded with the caller's flags, so Response.Cookies("a") = "b" reaches the collection
      // as a put.
      return CallCollectionMember(cookies_, flags, args, args.Params(), result);
    case kBuffer:
      if (!put) {
        ReturnBool(result, context_.buffer);
        return S_OK;
      } else {
        VARIANT value;
        VariantInit(&value);
        if (FAILED(VariantChangeType(&value, const_cast<VARIANT*>(put), 0, VT_BOOL))) return DISP_E_TYPEMISMATCH;
        // Turning buffering back on after a flush is refused. Turning it off counts as flushing
        // everything written so far.
        if (context_.flushed && value.boolVal != VARIANT_FALSE) return Fail(L"the response was already flushed");
        context_.buffer = value.boolVal != VARIANT_FALSE;
        if (!context_.buffer) {
          context_.flushed = true;
          context_.flushedBytes = context_.output.size();
        }
        return S_OK;
      }
    case kFlush:
      // Flush marks the headers as sent and records how much output counts as sent; Clear never
      // cuts below that length.
      context_.flushed = true;
      context_.flushedBytes = context_.output.size();
      return S_OK;
    case kClear:
      // What was flushed counts as sent.
      context_.output.resize(context_.flushedBytes);
      return S_OK;
    case kEnd:
      return End();
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}
