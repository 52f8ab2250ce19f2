// "Run Parameters" and "Web Service Parameters": what they show and what OK stores, driven from a
// second thread.
#include <gtest/gtest.h>
#include <string>
#include "DialogDriver.h"
#include "EngineRegistration.h"
#include "ProjectFixture.h"
#include "ResolvePath.h"
#include "TComPtr.h"
#include "resource.h"

namespace {
// Escapes backslashes and double quotes. Each wide character becomes one char by a plain cast.
std::string Json(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) {
    if (c == L'\\' || c == L'"') out += '\\';
    out += static_cast<char>(c);
  }
  return out;
}

class RunParamsDlgTest : public ProjectFixture {
 protected:
  // Open("\"target\": \"vrx\"") writes {"target": "vrx", "files": [{"path": ".\\main.vantra",
  // "default": true}]}, with a byte-order mark, beside a one-byte main.vantra. An empty members
  // string leaves out the comma.
  void Open(const std::string& members) {
    WriteUtf8(L"main.vantra", "x");
    std::wstring path = WriteUtf8(L"demo.vtproj", "{" + members + (members.empty() ? "" : ", ") +
                                                      "\"files\": [{\"path\": \".\\\\main.vantra\", \"default\": true}]}");
    // A failing ASSERT here only returns from this helper, so the calling test carries on.
    ASSERT_EQ(S_OK, OpenProject(path));
  }
  // The member's string, "<absent>" or "<not a string>".
  std::wstring Member(const wchar_t* key) {
    TComPtr<IJSONValue> value;
    // Reads the project's live JSON document, not the file on disk, so it shows what the dialog
    // stored even when saving failed.
    if (FAILED(project->Document()->FindMember(key, &value))) return L"<absent>";
    RStr text = 0;
    if (FAILED(value->GetString(&text))) {
      bool flag = false;
      // Booleans such as "copyWebPath" are reported as "<true>" or "<false>", so a single
      // comparison can check them.
      if (SUCCEEDED(value->GetBoolean(&flag))) return flag ? L"<true>" : L"<false>";
      return L"<not a string>";
    }
    // Built from the explicit length, not from a terminator. The RStr is released once it has been
    // copied.
    std::wstring result(RStrChars(text), RStrLength(text));
    RStrRelease(text);
    return result;
  }
  // The raw bytes of demo.vtproj, byte-order mark included. Tests search it for members or compare
  // it before and after a dialog.
  std::string Saved() {
    std::vector<BYTE> bytes = ReadFile(folder.Path(L"demo.vtproj"));
    return std::string(bytes.begin(), bytes.end());
  }
  // The folder a run would start in for the stored "startDir".
  std::wstring RunFolder() {
    // The trailing backslash makes the base a folder. ResolvePath allocates the result, which is
    // freed with free.
    std::wstring base = folder.path() + L"\\";
    std::wstring stored = Member(L"startDir");
    wchar_t* resolved = nullptr;
    int length = 0;
    if (FAILED(ResolvePath(base.c_str(), static_cast<int>(base.size()), stored.c_str(), static_cast<int>(stored.size()),
                           &resolved, &length)))
      return L"<failed>";
    std::wstring result(resolved, static_cast<size_t>(length));
    free(resolved);
    return result;
  }

  EngineRegistration registration;
};

TEST_F(RunParamsDlgTest, EmptySettingsShowEmptyFieldsAndOkStoresThem) {
  Open("\"target\": \"vrx\"");
  std::wstring engine, args = L"?", startDir = L"?";
  // The callback runs against the dialog while EditRunParameters is blocked in it. The captured
  // locals must outlive the call, and Ran tells whether the dialog was seen.
  DialogDriver driver(L"Run Parameters", [&](HWND dialog) {
    engine = DialogDriver::Text(dialog, IDC_INSTALLED_ENGINE);
    args = DialogDriver::Text(dialog, IDC_RUN_ARGS);
    startDir = DialogDriver::Text(dialog, IDC_START_DIR);
    DialogDriver::Press(dialog, IDOK);
  });
  EXPECT_EQ(S_OK, project->EditRunParameters());
  EXPECT_TRUE(driver.Ran());
  EXPECT_EQ(EngineRegistration::ConsoleEngine(), engine);
  EXPECT_EQ(L"", args);
  EXPECT_EQ(L"", startDir);
  EXPECT_EQ(L"", Member(L"args"));
  EXPECT_EQ(L"", Member(L"startDir"));
  // Checks the file on disk as well, in the "name": value spacing the save writes.
  EXPECT_NE(std::string::npos, Saved().find("\"args\": \"\""));
}

TEST_F(RunParamsDlgTest, OkWithoutChangesKeepsTheRunFolder) {
  // Lets the ".\\data" case name a folder that really exists.
  CreateDirectoryW(folder.Path(L"data").c_str(), nullptr);
  const struct {
    std::string stored;
    std::wstring shown;
    std::wstring storedAgain;
  } cases[] = {
      {".\\\\", folder.path() + L"\\", L".\\"},
      {".\\\\data", folder.Path(L"data"), L".\\data"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    // Each round reopens the project, because OpenProject closes the previous one.
    Open("\"target\": \"vrx\", \"args\": \"-a\", \"startDir\": \"" + c.stored + "\"");
    std::wstring before = RunFolder();
    std::wstring shown;
    DialogDriver driver(L"Run Parameters", [&](HWND dialog) {
      shown = DialogDriver::Text(dialog, IDC_START_DIR);
      DialogDriver::Press(dialog, IDOK);
    });
    EXPECT_EQ(S_OK, project->EditRunParameters());
    EXPECT_EQ(c.shown, shown);
    EXPECT_EQ(c.storedAgain, Member(L"startDir"));
    // OK without edits converts the shown absolute folder back to the stored relative form, so a
    // run starts in the same folder.
    EXPECT_EQ(before, RunFolder());
    EXPECT_EQ(L"-a", Member(L"args"));
  }
  RemoveDirectoryW(folder.Path(L"data").c_str());
}

TEST_F(RunParamsDlgTest, TypedFoldersAreStoredRelativeWhereTheyCanBe) {
  const struct {
    std::wstring typed;
    std::wstring stored;
    std::wstring shownAgain;
  } cases[] = {
      {folder.Path(L"sub\\deeper"), L".\\sub\\deeper", folder.Path(L"sub\\deeper")},
      {L"Q:\\elsewhere", L"Q:\\elsewhere", L"Q:\\elsewhere"},  // another drive: as typed
      {L"relative\\typed", L"relative\\typed", folder.Path(L"relative\\typed")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.typed));
    Open("\"target\": \"wvrx\", \"args\": \"\", \"startDir\": \"\"");
    DialogDriver driver(L"Run Parameters", [&](HWND dialog) {
      DialogDriver::SetText(dialog, IDC_START_DIR, c.typed);
      // Quotes and & are stored as typed. The check below reads them back after the second dialog.
      DialogDriver::SetText(dialog, IDC_RUN_ARGS, L"\"quoted arg\" & more");
      DialogDriver::Press(dialog, IDOK);
    });
    EXPECT_EQ(S_OK, project->EditRunParameters());
    EXPECT_EQ(c.stored, Member(L"startDir"));
    std::wstring shown;
    DialogDriver again(L"Run Parameters", [&](HWND dialog) {
      shown = DialogDriver::Text(dialog, IDC_START_DIR);
      // Cancel after only reading returns S_OK and keeps what the first dialog stored.
      DialogDriver::Press(dialog, IDCANCEL);
    });
    EXPECT_EQ(S_OK, project->EditRunParameters());
    EXPECT_EQ(c.shownAgain, shown);
    EXPECT_EQ(L"\"quoted arg\" & more", Member(L"args"));
  }
}

TEST_F(RunParamsDlgTest, CancelLeavesEverythingAndReturnsOk) {
  // Made after the fixture's own registration, with false. The run dialog then shows no engine.
  EngineRegistration none(false);
  Open("\"target\": \"vrx\", \"args\": \"keep\", \"startDir\": \"\"");
  std::string before = Saved();
  std::wstring engine = L"?";
  DialogDriver driver(L"Run Parameters", [&](HWND dialog) {
    engine = DialogDriver::Text(dialog, IDC_INSTALLED_ENGINE);
    DialogDriver::SetText(dialog, IDC_RUN_ARGS, L"changed");
    DialogDriver::Press(dialog, IDCANCEL);
  });
  EXPECT_EQ(S_OK, project->EditRunParameters());
  EXPECT_EQ(L"", engine);  // no engine registered: the field stays empty
  EXPECT_EQ(L"keep", Member(L"args"));
  // The file's bytes are identical, so Cancel wrote nothing.
  EXPECT_EQ(before, Saved());
}

TEST_F(RunParamsDlgTest, WebHostNeedsAnHttpScheme) {
  const struct {
    const wchar_t* host;
    bool accepted;
  } cases[] = {
      {L"http://localhost/site", true},
      {L"HTTPS://SERVER/app/", true},
      {L"hTtP://x", true},
      {L"ftp://server/", false},
      {L"server/site", false},
      {L"http:/server", false},
      {L"https:", false},
      {L"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.host)));
    Open("\"target\": \"web\"");
    bool stayedOpen = false;
    std::wstring proposed;
    DialogDriver driver(L"Web Service Parameters", [&](HWND dialog) {
      proposed = DialogDriver::Text(dialog, IDC_WEB_HOST);
      DialogDriver::SetText(dialog, IDC_WEB_HOST, c.host);
      // Press returns true when the dialog is still open after the click, meaning OK was refused.
      // Cancel then closes it.
      stayedOpen = DialogDriver::Press(dialog, IDOK);
      if (stayedOpen) DialogDriver::Press(dialog, IDCANCEL);
    });
    HRESULT hr = project->EditRunParameters();
    // With no "webHost" in the project, the box starts with this proposal.
    EXPECT_EQ(L"http://localhost:8080/", proposed);
    EXPECT_EQ(!c.accepted, stayedOpen);
    // Unlike the run dialog, cancelling the web dialog makes EditRunParameters return E_ABORT. A
    // refused host therefore stores nothing.
    EXPECT_EQ(c.accepted ? S_OK : E_ABORT, hr);
    EXPECT_EQ(c.accepted ? std::wstring(c.host) : std::wstring(L"<absent>"), Member(L"webHost"));
  }
}

TEST_F(RunParamsDlgTest, TheCopyBoxAndItsFolder) {
  TempFolder outFolder{L"vt_copy_out"};  // beside the project folder
  const std::wstring out = outFolder.path();
  // Both temporary folders share a parent, so an out path ending in \leaf is stored as ..\leaf.
  const std::wstring stored = L"..\\" + out.substr(out.rfind(L'\\') + 1);
  // Checked with an existing folder: stored relative, with "copyWebPath" true.
  Open("\"target\": \"web\", \"webHost\": \"http://h/\"");
  std::wstring engine;
  DialogDriver check(L"Web Service Parameters", [&](HWND dialog) {
    engine = DialogDriver::Text(dialog, IDC_INSTALLED_ENGINE);
    DialogDriver::SetText(dialog, IDC_COPY_PATH, out);
    SendDlgItemMessageW(dialog, IDC_COPY_WEB_PATH, BM_SETCHECK, BST_CHECKED, 0);
    DialogDriver::Press(dialog, IDOK);
  });
  EXPECT_EQ(S_OK, project->EditRunParameters());
  EXPECT_EQ(EngineRegistration::WebEngineDll(), engine);
  EXPECT_EQ(stored, Member(L"copyPath"));
  EXPECT_EQ(L"<true>", Member(L"copyWebPath"));
  EXPECT_NE(std::string::npos, Saved().find("\"copyWebPath\": true"));

  // Shown again: the box checked, the folder absolute. Unchecking removes the flag, keeps the folder.
  bool wasChecked = false;
  std::wstring shownFolder;
  DialogDriver uncheck(L"Web Service Parameters", [&](HWND dialog) {
    wasChecked = IsDlgButtonChecked(dialog, IDC_COPY_WEB_PATH) == BST_CHECKED;
    shownFolder = DialogDriver::Text(dialog, IDC_COPY_PATH);
    SendDlgItemMessageW(dialog, IDC_COPY_WEB_PATH, BM_SETCHECK, BST_UNCHECKED, 0);
    DialogDriver::Press(dialog, IDOK);
  });
  EXPECT_EQ(S_OK, project->EditRunParameters());
  EXPECT_TRUE(wasChecked);
  EXPECT_EQ(out, shownFolder);
  EXPECT_EQ(L"<absent>", Member(L"copyWebPath"));
  EXPECT_EQ(stored, Member(L"copyPath"));

  // Checked with a folder that does not exist: OK is refused and nothing changes.
  bool stayedOpen = false;
  // The new host is typed in the same dialog whose OK is refused, so it must not be stored either.
  DialogDriver missing(L"Web Service Parameters", [&](HWND dialog) {
    DialogDriver::SetText(dialog, IDC_COPY_PATH, folder.Path(L"missing"));
    DialogDriver::SetText(dialog, IDC_WEB_HOST, L"http://other/");
    SendDlgItemMessageW(dialog, IDC_COPY_WEB_PATH, BM_SETCHECK, BST_CHECKED, 0);
    stayedOpen = DialogDriver::Press(dialog, IDOK);
    if (stayedOpen) DialogDriver::Press(dialog, IDCANCEL);
  });
  EXPECT_EQ(E_ABORT, project->EditRunParameters());
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(stored, Member(L"copyPath"));
  EXPECT_EQ(L"http://h/", Member(L"webHost"));
  EXPECT_EQ(L"<absent>", Member(L"copyWebPath"));
}

TEST_F(RunParamsDlgTest, ACopyFolderInsideTheProjectIsRefusedWithAMessage) {
  CreateDirectoryW(folder.Path(L"admin").c_str(), nullptr);
  TempFolder outFolder{L"vt_copy_out"};
  const std::wstring leaf = outFolder.path().substr(outFolder.path().rfind(L'\\') + 1);
  const struct {
    std::wstring typed;
    bool accepted;
  } cases[] = {
      {folder.path(), false},
      {folder.Path(L"admin"), false},
      {L".", false},
      {L"admin", false},
      // Read against the project folder, not against the process's current folder.
      {L"..\\" + leaf, true},
  };
  // The working directory is moved to the system folder so that "." and "admin" would resolve
  // elsewhere if they were read against it. It is restored after the loop.
  wchar_t current[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, current);
  wchar_t elsewhere[MAX_PATH];
  GetSystemDirectoryW(elsewhere, MAX_PATH);
  SetCurrentDirectoryW(elsewhere);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.typed));
    Open("\"target\": \"web\", \"webHost\": \"http://h/\"");
    bool stayedOpen = false;
    // Answers the "Copy Scripts" message that a refused folder shows. It is constructed before the
    // driver, so its thread is already watching when the dialog opens.
    DialogAnswer message(L"Copy Scripts", IDOK);
    DialogDriver driver(L"Web Service Parameters", [&](HWND dialog) {
      DialogDriver::SetText(dialog, IDC_COPY_PATH, c.typed);
      SendDlgItemMessageW(dialog, IDC_COPY_WEB_PATH, BM_SETCHECK, BST_CHECKED, 0);
      stayedOpen = DialogDriver::Press(dialog, IDOK);
      if (stayedOpen) DialogDriver::Press(dialog, IDCANCEL);
    });
    EXPECT_EQ(c.accepted ? S_OK : E_ABORT, project->EditRunParameters());
    Sleep(100);
    CloseProject();
    EXPECT_EQ(!c.accepted, stayedOpen);
    // The message only appears for refused folders, so Answered must match the refusals.
    EXPECT_EQ(!c.accepted, message.Answered());
    EXPECT_EQ(c.accepted, Saved().find("\"copyWebPath\": true") != std::string::npos);
  }
  SetCurrentDirectoryW(current);
}

TEST_F(RunParamsDlgTest, AProjectFileThatCannotBeSavedSaysSo) {
  // Each target opens its own dialog, so both drivers are made and only one of them finds a
  // dialog.
  for (const char* members : {"\"target\": \"vrx\"", "\"target\": \"web\", \"webHost\": \"http://h/\""}) {
    SCOPED_TRACE(members);
    Open(members);
    const std::wstring file = folder.Path(L"demo.vtproj");
    const std::string before = Saved();
    SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY);
    HRESULT hr;
    {
      DialogAnswer answer(L"File Error", IDOK);
      DialogDriver ok(L"Run Parameters", [](HWND dialog) { DialogDriver::Press(dialog, IDOK); });
      DialogDriver webOk(L"Web Service Parameters", [](HWND dialog) { DialogDriver::Press(dialog, IDOK); });
      hr = project->EditRunParameters();
      Sleep(100);
      CloseProject();
      EXPECT_TRUE(answer.Answered());
      EXPECT_EQ(L"Failed to save the run parameters to the project file!  Error=0x80070005", answer.Message());
    }
    // Without this, the next round's Open could not rewrite demo.vtproj, because WriteUtf8
    // replaces the file.
    SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
    // The failed save's code becomes EditRunParameters' result, and the message box shows the same
    // code.
    EXPECT_EQ(static_cast<HRESULT>(0x80070005), hr);
    EXPECT_EQ(before, Saved());
  }
}

TEST_F(RunParamsDlgTest, AWebEngineThatIsNotInstalledSaysSo) {
  EngineRegistration none(false);
  Open("\"target\": \"web\"");
  std::wstring engine;
  DialogDriver driver(L"Web Service Parameters", [&](HWND dialog) {
    engine = DialogDriver::Text(dialog, IDC_INSTALLED_ENGINE);
    DialogDriver::Press(dialog, IDCANCEL);
  });
  EXPECT_EQ(E_ABORT, project->EditRunParameters());
  // Where the run dialog leaves the field empty, the web dialog shows this text.
  EXPECT_EQ(L"NOT INSTALLED", engine);
}

TEST_F(RunParamsDlgTest, NoWindowNoDialog) {
  Open("\"target\": \"vrx\"");
  // Never opened: EditRunParameters refuses with E_INVALIDARG before showing any dialog.
  CVantraProject unopened(GetModuleHandleW(nullptr), &theme, tree);
  EXPECT_EQ(E_INVALIDARG, unopened.EditRunParameters());
}
}  // namespace
