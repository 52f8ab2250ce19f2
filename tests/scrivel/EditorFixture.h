#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <string>
#include <vector>

#include "BaseWindow.h"
#include "Scrivel.h"

// One notification the editor sent to its parent, with the fields the tests look at.
struct RECEIVED {
  UINT code;  // WM_NOTIFY code, or EDITOR_COMMAND_CHANGED for the WM_COMMAND
  int line;
  int column;
  wchar_t character;
  bool changed;  // for EDITOR_COMMAND_CHANGED: what OnCommand answered
};

// A real editor window in a real parent window. The parent records what the editor sends it
// and lets a test answer the colouring, character and context-menu notifications.
class EditorTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  // The keys as a keyboard and TranslateMessage deliver them, with Ctrl and Shift held as asked.
  void Key(UINT key, bool control = false, bool shift = false);
  void Char(wchar_t character, bool control = false, bool shift = false);
  void Type(const std::wstring& text);
  void Mouse(UINT message, int x, int y, WPARAM flags = 0);

  std::wstring Text();
  void SetText(const std::wstring& text);
  INT64 Caret();
  INT64 Anchor();
  // Moves the caret to the position and gives a client point just right of it.
  POINT PointAt(INT64 position);
  int CharWidth();
  int LineHeight();
  std::vector<RECEIVED> Take(UINT code);

  static LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  HWND host = nullptr;
  HWND editorWindow = nullptr;
  IEditorControl* editor = nullptr;
  std::vector<RECEIVED> received;
  std::function<void(EDITOR_COLOUR_REQUEST*)> onColour;
  std::function<void(EDITOR_CHAR_NOTIFY*)> onChar;
  std::function<void(EDITOR_CONTEXT_MENU_NOTIFY*)> onMenu;
  std::function<void(EDITOR_MENU_CLOSED_NOTIFY*)> onMenuClosed;
  std::function<void(WORD)> onHostCommand;

  static EditorTest* current;
};

// Runs `action` on a second thread once a dialog with this title appears on the given thread,
// giving up after a few seconds so that a test never waits for a person. Join the thread.
std::thread WhenDialogAppears(DWORD thread, const wchar_t* title, std::function<void(HWND)> action);
