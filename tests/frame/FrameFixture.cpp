/*
 * Sets up a real CVantraStudio frame for each test and gives the tests file helpers in the
 * fixture's temporary folder. SetUpTestSuite initialises OLE and the common controls and registers
 * the window classes once per process. SetUp then creates a frame with an empty command line at
 * 800 by 600. TearDown discards its project window, destroys and releases it, and clears away the
 * quit message it leaves. OpenProjectWithModifiedFile uses WriteBytes to put a one-file project on
 * disk, loads it, opens the file and types into it.
 */
#include "FrameFixture.h"
#include <commctrl.h>
#include <ole2.h>
#include "Scrivel.h"
#include "Splitter.h"
#include "TComPtr.h"
#include "VantraProject.h"
#include "resource.h"

namespace {
HINSTANCE Instance() { return GetModuleHandleW(nullptr); }
}  // namespace

void FrameFixture::SetUpTestSuite() {
  // Class registration is once per process, so later test suites skip it.
  static bool registered = false;
  if (registered) return;
  registered = true;
  OleInitialize(nullptr);
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_TREEVIEW_CLASSES | ICC_TAB_CLASSES};
  InitCommonControlsEx(&controls);
  CSplitter::Register(Instance());
  ScrivelRegisterClass();
  CVantraProject::Register(Instance());
  CVantraStudio::Register(Instance());
}

void FrameFixture::SetUp() {
  frame = new CVantraStudio(Instance());
  ASSERT_EQ(S_OK, frame->Initialize(L"", 800, 600, SW_SHOWNORMAL));
}

void FrameFixture::TearDown() {
  if (frame->Window()) {
    frame->DiscardProjectWindow();
    DestroyWindow(frame->Window());
  }
  // Release rather than delete, because the frame is reference-counted.
  frame->Release();
  // The frame's last message asks the message loop to end; the next test has a loop of its own.
  MSG msg;
  // Removes every WM_QUIT left in the queue.
  while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
}

std::wstring FrameFixture::WriteBytes(const wchar_t* name, const std::string& bytes) {
  std::wstring path = folder.Path(name);
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  // An empty string only creates or truncates the file.
  if (!bytes.empty()) WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(f);
  return path;
}

std::string FrameFixture::ReadBytes(const wchar_t* name) {
  std::string bytes;
  HANDLE f = CreateFileW(folder.Path(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  // "<absent>" lets a missing file be told apart from an empty one.
  if (f == INVALID_HANDLE_VALUE) return "<absent>";
  char buffer[4096];
  DWORD n = 0;
  while (ReadFile(f, buffer, sizeof(buffer), &n, nullptr) && n) bytes.append(buffer, n);
  CloseHandle(f);
  return bytes;
}

void FrameFixture::OpenProjectWithModifiedFile() {
  WriteBytes(L"a.vantra", "\xEF\xBB\xBF" "alpha");
  // The doubled backslashes in the JSON text decode to the relative path .\a.vantra.
  std::wstring path = WriteBytes(L"p.vtproj", "{\"target\": \"vrx\", \"files\": [{\"path\": \".\\\\a.vantra\"}]}");
  ASSERT_EQ(S_OK, frame->LoadProject(path.c_str()));
  CVantraProject* project = frame->Project();
  ASSERT_NE(nullptr, project);
  CProjectTab* entry = project->FileTable().entries.data[0].value;
  ASSERT_EQ(S_OK, project->OpenFile(entry));
  TComPtr<IBaseWindow> editor;
  ASSERT_EQ(S_OK, project->Editor()->QueryInterface(IID_IBaseWindow, reinterpret_cast<void**>(&editor)));
  HWND editorWindow = nullptr;
  editor->GetWindow(&editorWindow);
  // The character lands before the existing text, so a save gives "1alpha".
  SendMessageW(editorWindow, WM_CHAR, L'1', 0);
  // Save is enabled only for a changed file, which makes it a check that the typing counted.
  OLECMD save = {IDM_SAVE_FILE, 0};
  project->QueryStatus(nullptr, 1, &save, nullptr);
  ASSERT_EQ(static_cast<DWORD>(OLECMDF_SUPPORTED | OLECMDF_ENABLED), save.cmdf) << "a.vantra has changes";
}
