/*
 * Runs CBaseDialog and CDialogHost through real modal sessions of dialog template 200. The main
 * thread calls DoModal, which blocks, while a driver thread finds the dialog by its caption,
 * records reference counts and closes it through OK, Cancel, Escape, the close command or end of
 * session. CTestDialog records counts at WM_INITDIALOG and WM_DESTROY. ExpectClosedWith then
 * checks that both objects end with one reference and no window or host binding. Further tests
 * cover centring, a nested DoModal, bad arguments, a missing template and QueryInterface.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <functional>
#include <thread>
#include "BaseDialog.h"

namespace {

constexpr WORD kTestDialog = 200;
constexpr int kNameEdit = 1001;
const wchar_t kCaption[] = L"Framework Test Dialog";

// A value of -1 marks counts that were never recorded.
struct Counts {
  LONG host = -1;
  LONG dialog = -1;
  bool operator==(const Counts& o) const { return host == o.host && dialog == o.dialog; }
};
std::ostream& operator<<(std::ostream& os, const Counts& c) { return os << "host " << c.host << " dialog " << c.dialog; }

// Ends on OK and Cancel like the program's dialogs do, and notes the reference counts at the
// steps of its life.
class CTestDialog : public CBaseDialog {
 public:
  CTestDialog() : CBaseDialog(kTestDialog) {}
  BOOL OnDialogMessage(UINT message, WPARAM wParam, LPARAM, LRESULT* result) override {
    switch (message) {
      case WM_INITDIALOG:
        // The host is bound by the time of WM_INITDIALOG; the tests expect host 2 and dialog 3
        // here.
        atInit = {Host()->RefCount(), RefCount()};
        if (onInit) onInit(*this);
        *result = TRUE;
        return TRUE;
      case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
          End(LOWORD(wParam));
          return TRUE;
        }
        return FALSE;
      case WM_DESTROY:
        hostAtDestroy = Host();
        // Host() is already null at this point, so the counts are read through hostForCounts,
        // which the fixture sets.
        atDestroy = {hostForCounts->RefCount(), RefCount()};
        return FALSE;
      case WM_NCDESTROY:
        ++ncDestroys;
        return FALSE;
    }
    return FALSE;
  }
  std::function<void(CTestDialog&)> onInit;
  CDialogHost* hostForCounts = nullptr;
  // Starts as a non-null value, so the later check for nullptr proves the pointer was written at
  // WM_DESTROY.
  CDialogHost* hostAtDestroy = reinterpret_cast<CDialogHost*>(1);
  Counts atInit, atDestroy;
  int ncDestroys = 0;
};

// Polls up to 500 times at 20 ms, about ten seconds, for a visible window of the system dialog
// class with the test caption.
HWND WaitForDialog() {
  for (int i = 0; i < 500; ++i) {
    HWND dialog = FindWindowW(L"#32770", kCaption);
    if (dialog && IsWindowVisible(dialog)) return dialog;
    Sleep(20);
  }
  return nullptr;
}

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_parent = CreateWindowExW(0, L"STATIC", L"dialog owner", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(nullptr, m_parent);
    m_dialog.hostForCounts = &m_host;
  }
  void TearDown() override { DestroyWindow(m_parent); }

  // Shows the dialog modally while a second thread, once the dialog is up, notes the counts it
  // sees and then does `close` to it.
  HRESULT RunModal(std::function<void(HWND)> close) {
    std::atomic<bool> closed{false};
    // Runs beside the modal loop. Its writes to the fixture are read only after join, which orders
    // them.
    std::thread driver([&] {
      HWND dialog = WaitForDialog();
      if (!dialog) return;
      m_whileShown = {m_host.RefCount(), m_dialog.RefCount()};
      m_hostWindowWhileShown = m_host.Window();
      m_shownDialog = dialog;
      close(dialog);
      // Waits up to 250 times 20 ms, about five seconds, for the dialog window to go away.
      for (int i = 0; i < 250 && IsWindow(dialog); ++i) Sleep(20);
      // Never leave the test waiting: a dialog that did not close is cancelled and the test fails.
      if (IsWindow(dialog)) PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
      else closed = true;
    });
    // Blocks in the modal loop until the dialog ends.
    HRESULT hr = m_host.DoModal(m_parent, &m_dialog);
    driver.join();
    EXPECT_TRUE(closed) << "the dialog did not close";
    return hr;
  }

  void ExpectClosedWith(int result) {
    EXPECT_EQ(result, m_host.Result());
    // While the dialog is shown, the host holds 2 references and the dialog 3; afterwards both are
    // back to 1.
    EXPECT_EQ((Counts{2, 3}), m_dialog.atInit);
    EXPECT_EQ((Counts{2, 3}), m_whileShown);
    // During the run the host's window is the dialog's own window.
    EXPECT_EQ(m_shownDialog, m_hostWindowWhileShown);
    // EndDialog has run and the host let go (host 1, dialog 2) before the window is destroyed.
    EXPECT_EQ((Counts{1, 2}), m_dialog.atDestroy);
    EXPECT_EQ(nullptr, m_dialog.hostAtDestroy);
    EXPECT_EQ(1, m_dialog.ncDestroys);
    EXPECT_EQ(1, m_host.RefCount());
    EXPECT_EQ(1, m_dialog.RefCount());
    EXPECT_EQ(nullptr, m_dialog.Window());
    EXPECT_EQ(nullptr, m_dialog.Host());
    EXPECT_EQ(nullptr, m_host.Window());
  }

  HWND m_parent = nullptr;
  CDialogHost m_host{GetModuleHandleW(nullptr)};
  CTestDialog m_dialog;
  Counts m_whileShown;
  HWND m_hostWindowWhileShown = nullptr;
  HWND m_shownDialog = nullptr;
};

TEST_F(DialogTest, OkConfirms) {
  EXPECT_EQ(S_OK, RunModal([](HWND dialog) { SendMessageW(dialog, WM_COMMAND, IDOK, 0); }));
  ExpectClosedWith(IDOK);
}

TEST_F(DialogTest, CancelButton) {
  EXPECT_EQ(S_OK, RunModal([](HWND dialog) {
              SendMessageW(GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0);
            }));
  ExpectClosedWith(IDCANCEL);
}

TEST_F(DialogTest, EscapeKeyCancels) {
  EXPECT_EQ(S_OK, RunModal([](HWND dialog) {
              // The key goes through the dialog's own loop, which turns Escape into IDCANCEL.
              HWND edit = GetDlgItem(dialog, kNameEdit);
              PostMessageW(edit, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
              PostMessageW(edit, WM_KEYUP, VK_ESCAPE, 0xC0010001);
            }));
  ExpectClosedWith(IDCANCEL);
}

TEST_F(DialogTest, CloseButtonCancels) {
  EXPECT_EQ(S_OK, RunModal([](HWND dialog) { SendMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); }));
  ExpectClosedWith(IDCANCEL);
}

TEST_F(DialogTest, EndSessionEndsWithZero) {
  // WM_ENDSESSION must overwrite this value with 0.
  m_host.SetResult(7);  // a stale value must not survive
  EXPECT_EQ(S_OK, RunModal([](HWND dialog) { SendMessageW(dialog, WM_ENDSESSION, TRUE, 0); }));
  ExpectClosedWith(0);
}

TEST_F(DialogTest, DialogWindowIsBoundAndAnswersIOleWindow) {
  HWND seenByDialog = nullptr, seenByHost = nullptr;
  HRESULT again = S_OK;
  m_dialog.onInit = [&](CTestDialog& dialog) {
    dialog.GetWindow(&seenByDialog);
    dialog.Host()->GetWindow(&seenByHost);
    // A nested DoModal on a host that is already running is refused with E_UNEXPECTED.
    again = dialog.Host()->DoModal(GetParent(dialog.Window()), &dialog);
  };
  EXPECT_EQ(S_OK, RunModal([](HWND dialog) { SendMessageW(dialog, WM_COMMAND, IDOK, 0); }));
  EXPECT_EQ(m_shownDialog, seenByDialog);
  EXPECT_EQ(m_shownDialog, seenByHost);
  EXPECT_EQ(E_UNEXPECTED, again);
  ExpectClosedWith(IDOK);
  HWND none = m_parent;
  // After the run, GetWindow clears the out-parameter and returns E_FAIL; a null out-pointer gives
  // E_INVALIDARG.
  EXPECT_EQ(E_FAIL, m_dialog.GetWindow(&none));
  EXPECT_EQ(nullptr, none);
  EXPECT_EQ(E_FAIL, m_host.GetWindow(&none));
  EXPECT_EQ(E_INVALIDARG, m_host.GetWindow(nullptr));
}

TEST_F(DialogTest, CentresOnThePrimaryScreen) {
  RECT placed = {};
  BOOL moved = FALSE;
  m_dialog.onInit = [&](CTestDialog& dialog) {
    moved = dialog.Host()->CenterOnScreen();
    GetWindowRect(dialog.Window(), &placed);
  };
  EXPECT_EQ(S_OK, RunModal([](HWND dialog) { SendMessageW(dialog, WM_COMMAND, IDOK, 0); }));
  EXPECT_TRUE(moved);
  int width = placed.right - placed.left, height = placed.bottom - placed.top;
  // Left is half the screen width minus half the dialog width; for example 1920 / 2 - 301 / 2 =
  // 960 - 150 = 810.
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN) / 2 - width / 2, placed.left);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN) / 2 - height / 2, placed.top);
}

TEST_F(DialogTest, OversizedDialogIsCentredAtNegativeCoordinates) {
  RECT placed = {};
  int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
  m_dialog.onInit = [&](CTestDialog& dialog) {
    MoveWindow(dialog.Window(), 5, 5, screenWidth + 301, screenHeight + 201, FALSE);
    dialog.Host()->CenterOnScreen();
    GetWindowRect(dialog.Window(), &placed);
  };
  EXPECT_EQ(S_OK, RunModal([](HWND dialog) { SendMessageW(dialog, WM_COMMAND, IDOK, 0); }));
  EXPECT_EQ(screenWidth + 301, placed.right - placed.left);
  EXPECT_EQ(screenHeight + 201, placed.bottom - placed.top);
  // Each half is truncated on its own: odd sizes show it.
  EXPECT_EQ(screenWidth / 2 - (screenWidth + 301) / 2, placed.left);
  EXPECT_EQ(screenHeight / 2 - (screenHeight + 201) / 2, placed.top);
  EXPECT_LT(placed.left, 0);
  EXPECT_LT(placed.top, 0);
}

TEST(DialogHost, CenterWithoutWindowFails) {
  CDialogHost host(GetModuleHandleW(nullptr));
  // No dialog window exists, so there is nothing to centre.
  EXPECT_FALSE(host.CenterOnScreen());
}

TEST(DialogHost, RejectsMissingParentOrDialog) {
  CDialogHost host(GetModuleHandleW(nullptr));
  CTestDialog dialog;
  EXPECT_EQ(E_INVALIDARG, host.DoModal(nullptr, &dialog));
  EXPECT_EQ(E_INVALIDARG, host.DoModal(GetDesktopWindow(), nullptr));
  // Rejected calls take no references.
  EXPECT_EQ(1, host.RefCount());
  EXPECT_EQ(1, dialog.RefCount());
}

class MissingTemplateDialog : public CBaseDialog {
 public:
  MissingTemplateDialog() : CBaseDialog(999) {}
  BOOL OnDialogMessage(UINT, WPARAM, LPARAM, LRESULT*) override { return FALSE; }
};

TEST(DialogHost, MissingTemplateLeavesResultZeroAndCountsAtOne) {
  CDialogHost host(GetModuleHandleW(nullptr));
  MissingTemplateDialog dialog;
  // DoModal still reports S_OK when template 999 cannot be loaded; the result stays 0 and no
  // binding is left.
  EXPECT_EQ(S_OK, host.DoModal(GetDesktopWindow(), &dialog));
  EXPECT_EQ(0, host.Result());
  EXPECT_EQ(1, host.RefCount());
  EXPECT_EQ(1, dialog.RefCount());
  EXPECT_EQ(nullptr, dialog.Host());
}

TEST(DialogHost, QueryInterface) {
  CDialogHost host(GetModuleHandleW(nullptr));
  CTestDialog dialog;
  IOleWindow* types[] = {&host, &dialog};
  for (IOleWindow* object : types) {
    void* out = nullptr;
    // Unlike the window classes, these objects answer a null out-pointer with E_INVALIDARG.
    EXPECT_EQ(E_INVALIDARG, object->QueryInterface(IID_IUnknown, nullptr));
    EXPECT_EQ(S_OK, object->QueryInterface(IID_IUnknown, &out));
    EXPECT_EQ(static_cast<void*>(object), out);
    EXPECT_EQ(S_OK, object->QueryInterface(IID_IOleWindow, &out));
    EXPECT_EQ(static_cast<void*>(object), out);
    EXPECT_EQ(E_NOINTERFACE, object->QueryInterface(IID_IDispatch, &out));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(S_FALSE, object->ContextSensitiveHelp(FALSE));
    // The two successful queries added two references, which these releases undo.
    EXPECT_EQ(2u, object->Release());
    EXPECT_EQ(1u, object->Release());
  }
  EXPECT_EQ(1, host.RefCount());
  EXPECT_EQ(1, dialog.RefCount());
}

}  // namespace
