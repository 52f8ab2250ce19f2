// A project command that fails says so: a message box over the frame that names the file and
// says in words what is wrong with it. A cancelled command says nothing.
#include <string>
#include <thread>
#include "FrameFixture.h"
#include "ProjectFixture.h"
#include "resource.h"

namespace {

// Helpers that drive the frame's dialogs through DialogAnswer objects, which are set up before the
// command that shows those dialogs.
class FrameMessagesTest : public FrameFixture {
 protected:
  // Open Project with that path typed into the file dialog; the message it shows, if any.
  std::wstring OpenProjectMessage(const std::wstring& path, HRESULT* result) {
    DialogAnswer file(L"Open Project File", IDOK, path);
    // Two answers carry the same title: the file dialog takes the path, and the question that
    // follows for a name that does not exist is answered Yes.
    DialogAnswer create(L"Open Project File", IDYES);  // a name that does not exist is confirmed
    DialogAnswer message(L"Open Project", IDOK);
    *result = frame->Exec(nullptr, IDM_OPEN_PROJECT, 0, nullptr, nullptr);
    // "<no message>" when no message box appeared, so a missing message fails the prefix check
    // below.
    return message.Answered() ? message.Message() : L"<no message>";
  }
};

TEST_F(FrameMessagesTest, AProjectThatCannotBeOpenedIsNamedWithTheReason) {
  const struct {
    const wchar_t* name;
    // A missing file is tested through the path alone, without writing anything.
    const char* bytes;  // null: no such file
    // The length is needed where the bytes hold a zero: the odd case is FF FE '{' 0 '}', five
    // bytes after a UTF-16 little-endian byte order mark.
    size_t length;  // 0: up to the terminator
    const wchar_t* reason;
  } cases[] = {
      {L"missing.vtproj", nullptr, 0, L"The file does not exist."},
      {L"text.vtproj", "this is not JSON", 0, L"its text is not valid JSON"},
      {L"array.vtproj", "[1, 2]", 0, L"its JSON text is not an object"},
      {L"nofiles.vtproj", "{\"target\": \"vrx\"}", 0, L"no \"files\" list"},
      {L"object.vtproj", "{\"files\": {}}", 0, L"\"files\" value is not a list"},
      {L"number.vtproj", "{\"files\": [3]}", 0, L"element of the \"files\" list is not an object"},
      {L"path.vtproj", "{\"files\": [{\"path\": 5}]}", 0, L"has no \"path\" text"},
      {L"default.vtproj", "{\"files\": [{\"path\": \"a\", \"default\": \"yes\"}]}", 0, L"neither true nor false"},
      {L"odd.vtproj", "\xFF\xFE{\0}", 5, L"odd number of bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.name)));
    // Each case writes its file, or only builds the path for the missing one, and then goes
    // through the full Open Project command.
    std::wstring path = c.bytes ? WriteBytes(c.name, c.length ? std::string(c.bytes, c.length) : std::string(c.bytes)) : folder.Path(c.name);
    HRESULT result = S_OK;
    std::wstring message = OpenProjectMessage(path, &result);
    EXPECT_TRUE(FAILED(result));
    // A find result of 0 means that the message begins with this text.
    EXPECT_EQ(0u, message.find(L"The project cannot be opened:")) << testing::PrintToString(message);
    EXPECT_NE(std::wstring::npos, message.find(path)) << testing::PrintToString(message);
    EXPECT_NE(std::wstring::npos, message.find(c.reason)) << testing::PrintToString(message);
    // Each failure must leave the frame open and without a project, so every case starts from the
    // same state.
    EXPECT_EQ(nullptr, frame->Project());
    EXPECT_TRUE(IsWindow(Frame()));
  }
}

TEST_F(FrameMessagesTest, ACancelledOpenSaysNothing) {
  DialogAnswer file(L"Open Project File", IDCANCEL);
  DialogAnswer message(L"Open Project", IDOK);
  EXPECT_EQ(E_ABORT, frame->Exec(nullptr, IDM_OPEN_PROJECT, 0, nullptr, nullptr));
  EXPECT_TRUE(file.Answered());
  EXPECT_FALSE(message.Answered());
}

TEST_F(FrameMessagesTest, ANewProjectThatCannotBeWrittenIsNamedWithTheReason) {
  // An existing read-only file: the save dialog asks to replace it, the write is refused.
  std::wstring path = WriteBytes(L"locked.vtproj", "old");
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY);
  // The Create New Project dialog is modal on this thread while Exec runs, so a second thread
  // clicks Browse, waits for the chosen path to fill the path field, and then presses OK; each
  // wait gives up after 500 polls of 20 ms.
  std::thread driver([] {
    HWND dialog = nullptr;
    for (int i = 0; i < 500 && !(dialog = FindWindowW(L"#32770", L"Create New Project")); ++i) Sleep(20);
    // If the dialog never shows, the thread ends and the test then fails at message.Answered.
    if (!dialog) return;
    PostMessageW(dialog, WM_COMMAND, IDC_BROWSE, 0);
    wchar_t chosen[MAX_PATH] = {};
    for (int i = 0; i < 500 && !chosen[0]; ++i) {
      Sleep(20);
      GetDlgItemTextW(dialog, IDC_PROJECT_PATH, chosen, MAX_PATH);
    }
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  });
  HRESULT result = S_OK;
  std::wstring text;
  {
    DialogAnswer file(L"Create Project File", IDOK, path);
    // The file already exists, so the save dialog asks whether to replace it, and the answer is
    // Yes.
    DialogAnswer replace(L"Create Project File", IDYES);
    DialogAnswer message(L"New Project", IDOK);
    result = frame->Exec(nullptr, IDM_NEW_PROJECT, 0, nullptr, nullptr);
    // The thread is joined before the results are read, so it cannot still be posting to the
    // dialog.
    driver.join();
    ASSERT_TRUE(message.Answered());
    text = message.Message();
  }
  EXPECT_TRUE(FAILED(result));
  EXPECT_EQ(0u, text.find(L"The new project file cannot be written:")) << testing::PrintToString(text);
  EXPECT_NE(std::wstring::npos, text.find(path)) << testing::PrintToString(text);
  EXPECT_NE(std::wstring::npos, text.find(L"Access to the file was denied.")) << testing::PrintToString(text);
  EXPECT_EQ(nullptr, frame->Project());
  // Clearing read-only lets the folder be cleaned up, and the content check shows that the refused
  // write changed nothing.
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ("old", ReadBytes(L"locked.vtproj"));
}

}  // namespace
