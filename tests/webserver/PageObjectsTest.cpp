// The page objects as pages use them: a table of page, request and the answer expected.
#include <gtest/gtest.h>

#include "SiteFixture.h"

namespace {
// One row of the table: the page code, the request built from it, and what the reply must hold.
struct OBJECT_CASE {
  const char* name;
  const char* code;     // the page after its directive
  const char* method;
  const char* query;    // appended to the page's path
  // Sent as the request body; empty sends none.
  std::string body;
  const char* headers;  // extra request headers
  // The status the reply must have.
  int status;
  const char* header;   // a response header that must have this value, or null
  // Compared with reply.Header(header); the injection rows expect "" so the injected header must
  // not appear.
  const char* value;
  const char* expected; // the page's whole body, or null when only status and header matter
};

// Repeated names join with ", ", Count counts distinct names (a, b gives 2) and Key(2) is the
// second name. A multipart body that fails to parse yields no fields. Flushed text survives Clear.
// Execute returns and the page goes on, while Transfer does not, so "c" is lost; the included part
// sees the caller's query. A CR LF in a header or status gives 500. "charset=utf-8" is added
// unless Charset is emptied.
const OBJECT_CASE kCases[] = {
    {"query", "<%= Request.QueryString(\"id\") %>", "GET", "?id=42&x=1", "", "", 200, nullptr, nullptr, "42"},
    {"query repeated", "<%= Request.QueryString(\"a\") %>", "GET", "?a=1&a=2", "", "", 200, nullptr, nullptr, "1, 2"},
    {"query count and key", "<%= Request.QueryString.Count %>:<%= Request.QueryString.Key(2) %>", "GET", "?a=1&b=2&a=3",
     "", "", 200, nullptr, nullptr, "2:b"},
    {"query missing", "[<%= Request.QueryString(\"none\") || \"\" %>]", "GET", "", "", "", 200, nullptr, nullptr, "[]"},
    {"query decoding", "<%= Request.QueryString(\"q\") %>", "GET", "?q=a+b%26c%C3%A9", "", "", 200, nullptr, nullptr,
     "a b&c\xC3\xA9"},
    {"form", "<%= Request.Form(\"name\") %>", "POST", "", "name=J%C3%BCrgen+X&k=1",
     "Content-Type: application/x-www-form-urlencoded\r\n", 200, nullptr, nullptr, "J\xC3\xBCrgen X"},
    {"multipart", "<%= Request.Form(\"title\") %>|<%= Request.Form(\"f.FileName\") %>|<%= Request.Form(\"f\") %>", "POST", "",
     "--XyZ\r\nContent-Disposition: form-data; name=\"title\"\r\n\r\nHi there\r\n"
     "--XyZ\r\nContent-Disposition: form-data; name=\"f\"; filename=\"a.txt\"\r\nContent-Type: text/plain\r\n\r\nfile body\r\n"
     "--XyZ--\r\n",
     "Content-Type: multipart/form-data; boundary=XyZ\r\n", 200, nullptr, nullptr, "Hi there|a.txt|file body"},
    {"multipart broken", "[<%= Request.Form.Count %>]", "POST", "", "--XyZ\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nno end",
     "Content-Type: multipart/form-data; boundary=XyZ\r\n", 200, nullptr, nullptr, "[0]"},
    {"cookies", "<%= Request.Cookies(\"b\") %>", "GET", "", "", "Cookie: a=1; b=two%20words\r\n", 200, nullptr, nullptr,
     "two words"},
    {"server variables", "<%= Request.ServerVariables(\"REQUEST_METHOD\") %> <%= Request.ServerVariables(\"HTTP_X_TRACE\") %> <%= Request.ServerVariables(\"QUERY_STRING\") %>",
     "PUT", "?z=1", "", "X-Trace: t-1\r\n", 200, nullptr, nullptr, "PUT t-1 z=1"},
    {"request item", "<%= Request.Item(\"k\") %>", "GET", "?k=fromquery", "", "", 200, nullptr, nullptr, "fromquery"},
    {"raw body", "<%= Request.TotalBytes %>:<%= Request.Body %>", "POST", "", "{\"n\":1}", "Content-Type: application/json\r\n",
     200, nullptr, nullptr, "7:{\"n\":1}"},
    {"content type", "<% Response.ContentType = \"application/json\"; %>{}", "GET", "", "", "", 200, "Content-Type",
     "application/json; charset=utf-8", "{}"},
    {"charset", "<% Response.ContentType = \"text/plain\"; Response.Charset = \"\"; %>x", "GET", "", "", "", 200,
     "Content-Type", "text/plain", "x"},
    {"status", "<% Response.Status = \"404 Not Found\"; %>gone", "GET", "", "", "", 404, nullptr, nullptr, "gone"},
    {"add header", "<% Response.AddHeader(\"X-A\", \"1\"); %>", "GET", "", "", "", 200, "X-A", "1", ""},
    {"redirect", "<% Response.Redirect(\"/elsewhere\"); %>never", "GET", "", "", "", 302, "Location", "/elsewhere", nullptr},
    {"cookie attributes",
     "<% var c = Response.Cookies(\"pref\"); c.Value = \"dark mode\"; c.Path = \"/app\"; c.HttpOnly = true; c.Secure = true;"
     " c.Expires = \"2030-01-02 03:04:05\"; %>",
     "GET", "", "", "", 200, "Set-Cookie", "pref=dark+mode; Expires=Wed, 02 Jan 2030 03:04:05 GMT; Path=/app; Secure; HttpOnly", ""},
    {"clear", "before<% Response.Clear(); %>after", "GET", "", "", "", 200, nullptr, nullptr, "after"},
    {"end", "one<% Response.End(); %>two", "GET", "", "", "", 200, nullptr, nullptr, "one"},
    {"flush keeps what was sent", "one<% Response.Flush(); Response.Clear(); %>two", "GET", "", "", "", 200, nullptr, nullptr,
     "onetwo"},
    {"buffer", "<%= Response.Buffer %>", "GET", "", "", "", 200, nullptr, nullptr, "true"},
    {"html encode", "<%= Server.HTMLEncode(\"<a href='x'>&\\\"\") %>", "GET", "", "", "", 200, nullptr, nullptr,
     "&lt;a href=&#39;x&#39;&gt;&amp;&quot;"},
    {"url encode", "<%= Server.URLEncode(\"a b&c/\\u00e9\") %>", "GET", "", "", "", 200, nullptr, nullptr, "a+b%26c%2F%C3%A9"},
    {"map path leaves", "<% Server.MapPath(\"/../../x\"); %>", "GET", "", "", "", 500, nullptr, nullptr, nullptr},
    {"execute", "a<% Server.Execute(\"/parts/part.asp\"); %>c", "GET", "?p=1", "", "", 200, nullptr, nullptr, "a[part 1]c"},
    {"transfer", "a<% Server.Transfer(\"/parts/part.asp\"); %>c", "GET", "?p=2", "", "", 200, nullptr, nullptr, "a[part 2]"},
    {"header injection", "<% Response.AddHeader(\"X-B\", \"1\\r\\nSet-Cookie: evil=1\"); %>", "GET", "", "", "", 500, "Set-Cookie",
     "", nullptr},
    {"status injection", "<% Response.Status = \"200 OK\\r\\nX-Evil: 1\"; %>", "GET", "", "", "", 500, "X-Evil", "", nullptr},
    {"literal text in UTF-8", "gr\xC3\xBC\xC3\x9F<%= \"\\u00e9\" %>", "GET", "", "", "", 200, nullptr, nullptr, "gr\xC3\xBC\xC3\x9F\xC3\xA9"},
    {"unknown language", "x", "GET", "", "", "", 500, nullptr, nullptr, nullptr},
};

// Each row gets its own page file, numbered by position, so no two rows share a compiled page.
TEST(PageObjectsTest, RequestsAnswerAsTheObjectModelSays) {
  CSite* site = SharedSite();
  ASSERT_NE(site, nullptr) << "VantraWeb.exe did not start";
  site->Write("parts/part.asp", JScriptPage("[part <%= Request.QueryString(\"p\") %>]"));
  int index = 0;
  for (const OBJECT_CASE& c : kCases) {
    std::string page = "objects/case" + std::to_string(index++) + ".asp";
    // The unknown-language row needs its own directive, so its page is written whole instead of
    // through JScriptPage.
    std::string text = std::string(c.name) == "unknown language" ? "<%@ Language=\"NoSuchScript\" %>x" : JScriptPage(c.code);
    site->Write(page, text);
    HttpReply reply = Fetch(site->Port(), c.method, "/" + page + c.query, c.body, c.headers);
    EXPECT_EQ(reply.status, c.status) << c.name << ": " << reply.body;
    // Rows with a null header or expected body skip that check; the redirect row checks only
    // status and Location.
    if (c.header) {
      EXPECT_EQ(reply.Header(c.header), c.value) << c.name;
    }
    if (c.expected) {
      EXPECT_EQ(reply.body, c.expected) << c.name;
    }
  }
}

TEST(PageObjectsTest, ScriptErrorsNameFileLineAndMessage) {
  CSite* site = SharedSite();
  ASSERT_NE(site, nullptr);
  site->Write("errors/lib.inc", "<%\nfunction broken() {\n  return missingName + 1;\n}\n%>");
  // Page lines: 1 directive, 2 include, 3 text, 4-5 the block; the include's lines do not count.
  site->Write("errors/page.asp", JScriptPage("\n<!--#include file=\"lib.inc\"-->\ntext\n<% var a = 1;\n  a = b.c; %>\n"));
  HttpReply reply = Fetch(site->Port(), "GET", "/errors/page.asp");
  EXPECT_EQ(reply.status, 500);
  EXPECT_NE(reply.body.find("page.asp(5)"), std::string::npos) << reply.body;
  EXPECT_NE(reply.body.find("&#39;b&#39; is undefined"), std::string::npos) << reply.body;
  EXPECT_TRUE(site->Server().WaitForLine("page.asp(5): 'b' is undefined", 5000));

  site->Write("errors/calls.asp", JScriptPage("<!--#include file=\"lib.inc\"-->\n<% broken(); %>"));
  reply = Fetch(site->Port(), "GET", "/errors/calls.asp");
  EXPECT_EQ(reply.status, 500);
  // An error inside an included function is reported in the include's own file and line.
  EXPECT_NE(reply.body.find("lib.inc(3)"), std::string::npos) << reply.body;

  // An include that climbs out of the site is refused when the page compiles, and none of the
  // outside file reaches the reply.
  site->Write("errors/escape.asp", JScriptPage("<!--#include file=\"../../../windows/win.ini\"-->"));
  reply = Fetch(site->Port(), "GET", "/errors/escape.asp");
  EXPECT_EQ(reply.status, 500);
  EXPECT_NE(reply.body.find("is not a file inside the site"), std::string::npos) << reply.body;
  EXPECT_EQ(reply.body.find("[fonts]"), std::string::npos);

  site->Write("errors/open.asp", JScriptPage("<% var never = 1;"));
  // A script block left open stops compilation, so the page answers 500.
  EXPECT_EQ(Fetch(site->Port(), "GET", "/errors/open.asp").status, 500);
}
}  // namespace
