// The engine driven through IActiveScript by the tests' own host: named items reached through
// IDispatch, the script dispatch, errors with their lines, interrupts and engines on threads.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "TempFolder.h"
#include "TestHost.h"

namespace {

// The code the engine returns when the error has already been handed to the site, as
// ParseScriptText does after the start.
constexpr HRESULT kReported = static_cast<HRESULT>(0x80020101);

// Sets up one engine with the tests' site and host objects: "Host" always, "Response" on request.
// The site is set, InitNew is called, and then every item already in site.items is added as
// visible. An item put into site.items later must also be passed to AddNamedItem by hand.
class CEngineRun {
 public:
  CEngineRun(bool withResponse = false) {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    host = new CHostObject();
    site.items[L"Host"] = host;
    host->AddRef();
    if (withResponse) {
      response = new CHostObject();
      site.items[L"Response"] = response;
      response->AddRef();
    }
    engine = NewVantraEngine();
    // Without an engine, ready() is false and the destructor skips it.
    if (!engine) return;
    engine->QueryInterface(IID_IActiveScriptParse, reinterpret_cast<void**>(&parse));
    engine->SetScriptSite(&site);
    if (parse) parse->InitNew();
    // Only the items present at this point become names that the script can use.
    for (auto& item : site.items) engine->AddNamedItem(item.first.c_str(), SCRIPTITEM_ISVISIBLE);
  }
  ~CEngineRun() {
    if (parse) parse->Release();
    if (engine) {
      engine->Close();
      engine->Release();
    }
    host->Release();
    if (response) response->Release();
  }
  // Each test checks this before using parse, which Run calls without a null check.
  bool ready() const { return engine && parse; }
  // Parses the text and starts the engine, as the command script host does.
  HRESULT Run(const std::wstring& text, ULONG startLine = 0, DWORDLONG context = 7) {
    HRESULT hr = parse->ParseScriptText(text.c_str(), nullptr, nullptr, nullptr, context, startLine, 0, nullptr, nullptr);
    if (FAILED(hr)) return hr;
    // A runtime error goes to the site, and this still returns S_OK.
    return engine->SetScriptState(SCRIPTSTATE_STARTED);
  }

  CTestSite site;
  CHostObject* host = nullptr;
  CHostObject* response = nullptr;
  IActiveScript* engine = nullptr;
  IActiveScriptParse* parse = nullptr;
};

// One script and the host log it must leave: each argument of Host.Log, followed by "|".
struct THostCase {
  const wchar_t* what;
  const wchar_t* script;
  const wchar_t* log;
};

// Kind gives the VARIANT type of its argument: 3 is VT_I4, 5 is VT_R8 (5000000000 does not fit 32
// bits), 11 is VT_BOOL, 1 is VT_NULL, 8 is VT_BSTR and 6 is VT_CY for the decimal. 8204 is
// VT_ARRAY | VT_VARIANT, that is 0x2000 + 12. len counts the six characters of "café €".
const THostCase kHostCases[] = {
    {L"value kinds as VARIANT types",
     L"Host.Log(Host.Kind(1), Host.Kind(2.5), Host.Kind(true), Host.Kind(null), Host.Kind(\"s\"), Host.Kind(1.5m),"
     L" Host.Kind(5000000000), Host.Kind([1, 2]));",
     L"3|5|11|1|8|6|5|8204|"},
    {L"text beyond ASCII both ways", L"Host.Title = \"caf\\u00e9 \\u20ac\"; Host.Log(Host.Title, len(Host.Title));",
     L"caf\u00e9 \u20ac|6|"},
    {L"a method's result", L"Host.Log(Host.Add(2, 3) * 2);", L"10|"},
    {L"a property read and assigned", L"Host.Log(Host.Title); Host.Title = \"second\"; Host.Log(Host.Title);",
     L"first|second|"},
    {L"the default member by index", L"Host[\"k\"] = \"v\"; Host.Log(Host[\"k\"], Host[\"missing\"]);", L"v|<null>|"},
    {L"the default member by call", L"Host[\"id\"] = 7; Host.Log(Host(\"id\"));", L"7|"},
    {L"a collection behind a plain property",
     L"Host.Collection[\"name\"] = \"Ada\"; Host.Log(Host.Collection(\"name\"));", L"Ada|"},
    {L"an object result used again", L"var c = Host.Child; c.Title = \"inner\"; Host.Log(Host.Child.Title);",
     L"inner|"},
    {L"the default value as text and in comparisons",
     L"Host.Log(\"is \" + Host); if (Host == \"default text\") Host.Log(\"equal\"); Host.Log(string(Host));",
     L"is default text|equal|default text|"},
    {L"a host failure caught by the script", L"try { Host.Fail(); } catch (e) { Host.Log(e); }",
     L"Fail: host says no|"},
    {L"an unknown member caught by the script", L"try { Host.Nope(1); } catch (e) { Host.Log(e); }",
     L"no member Nope in the host object|"},
    {L"a function the script cannot pass", L"try { Host.Log({\"a\": 1}); } catch (e) { Host.Log(e); }",
     L"cannot pass map to a host object|"},
    {L"an array that contains itself", L"var a = [1]; a[1] = a; try { Host.Log(a); } catch (e) { Host.Log(e); }",
     L"cannot pass an array nested more than 64 deep to a host object|"},
    {L"a main function is not called", L"function main() { Host.Log(\"main\"); }\nHost.Log(\"top\");", L"top|"},
};

TEST(EngineHost, ScriptsReachTheHostObjectThroughIDispatch) {
  for (const THostCase& c : kHostCases) {
    // Each case gets a fresh engine, so no state carries from one script to the next.
    CEngineRun run;
    ASSERT_TRUE(run.ready());
    EXPECT_EQ(S_OK, run.Run(c.script)) << c.what;
    EXPECT_EQ(std::wstring(c.log), run.host->log) << c.what;
    // On failure, prints the first error's description.
    EXPECT_TRUE(run.site.errors.empty()) << c.what << ": " << (run.site.errors.empty() ? L"" : run.site.errors[0].description);
  }
}

TEST(EngineHost, PrintWritesThroughResponseWhenTheHostHasOne) {
  CEngineRun run(true);
  ASSERT_TRUE(run.ready());
  // print and println join their arguments without a separator, and println adds "\n". All of this
  // ends in the same written text as Response.Write.
  EXPECT_EQ(S_OK, run.Run(L"print(\"a\", 1); println(\"b\"); Response.Write(\"<p>\");"));
  EXPECT_EQ(L"a1b\n<p>", run.response->written);
}

// The forms a page uses on a web server's objects, exactly as written.
TEST(EngineHost, PageObjectFormsWorkAsWritten) {
  CEngineRun run(true);
  ASSERT_TRUE(run.ready());
  // Added after the constructor, so it is put into both the site's items and the engine by hand.
  CHostObject* request = new CHostObject();
  run.site.items[L"Request"] = request;
  run.engine->AddNamedItem(L"Request", SCRIPTITEM_ISVISIBLE);
  EXPECT_EQ(S_OK, run.Run(L"Response.ContentType = \"application/json\";\n"
                          L"Response.Status = \"404 Not Found\";\n"
                          L"Response.AddHeader(\"X-A\", \"1\");\n"
                          L"Response.Write(Request.QueryString(\"id\") + \";\" + Request.Form(\"name\") + \";\" +\n"
                          L"               Request.ServerVariables(\"REQUEST_METHOD\"));\n"));
  EXPECT_TRUE(run.site.errors.empty()) << (run.site.errors.empty() ? L"" : run.site.errors[0].description);
  // Property assignments and method calls on Response are logged; only Write output goes to
  // written.
  EXPECT_EQ(L"ContentType=application/json|Status=404 Not Found|AddHeader(X-A,1)|", run.response->log);
  EXPECT_EQ(L"QueryString:id;Form:name;ServerVariables:REQUEST_METHOD", run.response->written);
  // Each Request collection call returns "Collection:key", as the written text shows.
  EXPECT_EQ(L"QueryString(id)|Form(name)|ServerVariables(REQUEST_METHOD)|", request->log);
}

TEST(EngineHost, PageTextFollowsThePageRules) {
  CEngineRun run(true);
  ASSERT_TRUE(run.ready());
  EXPECT_EQ(S_OK, run.Run(L"<%@ Language=\"VantraScript\" %>\n<ul><% for (var i = 1; i <= 3; i++) { %><li><%= i * i %></li><% } %></ul>"));
  EXPECT_TRUE(run.site.errors.empty()) << (run.site.errors.empty() ? L"" : run.site.errors[0].description);
  // The directive is dropped but the line break after it is kept; text outside the delimiters is
  // written as is, and "<%=" writes its expression's value.
  EXPECT_EQ(L"\n<ul><li>1</li><li>4</li><li>9</li></ul>", run.response->written);
}

TEST(EngineHost, PrintWithoutAnOutputObjectIsDropped) {
  CEngineRun run;
  ASSERT_TRUE(run.ready());
  EXPECT_EQ(S_OK, run.Run(L"println(\"nowhere\"); Host.Log(\"after\");"));
  // The dropped print does not stop the script, so the later call still runs.
  EXPECT_EQ(L"after|", run.host->log);
}

TEST(EngineHost, BlocksParsedBeforeTheStartRunInOrderAsOneProgram) {
  CEngineRun run;
  ASSERT_TRUE(run.ready());
  // Contexts 1 and 2 are separate blocks; the second sees the first's globals once both run.
  ASSERT_EQ(S_OK, run.parse->ParseScriptText(L"var shared = 2;\nfunction f() { return shared * 10; }", nullptr, nullptr,
                                             nullptr, 1, 0, 0, nullptr, nullptr));
  ASSERT_EQ(S_OK, run.parse->ParseScriptText(L"Host.Log(f());", nullptr, nullptr, nullptr, 2, 0, 0, nullptr, nullptr));
  EXPECT_EQ(L"", run.host->log);  // nothing runs before the start
  EXPECT_EQ(S_OK, run.engine->SetScriptState(SCRIPTSTATE_STARTED));
  EXPECT_EQ(L"20|", run.host->log);
}

void WriteText(const std::wstring& path, const std::string& text) {
  // Writes the bytes as given, with no byte order mark, and ignores failures.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr);
  CloseHandle(file);
}

// Includes resolve against the current folder; a changed include is compiled again although the
// block's text is the same (the engine keeps compiled programs per text).
TEST(EngineHost, IncludesComeFromTheCurrentFolderAndAreReadAgainWhenChanged) {
  TempFolder folder(L"engine_includes");
  wchar_t before[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, before);
  // The current directory belongs to the process and is put back at the end of the test.
  ASSERT_TRUE(SetCurrentDirectoryW(folder.path().c_str()));
  const wchar_t* block = L"#include \"lib.vantra\"\nHost.Log(answer());\n";
  WriteText(folder.Path(L"lib.vantra"), "function answer() { return 1; }\n");
  {
    CEngineRun run;
    ASSERT_TRUE(run.ready());
    EXPECT_EQ(S_OK, run.Run(block));
    EXPECT_EQ(L"1|", run.host->log);
  }
  WriteText(folder.Path(L"lib.vantra"), "function answer() { return 22; }\n");
  {
    CEngineRun run;
    ASSERT_TRUE(run.ready());
    EXPECT_EQ(S_OK, run.Run(block));
    EXPECT_EQ(L"22|", run.host->log);
  }
  // An error inside the include is placed at the block's first line and names the file's line.
  WriteText(folder.Path(L"lib.vantra"), "function answer() {\n  return 1 / 0;\n}\n");
  {
    CEngineRun run;
    ASSERT_TRUE(run.ready());
    run.Run(block, 4);
    ASSERT_EQ(1u, run.site.errors.size());
    const TReportedError& e = run.site.errors[0];
    EXPECT_EQ(5u, e.line);  // the call on the block's second line, the block starting at line 4
    EXPECT_NE(std::wstring::npos, e.description.find(L"division by zero")) << e.description;
    EXPECT_NE(std::wstring::npos, e.description.find(L"lib.vantra(2)")) << e.description;
  }
  SetCurrentDirectoryW(before);
}

// Calls a member of the script dispatch; the arguments first to last.
HRESULT CallScript(IDispatch* script, const wchar_t* name, WORD flags, std::vector<VARIANT> args, VARIANT* result) {
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  DISPID id;
  // A name the script does not define fails here, before Invoke, with DISP_E_UNKNOWNNAME.
  HRESULT hr = script->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (FAILED(hr)) return hr;
  // IDispatch::Invoke expects the arguments last to first, so they are reversed.
  std::vector<VARIANT> reversed(args.rbegin(), args.rend());
  DISPID put = DISPID_PROPERTYPUT;
  bool isPut = flags == DISPATCH_PROPERTYPUT;
  // A property put must name its one argument DISPID_PROPERTYPUT.
  DISPPARAMS params = {reversed.empty() ? nullptr : reversed.data(), isPut ? &put : nullptr, UINT(reversed.size()),
                       isPut ? 1u : 0u};
  EXCEPINFO info = {};
  hr = script->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, &info, nullptr);
  // The EXCEPINFO strings belong to the caller; SysFreeString accepts the null ones left when
  // nothing failed.
  SysFreeString(info.bstrSource);
  SysFreeString(info.bstrDescription);
  SysFreeString(info.bstrHelpFile);
  return hr;
}

// A 32-bit integer VARIANT; it holds nothing that needs VariantClear.
VARIANT Int(LONG v) {
  VARIANT r;
  r.vt = VT_I4;
  r.lVal = v;
  return r;
}

TEST(EngineHost, TheHostCallsTheScriptsFunctionsAndReadsItsGlobals) {
  CEngineRun run;
  ASSERT_TRUE(run.ready());
  ASSERT_EQ(S_OK, run.Run(L"var counter = 5;\nfunction twice(x) { return x * 2; }\n"
                          L"function readCounter() { return counter; }\n"
                          L"function greet(name) { Host.Log(\"hello \" + name); return name + \"!\"; }\n"
                          L"function fails() {\n  throw \"bad call\";\n}\n"));
  IDispatch* script = nullptr;
  ASSERT_EQ(S_OK, run.engine->GetScriptDispatch(nullptr, &script));
  VARIANT result;
  VariantInit(&result);
  ASSERT_EQ(S_OK, CallScript(script, L"twice", DISPATCH_METHOD, {Int(21)}, &result));
  EXPECT_EQ(VT_I4, result.vt);
  EXPECT_EQ(42, result.lVal);

  // Globals are reached as properties: get reads counter, and put changes the value that
  // readCounter later sees.
  ASSERT_EQ(S_OK, CallScript(script, L"counter", DISPATCH_PROPERTYGET, {}, &result));
  EXPECT_EQ(5, result.lVal);
  ASSERT_EQ(S_OK, CallScript(script, L"counter", DISPATCH_PROPERTYPUT, {Int(9)}, nullptr));
  ASSERT_EQ(S_OK, CallScript(script, L"readCounter", DISPATCH_METHOD, {}, &result));
  EXPECT_EQ(9, result.lVal);

  VARIANT name;
  name.vt = VT_BSTR;
  name.bstrVal = SysAllocString(L"Ada");
  ASSERT_EQ(S_OK, CallScript(script, L"greet", DISPATCH_METHOD, {name}, &result));
  // The argument still belongs to the caller after Invoke, so it is cleared here.
  VariantClear(&name);
  ASSERT_EQ(VT_BSTR, result.vt);
  EXPECT_STREQ(L"Ada!", result.bstrVal);
  VariantClear(&result);
  EXPECT_EQ(L"hello Ada|", run.host->log);

  EXPECT_EQ(DISP_E_UNKNOWNNAME, CallScript(script, L"nothingHere", DISPATCH_METHOD, {}, &result));
  // A script throw reaches the caller as DISP_E_EXCEPTION and is also reported to the site.
  EXPECT_EQ(DISP_E_EXCEPTION, CallScript(script, L"fails", DISPATCH_METHOD, {}, &result));
  ASSERT_EQ(1u, run.site.errors.size());
  EXPECT_EQ(L"bad call", run.site.errors[0].description);
  EXPECT_EQ(5u, run.site.errors[0].line);  // the throw stands on the sixth line
  script->Release();
}

// One script that must report exactly one error, and the fields that error must carry.
struct TErrorCase {
  const wchar_t* what;
  const wchar_t* script;
  ULONG startLine;
  const wchar_t* source;
  ULONG line;  // 0-based, as the host numbers its lines
  const wchar_t* description;  // contained in the reported one
  const wchar_t* lineText;
};

// Syntax errors and unknown names are compile errors, found while parsing. Throws, division by
// zero and host failures are runtime errors, found at the start.
const TErrorCase kErrorCases[] = {
    {L"a syntax error", L"var a = 1;\nvar b = ;\n", 10, L"VantraScript compile error", 11, L"", L"var b = ;"},
    {L"an unknown name", L"var a = 1;\nHost.Log(a);\nnobody(a);\n", 0, L"VantraScript compile error", 2, L"nobody",
     L"nobody(a);"},
    {L"a throw at the top level", L"var a = 1;\nvar b = 2;\nthrow \"boom\";", 0, L"VantraScript runtime error", 2,
     L"boom", L"throw \"boom\";"},
    {L"an error inside a function", L"function f() {\n  return 1 / 0;\n}\nf();", 3, L"VantraScript runtime error",
     4, L"division by zero", L"  return 1 / 0;"},
    {L"a host object's failure", L"\n\nHost.Fail();", 0, L"VantraScript runtime error", 2, L"host says no",
     L"Host.Fail();"},
};

TEST(EngineHost, ErrorsReachTheSiteWithTheHostsLineNumbers) {
  for (const TErrorCase& c : kErrorCases) {
    CEngineRun run;
    ASSERT_TRUE(run.ready());
    HRESULT hr = run.parse->ParseScriptText(c.script, nullptr, nullptr, nullptr, 77, c.startLine, 0, nullptr, nullptr);
    // The start is tried only when parsing succeeded; either way, exactly one error must have
    // reached the site.
    if (SUCCEEDED(hr)) hr = run.engine->SetScriptState(SCRIPTSTATE_STARTED);
    ASSERT_EQ(1u, run.site.errors.size()) << c.what;
    const TReportedError& e = run.site.errors[0];
    EXPECT_EQ(std::wstring(c.source), e.source) << c.what;
    EXPECT_EQ(c.line, e.line) << c.what << ": " << e.description;
    EXPECT_EQ(77u, e.context) << c.what;
    EXPECT_NE(std::wstring::npos, e.description.find(c.description)) << c.what << ": " << e.description;
    EXPECT_FALSE(e.description.empty()) << c.what;
    EXPECT_EQ(std::wstring(c.lineText), e.lineText) << c.what;
  }
}

TEST(EngineHost, ParseAfterTheStartRunsAtOnceAndReportsItsError) {
  CEngineRun run;
  ASSERT_TRUE(run.ready());
  ASSERT_EQ(S_OK, run.engine->SetScriptState(SCRIPTSTATE_STARTED));
  // Once started, each parsed block runs at once.
  EXPECT_EQ(S_OK, run.parse->ParseScriptText(L"Host.Log(\"now\");", nullptr, nullptr, nullptr, 1, 0, 0, nullptr, nullptr));
  EXPECT_EQ(L"now|", run.host->log);
  EXPECT_EQ(kReported, run.parse->ParseScriptText(L"throw \"x\";", nullptr, nullptr, nullptr, 2, 0, 0, nullptr, nullptr));
  ASSERT_EQ(1u, run.site.errors.size());
  EXPECT_EQ(2u, run.site.errors[0].context);
  // The first state the site was told of is the start.
  ASSERT_FALSE(run.site.states.empty());
  EXPECT_EQ(SCRIPTSTATE_STARTED, run.site.states.front());
}

TEST(EngineHost, InterruptFromAnotherThreadEndsARunawayScript) {
  CEngineRun run;
  ASSERT_TRUE(run.ready());
  IActiveScript* engine = run.engine;
  // Interrupts after 300 ms; the loop never ends on its own.
  std::thread stopper([engine]() {
    Sleep(300);
    EXCEPINFO info = {};
    engine->InterruptScriptThread(SCRIPTTHREADID_ALL, &info, 0);
  });
  // The script's own try/catch does not stop the interrupt from ending the run.
  HRESULT hr = run.Run(L"var n = 0;\nwhile (true) {\n  try { n++; } catch (e) { }\n}\n");
  stopper.join();
  EXPECT_EQ(S_OK, hr);  // the failure went to the site
  ASSERT_EQ(1u, run.site.errors.size());
  EXPECT_NE(std::wstring::npos, run.site.errors[0].description.find(L"stopped")) << run.site.errors[0].description;
  // The engine stays stopped: a later block does not run.
  EXPECT_EQ(kReported, run.parse->ParseScriptText(L"Host.Log(\"late\");", nullptr, nullptr, nullptr, 2, 0, 0, nullptr,
                                                  nullptr));
  EXPECT_EQ(L"", run.host->log);
}

// Six threads each run five engines in turn. The sum 0 + 1 + ... + 20000 = 20000 × 20001 / 2 =
// 200010000, and each thread adds its index t, so a result mixed up with another thread's is
// caught.
TEST(EngineHost, EnginesOnSeveralThreadsRunAtTheSameTime) {
  // Each thread makes its own engines, as a web server's workers do; every result must be exact.
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t)
    threads.emplace_back([t, &wrong]() {
      for (int round = 0; round < 5; ++round) {
        CEngineRun run;
        // A failed engine counts as wrong, because ASSERT cannot end the test from a thread.
        if (!run.ready()) { ++wrong; continue; }
        std::wstring script = L"var total = 0;\nfor (var i = 0; i <= 20000; i++) total += i;\nHost.Log(total + " +
                              std::to_wstring(t) + L");\n";
        if (run.Run(script) != S_OK || run.host->log != std::to_wstring(200010000 + t) + L"|") ++wrong;
        CoUninitialize();
      }
    });
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(0, wrong.load());
}

TEST(EngineHost, StatesAndMisuseAnswerAsTheInterfaceSays) {
  // A bare engine with no site and no items, driven straight through its interfaces.
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  IActiveScript* engine = NewVantraEngine();
  ASSERT_NE(nullptr, engine);
  IActiveScriptParse* parse = nullptr;
  ASSERT_EQ(S_OK, engine->QueryInterface(IID_IActiveScriptParse, reinterpret_cast<void**>(&parse)));
  SCRIPTSTATE state;
  ASSERT_EQ(S_OK, engine->GetScriptState(&state));
  EXPECT_EQ(SCRIPTSTATE_UNINITIALIZED, state);
  EXPECT_EQ(S_OK, parse->InitNew());
  // Without a site there is nothing to run against.
  EXPECT_EQ(E_UNEXPECTED, engine->SetScriptState(SCRIPTSTATE_STARTED));
  // An empty item name is rejected.
  EXPECT_EQ(E_INVALIDARG, engine->AddNamedItem(L"", SCRIPTITEM_ISVISIBLE));
  // Parsing as an expression is not supported.
  EXPECT_EQ(E_NOTIMPL, parse->ParseScriptText(L"1 + 1", nullptr, nullptr, nullptr, 0, 0, SCRIPTTEXT_ISEXPRESSION,
                                              nullptr, nullptr));
  // Set to a non-null value first, so the check shows that Clone clears it.
  IActiveScript* clone = reinterpret_cast<IActiveScript*>(1);
  EXPECT_EQ(E_NOTIMPL, engine->Clone(&clone));
  EXPECT_EQ(nullptr, clone);
  EXPECT_EQ(S_OK, engine->Close());
  // After Close the engine takes no more text.
  EXPECT_EQ(E_UNEXPECTED, parse->ParseScriptText(L"var a;", nullptr, nullptr, nullptr, 0, 0, 0, nullptr, nullptr));
  parse->Release();
  engine->Release();
}

}  // namespace
