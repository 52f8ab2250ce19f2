// Accelerator table 112: its entries, and the commands it produces for real key messages.
#include <windows.h>

#include <gtest/gtest.h>

#include "resource.h"

namespace {

TEST(AcceleratorTest, TableHoldsCtrlF5AndCtrlS) {
  HACCEL table = LoadAcceleratorsW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_ACCELERATORS));
  ASSERT_NE(table, nullptr) << GetLastError();
  ACCEL entries[4] = {};
  ASSERT_EQ(CopyAcceleratorTableW(table, nullptr, 0), 2);
  ASSERT_EQ(CopyAcceleratorTableW(table, entries, ARRAYSIZE(entries)), 2);
  const BYTE flags = FVIRTKEY | FCONTROL | FNOINVERT;
  EXPECT_EQ(entries[0].fVirt, flags);
  EXPECT_EQ(entries[0].key, VK_F5);
  EXPECT_EQ(entries[0].cmd, 40012);
  EXPECT_EQ(entries[1].fVirt, flags);
  EXPECT_EQ(entries[1].key, 'S');
  EXPECT_EQ(entries[1].cmd, 40009);
  DestroyAcceleratorTable(table);
}

// Records the WM_COMMAND that TranslateAcceleratorW sends.
WPARAM g_lastCommand;

LRESULT CALLBACK RecordCommand(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) {
    g_lastCommand = wParam;
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

class AcceleratorKeys : public testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSW cls = {};
    cls.lpfnWndProc = RecordCommand;
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.lpszClassName = L"AcceleratorTestCls";
    RegisterClassW(&cls);
    window_ = CreateWindowExW(0, cls.lpszClassName, L"", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                              nullptr, nullptr, cls.hInstance, nullptr);
    ASSERT_NE(window_, nullptr);
    table_ = LoadAcceleratorsW(cls.hInstance, MAKEINTRESOURCEW(IDR_ACCELERATORS));
    ASSERT_NE(table_, nullptr);
    GetKeyboardState(saved_);
  }
  void TearDown() override {
    SetKeyboardState(saved_);
    DestroyAcceleratorTable(table_);
    DestroyWindow(window_);
    UnregisterClassW(L"AcceleratorTestCls", GetModuleHandleW(nullptr));
  }

  // Presses key with or without Control held in this thread's key state and returns the
  // command sent, or 0 when the key was not translated.
  WPARAM Press(UINT key, bool control) {
    BYTE state[256];
    memcpy(state, saved_, sizeof(state));
    state[VK_CONTROL] = state[VK_LCONTROL] = control ? 0x80 : 0;
    state[VK_SHIFT] = state[VK_MENU] = 0;
    SetKeyboardState(state);
    g_lastCommand = 0;
    MSG msg = {};
    msg.hwnd = window_;
    msg.message = WM_KEYDOWN;
    msg.wParam = key;
    msg.lParam = 1;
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
}

TEST_F(AcceleratorKeys, KeysWithoutControlAreNotTranslated) {
  EXPECT_EQ(Press(VK_F5, false), 0u);
  EXPECT_EQ(Press('S', false), 0u);
  EXPECT_EQ(Press('D', true), 0u);
}

}  // namespace
