// VantraRegister.exe's registration of the in-process engine, and the engine inside a host no one
// here wrote: Wine's command script host, which finds an engine through a file extension's
// "ScriptEngine" ProgID and gives it the item "WScript".
#include <gtest/gtest.h>
#include <objbase.h>

#include "ClassesSandbox.h"
#include "EngineProcess.h"
#include "TempFolder.h"
#include "VantraScriptClass.h"

namespace {

const std::wstring kClassKey = std::wstring(L"CLSID\\") + vantra::kVantraScriptClassId;

// The keys the registration and the test's own file type touch.
std::vector<std::wstring> TouchedKeys() {
  return {L"VantraScript", kClassKey, L".vxstest", L"VantraScriptTestFile"};
}

bool RegisterBin() {
  std::wstring bin = BinFolder();
  TProcessResult r = RunProcess(bin + L"VantraRegister.exe", L"/register \"" + bin.substr(0, bin.size() - 1) + L"\"");
  return r.started && r.exitCode == 0;
}

TEST(InProcessRegistration, RegisterNamesTheDllAndUnregisterRemovesIt) {
  CClassesSandbox sandbox(TouchedKeys());
  ASSERT_TRUE(RegisterBin());
  std::wstring value;
  // What the IDE's look-up reads: the ProgID's class, then that class's server.
  ASSERT_TRUE(CClassesSandbox::Read(L"VantraScript\\CLSID", nullptr, &value));
  EXPECT_EQ(vantra::kVantraScriptClassId, value);
  ASSERT_TRUE(CClassesSandbox::Read(kClassKey + L"\\InprocServer32", nullptr, &value));
  EXPECT_EQ(BinFolder() + L"VantraScript.dll", value);
  ASSERT_TRUE(CClassesSandbox::Read(kClassKey + L"\\InprocServer32", L"ThreadingModel", &value));
  EXPECT_EQ(L"Both", value);
  ASSERT_TRUE(CClassesSandbox::Read(kClassKey + L"\\ProgID", nullptr, &value));
  EXPECT_EQ(L"VantraScript", value);
  CLSID found;
  EXPECT_EQ(S_OK, CLSIDFromProgID(L"VantraScript", &found));
  EXPECT_TRUE(IsEqualCLSID(vantra::CLSID_VantraScript, found));

  TProcessResult r = RunProcess(BinFolder() + L"VantraRegister.exe", L"/unregister");
  EXPECT_EQ(0u, r.exitCode) << r.err;
  EXPECT_FALSE(CClassesSandbox::Read(L"VantraScript\\CLSID", nullptr, &value));
  EXPECT_FALSE(CClassesSandbox::Read(kClassKey + L"\\InprocServer32", nullptr, &value));
}

TEST(InProcessRegistration, AFolderWithoutTheDllLeavesNoClassBehind) {
  CClassesSandbox sandbox(TouchedKeys());
  TempFolder folder(L"engines");
  ASSERT_TRUE(CopyFileW((BinFolder() + L"VRX.exe").c_str(), folder.Path(L"VRX.exe").c_str(), FALSE));
  ASSERT_TRUE(CClassesSandbox::Write(kClassKey + L"\\InprocServer32", L"C:\\stale\\VantraScript.dll"));
  TProcessResult r = RunProcess(BinFolder() + L"VantraRegister.exe", L"/register \"" + folder.path() + L"\"");
  ASSERT_EQ(0u, r.exitCode) << r.err;
  std::wstring value;
  EXPECT_TRUE(CClassesSandbox::Read(L"VantraScript\\shell\\open\\command", nullptr, &value));
  EXPECT_FALSE(CClassesSandbox::Read(L"VantraScript\\CLSID", nullptr, &value));
  EXPECT_FALSE(CClassesSandbox::Read(kClassKey + L"\\InprocServer32", nullptr, &value));
}

class CscriptRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(RegisterBin());
    // A file type of the test's own whose scripts the command script host gives our engine.
    ASSERT_TRUE(CClassesSandbox::Write(L".vxstest", L"VantraScriptTestFile"));
    ASSERT_TRUE(CClassesSandbox::Write(L"VantraScriptTestFile\\ScriptEngine", L"VantraScript"));
  }
  // Runs the script text through cscript.exe and gives what it printed.
  TProcessResult Run(const std::string& utf8) {
    std::wstring path = folder_.Path(L"script.vxstest");
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, utf8.data(), DWORD(utf8.size()), &written, nullptr);
    CloseHandle(file);
    wchar_t system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    return RunProcess(std::wstring(system) + L"\\cscript.exe", L"//nologo \"" + path + L"\"");
  }

  CClassesSandbox sandbox_{TouchedKeys()};
  TempFolder folder_{L"cscript"};
};

TEST_F(CscriptRun, EchoesThroughTheHostsWScriptObject) {
  TProcessResult r = Run(
      "var total = 0;\n"
      "for (var i = 1; i <= 10; i++) total += i;\n"
      "WScript.Echo(\"total \" + total);\n"
      "WScript.Echo(\"several\", 2.5);\n"
      "println(\"printed \", [1, 2]);\n"
      "WScript.Echo(JSONParse(\"{\\\"a\\\": [1, 2]}\")[\"a\"][1]);\n");
  ASSERT_TRUE(r.started);
  // JSONParse needs the JSON library beside the DLL, not beside cscript.exe.
  EXPECT_EQ("total 55\r\nseveral 2.5\r\nprinted [1,2]\r\n2\r\n", r.out) << r.err;
}

TEST_F(CscriptRun, ReadsTheHostsProperties) {
  // The host's own name and the script's path come through property reads.
  TProcessResult r = Run("WScript.Echo(WScript.ScriptName);\n");
  ASSERT_TRUE(r.started);
  EXPECT_EQ("script.vxstest\r\n", r.out) << r.err;
}

TEST_F(CscriptRun, AScriptErrorEndsTheRunWithoutItsLaterOutput) {
  TProcessResult r = Run("WScript.Echo(\"before\");\nthrow \"broken\";\nWScript.Echo(\"after\");\n");
  ASSERT_TRUE(r.started);
  EXPECT_NE(std::string::npos, r.out.find("before")) << r.out;
  EXPECT_EQ(std::string::npos, r.out.find("after")) << r.out;
}

}  // namespace
