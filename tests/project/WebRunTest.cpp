// The run of a web project up to the "Run Web Service" dialog: the URL, the copy of the scripts,
// and the parameters dialog when no host is set yet.
#include <gtest/gtest.h>
#include <string>
#include "CopyFolder.h"
#include "DialogDriver.h"
#include "EngineRegistration.h"
#include "ProjectFixture.h"
#include "TComPtr.h"
#include "WebServiceDialog.h"
#include "resource.h"

namespace {
// A path written inside a JSON string (the test folders' paths are ASCII).
std::string JsonPath(const std::wstring& path) {
  std::string text;
  // Backslashes are doubled for JSON, and each character is narrowed by a plain cast.
  for (wchar_t c : path) text += c == L'\\' ? std::string("\\\\") : std::string(1, static_cast<char>(c));
  return text;
}

std::wstring Text(RStr s) { return s ? std::wstring(RStrChars(s), RStrLength(s)) : L"<none>"; }

// What the run handed to the web-service dialog.
struct Handed {
  int calls = 0;
  HWND owner = nullptr;
  std::wstring url;
  bool copiedBefore = false;
};
// Globals, because Capture is a plain function with no context pointer.
Handed g_handed;
std::wstring g_copiedFile;

HRESULT Capture(HINSTANCE, HWND owner, IJSONObject*, RStr url) {
  ++g_handed.calls;
  g_handed.owner = owner;
  g_handed.url = Text(url);
  // Records whether the copied file already existed when the dialog was reached, which proves the
  // copy came first.
  g_handed.copiedBefore = !g_copiedFile.empty() && GetFileAttributesW(g_copiedFile.c_str()) != INVALID_FILE_ATTRIBUTES;
  return S_OK;
}

TEST(WebRunUrl, HostWithAndWithoutTrailingSlash) {
  const struct {
    const wchar_t* host;
    const wchar_t* url;
  } cases[] = {
      {L"http://webhost/shop", L"http://webhost/shop/main.asp"},
      {L"http://webhost/shop/", L"http://webhost/shop/main.asp"},
      {L"https://h", L"https://h/main.asp"},
      {L"/", L"/main.asp"},
  };
  for (const auto& c : cases) {
    RStr host = 0, url = 0;
    RStrCreate(static_cast<unsigned>(wcslen(c.host)), c.host, &host);
    EXPECT_EQ(S_OK, MakeWebRunUrl(host, L"main.asp", &url));
    EXPECT_EQ(c.url, Text(url));
    RStrRelease(host);
    RStrRelease(url);
  }
  RStr empty = 0, url = 0;
  RStrCreate(0, L"", &empty);
  // An empty host is rejected.
  EXPECT_EQ(E_INVALIDARG, MakeWebRunUrl(empty, L"main.asp", &url));
  RStrRelease(empty);
}

class WebRunTest : public ProjectFixture {
 protected:
  void SetUp() override {
    ProjectFixture::SetUp();
    g_handed = Handed();
    g_copiedFile.clear();
    // Every test starts with an empty record, and the dialog is replaced by Capture until TearDown
    // puts the previous function back.
    previous = SetWebServiceDialogFunction(Capture);
  }
  void TearDown() override {
    SetWebServiceDialogFunction(previous);
    ProjectFixture::TearDown();
  }
  // main.asp is the default page, and pages\other.asp is a file in a subfolder. The given members
  // are placed right after the target.
  void Open(const std::string& members) {
    CreateDirectoryW(folder.Path(L"pages").c_str(), nullptr);
    WriteUtf8(L"main.asp", "<% x %>");
    WriteUtf8(L"pages\\other.asp", "<% y %>");
    std::wstring path = WriteUtf8(L"demo.vtproj", "{\"target\": \"web\"" + members +
                                                      ", \"files\": [{\"path\": \".\\\\main.asp\", \"default\": true},"
                                                      " {\"path\": \".\\\\pages\\\\other.asp\"}]}");
    ASSERT_EQ(S_OK, OpenProject(path));
  }
  // The file goes first, because RemoveDirectoryW removes only an empty folder.
  void RemoveFolders() {
    DeleteFileW(folder.Path(L"pages\\other.asp").c_str());
    RemoveDirectoryW(folder.Path(L"pages").c_str());
  }
  // "copyPath" naming the copy folder, which lies outside the project folder.
  std::string OutMember() const {
    return "\"copyPath\": \"" + JsonPath(out.path()) + "\"";
  }

  EngineRegistration registration;
  WebServiceDialogFunction previous = nullptr;
  TempFolder out{L"vt_web_out"};
};

TEST_F(WebRunTest, TheDialogOpensOnTheScriptsUrl) {
  Open(", \"webHost\": \"http://webhost/shop\"");
  EXPECT_EQ(S_OK, project->StartWithoutDebugging());
  EXPECT_EQ(1, g_handed.calls);
  EXPECT_EQ(L"http://webhost/shop/main.asp", g_handed.url);
  EXPECT_EQ(project->Window(), g_handed.owner);
  // A web run writes no _run.cmd into the project folder.
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(folder.Path(L"_run.cmd").c_str()));
  RemoveFolders();
}

TEST_F(WebRunTest, TheRunWebServiceDialogItselfOpens) {
  SetWebServiceDialogFunction(nullptr);  // the real dialog
  Open(", \"webHost\": \"http://webhost/shop\"");
  HWND owner = nullptr;
  // Presses Cancel in the dialog of this title and records its owner.
  DialogDriver driver(L"Run Web Service", [&](HWND dialog) {
    owner = GetWindow(dialog, GW_OWNER);
    DialogDriver::Press(dialog, IDCANCEL);
  });
  EXPECT_EQ(S_OK, project->StartWithoutDebugging());
  EXPECT_TRUE(driver.Ran());
  // The dialog is owned by the project window's root window.
  EXPECT_EQ(GetAncestor(project->Window(), GA_ROOT), owner);
  RemoveFolders();
}

TEST_F(WebRunTest, ScriptsAreCopiedFirstWhenAsked) {
  Open(", \"webHost\": \"http://h/\", " + OutMember() + ", \"copyWebPath\": true");
  // other.asp is expected directly in the copy folder, with no pages subfolder.
  g_copiedFile = out.Path(L"other.asp");
  EXPECT_EQ(S_OK, project->StartWithoutDebugging());
  EXPECT_EQ(1, g_handed.calls);
  EXPECT_TRUE(g_handed.copiedBefore);  // files from subfolders land directly in the copy folder
  // The default page is copied byte for byte.
  EXPECT_EQ(ReadFile(folder.Path(L"main.asp")), ReadFile(out.Path(L"main.asp")));
  RemoveFolders();
}

TEST_F(WebRunTest, FailuresStopBeforeTheDialog) {
  const struct {
    std::string members;
    HRESULT expected;
  } cases[] = {
      {", \"webHost\": \"\"", E_INVALIDARG},
      {", \"webHost\": \"http://h/\", \"copyPath\": \"" + JsonPath(out.Path(L"missing")) + "\", \"copyWebPath\": true",
       static_cast<HRESULT>(0x80070003)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.members);
    Open(c.members);
    DialogAnswer answer(L"Run Error", IDOK);
    EXPECT_EQ(c.expected, project->StartWithoutDebugging());
    Sleep(100);
    wchar_t expected[100];
    // The message shows the HRESULT as eight uppercase hex digits.
    swprintf(expected, 100, L"Failed to run your project due to error %.8X!", static_cast<unsigned>(c.expected));
    EXPECT_EQ(expected, answer.Message());
  }
  // In neither case is the web-service dialog reached.
  EXPECT_EQ(0, g_handed.calls);
  RemoveFolders();
}

TEST_F(WebRunTest, WithoutAHostTheParametersComeFirst) {
  Open("");
  // Cancel ends the run without a word.
  {
    DialogDriver cancel(L"Web Service Parameters", [](HWND dialog) { DialogDriver::Press(dialog, IDCANCEL); });
    DialogAnswer error(L"Run Error", IDOK);
    EXPECT_EQ(E_ABORT, project->StartWithoutDebugging());
    EXPECT_TRUE(cancel.Ran());
    // The error box is checked only after a 300 ms wait and after closing the project.
    Sleep(300);
    CloseProject();
    EXPECT_FALSE(error.Answered());
  }
  EXPECT_EQ(0, g_handed.calls);
  // OK stores the host, saves the project and the run goes on to the dialog.
  Open("");
  DialogDriver ok(L"Web Service Parameters", [](HWND dialog) {
    DialogDriver::SetText(dialog, IDC_WEB_HOST, L"http://webhost/demo");
    DialogDriver::Press(dialog, IDOK);
  });
  EXPECT_EQ(S_OK, project->StartWithoutDebugging());
  EXPECT_EQ(1, g_handed.calls);
  EXPECT_EQ(L"http://webhost/demo/main.asp", g_handed.url);
  std::vector<BYTE> saved = ReadFile(folder.Path(L"demo.vtproj"));
  // OK saved the typed host into the project file.
  EXPECT_NE(std::string::npos, std::string(saved.begin(), saved.end()).find("\"webHost\": \"http://webhost/demo\""));
  RemoveFolders();
}

TEST(CopyScripts, AnUnchangedDestinationIsNotCopiedAgain) {
  TempFolder folder{L"vt_copy"};
  const std::wstring source = folder.Path(L"a.asp"), destination = folder.Path(L"b.asp");
  // Writes the text with no mark, replacing any earlier contents.
  auto write = [](const std::wstring& path, const char* text) {
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD n = 0;
    WriteFile(f, text, static_cast<DWORD>(strlen(text)), &n, nullptr);
    CloseHandle(f);
  };
  // Sets only the last-write time, using a fixed high part and the given low part.
  auto setTime = [](const std::wstring& path, DWORD low) {
    HANDLE f = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    FILETIME time = {low, 0x01D00000};
    SetFileTime(f, nullptr, nullptr, &time);
    CloseHandle(f);
  };
  write(source, "12345");
  setTime(source, 1000);
  EXPECT_TRUE(IsCopyNeeded(source.c_str(), destination.c_str()));  // no destination yet
  write(destination, "abcde");
  setTime(destination, 1000);
  // Contents are not compared: "12345" and "abcde" have the same size and time.
  EXPECT_FALSE(IsCopyNeeded(source.c_str(), destination.c_str()));  // same size and time
  setTime(destination, 2000);
  EXPECT_TRUE(IsCopyNeeded(source.c_str(), destination.c_str()));  // another time
  write(destination, "abcdef");
  setTime(destination, 1000);
  EXPECT_TRUE(IsCopyNeeded(source.c_str(), destination.c_str()));  // another size
  // A missing source also counts as needing a copy.
  EXPECT_TRUE(IsCopyNeeded(folder.Path(L"missing.asp").c_str(), destination.c_str()));
}

TEST_F(WebRunTest, CopyingSkipsUnchangedFilesAndReplacesChangedOnes) {
  Open(", " + OutMember());
  ASSERT_EQ(S_OK, project->CopyScriptFilesToPath());
  // Same size and time, other bytes: left alone. A changed source: copied again.
  const std::wstring copy = out.Path(L"main.asp");
  // The first copy is overwritten with different bytes, its size is left as the test's comment
  // describes, and its last-write time is set to the source's.
  HANDLE f = CreateFileW(copy.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  FILETIME created, accessed, written;
  HANDLE src = CreateFileW(folder.Path(L"main.asp").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  GetFileTime(src, &created, &accessed, &written);
  CloseHandle(src);
  DWORD n = 0;
  const char same[] = "\xEF\xBB\xBF<% z %>";
  ::WriteFile(f, same, sizeof(same) - 1, &n, nullptr);
  SetFileTime(f, nullptr, nullptr, &written);
  CloseHandle(f);
  // Changes the source of other.asp.
  WriteUtf8(L"pages\\other.asp", "<% changed %>");
  ASSERT_EQ(S_OK, project->CopyScriptFilesToPath());
  std::vector<BYTE> kept = ReadFile(copy);
  EXPECT_EQ(std::string(same), std::string(kept.begin(), kept.end()));
  std::vector<BYTE> replaced = ReadFile(out.Path(L"other.asp"));
  EXPECT_EQ("\xEF\xBB\xBF<% changed %>", std::string(replaced.begin(), replaced.end()));
  RemoveFolders();
}
TEST_F(WebRunTest, ACopyFolderInsideTheProjectIsRefusedAndTheSourcesStayAsTheyWere) {
  // A page of the same name in a subfolder would land on the default page.
  CreateDirectoryW(folder.Path(L"admin").c_str(), nullptr);
  WriteUtf8(L"default.asp", "<% the default page %>");
  WriteUtf8(L"admin\\default.asp", "<% the admin page %>");
  const std::string projectFolder = JsonPath(folder.path());
  // Each string is written into the JSON as it stands. A nullptr marks the final pass, which uses
  // the project folder's full path.
  const char* copyPaths[] = {".", ".\\\\", "", ".\\\\admin", "admin\\\\..", nullptr};
  for (const char** typed = copyPaths; ; ++typed) {
    std::string copyPath = *typed ? *typed : projectFolder;  // last: the project folder by its full path
    SCOPED_TRACE(copyPath);
    const std::vector<BYTE> page = ReadFile(folder.Path(L"default.asp")), admin = ReadFile(folder.Path(L"admin\\default.asp"));
    std::wstring path = WriteUtf8(L"demo.vtproj", "{\"target\": \"web\", \"webHost\": \"http://h/\", \"copyPath\": \"" +
                                                      copyPath + "\", \"copyWebPath\": true, \"files\": ["
                                                      "{\"path\": \".\\\\default.asp\", \"default\": true},"
                                                      " {\"path\": \".\\\\admin\\\\default.asp\"}]}");
    ASSERT_EQ(S_OK, OpenProject(path));
    {
      DialogAnswer answer(L"Run Error", IDOK);
      // Each spelling is refused with this code before anything is copied.
      EXPECT_EQ(static_cast<HRESULT>(0x8007010A), project->StartWithoutDebugging());
      Sleep(100);
      EXPECT_EQ(L"Failed to run your project due to error 8007010A!", answer.Message());
    }
    EXPECT_EQ(page, ReadFile(folder.Path(L"default.asp")));
    EXPECT_EQ(admin, ReadFile(folder.Path(L"admin\\default.asp")));
    // No copy of admin was made inside admin.
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(folder.Path(L"admin\\admin").c_str()));
    CloseProject();
    // Stops after the full-path pass.
    if (!*typed) break;
  }
  EXPECT_EQ(0, g_handed.calls);
}

TEST(CopyScripts, AFileIsNeverCopiedOntoItself) {
  TempFolder folder{L"vt_copy_self"};
  const std::wstring file = folder.Path(L"a.asp");
  HANDLE f = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  CloseHandle(f);
  CreateDirectoryW(folder.Path(L"sub").c_str(), nullptr);
  EXPECT_TRUE(IsSameFile(file.c_str(), file.c_str()));
  // Letter case does not matter, and ".." is resolved.
  EXPECT_TRUE(IsSameFile(file.c_str(), folder.Path(L"sub\\..\\A.ASP").c_str()));
  EXPECT_FALSE(IsSameFile(file.c_str(), folder.Path(L"sub\\a.asp").c_str()));
  // A folder is not the same as a file.
  EXPECT_FALSE(IsSameFile(file.c_str(), folder.Path(L"sub").c_str()));
}

TEST(CopyScripts, TheCopyFolderMustLieOutsideTheProjectFolder) {
  TempFolder folder{L"vt_copy_check"};
  CreateDirectoryW(folder.Path(L"web").c_str(), nullptr);
  const std::wstring project = folder.Path(L"web");
  const struct {
    std::wstring copy;
    HRESULT expected;
  } cases[] = {
      {project, kCopyIntoProject},
      {project + L"\\", kCopyIntoProject},
      {project + L"\\admin", kCopyIntoProject},
      {folder.Path(L"WEB\\x\\..\\admin"), kCopyIntoProject},
      {folder.Path(L"web2"), S_OK},
      {folder.path(), S_OK},
      {folder.Path(L"other"), S_OK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.copy));
    // The project folder is passed with a trailing backslash.
    EXPECT_EQ(c.expected, CheckCopyFolder((project + L"\\").c_str(), c.copy.c_str()));
  }
}
}  // namespace
