// fetch() against the local test server: the request as the script describes it, the answer as
// a Map, and a refused connection as a catchable error.
#include <gtest/gtest.h>

#include "EngineProcess.h"
#include "TempFolder.h"
#include "TestWebServer.h"

namespace {

// Runs `script` through VRX.exe from a file in its own temporary folder.
TProcessResult RunScript(const wchar_t* folderName, const std::string& script) {
  TempFolder folder(folderName);
  std::wstring path = folder.Path(L"script.vantra");
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written;
  WriteFile(f, script.data(), DWORD(script.size()), &written, nullptr);
  CloseHandle(f);
  return RunProcess(BinFolder() + L"VRX.exe", L"\"" + path + L"\"");
}

TEST(Fetch, SendsMethodHeadersAndBodyAndGivesStatusHeadersAndBody) {
  CTestWebServer server;
  ASSERT_TRUE(server.Start(false));
  std::string echo = Utf8(server.Url(L"/echo?q=1"));
  std::string missing = Utf8(server.Url(L"/status?code=404"));
  std::string refused = "http://127.0.0.1:" + std::to_string(UnusedLocalPort()) + "/";
  std::string script =
      "var r = fetch(\"" + echo + "\", {\"method\": \"POST\", \"headers\": {\"X-Test\": \"yes\"}, \"body\": \"h\xc3\xa9llo\"});\n"
      "println(r[\"status\"], \" \", r[\"headers\"][\"Content-Type\"]);\n"
      "var lines = splitlines(r[\"body\"]);\n"
      "println(lines[0], \" \", lines[1], \" \", lines[3]);\n"
      "println(mapfind({\"x\": 1, \"y\": 2}, 2), \" \", instr(r[\"body\"], \"X-Test: yes\") > 0);\n"
      "println(fetch(\"" + missing + "\")[\"status\"]);\n"
      "try { fetch(\"" + refused + "\"); } catch (e) { println(left(e, 24)); }\n"
      "try { fetch(\"nothing\"); } catch (e) { println(e); }\n";
  TProcessResult r = RunScript(L"vrx_fetch", script);
  EXPECT_EQ("200 text/plain; charset=utf-8\n"
            "verb=POST length=6 path=/echo?q=1\n"
            "y true\n"
            "404\n"
            "fetch: the request faile\n"
            "fetch: not a URL: nothing\n",
            r.out)
      << r.err;
  EXPECT_EQ(0u, r.exitCode);
}

// A method is the first word of the request line: a line break or blank in it would let a
// script write headers or a second request of its own, so it is refused before anything is sent.
TEST(Fetch, RefusesAMethodThatIsNotOneWord) {
  CTestWebServer server;
  ASSERT_TRUE(server.Start(false));
  std::string echo = Utf8(server.Url(L"/echo"));
  const char* methods[] = {
      "\"GET\" + chr(13) + chr(10) + \"X-Injected: 1\"",
      "\"GET\" + chr(10)",
      "chr(13) + \"POST\"",
      "\"GET /other HTTP/1.1\"",
      "\"PO\" + chr(9) + \"ST\"",
  };
  std::string script;
  for (const char* method : methods)
    script += "try { fetch(\"" + echo + "\", {\"method\": " + method +
              "}); println(\"sent\"); } catch (e) { println(e); }\n";
  // The same check guards eventsource(), and a plain word still goes out as it is written.
  script += "try { eventsource(\"" + echo + "\", {\"method\": \"GET\" + chr(10)}); } catch (e) { println(e); }\n"
            "println(splitlines(fetch(\"" + echo + "\", {\"method\": \"PATCH\"})[\"body\"])[0]);\n";
  TProcessResult r = RunScript(L"vrx_fetch_method", script);
  std::string expected;
  for (size_t i = 0; i < sizeof methods / sizeof *methods; ++i) expected += "fetch: invalid method\n";
  expected += "eventsource: invalid method\nverb=PATCH\n";
  EXPECT_EQ(expected, r.out) << r.err;
  EXPECT_EQ(0u, r.exitCode);
}

TEST(EventSource, ReadsEventsInOrderThenNull) {
  CTestWebServer server;
  ASSERT_TRUE(server.Start(false));
  std::string events = Utf8(server.Url(L"/events"));
  std::string missing = Utf8(server.Url(L"/nothing"));
  std::string script =
      "var s = eventsource(\"" + events + "\");\n"
      "for (var i = 0; i < 4; i++) println(s.read());\n"
      "s.close();\n"
      "println(s.read());\n"
      "try { eventsource(\"" + missing + "\"); } catch (e) { println(e); }\n";
  TProcessResult r = RunScript(L"vrx_events", script);
  EXPECT_EQ("{\"event\":\"greeting\",\"data\":\"hello\",\"id\":\"1\"}\n"
            "{\"event\":\"message\",\"data\":\"two\\nlines\",\"id\":\"\"}\n"
            "{\"event\":\"message\",\"data\":\"last\",\"id\":\"3\"}\n"
            "null\n"
            "null\n"
            "eventsource: the server answered 404\n",
            r.out)
      << r.err;
  EXPECT_EQ(0u, r.exitCode);
}

}  // namespace
