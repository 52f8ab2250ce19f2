// The project window's command table, the file tree's context menus, Set Default and Remove.
#include <new>
#include "BreakpointStore.h"
#include "CustomMenu.h"
#include "FailureText.h"
#include "MenuStatus.h"
#include "ProjectDebugger.h"
#include "ProjectTree.h"
#include "RegistrySettings.h"
#include "TextHelpers.h"
#include "VantraProject.h"
#include "resource.h"

namespace {
// A full path of 260 characters with the words around it.
constexpr size_t kFailureMessageLength = 600;

// Rates one command from the project's state. SUPPORTED without ENABLED shows the item grayed, and
// 0 means the command is not in this table. For example, IDM_COMPILE in a web project that has a
// default file gets SUPPORTED only.
OLECMDF StatusOf(DWORD command, bool hasDefault, bool web, bool modified, bool editing) {
  const DWORD supported = OLECMDF_SUPPORTED, enabled = OLECMDF_SUPPORTED | OLECMDF_ENABLED;
  switch (command) {
    case IDM_ADD_FILE:
    case IDM_REMOVE_FILE:
    case IDM_NEW_FILE:
    case IDM_RUN_PARAMETERS:
    case IDM_OPTIONS:
    case IDM_SHOW_PROBLEMS:
    case IDM_NEXT_PROBLEM:
      return static_cast<OLECMDF>(enabled);
    case IDM_SAVE_FILE:
      return static_cast<OLECMDF>(modified ? enabled : supported);
    case IDM_START_WITHOUT_DEBUGGING:
      return static_cast<OLECMDF>(hasDefault ? enabled : supported);
    case IDM_COMPILE:
      return static_cast<OLECMDF>(hasDefault && !web ? enabled : supported);
    case IDM_TOGGLE_BREAKPOINT:
    case IDM_COMPLETE_WORD:
    case IDM_GO_TO_DEFINITION:
    case IDM_FIND_REFERENCES:
      return static_cast<OLECMDF>(editing ? enabled : supported);
    case IDM_FIND_IN_FILES:
      return static_cast<OLECMDF>(enabled);
  }
  return static_cast<OLECMDF>(0);
}
}  // namespace

STDMETHODIMP CVantraProject::QueryStatus(const GUID*, ULONG count, OLECMD* commands, OLECMDTEXT*) {
  bool hasDefault = FindDefaultFile() != nullptr;
  bool web = IsWebProject();
  bool modified = m_tabs.IsActiveTabModified();
  bool editing = IsEditingFile();
  for (ULONG i = 0; i < count; ++i) {
    OLECMDF flags = StatusOf(commands[i].cmdID, hasDefault, web, modified, editing);
    // The debugger sees the table's answer and may change it, including for commands the table
    // rated 0.
    if (m_debugger) m_debugger->Status(commands[i].cmdID, &flags);
    // Flags of 0 are not written back, so the caller's values stay for commands neither the table
    // nor the debugger rated.
    if (flags) commands[i].cmdf = flags;  // commands this table does not list are left as they are
  }
  return S_OK;
}

STDMETHODIMP CVantraProject::Exec(const GUID*, DWORD command, DWORD, VARIANT* input, VARIANT*) {
  // The tree item of a context-menu command travels in the variant's 64-bit value.
  HTREEITEM item = input ? reinterpret_cast<HTREEITEM>(input->llVal) : nullptr;
  // Commands missing from this switch fall through to the debugger, or to E_NOTIMPL when there is
  // none.
  switch (command) {
    case IDM_REMOVE_FILE: {
      CProjectFile* file = FileFromTreeItem(item);
      if (file) RemoveFile(file);
      return S_OK;
    }
    case IDM_SET_DEFAULT:
      return SetDefault(item);
    case IDM_ADD_FILE:
      return AddExistingFile();
    case IDM_NEW_FILE:
      return AddNewFile();
    case IDM_SAVE_FILE: {
      // With no tab strip, the index passed is -1.
      HRESULT hr = SaveTab(m_tabStrip ? m_tabStrip->ActiveIndex() : -1);
      // The frame shows nothing for a failed command, and a save that fails silently would
      // leave the user believing the file is on the disk.
      if (FAILED(hr)) {
        wchar_t message[200];
        // A failure to format the message only skips the box; the save's HRESULT is still
        // returned.
        if (SUCCEEDED(FormatToBuffer(message, 200, 0, L"Failed to save file!  Error=0x%X", hr)))
          MessageBoxW(m_window, message, L"File Error", MB_OK);
      }
      return hr;
    }
    case IDM_OPTIONS:
      return Options();
    case IDM_SHOW_PROBLEMS:
      return ShowProblemsPane();
    case IDM_NEXT_PROBLEM:
      return NextProblem();
    case IDM_COMPILE:
      return CompileToExecutable();
    case IDM_RUN_PARAMETERS:
      return EditRunParameters();
    case IDM_START_WITHOUT_DEBUGGING:
      return StartWithoutDebugging();
    case IDM_TOGGLE_BREAKPOINT:
      return ToggleBreakpointAtCaret();
    case IDM_COMPLETE_WORD:
      // S_FALSE when no file is being edited or no completion object exists.
      return IsEditingFile() && m_completion ? m_completion->Open() : S_FALSE;
    case IDM_GO_TO_DEFINITION:
      return GoToDefinitionAtCaret();
    case IDM_FIND_REFERENCES:
      return FindAllReferences();
    case IDM_FIND_IN_FILES:
      return FindInFiles();
  }
  return m_debugger ? m_debugger->Exec(command) : E_NOTIMPL;
}

CProjectFile* CVantraProject::FileFromTreeItem(HTREEITEM item) { return ProjectFileOfTreeItem(m_tree, item); }

void CVantraProject::OpenTreeItem(HTREEITEM item) {
  CProjectFile* file = FileFromTreeItem(item);
  // The root item and any item without a project file open nothing.
  if (!file) return;
  HRESULT hr = OpenFile(file);
  // A double click that shows nothing would leave the user guessing.
  if (FAILED(hr)) ReportOpenFailure(file->fullPath, hr);
}

void CVantraProject::ReportOpenFailure(const wchar_t* path, HRESULT failure) {
  wchar_t message[kFailureMessageLength];
  // The extra reason is passed only for ERROR_INVALID_DATA, which DecodeText returns for a UTF-16
  // file with an odd byte count.
  if (SUCCEEDED(FormatFailureMessage(message, kFailureMessageLength, L"The file cannot be opened:", path,
                                     failure == HRESULT_FROM_WIN32(ERROR_INVALID_DATA) ? kUndecodableTextReason : nullptr,
                                     failure)))
    MessageBoxW(m_window, message, L"Open File", MB_OK | MB_ICONERROR);
}

// For example, if A is the default and B is chosen, A is cleared, B is set, and the project is
// saved. Choosing A when it is already the only default returns S_FALSE and writes nothing.
HRESULT CVantraProject::SetDefault(HTREEITEM item) {
  CProjectFile* file = FileFromTreeItem(item);
  if (!file) return S_FALSE;
  // A hand-edited project may mark several files: the chosen one becomes the only default.
  bool changed = !file->isDefault;
  for (int64_t i = 0; i < m_files.entries.count; ++i) {
    CProjectFile* other = static_cast<CProjectFile*>(m_files.entries.data[i].value);
    if (other != file && other->isDefault) {
      other->isDefault = false;
      changed = true;
    }
  }
  if (!changed) return S_FALSE;
  file->isDefault = true;
  // If refreshing the list fails, the project is not saved.
  HRESULT hr = UpdateFileList();
  if (FAILED(hr)) return hr;
  return SaveProject();
}

HRESULT CVantraProject::RemoveFile(CProjectFile* file) {
  int64_t index = m_tabStrip ? m_tabStrip->IndexOf(file) : -1;
  if (index >= 0 && !CloseTab(index)) return S_OK;  // the user kept the tab, so the file stays
  SendMessageW(m_tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(file->treeItem));
  RStr path = file->path;
  RStrAddRef(path);  // the entry's own reference goes with the entry
  m_files.Remove(path);
  RStrRelease(path);
  // The tree item is removed first and the file object is deleted last, once its path is no longer
  // read.
  delete file;
  // The results of UpdateFileList and SaveProject are ignored; S_OK is returned once the file is
  // gone.
  UpdateFileList();
  SaveProject();
  return S_OK;
}

void CVantraProject::EmptyFileTable() {
  // The debugger is shut down before any entry it might use is deleted.
  if (m_debugger) m_debugger->Shutdown();
  // Breakpoints move with edited lines after their last toggle stored them; a project that was
  // not edited is not written, nor is one without breakpoints.
  if (m_textEdited && m_editor && StoreBreakpoints(m_document, m_files, m_editor, ActiveEntry()) == S_OK) SaveProject();
  m_textEdited = false;
  // Walking backwards means RemoveAt never shifts an entry that has not been visited yet. Each
  // name is released only after its entry has left the table.
  for (int64_t i = m_files.entries.count - 1; i >= 0; --i) {
    CProjectTab* entry = m_files.entries.data[i].value;
    RStr name = m_files.entries.data[i].name;
    m_files.entries.RemoveAt(i);
    RStrRelease(name);
    delete entry;
  }
}

// With a dark theme, a custom-drawn menu is subclassed in for the duration of tracking only; if
// allocating it fails, the plain menu is shown instead.
UINT CVantraProject::TrackMenu(HMENU menu, POINT point) {
  CCustomMenu* custom = nullptr;
  if (m_theme->isDark != 0) {
    custom = new (std::nothrow) CCustomMenu(menu);
    if (custom) {
      custom->SetDarkColors();
      AttachSubclass(custom);
      custom->LoadItems(menu);
    }
  }
  // TPM_RETURNCMD returns the chosen ID, or 0 when the menu is dismissed, instead of posting
  // WM_COMMAND; TPM_NONOTIFY keeps the menu's notifications away from the window.
  UINT command = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, point.x, point.y, 0, m_window, nullptr));
  if (custom) {
    DetachSubclass(custom);
    delete custom;
  }
  return command;
}

void CVantraProject::ShowContextMenu(HTREEITEM item, POINT point) {
  if (item == m_rootItem) {
    // The root item shows the main menu's Project popup, with states from this object's
    // QueryStatus, and its command runs without a tree item.
    HMENU menu = LoadPopupMenu(m_instance, IDR_MAINMENU, L"&Project");
    if (!menu) return;
    UpdateMenuStatus(nullptr, menu, static_cast<IOleCommandTarget*>(this), nullptr);
    UINT command = TrackMenu(menu, point);
    DestroyMenu(menu);
    if (command) Exec(nullptr, command, 0, nullptr, nullptr);
    return;
  }
  HMENU menu = LoadPopupMenu(m_instance, IDR_CONTEXTMENU, L"&Context");
  if (!menu) return;
  CProjectFile* file = FileFromTreeItem(item);
  // This menu does not go through UpdateMenuStatus, so the check mark for the default file is set
  // by hand.
  if (file && file->isDefault) CheckMenuItem(menu, IDM_SET_DEFAULT, MF_BYCOMMAND | MF_CHECKED);
  UINT command = TrackMenu(menu, point);
  DestroyMenu(menu);
  if (command) {
    VARIANT input;
    VariantInit(&input);
    input.vt = VT_VOID;  // type 24: the tree item travels in the 64-bit value
    input.llVal = reinterpret_cast<LONGLONG>(item);
    Exec(nullptr, command, 0, &input, nullptr);
  }
}

HRESULT CVantraProject::OnThemeChanged() {
  if (m_tabStrip) {
    // Each part that exists gets the dark flag, and the keyword map is rebuilt last; its result is
    // what is returned.
    m_tabStrip->SetColours(m_theme->isDark != 0);
    InvalidateTabStrip();
  }
  if (m_editor) m_editor->SetTheme(m_theme->isDark != 0, !m_theme->fromSystemSetting);
  if (m_pane) m_pane->SetDark(m_theme->isDark != 0);
  return BuildKeywordMap();
}

HRESULT CVantraProject::Options() {
  if (!m_editor) return E_UNEXPECTED;
  // The dialog is offered up to 16 custom colours. LoadCustomColors reports how many it found, and
  // when it fails none are offered.
  DWORD colours[16] = {};
  int found = 16;
  if (FAILED(LoadCustomColors(colours, &found))) found = 0;  // no colours stored yet
  bool coloursChanged = false;
  int pointSize = 0;
  HRESULT hr = m_editor->ChooseFontAndColours(colours, found, &coloursChanged, &pointSize);
  if (FAILED(hr)) return hr;
  // Colours are written back only when the dialog changed them, always as all 16 slots; the font
  // size is stored after every successful dialog.
  if (coloursChanged) SaveCustomColors(colours, 16);
  SaveEditorFont(pointSize);
  return hr;
}
