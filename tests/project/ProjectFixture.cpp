/*
 * Prepares a plain top-level window holding a tree view, opens a CVantraProject into it, and gives
 * the tests helpers to write and read files in a temporary folder and to inspect the resulting
 * tree and file table. One-time work per test program starts OLE, GDI+ and the common controls and
 * registers the window classes. SetUp builds the frame and tree for each test, and TearDown closes
 * any open project before destroying the frame. DialogAnswer polls from its own thread for a
 * #32770 dialog with a given title and button. It can type a file name, keeps the last label text
 * and posts the button's click, so that a modal call on the test thread can return.
 */
#include "ProjectFixture.h"
#include <ole2.h>
#include "BaseWindow.h"
#include "GdiPlusHeaders.h"
#include "TComPtr.h"

namespace {
// Both the class registrations and the window creations below use this module handle, so they
// always refer to the same module.
HINSTANCE Instance() { return GetModuleHandleW(nullptr); }

// Reads the label with TVM_GETITEMW into a 260-character buffer, so longer labels come back cut. A
// failed call leaves the zero-filled buffer, which gives an empty string.
std::wstring ItemText(HWND tree, HTREEITEM item) {
  wchar_t text[260] = {};
  TVITEMW tv{};
  tv.mask = TVIF_TEXT;
  tv.hItem = item;
  tv.pszText = text;
  tv.cchTextMax = 260;
  SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
  return text;
}
}  // namespace

void ProjectFixture::SetUpTestSuite() {
  // gtest calls SetUpTestSuite once per suite, and more than one suite derives from this fixture.
  // The static flag keeps the initialisation and the class registrations to the first call.
  static bool registered = false;
  if (registered) return;
  registered = true;
  OleInitialize(nullptr);
  // The input and the token are static so they outlive this function.
  static Gdiplus::GdiplusStartupInput gdiplusInput;
  static ULONG_PTR gdiplusToken = 0;
  Gdiplus::GdiplusStartup(&gdiplusToken, &gdiplusInput, nullptr);
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_TREEVIEW_CLASSES | ICC_TAB_CLASSES};
  InitCommonControlsEx(&controls);
  ScrivelRegisterClass();
  CVantraProject::Register(Instance());
  WNDCLASSW frame{};
  frame.lpfnWndProc = DefWindowProcW;
  frame.hInstance = Instance();
  frame.lpszClassName = L"ProjectTestFrame";
  RegisterClassW(&frame);
}

void ProjectFixture::SetUp() {
  // 800 by 600 leaves room for the 150-pixel tree on the left and the {150, 0, 800, 560} rectangle
  // that OpenProject gives the project.
  parent = CreateWindowExW(0, L"ProjectTestFrame", L"test", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 800, 600,
                           nullptr, nullptr, Instance(), nullptr);
  ASSERT_NE(nullptr, parent);
  tree = CreateWindowExW(0, WC_TREEVIEWW, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 150, 600, parent, nullptr, Instance(),
                         nullptr);
  ASSERT_NE(nullptr, tree);
}

void ProjectFixture::TearDown() {
  // Closing first lets the project take its windows down while their parent still exists.
  CloseProject();
  DestroyWindow(parent);
}

std::wstring ProjectFixture::WriteFile(const wchar_t* name, const std::vector<BYTE>& bytes) {
  std::wstring path = folder.Path(name);
  // CREATE_ALWAYS replaces any file of that name. An empty vector skips the write and leaves an
  // empty file.
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  if (!bytes.empty()) ::WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(f);
  return path;
}

std::wstring ProjectFixture::WriteUtf8(const wchar_t* name, const std::string& text) {
  std::vector<BYTE> bytes = {0xEF, 0xBB, 0xBF};
  bytes.insert(bytes.end(), text.begin(), text.end());
  return WriteFile(name, bytes);
}

std::vector<BYTE> ProjectFixture::ReadFile(const std::wstring& path) {
  std::vector<BYTE> bytes;
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  // A missing or unreadable file gives an empty vector, the same as an empty file.
  if (f == INVALID_HANDLE_VALUE) return bytes;
  BYTE buffer[4096];
  DWORD n = 0;
  while (::ReadFile(f, buffer, sizeof(buffer), &n, nullptr) && n) bytes.insert(bytes.end(), buffer, buffer + n);
  CloseHandle(f);
  return bytes;
}

HRESULT ProjectFixture::OpenProject(const std::wstring& path) {
  // Closing first means each open starts with an empty tree and a single project.
  CloseProject();
  project = new CVantraProject(Instance(), &theme, tree);
  RECT rect = {150, 0, 800, 560};
  HRESULT hr = project->Open(parent, &rect, path.c_str());
  if (FAILED(hr)) CloseProject();
  return hr;
}

// Does nothing when no project is open. Because project is then reset to null, TearDown can call
// this after a test already has, and TVI_ROOT deletes every tree item.
void ProjectFixture::CloseProject() {
  if (!project) return;
  project->EmptyFileTable();
  project->Destroy();
  project->Release();
  project = nullptr;
  SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
}

std::vector<std::wstring> ProjectFixture::TreeTexts() {
  std::vector<std::wstring> texts;
  // Only the root and its direct children are read, so deeper items are left out.
  HTREEITEM root = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
  if (!root) return texts;
  texts.push_back(ItemText(tree, root));
  for (HTREEITEM child = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(root)));
       child; child = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(child))))
    texts.push_back(ItemText(tree, child));
  return texts;
}

// The key must match the relative path exactly, e.g. L".\\main.vantra". A project must be open,
// because project is dereferenced.
std::wstring ProjectFixture::FullPathOf(const wchar_t* relative) {
  RStr key = 0;
  RStrCreate(static_cast<unsigned>(wcslen(relative)), relative, &key);
  CProjectTab* entry = nullptr;
  HRESULT hr = project->FileTable().Find(key, &entry);
  RStrRelease(key);
  return SUCCEEDED(hr) ? std::wstring(entry->fullPath) : L"<absent>";
}

HWND EditorWindowOf(IEditorControl* editor) {
  TComPtr<IBaseWindow> window;
  // A null editor, or one without IBaseWindow, leaves window empty and the result null.
  if (editor) editor->QueryInterface(IID_IBaseWindow, reinterpret_cast<void**>(&window));
  HWND handle = nullptr;
  if (window) window->GetWindow(&handle);
  return handle;
}

HWND ProjectFixture::EditorWindow() const { return EditorWindowOf(project->Editor()); }

DialogAnswer::DialogAnswer(const wchar_t* title, int button, const std::wstring& fileName)
    : title_(title), button_(button), fileName_(fileName) {
  // thread_ is declared last, so title_, button_, fileName_, stop_ and answered_ are already
  // initialised when Run starts.
  thread_ = std::thread([this] { Run(); });
}

DialogAnswer::~DialogAnswer() {
  // stop_ ends the polling loop within one 20 ms round. If a dialog was already answered, the
  // thread has returned and join does not wait.
  stop_ = true;
  thread_.join();
}

void DialogAnswer::Run() {
  // Up to 500 rounds of 20 ms each. If no matching dialog appears, the thread gives up and
  // Answered stays false.
  for (int waited = 0; waited < 10000 && !stop_; waited += 20) {
    // Of the dialogs with that title (a file dialog and its overwrite question share one), the
    // one that has the button.
    HWND dialog = nullptr;
    // FindWindowExW continues after the previous match among top-level windows. Each same-titled
    // dialog is tried until one is visible and has the button.
    while ((dialog = FindWindowExW(nullptr, dialog, L"#32770", title_.c_str())) != nullptr)
      if (IsWindowVisible(dialog) && GetDlgItem(dialog, button_)) break;
    if (dialog) {
      // The name goes to control 0x47C and, when the dialog has one, to edit 0x480, so either
      // layout receives it.
      if (!fileName_.empty()) {
        SendDlgItemMessageW(dialog, 0x47C, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(fileName_.c_str()));
        HWND edit = GetDlgItem(dialog, 0x480);  // the plain edit box some dialogs use instead
        if (edit) SetWindowTextW(edit, fileName_.c_str());
      }
      wchar_t text[512] = {};
      HWND label = FindWindowExW(dialog, nullptr, L"Static", nullptr);
      // Each non-empty Static overwrites message_, so the last one wins. Texts are cut at 511
      // characters.
      while (label) {
        GetWindowTextW(label, text, 512);
        if (text[0]) message_ = text;
        label = FindWindowExW(dialog, label, L"Static", nullptr);
      }
      // Marked before the press: the press ends the dialog, and the test's thread may read the
      // answer as soon as the call that showed it returns.
      answered_ = true;
      // Posting the click, rather than sending it, keeps this thread out of the dialog's handling.
      // The lParam carries the button's handle, as a real click does.
      PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(button_, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, button_)));
      return;
    }
    Sleep(20);
  }
}

// Unlike FullPathOf, a failed RStrCreate gives null. entry starts null and is returned however
// Find leaves it.
CProjectTab* ProjectFixture::Entry(const wchar_t* relative) {
  RStr key = 0;
  if (FAILED(RStrCreate(static_cast<unsigned>(wcslen(relative)), relative, &key))) return nullptr;
  CProjectTab* entry = nullptr;
  project->FileTable().Find(key, &entry);
  RStrRelease(key);
  return entry;
}
