// VantraRegister.exe: registers the engines of a folder (default: this program's own) as the
// program that opens VantraScript files and, when VantraScript.dll is there, as the in-process
// script engine of the ProgID "VantraScript"; or removes that registration.
//   VantraRegister.exe /register [folder]
//   VantraRegister.exe /unregister
// Writes through HKEY_CLASSES_ROOT: without administrator rights Windows puts the keys in the
// user's own classes, and Wine keeps them where HKEY_CLASSES_ROOT reads them.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

#include "VantraScriptClass.h"
#include "ProjectFileType.h"

static const wchar_t kCommandKey[] = L"VantraScript\\shell\\open\\command";

static int Fail(const wchar_t* what, LONG code) {
  fwprintf(stderr, L"%ls failed (error %ld)\n", what, code);
  return 1;
}

static std::wstring ClassKey() { return std::wstring(L"CLSID\\") + vantra::kVantraScriptClassId; }

static LONG SetValue(const std::wstring& keyName, const wchar_t* name, const std::wstring& value) {
  HKEY key;
  LONG r = RegCreateKeyExW(HKEY_CLASSES_ROOT, keyName.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
  if (r != ERROR_SUCCESS) return r;
  r = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     DWORD((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  return r;
}

// The ProgID's class and the class's server. "Both": an engine object is used by one thread at
// a time and engines share nothing but a locked compile cache, so any apartment may make one.
static int RegisterInProcess(const std::wstring& dll) {
  const std::wstring classKey = ClassKey();
  struct {
    std::wstring key;
    const wchar_t* name;
    std::wstring value;
  } const values[] = {
      {L"VantraScript\\CLSID", nullptr, vantra::kVantraScriptClassId},
      {L"VantraScript\\OLEScript", nullptr, L""},
      {classKey, nullptr, L"VantraScript Language"},
      {classKey + L"\\ProgID", nullptr, L"VantraScript"},
      {classKey + L"\\OLEScript", nullptr, L""},
      {classKey + L"\\InprocServer32", nullptr, dll},
      {classKey + L"\\InprocServer32", L"ThreadingModel", L"Both"},
      // The component categories of script engines and of engines that parse text.
      {classKey + L"\\Implemented Categories\\{F0B7A1A1-9847-11CF-8F20-00805F2CD064}", nullptr, L""},
      {classKey + L"\\Implemented Categories\\{F0B7A1A2-9847-11CF-8F20-00805F2CD064}", nullptr, L""},
  };
  for (const auto& v : values) {
    LONG r = SetValue(v.key, v.name, v.value);
    if (r != ERROR_SUCCESS) return Fail(L"writing the in-process engine's class", r);
  }
  wprintf(L"The in-process engine VantraScript is %ls\n", dll.c_str());
  return 0;
}

static int Register(std::wstring folder) {
  if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
  std::wstring engine = folder + L"VRX.exe";
  if (GetFileAttributesW(engine.c_str()) == INVALID_FILE_ATTRIBUTES) {
    fwprintf(stderr, L"%ls does not exist\n", engine.c_str());
    return 1;
  }
  std::wstring command = L"\"" + engine + L"\" \"%1\" %*";
  HKEY key;
  LONG r = RegCreateKeyExW(HKEY_CLASSES_ROOT, kCommandKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
  if (r != ERROR_SUCCESS) return Fail(L"creating the registration", r);
  r = RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                     DWORD((command.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  if (r != ERROR_SUCCESS) return Fail(L"writing the command", r);
  wprintf(L"VantraScript files open with %ls\n", engine.c_str());
  std::wstring dll = folder + vantra::kVantraScriptDll;
  if (GetFileAttributesW(dll.c_str()) == INVALID_FILE_ATTRIBUTES) {
    // A folder of console engines only: no in-process engine to name (and none left named).
    RegDeleteTreeW(HKEY_CLASSES_ROOT, ClassKey().c_str());
  } else {
    int failed = RegisterInProcess(dll);
    if (failed) return failed;
  }
  return RegisterProjectFileType(folder);
}

static int Unregister() {
  LONG r = RegDeleteTreeW(HKEY_CLASSES_ROOT, L"VantraScript");
  if (r != ERROR_SUCCESS && r != ERROR_FILE_NOT_FOUND) return Fail(L"removing the registration", r);
  r = RegDeleteTreeW(HKEY_CLASSES_ROOT, ClassKey().c_str());
  if (r != ERROR_SUCCESS && r != ERROR_FILE_NOT_FOUND) return Fail(L"removing the in-process engine's class", r);
  wprintf(L"VantraScript registration removed\n");
  return UnregisterProjectFileType();
}

int main() {
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::wstring verb = argc > 1 ? argv[1] : L"";
  int result;
  if (verb == L"/register") {
    std::wstring folder;
    if (argc > 2) {
      folder = argv[2];
    } else {
      wchar_t self[MAX_PATH];
      DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
      folder.assign(self, n);
      folder.erase(folder.find_last_of(L"\\/") + 1);
    }
    result = Register(folder);
  } else if (verb == L"/unregister") {
    result = Unregister();
  } else {
    fwprintf(stderr, L"usage: VantraRegister.exe /register [folder] | /unregister\n");
    result = 2;
  }
  LocalFree(argv);
  return result;
}
