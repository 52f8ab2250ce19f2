// The DPI set-up on systems that lack SHCore.DLL, one of the two entries, or both, played by a
// library loader of the test's own.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "DpiAwareness.h"

namespace {

// What the played system has, and what start-up did with it.
struct FakeSystem {
  // Each has-flag makes FakeLoad or FakeFind succeed for one library or entry. The defaults play a
  // system where both libraries and both entries exist and both calls succeed.
  bool hasShcore = true;
  bool hasSetProcessDpiAwareness = true;
  HRESULT awarenessResult = S_OK;
  bool hasUser32 = true;
  bool hasSetProcessDPIAware = true;
  BOOL awareResult = TRUE;
  // FakeSetProcessDPIAware sets this as the last error before returning, so zero plays a failed
  // call that leaves no error code.
  DWORD awareError = 0;
  // Every load, call and free, in the order they happen. Each case compares the whole log, so an
  // extra or missing free fails it.
  std::vector<std::string> log;
};
// The fakes reach the current case only through this pointer. It is set only while a case runs.
FakeSystem* g_system = nullptr;

// Made-up handles that are never dereferenced. FakeFind and FakeFree tell the two libraries apart
// by comparing against them.
HMODULE const kShcore = reinterpret_cast<HMODULE>(0x5C000);
HMODULE const kUser32 = reinterpret_cast<HMODULE>(0x32000);

HRESULT WINAPI FakeSetProcessDpiAwareness(int value) {
  // Records the argument, so each case checks which awareness value start-up asks for.
  g_system->log.push_back("SetProcessDpiAwareness(" + std::to_string(value) + ")");
  return g_system->awarenessResult;
}

BOOL WINAPI FakeSetProcessDPIAware() {
  g_system->log.push_back("SetProcessDPIAware");
  // Set before returning, so a caller that reads GetLastError after a FALSE result sees
  // awareError.
  SetLastError(g_system->awareError);
  return g_system->awareResult;
}

HMODULE WINAPI FakeLoad(LPCWSTR name) {
  std::wstring wide(name);
  // Narrows by copying each wide character into a char, which keeps these ASCII library names
  // readable in the log.
  g_system->log.push_back("load " + std::string(wide.begin(), wide.end()));
  // The comparison is exact and case-sensitive, so the code under test must ask for these
  // spellings.
  if (wide == L"SHCore.DLL" && g_system->hasShcore) return kShcore;
  if (wide == L"USER32.DLL" && g_system->hasUser32) return kUser32;
  // The "neither library" case expects this error back as HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND).
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

// Lookups are not logged: the expected logs hold only loads, calls and frees.
FARPROC WINAPI FakeFind(HMODULE module, LPCSTR name) {
  std::string entry(name);
  if (module == kShcore && entry == "SetProcessDpiAwareness" && g_system->hasSetProcessDpiAwareness)
    return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(FakeSetProcessDpiAwareness));
  if (module == kUser32 && entry == "SetProcessDPIAware" && g_system->hasSetProcessDPIAware)
    return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(FakeSetProcessDPIAware));
  // The "SHCore without its entry" case expects this error, as an HRESULT, to end start-up.
  SetLastError(ERROR_PROC_NOT_FOUND);
  return nullptr;
}

BOOL WINAPI FakeFree(HMODULE module) {
  // "free ?" marks a handle that neither fake load returned.
  g_system->log.push_back(module == kShcore ? "free SHCore" : module == kUser32 ? "free USER32" : "free ?");
  return TRUE;
}

const DpiLibraryLoader kFakeLoader = {FakeLoad, FakeFind, FakeFree};

struct Case {
  const char* what;
  FakeSystem system;
  HRESULT expected;
  std::vector<std::string> log;
};

// Starts from the defaults and applies one change, so each case states only how its system
// differs.
FakeSystem With(void (*change)(FakeSystem&)) {
  FakeSystem s;
  change(s);
  return s;
}

TEST(DpiAwareness, EverySystemTheProgramMeets) {
  const Case cases[] = {
      {"SHCore sets the awareness", FakeSystem(), S_OK,
       {"load SHCore.DLL", "SetProcessDpiAwareness(1)", "free SHCore"}},
      {"no SHCore: USER32's call", With([](FakeSystem& s) { s.hasShcore = false; }), S_OK,
       {"load SHCore.DLL", "load USER32.DLL", "SetProcessDPIAware", "free USER32"}},
      {"no SHCore, no USER32 entry: unaware",
       With([](FakeSystem& s) {
         s.hasShcore = false;
         s.hasSetProcessDPIAware = false;
       }),
       S_OK, {"load SHCore.DLL", "load USER32.DLL", "free USER32"}},
      {"SHCore without its entry ends start-up",
       With([](FakeSystem& s) { s.hasSetProcessDpiAwareness = false; }), HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND),
       {"load SHCore.DLL", "free SHCore"}},
      {"SHCore's call fails: USER32's call",
       With([](FakeSystem& s) { s.awarenessResult = E_ACCESSDENIED; }), S_OK,
       {"load SHCore.DLL", "SetProcessDpiAwareness(1)", "free SHCore", "load USER32.DLL", "SetProcessDPIAware",
        "free USER32"}},
      {"SHCore's call gives S_FALSE: USER32's call",
       With([](FakeSystem& s) { s.awarenessResult = S_FALSE; }), S_OK,
       {"load SHCore.DLL", "SetProcessDpiAwareness(1)", "free SHCore", "load USER32.DLL", "SetProcessDPIAware",
        "free USER32"}},
      {"USER32's call fails",
       With([](FakeSystem& s) {
         s.hasShcore = false;
         s.awareResult = FALSE;
         s.awareError = ERROR_ACCESS_DENIED;
       }),
       E_ACCESSDENIED, {"load SHCore.DLL", "load USER32.DLL", "SetProcessDPIAware", "free USER32"}},
      {"USER32's call fails without an error",
       With([](FakeSystem& s) {
         s.hasShcore = false;
         s.awareResult = FALSE;
       }),
       HRESULT_FROM_WIN32(ERROR_INTERNAL_ERROR),
       {"load SHCore.DLL", "load USER32.DLL", "SetProcessDPIAware", "free USER32"}},
      {"neither library", With([](FakeSystem& s) {
         s.hasShcore = false;
         s.hasUser32 = false;
       }),
       HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND), {"load SHCore.DLL", "load USER32.DLL"}},
  };
  // Installs the fake for every case. The replaced loader is kept so it can be put back at the
  // end.
  const DpiLibraryLoader* previous = SetDpiLibraryLoader(&kFakeLoader);
  for (const Case& c : cases) {
    // A fresh copy per case, so each log starts empty and the const case table stays untouched.
    FakeSystem system = c.system;
    g_system = &system;
    EXPECT_EQ(c.expected, InitDpiAwareness()) << c.what;
    EXPECT_EQ(c.log, system.log) << c.what;
  }
  // Cleared because it pointed at a loop-local copy that no longer exists.
  g_system = nullptr;
  // Putting the previous loader back returns the one it replaces, which proves the fake stayed
  // installed through every case.
  EXPECT_EQ(&kFakeLoader, SetDpiLibraryLoader(previous));
}

}  // namespace
