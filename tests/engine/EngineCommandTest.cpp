// VRX.exe's command line and the registration command.
#include <gtest/gtest.h>

#include "EngineProcess.h"

namespace {

// With an empty argument list VRX.exe has no script, so it must exit with 2 and print its usage on
// standard error.
TEST(VrxCommand, WithoutScriptPrintsUsageAndFails) {
  TProcessResult r = RunProcess(BinFolder() + L"VRX.exe", L"");
  ASSERT_TRUE(r.started);
  EXPECT_EQ(2u, r.exitCode);
  EXPECT_NE(std::string::npos, r.err.find("usage: VRX.exe \"script path\"")) << r.err;
}

TEST(VrxCommand, MissingScriptSaysSoAndFails) {
  // The whole of standard error is compared: the path, then the message, and the extra arguments a
  // and b add nothing to it.
  TProcessResult r = RunProcess(BinFolder() + L"VRX.exe", L"\"C:\\no\\such\\script.vantra\" a b");
  EXPECT_EQ(2u, r.exitCode);
  EXPECT_EQ("C:\\no\\such\\script.vantra: cannot open the script\n", r.err);
}

// The registration lives in HKEY_CLASSES_ROOT; the test puts back whatever was there.
class CCommandValue {
 public:
  // Records whether the command value existed before the test, so the destructor knows whether to
  // write it back.
  CCommandValue() { had_ = Read(&saved_); }
  ~CCommandValue() {
    // The whole VantraScript tree is removed first; only a value that existed before is written
    // back, otherwise the key stays absent.
    RegDeleteTreeW(HKEY_CLASSES_ROOT, L"VantraScript");
    if (had_) RegSetValueW(HKEY_CLASSES_ROOT, kKey, REG_SZ, saved_.c_str(), DWORD(saved_.size() * 2));
  }
  static bool Read(std::wstring* value) {
    wchar_t buf[1024] = {};
    // The size is in bytes and stops two bytes short of the zero-filled buffer, so the value read
    // always ends in a terminator.
    LONG size = sizeof buf - 2;
    if (RegQueryValueW(HKEY_CLASSES_ROOT, kKey, buf, &size) != ERROR_SUCCESS) return false;
    *value = buf;
    return true;
  }
  static constexpr const wchar_t* kKey = L"VantraScript\\shell\\open\\command";

 private:
  bool had_;
  std::wstring saved_;
};

TEST(Register, WritesTheCommandOfTheFolderAndRemovesIt) {
  CCommandValue keep;
  std::wstring bin = BinFolder();
  // BinFolder ends in a backslash and substr drops it, so the folder is passed without it while
  // the expected command keeps it.
  TProcessResult r = RunProcess(bin + L"VantraRegister.exe", L"/register \"" + bin.substr(0, bin.size() - 1) + L"\"");
  ASSERT_EQ(0u, r.exitCode) << r.err;
  std::wstring value;
  ASSERT_TRUE(CCommandValue::Read(&value));
  EXPECT_EQ(L"\"" + bin + L"VRX.exe\" \"%1\" %*", value);
  r = RunProcess(bin + L"VantraRegister.exe", L"/unregister");
  EXPECT_EQ(0u, r.exitCode) << r.err;
  EXPECT_FALSE(CCommandValue::Read(&value));
}

TEST(Register, RefusesAFolderWithoutEngines) {
  CCommandValue keep;
  // Clears any registration first, so the last check proves that a refused folder writes nothing.
  RegDeleteTreeW(HKEY_CLASSES_ROOT, L"VantraScript");
  TProcessResult r = RunProcess(BinFolder() + L"VantraRegister.exe", L"/register C:\\no\\engines\\here");
  EXPECT_EQ(1u, r.exitCode);
  EXPECT_NE(std::string::npos, r.err.find("does not exist")) << r.err;
  std::wstring value;
  EXPECT_FALSE(CCommandValue::Read(&value));
}

}  // namespace
