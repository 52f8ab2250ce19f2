// Pages in VantraScript through the server: the object model from the in-process engine, and the
// forms for reading and assigning Session and Application values that both this language and
// JScript pages use.
#include <gtest/gtest.h>

#include <string>

#include "EngineProcess.h"
#include "EngineRegistration.h"
#include "SiteFixture.h"

namespace {
// The build's own registration of its engines, as ./run.sh makes it; the prefix's previous one is
// put back when the test ends.
bool RegisterBuildEngines() {
  std::wstring bin = BinFolder();
  TProcessResult r = RunProcess(bin + L"VantraRegister.exe", L"/register \"" + bin.substr(0, bin.size() - 1) + L"\"");
  return r.started && r.exitCode == 0;
}

std::string VantraPage(const std::string& text) { return "<%@ Language=\"VantraScript\" %>" + text; }

class VantraScriptPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(registration.ok());
    ASSERT_TRUE(RegisterBuildEngines());
    // The shared server, never stopped here: after one server of this test program was stopped,
    // the next one ignored the Ctrl+C of CServerProcess::Stop (measured), which broke a later test
    // that checks a clean stop. Its engines are looked up per language on first use anyway.
    CSite* shared = SharedSite();
    ASSERT_NE(shared, nullptr) << "VantraWeb.exe did not start";
    site = shared;
  }
  EngineRegistration registration{false};
  CSite* site = nullptr;
};

struct PAGE_CASE {
  const char* name;
  const char* code;  // the page after its directive
  const char* method;
  const char* query;
  const char* body;
  const char* headers;
  int status;
  const char* header;  // a response header that must have this value, or null
  const char* value;
  const char* expected;  // the whole body, or a part of it when the status is 500
};

const PAGE_CASE kCases[] = {
    {"query", "<%= Request.QueryString(\"id\") %>", "GET", "?id=42&x=1", "", "", 200, nullptr, nullptr, "42"},
    {"form", "<%= Request.Form(\"name\") %>", "POST", "", "name=J%C3%BCrgen+X",
     "Content-Type: application/x-www-form-urlencoded\r\n", 200, nullptr, nullptr, "J\xC3\xBCrgen X"},
    {"server variables", "<%= Request.ServerVariables(\"REQUEST_METHOD\") %>", "PUT", "", "", "", 200, nullptr, nullptr, "PUT"},
    {"write", "<% var x = \"w\"; Response.Write(x); Response.Write(3); %>", "GET", "", "", "", 200, nullptr, nullptr, "w3"},
    {"content type", "<% Response.ContentType = \"application/json\"; %>{}", "GET", "", "", "", 200, "Content-Type",
     "application/json; charset=utf-8", "{}"},
    {"status", "<% Response.Status = \"404 Not Found\"; %>gone", "GET", "", "", "", 404, nullptr, nullptr, "gone"},
    {"add header", "<% Response.AddHeader(\"X-A\", \"1\"); %>", "GET", "", "", "", 200, "X-A", "1", ""},
    {"json api", "<% var o = JSONParse(Request.Body); Response.ContentType = \"application/json\"; %>{\"sum\":<%= o.a + o.b %>}",
     "POST", "", "{\"a\":2,\"b\":40}", "Content-Type: application/json\r\n", 200, nullptr, nullptr, "{\"sum\":42}"},
    {"loop", "<% for (var i = 1; i <= 3; i++) { %><td><%= i %></td><% } %>", "GET", "", "", "", 200, nullptr, nullptr,
     "<td>1</td><td>2</td><td>3</td>"},
    // Every documented form of reading and assigning a session or application value.
    {"session forms",
     "<% Session.RemoveAll(); Session[\"a\"] = \"1\"; Session.SetValue(\"b\", \"2\"); Session.Contents.SetValue(\"c\", \"3\"); %>"
     "<%= Session[\"a\"] %>,<%= Session.Item(\"b\") %>,<%= Session(\"c\") %>,<%= Session.Contents(\"a\") %>,"
     "<%= Session.Contents.Item(\"b\") %>,<%= Session.Count %>",
     "GET", "", "", "", 200, nullptr, nullptr, "1,2,3,1,2,3"},
    {"application forms",
     "<% Application.Lock(); Application[\"v\"] = \"x\"; Application.SetValue(\"w\", \"y\"); Application.Unlock(); %>"
     "<%= Application.Item(\"v\") %><%= Application[\"w\"] %><%= Application(\"v\") %>",
     "GET", "", "", "", 200, nullptr, nullptr, "xyx"},
    {"script error", "\n<% var a = 1;\n  a = nosuch.x; %>", "GET", "", "", "", 500, nullptr, nullptr, ".asp(3)"},
};

TEST_F(VantraScriptPagesTest, RequestsAnswerAsTheObjectModelSays) {
  int index = 0;
  for (const PAGE_CASE& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string page = "vantra/case" + std::to_string(index++) + ".asp";
    site->Write(page, VantraPage(c.code));
    HttpReply reply = Fetch(site->Port(), c.method, "/" + page + c.query, c.body, c.headers);
    EXPECT_EQ(reply.status, c.status) << reply.body;
    if (c.header) EXPECT_EQ(reply.Header(c.header), c.value);
    if (c.status == 500)
      EXPECT_NE(reply.body.find(c.expected), std::string::npos) << reply.body;
    else
      EXPECT_EQ(reply.body, c.expected);
  }
}

// A value assigned in one language is read in the other, through the same session.
TEST_F(VantraScriptPagesTest, SessionValuesCrossLanguagesAndRequests) {
  site->Write("mix/set.asp", VantraPage("<% Session[\"who\"] = \"vantra\"; %>"));
  site->Write("mix/read.asp", JScriptPage("<% Session.SetValue(\"js\", Session.Item(\"who\") + \"+js\"); %><%= Session.Item(\"js\") %>"));
  site->Write("mix/back.asp", VantraPage("<%= Session[\"js\"] %>"));
  HttpReply first = Fetch(site->Port(), "GET", "/mix/set.asp");
  std::string cookie;
  for (const std::string& line : first.All("Set-Cookie"))
    if (line.compare(0, 16, "VANTRASESSIONID=") == 0) cookie = "Cookie: " + line.substr(0, line.find(';')) + "\r\n";
  ASSERT_FALSE(cookie.empty());
  EXPECT_EQ(Fetch(site->Port(), "GET", "/mix/read.asp", "", cookie).body, "vantra+js");
  EXPECT_EQ(Fetch(site->Port(), "GET", "/mix/back.asp", "", cookie).body, "vantra+js");
}
}  // namespace
