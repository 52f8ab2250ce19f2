// VantraRegister.exe and the ".vtproj" file type: a double click on a project opens it in the
// VantraStudio.exe of the registered folder; /unregister takes only what it wrote.
#include <gtest/gtest.h>

#include <string>

#include "EngineProcess.h"
#include "TempFolder.h"

namespace {

// The class keys the registration touches; both the backup and the restore loops go over exactly
// these three.
const wchar_t* const kKeys[] = {L".vtproj", L"VantraStudio.Project", L"VantraScript"};

// The class keys this test changes, set aside under the test's own key and put back at the end.
class ClassesBackup {
 public:
  ClassesBackup() {
    for (const wchar_t* key : kKeys) {
      // A backup left by an earlier run is deleted first, so a key absent now is not restored from
      // a stale copy.
      std::wstring backup = Backup(key);
      RegDeleteTreeW(HKEY_CURRENT_USER, backup.c_str());
      HKEY source = nullptr, target = nullptr;
      // A key that does not exist gets no backup, and the destructor then leaves it deleted.
      if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key, 0, KEY_READ, &source) != ERROR_SUCCESS) continue;
      if (RegCreateKeyExW(HKEY_CURRENT_USER, backup.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &target,
                          nullptr) == ERROR_SUCCESS) {
        RegCopyTreeW(source, nullptr, target);
        RegCloseKey(target);
      }
      RegCloseKey(source);
    }
    // The keys are deleted only after all three are copied, so each test starts with none of them
    // present.
    for (const wchar_t* key : kKeys) RegDeleteTreeW(HKEY_CLASSES_ROOT, key);
  }
  ~ClassesBackup() {
    for (const wchar_t* key : kKeys) {
      // Whatever the test left is removed before the copy goes back, so the restored key holds no
      // values the test added.
      RegDeleteTreeW(HKEY_CLASSES_ROOT, key);
      std::wstring backup = Backup(key);
      HKEY source = nullptr, target = nullptr;
      if (RegOpenKeyExW(HKEY_CURRENT_USER, backup.c_str(), 0, KEY_READ, &source) != ERROR_SUCCESS) continue;
      if (RegCreateKeyExW(HKEY_CLASSES_ROOT, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &target, nullptr) ==
          ERROR_SUCCESS) {
        RegCopyTreeW(source, nullptr, target);
        RegCloseKey(target);
      }
      RegCloseKey(source);
      // The backup under HKEY_CURRENT_USER is removed once it has been copied back.
      RegDeleteTreeW(HKEY_CURRENT_USER, backup.c_str());
    }
  }

 private:
  static std::wstring Backup(const wchar_t* key) { return std::wstring(L"Software\\VantraStudioTests\\Classes\\") + key; }
};

// The default value of a class key; "<absent>" when the key is not there.
std::wstring DefaultOf(const wchar_t* key) {
  wchar_t value[1024] = {};
  // The size is in bytes and leaves one wide character unused, so the value read always ends in a
  // terminator.
  LONG size = sizeof(value) - sizeof(wchar_t);
  if (RegQueryValueW(HKEY_CLASSES_ROOT, key, value, &size) != ERROR_SUCCESS) return L"<absent>";
  return value;
}

void SetDefault(const wchar_t* key, const wchar_t* value) {
  RegSetValueW(HKEY_CLASSES_ROOT, key, REG_SZ, value, static_cast<DWORD>(wcslen(value) * sizeof(wchar_t)));
}

std::wstring Quoted(const std::wstring& folder) { return L"\"" + folder.substr(0, folder.size() - 1) + L"\""; }

TEST(ProjectFileType, RegisterPointsProjectsAtTheFoldersStudioAndUnregisterRemovesIt) {
  ClassesBackup keep;
  const std::wstring bin = BinFolder();
  TProcessResult r = RunProcess(bin + L"VantraRegister.exe", L"/register " + Quoted(bin));
  ASSERT_EQ(0u, r.exitCode) << r.err;
  EXPECT_EQ(L"VantraStudio.Project", DefaultOf(L".vtproj"));
  EXPECT_EQ(L"VantraStudio Project", DefaultOf(L"VantraStudio.Project"));
  EXPECT_EQ(L"\"" + bin + L"VantraStudio.exe\" \"%1\"", DefaultOf(L"VantraStudio.Project\\shell\\open\\command"));
  EXPECT_EQ(bin + L"VantraStudio.exe,0", DefaultOf(L"VantraStudio.Project\\DefaultIcon"));
  // Registering projects also writes the engine command; here only its presence is checked.
  EXPECT_NE(L"<absent>", DefaultOf(L"VantraScript\\shell\\open\\command")) << "the engines as before";

  r = RunProcess(bin + L"VantraRegister.exe", L"/unregister");
  EXPECT_EQ(0u, r.exitCode) << r.err;
  EXPECT_EQ(L"<absent>", DefaultOf(L".vtproj"));
  EXPECT_EQ(L"<absent>", DefaultOf(L"VantraStudio.Project"));
  // Unregistering removes the VantraScript class as well as the project keys.
  EXPECT_EQ(L"<absent>", DefaultOf(L"VantraScript"));
  // A second removal finds nothing to remove and is no failure.
  r = RunProcess(bin + L"VantraRegister.exe", L"/unregister");
  EXPECT_EQ(0u, r.exitCode) << r.err;
}

TEST(ProjectFileType, AnExtensionTakenOverByAnotherProgramIsLeftToIt) {
  ClassesBackup keep;
  const std::wstring bin = BinFolder();
  ASSERT_EQ(0u, RunProcess(bin + L"VantraRegister.exe", L"/register " + Quoted(bin)).exitCode);
  // Stands in for another program that took the extension after registration.
  SetDefault(L".vtproj", L"Other.Project");
  TProcessResult r = RunProcess(bin + L"VantraRegister.exe", L"/unregister");
  EXPECT_EQ(0u, r.exitCode) << r.err;
  // Unregistering leaves an extension whose default names another class, yet still removes its own
  // project class.
  EXPECT_EQ(L"Other.Project", DefaultOf(L".vtproj"));
  EXPECT_EQ(L"<absent>", DefaultOf(L"VantraStudio.Project"));
}

TEST(ProjectFileType, AFolderWithTheEnginesAloneLeavesProjectsAsTheyAre) {
  ClassesBackup keep;
  TempFolder engines(L"vt_engines_only");
  // The folder holds VRX.exe but no VantraStudio.exe, so registering succeeds, says so on standard
  // output, and writes only the script command.
  ASSERT_TRUE(CopyFileW((BinFolder() + L"VRX.exe").c_str(), engines.Path(L"VRX.exe").c_str(), FALSE));
  TProcessResult r = RunProcess(BinFolder() + L"VantraRegister.exe", L"/register \"" + engines.path() + L"\"");
  EXPECT_EQ(0u, r.exitCode) << r.err;
  EXPECT_NE(std::string::npos, r.out.find("No VantraStudio.exe")) << r.out;
  EXPECT_EQ(L"\"" + engines.Path(L"VRX.exe") + L"\" \"%1\" %*", DefaultOf(L"VantraScript\\shell\\open\\command"));
  EXPECT_EQ(L"<absent>", DefaultOf(L".vtproj"));
  EXPECT_EQ(L"<absent>", DefaultOf(L"VantraStudio.Project"));
}

}  // namespace
