#pragma once
#include <windows.h>
#include <functional>
#include <string>

// VantraStudio.exe running beside the test, found by its main window.
class StudioProcess {
 public:
  StudioProcess() = default;
  ~StudioProcess();
  StudioProcess(const StudioProcess&) = delete;
  StudioProcess& operator=(const StudioProcess&) = delete;

  // Starts the program from the test's own folder, with the arguments when there are any, and
  // waits for its main window.
  bool Start(const std::wstring& arguments = std::wstring());
  // Waits for the process to end; false on a time-out.
  bool WaitForExit(DWORD milliseconds, DWORD* exitCode);
  HWND Frame() const { return m_frame; }
  HWND Tree() const { return GetDlgItem(m_frame, 1002); }
  std::wstring Caption() const;

 private:
  PROCESS_INFORMATION m_process = {};
  HWND m_frame = nullptr;
};

// Where the frame opens without a stored placement at 96 DPI: two thirds of the work area's width
// and height (at least 600 x 460 when the work area has room), centred in it.
RECT DefaultFrameRect();
// Polls `condition` every 50 ms until it holds or `milliseconds` pass.
bool WaitFor(const std::function<bool()>& condition, DWORD milliseconds = 10000);
// A dialog of class #32770 with that title, once it shows.
HWND WaitForDialog(const wchar_t* title, DWORD milliseconds = 10000);
// Answers a file dialog: types the path and presses OK.
bool AnswerFileDialog(const wchar_t* title, const std::wstring& path);
// A real right click at a point on the screen, through the system's input queue.
void RightClickAt(POINT screen);
// A real key press and release.
void PressKey(WORD virtualKey);
// A real key pressed with a modifier held (Ctrl+Space: VK_CONTROL, VK_SPACE).
void PressChord(WORD modifier, WORD virtualKey);
// A real key pressed with Ctrl and Shift held.
void PressCtrlShift(WORD virtualKey);
// Opens the tree's file at `index` (from 0 under the project) in a tab: selects it and presses
// a real Return in the tree after a click has given it the focus.
void OpenTreeFile(StudioProcess& studio, int index);
// Ctrl+F5, Start Without Debugging, as real keys.
void PressCtrlF5();
// Types text through the keyboard queue; a line feed is the Return key.
void TypeText(const std::wstring& text);
// The text of a cell of a list view in the program's process, read through a buffer made there.
std::wstring RemoteCellText(HWND list, int row, int column);
// The project window in the frame, and the editor in it; null while there is none.
HWND ProjectWindow(HWND frame);
HWND EditorWindow(HWND frame);
// Whether the window has the keyboard focus of its thread, where keys sent to the screen go.
bool HasFocus(HWND window);
// A file's bytes, written whole or read whole (empty when it cannot be read).
void WriteBytes(const std::wstring& path, const std::string& bytes);
std::string ReadBytes(const std::wstring& path);
// A real left click at a point on the screen.
void LeftClickAt(POINT screen);
// Opens the project's first file from the tree once the tree lists it, and waits for the editor.
bool OpenFirstListedFile(StudioProcess& studio);
// File > Exit, answering No to a question of that title when one shows within `wait` ms.
void ExitAnsweringNo(StudioProcess& studio, const wchar_t* question, DWORD wait);
// Writes the script and a project file of it alone (the script beside it), starts the program on
// the project and opens the script.
bool StartWithOneFile(StudioProcess& studio, const std::wstring& project, const std::wstring& script, const std::string& text);
