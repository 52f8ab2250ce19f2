// The run of a web project up to the "Run Web Service" dialog: the URL, the copy of the scripts,
// and the parameters dialog when no host is set yet.
#include <gtest/gtest.h>
#include <string>
#include "DialogDriver.h"
#include "EngineRegistration.h"
#include "ProjectFixture.h"
#include "TComPtr.h"
#include "WebServiceDialog.h"
#include "resource.h"

namespace {
std::wstring Text(RStr s) { return s ? std::wstring(RStrChars(s), RStrLength(s)) : L"<none>"; }

// What the run handed to the web-service dialog.
struct Handed {
  int calls = 0;
  HWND owner = nullptr;
  std::wstring url;
  bool copiedBefore = false;
};
Handed g_handed;
std::wstring g_copiedFile;

HRESULT Capture(HINSTANCE, HWND owner, IJSONObject*, RStr url) {
  ++g_handed.calls;
  g_handed.owner = owner;
  g_handed.url = Text(url);
  g_handed.copiedBefore = !g_copiedFile.empty() && GetFileAttributesW(g_copiedFile.c_str()) != INVALID_FILE_ATTRIBUTES;
  return S_OK;
}

TEST(WebRunUrl, HostWithAndWithoutTrailingSlash) {
  const struct {
    const wchar_t* host;
    const wchar_t* url;
  } cases[] = {
      {L"http://localhost/shop", L"http://localhost/shop/main.asp"},
      {L"http://localhost/shop/", L"http://localhost/shop/main.asp"},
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
  EXPECT_EQ(E_INVALIDARG, MakeWebRunUrl(empty, L"main.asp", &url));
  RStrRelease(empty);
}

class WebRunTest : public ProjectFixture {
 protected:
  void SetUp() override {
    ProjectFixture::SetUp();
    g_handed = Handed();
    g_copiedFile.clear();
    previous = SetWebServiceDialogFunction(Capture);
  }
  void TearDown() override {
    SetWebServiceDialogFunction(previous);
    ProjectFixture::TearDown();
  }
  void Open(const std::string& members) {
    CreateDirectoryW(folder.Path(L"pages").c_str(), nullptr);
    WriteUtf8(L"main.asp", "<% x %>");
    WriteUtf8(L"pages\\other.asp", "<% y %>");
    std::wstring path = WriteUtf8(L"demo.vtproj", "{\"target\": \"web\"" + members +
                                                      ", \"files\": [{\"path\": \".\\\\main.asp\", \"default\": true},"
                                                      " {\"path\": \".\\\\pages\\\\other.asp\"}]}");
    ASSERT_EQ(S_OK, OpenProject(path));
  }
  void RemoveFolders() {
    for (const wchar_t* file : {L"pages\\other.asp", L"out\\main.asp", L"out\\other.asp"}) DeleteFileW(folder.Path(file).c_str());
    RemoveDirectoryW(folder.Path(L"pages").c_str());
    RemoveDirectoryW(folder.Path(L"out").c_str());
  }

  EngineRegistration registration;
  WebServiceDialogFunction previous = nullptr;
};

TEST_F(WebRunTest, TheDialogOpensOnTheScriptsUrl) {
  Open(", \"webHost\": \"http://localhost/shop\"");
  EXPECT_EQ(S_OK, project->StartWithoutDebugging());
  EXPECT_EQ(1, g_handed.calls);
  EXPECT_EQ(L"http://localhost/shop/main.asp", g_handed.url);
  EXPECT_EQ(project->Window(), g_handed.owner);
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(folder.Path(L"_run.cmd").c_str()));
  RemoveFolders();
}

TEST_F(WebRunTest, TheRunWebServiceDialogItselfOpens) {
  SetWebServiceDialogFunction(nullptr);  // the real dialog
  Open(", \"webHost\": \"http://localhost/shop\"");
  HWND owner = nullptr;
  DialogDriver driver(L"Run Web Service", [&](HWND dialog) {
    owner = GetWindow(dialog, GW_OWNER);
    DialogDriver::Press(dialog, IDCANCEL);
  });
  EXPECT_EQ(S_OK, project->StartWithoutDebugging());
  EXPECT_TRUE(driver.Ran());
  EXPECT_EQ(GetAncestor(project->Window(), GA_ROOT), owner);
  RemoveFolders();
}

TEST_F(WebRunTest, ScriptsAreCopiedFirstWhenAsked) {
  CreateDirectoryW(folder.Path(L"out").c_str(), nullptr);
  Open(", \"webHost\": \"http://h/\", \"copyPath\": \".\\\\out\", \"copyWebPath\": true");
  g_copiedFile = folder.Path(L"out\\other.asp");
  EXPECT_EQ(S_OK, project->StartWithoutDebugging());
  EXPECT_EQ(1, g_handed.calls);
  EXPECT_TRUE(g_handed.copiedBefore);  // files from subfolders land directly in the copy folder
  EXPECT_EQ(ReadFile(folder.Path(L"main.asp")), ReadFile(folder.Path(L"out\\main.asp")));
  RemoveFolders();
}

TEST_F(WebRunTest, FailuresStopBeforeTheDialog) {
  const struct {
    const char* members;
    HRESULT expected;
  } cases[] = {
      {", \"webHost\": \"\"", E_INVALIDARG},
      {", \"webHost\": \"http://h/\", \"copyPath\": \".\\\\missing\", \"copyWebPath\": true",
       static_cast<HRESULT>(0x80070003)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.members);
    Open(c.members);
    DialogAnswer answer(L"Run Error", IDOK);
    EXPECT_EQ(c.expected, project->StartWithoutDebugging());
    Sleep(100);
    wchar_t expected[100];
    swprintf(expected, 100, L"Failed to run your project due to error %.8X!", static_cast<unsigned>(c.expected));
    EXPECT_EQ(expected, answer.Message());
  }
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
    Sleep(300);
    CloseProject();
    EXPECT_FALSE(error.Answered());
  }
  EXPECT_EQ(0, g_handed.calls);
  // OK stores the host, saves the project and the run goes on to the dialog.
  Open("");
  DialogDriver ok(L"Web Service Parameters", [](HWND dialog) {
    DialogDriver::SetText(dialog, IDC_WEB_HOST, L"http://localhost/demo");
    DialogDriver::Press(dialog, IDOK);
  });
  EXPECT_EQ(S_OK, project->StartWithoutDebugging());
  EXPECT_EQ(1, g_handed.calls);
  EXPECT_EQ(L"http://localhost/demo/main.asp", g_handed.url);
  std::vector<BYTE> saved = ReadFile(folder.Path(L"demo.vtproj"));
  EXPECT_NE(std::string::npos, std::string(saved.begin(), saved.end()).find("\"webHost\": \"http://localhost/demo\""));
  RemoveFolders();
}

TEST(CopyScripts, AnUnchangedDestinationIsNotCopiedAgain) {
  TempFolder folder{L"vt_copy"};
  const std::wstring source = folder.Path(L"a.asp"), destination = folder.Path(L"b.asp");
  auto write = [](const std::wstring& path, const char* text) {
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD n = 0;
    WriteFile(f, text, static_cast<DWORD>(strlen(text)), &n, nullptr);
    CloseHandle(f);
  };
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
  EXPECT_FALSE(IsCopyNeeded(source.c_str(), destination.c_str()));  // same size and time
  setTime(destination, 2000);
  EXPECT_TRUE(IsCopyNeeded(source.c_str(), destination.c_str()));  // another time
  write(destination, "abcdef");
  setTime(destination, 1000);
  EXPECT_TRUE(IsCopyNeeded(source.c_str(), destination.c_str()));  // another size
  EXPECT_TRUE(IsCopyNeeded(folder.Path(L"missing.asp").c_str(), destination.c_str()));
}

TEST_F(WebRunTest, CopyingSkipsUnchangedFilesAndReplacesChangedOnes) {
  CreateDirectoryW(folder.Path(L"out").c_str(), nullptr);
  Open(", \"copyPath\": \"out\"");
  ASSERT_EQ(S_OK, project->CopyScriptFilesToPath());
  // Same size and time, other bytes: left alone. A changed source: copied again.
  const std::wstring copy = folder.Path(L"out\\main.asp");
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
  WriteUtf8(L"pages\\other.asp", "<% changed %>");
  ASSERT_EQ(S_OK, project->CopyScriptFilesToPath());
  std::vector<BYTE> kept = ReadFile(copy);
  EXPECT_EQ(std::string(same), std::string(kept.begin(), kept.end()));
  std::vector<BYTE> replaced = ReadFile(folder.Path(L"out\\other.asp"));
  EXPECT_EQ("\xEF\xBB\xBF<% changed %>", std::string(replaced.begin(), replaced.end()));
  RemoveFolders();
}
}  // namespace
