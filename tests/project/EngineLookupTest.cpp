// Finding the engines from their registration under HKEY_CLASSES_ROOT.
#include <gtest/gtest.h>
#include <string>
#include "EngineLookup.h"
#include "EngineRegistration.h"

namespace {
std::wstring Text(RStr s) { return s ? std::wstring(RStrChars(s), RStrLength(s)) : L"<none>"; }

// The console and the windowed engine that the registration now names.
void ExpectEngines(const wchar_t* console, const wchar_t* windowed) {
  RStr path = 0;
  ASSERT_EQ(S_OK, FindEngineForTarget(false, &path));
  EXPECT_EQ(console, Text(path));
  RStrRelease(path);
  ASSERT_EQ(S_OK, FindEngineForTarget(true, &path));
  EXPECT_EQ(windowed, Text(path));
  RStrRelease(path);
}

struct CommandCase {
  const wchar_t* commandLine;
  const wchar_t* console;
  const wchar_t* windowed;
};

const CommandCase kCommandCases[] = {
    {L"\"C:\\Program Files\\Engines\\VRX.exe\" \"%1\"", L"C:\\Program Files\\Engines\\VRX.exe",
     L"C:\\Program Files\\Engines\\WVRX.exe"},
    // Unquoted, the path ends at the first space.
    {L"C:\\Program Files\\Engines\\VRX.exe \"%1\"", L"C:\\Program", L"C:\\WVRX.exe"},
    {L"C:\\Engines\\VRX.exe", L"C:\\Engines\\VRX.exe", L"C:\\Engines\\WVRX.exe"},
    // Without a backslash the windowed engine is the same word.
    {L"vrx.exe %1", L"vrx.exe", L"vrx.exe"},
    {L"\"vrx.exe\"", L"vrx.exe", L"vrx.exe"},
    {L"\"\" %1", L"", L""},
    {L"", L"", L""},
};

TEST(EngineLookup, EveryFormOfTheRegisteredCommandLine) {
  EngineRegistration registration;
  ASSERT_TRUE(registration.ok());
  for (const CommandCase& c : kCommandCases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.commandLine)));
    ASSERT_TRUE(EngineRegistration::SetCommandLine(c.commandLine));
    ExpectEngines(c.console, c.windowed);
  }
}

TEST(EngineLookup, AnExpandableValueHasItsEnvironmentStringsExpanded) {
  EngineRegistration registration;
  ASSERT_TRUE(registration.ok());
  const std::wstring key = L"VantraScript\\shell\\open\\command";
  SetEnvironmentVariableW(L"VT_ENGINE_HOME", L"C:\\Program Files\\Engines");
  const struct {
    DWORD type;
    const wchar_t* value;
    const wchar_t* console;
    const wchar_t* windowed;
  } cases[] = {
      {REG_EXPAND_SZ, L"\"%VT_ENGINE_HOME%\\VRX.exe\" \"%1\"", L"C:\\Program Files\\Engines\\VRX.exe",
       L"C:\\Program Files\\Engines\\WVRX.exe"},
      // Without the type that asks for it, the text stays as it is.
      {REG_SZ, L"\"%VT_ENGINE_HOME%\\VRX.exe\" \"%1\"", L"%VT_ENGINE_HOME%\\VRX.exe", L"%VT_ENGINE_HOME%\\WVRX.exe"},
      // An unknown name is left as written, as Windows leaves it.
      {REG_EXPAND_SZ, L"%VT_NO_SUCH_NAME%\\VRX.exe", L"%VT_NO_SUCH_NAME%\\VRX.exe", L"%VT_NO_SUCH_NAME%\\WVRX.exe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.value)));
    HKEY handle = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                             &handle, nullptr));
    RegSetValueExW(handle, nullptr, 0, c.type, reinterpret_cast<const BYTE*>(c.value),
                   static_cast<DWORD>((wcslen(c.value) + 1) * sizeof(wchar_t)));
    RegCloseKey(handle);
    ExpectEngines(c.console, c.windowed);
  }
  // Expanded beyond the buffer: refused, not cut.
  SetEnvironmentVariableW(L"VT_ENGINE_HOME", (L"C:\\" + std::wstring(300, L'e')).c_str());
  HKEY handle = nullptr;
  RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr);
  const wchar_t value[] = L"%VT_ENGINE_HOME%\\VRX.exe";
  RegSetValueExW(handle, nullptr, 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(value), sizeof(value));
  RegCloseKey(handle);
  RStr path = 0;
  EXPECT_EQ(static_cast<HRESULT>(0x8007007A), FindEngineForTarget(false, &path));
  EXPECT_EQ(0u, path);
  SetEnvironmentVariableW(L"VT_ENGINE_HOME", nullptr);
}

TEST(EngineLookup, ValuesWithoutTerminatorOddOrTooLong) {
  EngineRegistration registration;
  ASSERT_TRUE(registration.ok());
  const std::wstring key = L"VantraScript\\shell\\open\\command";
  RStr path = 0;

  // Stored without its NUL: the path is still the whole value.
  const wchar_t bare[] = L"C:\\E\\VRX.exe";
  ASSERT_TRUE(EngineRegistration::SetDefaultBytes(key, bare, 12 * sizeof(wchar_t)));
  ASSERT_EQ(S_OK, FindEngineForTarget(false, &path));
  EXPECT_EQ(L"C:\\E\\VRX.exe", Text(path));
  RStrRelease(path);

  ASSERT_TRUE(EngineRegistration::SetDefaultBytes(key, bare, 7));
  EXPECT_EQ(E_UNEXPECTED, FindEngineForTarget(false, &path));
  EXPECT_EQ(0u, path);

  ASSERT_TRUE(EngineRegistration::SetCommandLine(L"\"C:\\E\\VRX.exe %1"));  // no closing quote
  EXPECT_EQ(E_UNEXPECTED, FindEngineForTarget(false, &path));

  // 260 characters and a NUL do not fit the 260-character buffer.
  ASSERT_TRUE(EngineRegistration::SetCommandLine(L"C:\\" + std::wstring(257, L'e')));
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_MORE_DATA), FindEngineForTarget(false, &path));

  // The windowed name is longer than "VRX.exe": a console path that just fits leaves no room.
  std::wstring longPath = L"C:\\" + std::wstring(248, L'e') + L"\\VRX.exe";  // 259 characters
  ASSERT_TRUE(EngineRegistration::SetCommandLine(L"\"" + longPath + L"\""));
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_MORE_DATA), FindEngineForTarget(false, &path));  // with the quotes: 261
  ASSERT_TRUE(EngineRegistration::SetCommandLine(longPath));
  ASSERT_EQ(S_OK, FindEngineForTarget(false, &path));
  EXPECT_EQ(longPath, Text(path));
  RStrRelease(path);
  EXPECT_EQ(static_cast<HRESULT>(0x8007007A), FindEngineForTarget(true, &path));
  std::wstring fits = L"C:\\" + std::wstring(246, L'e') + L"\\VRX.exe";  // the windowed path is 259
  ASSERT_TRUE(EngineRegistration::SetCommandLine(fits));
  ASSERT_EQ(S_OK, FindEngineForTarget(true, &path));
  EXPECT_EQ(L"C:\\" + std::wstring(246, L'e') + L"\\WVRX.exe", Text(path));
  RStrRelease(path);
}

TEST(EngineLookup, MissingRegistrationIsFileNotFound) {
  EngineRegistration none(false);
  RStr path = 0;
  EXPECT_EQ(static_cast<HRESULT>(0x80070002), FindEngineForTarget(false, &path));
  EXPECT_EQ(static_cast<HRESULT>(0x80070002), FindEngineForTarget(true, &path));
  EXPECT_EQ(static_cast<HRESULT>(0x80070002), FindWebEngine(&path));
  EXPECT_EQ(0u, path);
}

TEST(EngineLookup, WebEngineThroughItsClassIdentifier) {
  EngineRegistration registration;
  ASSERT_TRUE(registration.ok());
  RStr path = 0;
  ASSERT_EQ(S_OK, FindWebEngine(&path));
  EXPECT_EQ(EngineRegistration::WebEngineDll(), Text(path));
  RStrRelease(path);

  // A class key without its server.
  RegDeleteTreeW(HKEY_CLASSES_ROOT, (EngineRegistration::ClassKey() + L"\\InprocServer32").c_str());
  EXPECT_EQ(static_cast<HRESULT>(0x80070002), FindWebEngine(&path));

  // "CLSID\" + identifier + "\InprocServer32" must fit 80 characters with its terminator.
  std::wstring fits(80 - 1 - 6 - 15, L'A');
  ASSERT_TRUE(EngineRegistration::SetDefault(L"VantraScript\\CLSID", fits));
  ASSERT_TRUE(EngineRegistration::SetDefault(L"CLSID\\" + fits + L"\\InprocServer32", L"C:\\web.dll"));
  ASSERT_EQ(S_OK, FindWebEngine(&path));
  EXPECT_EQ(L"C:\\web.dll", Text(path));
  RStrRelease(path);
  RegDeleteTreeW(HKEY_CLASSES_ROOT, (L"CLSID\\" + fits).c_str());
  ASSERT_TRUE(EngineRegistration::SetDefault(L"VantraScript\\CLSID", fits + L"A"));
  EXPECT_EQ(static_cast<HRESULT>(0x8007007A), FindWebEngine(&path));
}
}  // namespace
