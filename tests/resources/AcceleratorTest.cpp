// Accelerator table 112: its entries, and the commands it produces for real key messages.
#include <windows.h>

#include <gtest/gtest.h>

#include "resource.h"

namespace {

TEST(AcceleratorTest, TableHoldsCtrlF5CtrlSTheProjectKeysF8F9TheSearchKeysCtrlSpaceAndTheDebuggerKeys) {
  HACCEL table = LoadAcceleratorsW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_ACCELERATORS));
  ASSERT_NE(table, nullptr) << GetLastError();
  // One slot more than the table should hold, so the second copy shows that the table has exactly
  // 15 entries and does not simply fill whatever room it is given.
  ACCEL entries[16] = {};
  // With a null buffer, CopyAcceleratorTableW returns the number of entries in the table instead
  // of copying them.
  ASSERT_EQ(CopyAcceleratorTableW(table, nullptr, 0), 15);
  ASSERT_EQ(CopyAcceleratorTableW(table, entries, ARRAYSIZE(entries)), 15);
  // FVIRTKEY makes key a virtual-key code rather than a character, and FCONTROL requires Control
  // to be down. Rows that also need Shift OR FSHIFT onto this value. Rows built without FCONTROL
  // are the plain and Shift function keys.
  const BYTE flags = FVIRTKEY | FCONTROL | FNOINVERT;
  const struct {
    BYTE flags;
    WORD key, command;
  } expected[] = {
      {flags, VK_F5, 40012},
      {flags, 'S', 40009},
      {flags | FSHIFT, 'N', 40003},
      {flags | FSHIFT, 'O', 40005},
      {FVIRTKEY | FNOINVERT, VK_F8, 40017},
      {FVIRTKEY | FNOINVERT, VK_F9, 40018},
      {flags, VK_SPACE, 40040},
      {FVIRTKEY | FNOINVERT, VK_F12, 40041},
      {FVIRTKEY | FSHIFT | FNOINVERT, VK_F12, 40042},
      {flags | FSHIFT, 'F', 40043},
      {FVIRTKEY | FNOINVERT, VK_F5, 40030},
      {FVIRTKEY | FSHIFT | FNOINVERT, VK_F5, 40036},
      {FVIRTKEY | FNOINVERT, VK_F10, 40032},
      {FVIRTKEY | FNOINVERT, VK_F11, 40033},
      {FVIRTKEY | FSHIFT | FNOINVERT, VK_F11, 40034},
  };
  // Entry i is compared with row i, so the table must keep this order even if the same keys are
  // present in another order. SCOPED_TRACE(i) names the row in any failure.
  for (int i = 0; i < 15; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(entries[i].fVirt, expected[i].flags);
    EXPECT_EQ(entries[i].key, expected[i].key);
    EXPECT_EQ(entries[i].cmd, expected[i].command);
  }
  DestroyAcceleratorTable(table);
}

// Records the WM_COMMAND that TranslateAcceleratorW sends.
WPARAM g_lastCommand;

// Window procedure of the fixture's window. It keeps the whole wParam of WM_COMMAND, which carries
// the command in its low word and 1 in its high word for an accelerator. TranslateAcceleratorW
// sends the message straight to this procedure, so g_lastCommand is set before that call returns.
// Every other message goes to DefWindowProcW.
LRESULT CALLBACK RecordCommand(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) {
    g_lastCommand = wParam;
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// Each test gets its own registered class, window and loaded table. The thread's keyboard state is
// saved before any key is faked and restored afterwards, so held modifiers do not leak into later
// tests.
class AcceleratorKeys : public testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSW cls = {};
    cls.lpfnWndProc = RecordCommand;
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.lpszClassName = L"AcceleratorTestCls";
    RegisterClassW(&cls);
    // The window is never shown; TranslateAcceleratorW needs only a valid handle to send
    // WM_COMMAND to.
    window_ = CreateWindowExW(0, cls.lpszClassName, L"", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                              nullptr, nullptr, cls.hInstance, nullptr);
    ASSERT_NE(window_, nullptr);
    table_ = LoadAcceleratorsW(cls.hInstance, MAKEINTRESOURCEW(IDR_ACCELERATORS));
    ASSERT_NE(table_, nullptr);
    // Press starts every faked key state from this copy, and TearDown writes it back.
    GetKeyboardState(saved_);
  }
  void TearDown() override {
    SetKeyboardState(saved_);
    DestroyAcceleratorTable(table_);
    DestroyWindow(window_);
    // UnregisterClassW comes after DestroyWindow because a class cannot be unregistered while a
    // window of it exists. The next test can then register the same class name again.
    UnregisterClassW(L"AcceleratorTestCls", GetModuleHandleW(nullptr));
  }

  // Presses key with or without Control held in this thread's key state and returns the
  // command sent, or 0 when the key was not translated.
  WPARAM Press(UINT key, bool control, bool shift = false) {
    BYTE state[256];
    memcpy(state, saved_, sizeof(state));
    // TranslateAcceleratorW reads the modifiers from the thread's key state, not from the message.
    // Setting the high bit 0x80 in both the generic and the left-hand entry marks the key as held.
    state[VK_CONTROL] = state[VK_LCONTROL] = control ? 0x80 : 0;
    state[VK_SHIFT] = state[VK_LSHIFT] = shift ? 0x80 : 0;
    // Alt is always cleared because no entry uses FALT, and a held Alt in the saved state would
    // keep every entry from matching.
    state[VK_MENU] = 0;
    SetKeyboardState(state);
    // Cleared so that a command left over from an earlier Press cannot make an untranslated key
    // look translated.
    g_lastCommand = 0;
    MSG msg = {};
    msg.hwnd = window_;
    msg.message = WM_KEYDOWN;
    msg.wParam = key;
    // Repeat count 1 with every other bit clear, which makes this a fresh key-down.
    msg.lParam = 1;
    // A nonzero return means an entry matched and WM_COMMAND has already been sent, so
    // g_lastCommand holds its wParam.
    return TranslateAcceleratorW(window_, table_, &msg) ? g_lastCommand : 0;
  }

  HWND window_ = nullptr;
  HACCEL table_ = nullptr;
  BYTE saved_[256] = {};
};

TEST_F(AcceleratorKeys, ControlKeysSendTheirCommandsAsAccelerators) {
  // The high word 1 marks a command that came from an accelerator.
  EXPECT_EQ(Press(VK_F5, true), MAKEWPARAM(40012, 1));
  EXPECT_EQ(Press('S', true), MAKEWPARAM(40009, 1));
  EXPECT_EQ(Press('N', true, true), MAKEWPARAM(40003, 1));
  EXPECT_EQ(Press('O', true, true), MAKEWPARAM(40005, 1));
}

TEST_F(AcceleratorKeys, F9TogglesABreakpointWithoutModifiers) {
  EXPECT_EQ(Press(VK_F9, false), MAKEWPARAM(40018, 1));
  // Ctrl+F9 and Shift+F9 are not the toggle; F9 alone is.
  EXPECT_EQ(Press(VK_F9, true), 0u);
  EXPECT_EQ(Press(VK_F9, false, true), 0u);
}

// Space without Control, with or without Shift, must return 0 so that it still reaches the window
// as an ordinary key.
TEST_F(AcceleratorKeys, CtrlSpaceCompletesAWordAndSpaceAloneStaysText) {
  EXPECT_EQ(Press(VK_SPACE, true), MAKEWPARAM(40040, 1));
  EXPECT_EQ(Press(VK_SPACE, false), 0u);
  EXPECT_EQ(Press(VK_SPACE, false, true), 0u);
}

// F12 and Shift+F12 are separate entries. Ctrl+F12 matches neither because both entries lack
// FCONTROL, and an entry without FCONTROL matches only while Control is up.
TEST_F(AcceleratorKeys, F12GoesToTheDefinitionAndShiftF12FindsReferences) {
  EXPECT_EQ(Press(VK_F12, false), MAKEWPARAM(40041, 1));
  EXPECT_EQ(Press(VK_F12, false, true), MAKEWPARAM(40042, 1));
  EXPECT_EQ(Press(VK_F12, true), 0u);
  EXPECT_EQ(Press('F', true, true), MAKEWPARAM(40043, 1));
  // Ctrl+F alone stays the editor's own find.
  EXPECT_EQ(Press('F', true), 0u);
}

TEST_F(AcceleratorKeys, TheDebuggerKeysSendTheirCommands) {
  // These are the five function-key rows of the table that have no FCONTROL, each pressed with
  // exactly the Shift state its entry asks for.
  const struct {
    WORD key;
    bool shift;
    WORD command;
  } cases[] = {
      {VK_F5, false, 40030}, {VK_F5, true, 40036}, {VK_F10, false, 40032}, {VK_F11, false, 40033}, {VK_F11, true, 40034},
  };
  for (const auto& c : cases) {
    // The key prints as its numeric virtual-key code.
    SCOPED_TRACE(testing::Message() << c.key << (c.shift ? " with Shift" : ""));
    EXPECT_EQ(Press(c.key, false, c.shift), MAKEWPARAM(c.command, 1));
  }
  // Ctrl+F10 and Ctrl+Shift+F5 are no debugger keys.
  EXPECT_EQ(Press(VK_F10, true), 0u);
  EXPECT_EQ(Press(VK_F5, true, true), 0u);
}

// Ctrl+D appears nowhere in the table. 'S' without Control misses the FCONTROL entry. Shift+N
// without Control misses the Ctrl+Shift+N entry.
TEST_F(AcceleratorKeys, KeysWithoutControlAreNotTranslated) {
  EXPECT_EQ(Press('S', false), 0u);
  EXPECT_EQ(Press('D', true), 0u);
  // The project keys want Shift as well: Ctrl+N and Ctrl+O alone stay free.
  EXPECT_EQ(Press('N', true), 0u);
  EXPECT_EQ(Press('O', true), 0u);
  EXPECT_EQ(Press('N', false, true), 0u);
}

}  // namespace
