#pragma once
#include <windows.h>
#include <string>
#include <vector>

// The stand-in engines VRX.exe and WVRX.exe of the build (testbed/engines beside bin/) and their
// registration under HKEY_CLASSES_ROOT for the test's own Wine prefix. While an object lives,
// "VantraScript" and the web engine's class key hold exactly what it wrote (or, built with
// `registered` false, nothing at all); what was there before is put back at the end of the scope.
class EngineRegistration {
 public:
  static constexpr const wchar_t* kClassId = L"{5E1D2C3B-7A40-4C1E-9B2F-0D7A4E5B6C70}";
  static constexpr const wchar_t* kBuildEngineClassKey = L"CLSID\\{B82ECA54-BD16-4300-B718-515AF48D11B6}";

  // Registers `"<folder>\VRX.exe" "%1"` and the web engine's DLL path <folder>\VantraWebEngine.dll.
  explicit EngineRegistration(bool registered = true) {
    SetAside(L"VantraScript", L"VantraScript");
    SetAside(ClassKey().c_str(), L"WebEngineClass");
    // The build's own in-process engine's class, which VantraRegister.exe writes beside the command.
    SetAside(kBuildEngineClassKey, L"BuildEngineClass");
    if (registered) {
      ok_ = SetCommandLine(L"\"" + ConsoleEngine() + L"\" \"%1\"") &&
            SetDefault(L"VantraScript\\CLSID", kClassId) &&
            SetDefault(ClassKey() + L"\\InprocServer32", WebEngineDll());
    } else {
      ok_ = true;
    }
  }
  ~EngineRegistration() {
    Restore(L"VantraScript", L"VantraScript");
    Restore(ClassKey().c_str(), L"WebEngineClass");
    Restore(kBuildEngineClassKey, L"BuildEngineClass");
  }
  EngineRegistration(const EngineRegistration&) = delete;
  EngineRegistration& operator=(const EngineRegistration&) = delete;

  bool ok() const { return ok_; }

  // Replaces the registered command line.
  static bool SetCommandLine(const std::wstring& commandLine) {
    return SetDefault(L"VantraScript\\shell\\open\\command", commandLine);
  }
  // Writes raw bytes as the default value of a key under HKEY_CLASSES_ROOT (odd counts, values
  // without a terminator).
  static bool SetDefaultBytes(const std::wstring& key, const void* bytes, DWORD count) {
    HKEY handle = nullptr;
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr) !=
        ERROR_SUCCESS)
      return false;
    bool done = RegSetValueExW(handle, nullptr, 0, REG_SZ, static_cast<const BYTE*>(bytes), count) == ERROR_SUCCESS;
    RegCloseKey(handle);
    return done;
  }
  static bool SetDefault(const std::wstring& key, const std::wstring& value) {
    return SetDefaultBytes(key, value.c_str(), static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  }

  // <build>\testbed\engines, found from the test program in <build>\bin.
  static std::wstring Folder() {
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring self(path);
    std::wstring relative = self.substr(0, self.rfind(L'\\')) + L"\\..\\testbed\\engines";
    wchar_t full[MAX_PATH];
    GetFullPathNameW(relative.c_str(), MAX_PATH, full, nullptr);
    return full;
  }
  static std::wstring ConsoleEngine() { return Folder() + L"\\VRX.exe"; }
  static std::wstring WindowedEngine() { return Folder() + L"\\WVRX.exe"; }
  static std::wstring WebEngineDll() { return Folder() + L"\\VantraWebEngine.dll"; }
  static std::wstring ClassKey() { return std::wstring(L"CLSID\\") + kClassId; }

 private:
  // One backup per object, so that registrations can nest.
  std::wstring BackupPath(const wchar_t* name) const {
    return L"Software\\VantraStudioTests\\ClassesBackup\\" + std::to_wstring(reinterpret_cast<uintptr_t>(this)) +
           L"\\" + name;
  }
  void SetAside(const wchar_t* key, const wchar_t* name) {
    std::wstring backup = BackupPath(name);
    RegDeleteTreeW(HKEY_CURRENT_USER, backup.c_str());
    HKEY source = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key, 0, KEY_READ, &source) == ERROR_SUCCESS) {
      HKEY target = nullptr;
      if (RegCreateKeyExW(HKEY_CURRENT_USER, backup.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &target, nullptr) ==
          ERROR_SUCCESS) {
        if (RegCopyTreeW(source, nullptr, target) == ERROR_SUCCESS) saved_.push_back(name);
        RegCloseKey(target);
      }
      RegCloseKey(source);
    }
    RegDeleteTreeW(HKEY_CLASSES_ROOT, key);
  }
  void Restore(const wchar_t* key, const wchar_t* name) {
    RegDeleteTreeW(HKEY_CLASSES_ROOT, key);
    std::wstring backup = BackupPath(name);
    bool saved = false;
    for (const std::wstring& s : saved_) saved = saved || s == name;
    HKEY source = nullptr, target = nullptr;
    if (saved && RegOpenKeyExW(HKEY_CURRENT_USER, backup.c_str(), 0, KEY_READ, &source) == ERROR_SUCCESS) {
      if (RegCreateKeyExW(HKEY_CLASSES_ROOT, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &target, nullptr) == ERROR_SUCCESS) {
        RegCopyTreeW(source, nullptr, target);
        RegCloseKey(target);
      }
      RegCloseKey(source);
    }
    RegDeleteTreeW(HKEY_CURRENT_USER, backup.c_str());
  }

  bool ok_ = false;
  std::vector<std::wstring> saved_;
};
