// Dialog 110 "Create New Project", created modelessly from the resource and inspected.
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "resource.h"

namespace {

// Returns TRUE only for WM_INITDIALOG, which lets the dialog manager set the initial focus. FALSE
// for every other message leaves it to default dialog handling.
INT_PTR CALLBACK PlainDialogProc(HWND, UINT message, WPARAM, LPARAM) {
  return message == WM_INITDIALOG;
}

std::wstring WindowText(HWND window) {
  wchar_t text[256] = {};
  GetWindowTextW(window, text, ARRAYSIZE(text));
  return text;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, ARRAYSIZE(name));
  return name;
}

LONG StyleOf(HWND window) { return GetWindowLongW(window, GWL_STYLE); }

// type is compared with the BS_TYPEMASK bits of the style. -1 skips that check for controls that
// are not buttons.
struct ExpectedControl {
  int id;
  const wchar_t* className;
  const wchar_t* text;
  LONG type;  // BS_* button type, or -1 where the control is not a button
};

// In creation (and so tab) order.
const ExpectedControl kControls[] = {
    {-1, L"Button", L"Project Type", BS_GROUPBOX},
    {1003, L"Button", L"Console (VRX.exe)", BS_AUTORADIOBUTTON},
    {1004, L"Button", L"Windowed (WVRX.exe)", BS_AUTORADIOBUTTON},
    {1005, L"Button", L"Web Service (Requires IIS)", BS_AUTORADIOBUTTON},
    {-1, L"Static", L"Project Path:", -1},
    {1006, L"Edit", L"", -1},
    {1007, L"Button", L"Browse", BS_PUSHBUTTON},
    {IDOK, L"Button", L"OK", BS_DEFPUSHBUTTON},
    {IDCANCEL, L"Button", L"Cancel", BS_PUSHBUTTON},
};

// Creates the dialog modelessly with no owner for each test. It is never shown, and it needs no
// message loop to be inspected; TearDown destroys it.
class NewProjectDialog : public testing::Test {
 protected:
  void SetUp() override {
    dialog_ = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_NEWPROJECT),
                                 nullptr, PlainDialogProc, 0);
    ASSERT_NE(dialog_, nullptr) << GetLastError();
  }
  void TearDown() override { DestroyWindow(dialog_); }

  // GW_CHILD followed by GW_HWNDNEXT walks the children in Z-order, which for a dialog built from
  // a template is template order and so tab order.
  std::vector<HWND> Children() const {
    std::vector<HWND> children;
    for (HWND child = GetWindow(dialog_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
      children.push_back(child);
    return children;
  }

  HWND dialog_ = nullptr;
};

TEST_F(NewProjectDialog, HasItsCaptionSizeAndFont) {
  EXPECT_EQ(WindowText(dialog_), L"Create New Project");
  EXPECT_FALSE(StyleOf(dialog_) & WS_VISIBLE);
  EXPECT_TRUE(StyleOf(dialog_) & WS_CAPTION);
  EXPECT_TRUE(StyleOf(dialog_) & WS_SYSMENU);
  EXPECT_TRUE(GetWindowLongW(dialog_, GWL_EXSTYLE) & WS_EX_DLGMODALFRAME);

  // 180 x 140 dialog units are converted to pixels with the dialog's own font, and the client area
  // must match exactly.
  RECT units = {0, 0, 180, 140};
  ASSERT_TRUE(MapDialogRect(dialog_, &units));
  RECT client;
  GetClientRect(dialog_, &client);
  EXPECT_EQ(client.right, units.right);
  EXPECT_EQ(client.bottom, units.bottom);

  HFONT font = reinterpret_cast<HFONT>(SendMessageW(dialog_, WM_GETFONT, 0, 0));
  ASSERT_NE(font, nullptr);
  LOGFONTW logFont = {};
  ASSERT_TRUE(GetObjectW(font, sizeof(logFont), &logFont));
  EXPECT_STREQ(logFont.lfFaceName, L"MS Shell Dlg");
  HDC screen = GetDC(nullptr);
  // An 8-point face as a pixel height at screen DPI; the negative sign means character height. At
  // 96 DPI, MulDiv(8, 96, 72) rounds 10.67 to 11, giving -11.
  EXPECT_EQ(logFont.lfHeight, -MulDiv(8, GetDeviceCaps(screen, LOGPIXELSY), 72));
  ReleaseDC(nullptr, screen);
}

TEST_F(NewProjectDialog, HoldsEveryControlInOrder) {
  const std::vector<HWND> children = Children();
  ASSERT_EQ(children.size(), ARRAYSIZE(kControls));
  for (size_t i = 0; i < children.size(); ++i) {
    const ExpectedControl& expected = kControls[i];
    SCOPED_TRACE(testing::Message() << "control " << i << " \"" << testing::PrintToString(
                                           std::wstring(expected.text)) << "\"");
    HWND control = children[i];
    EXPECT_EQ(GetDlgCtrlID(control), expected.id);
    EXPECT_EQ(ClassOf(control), expected.className);
    EXPECT_EQ(WindowText(control), expected.text);
    EXPECT_TRUE(StyleOf(control) & WS_VISIBLE);
    if (expected.type >= 0) {
      EXPECT_EQ(StyleOf(control) & BS_TYPEMASK, expected.type);
    }
    // The group box and the label share ID -1, so GetDlgItem is checked only for the controls with
    // positive IDs.
    if (expected.id > 0) {
      EXPECT_EQ(GetDlgItem(dialog_, expected.id), control);
    }
  }
}

TEST_F(NewProjectDialog, PathBoxIsReadOnlyAndOkIsTheDefault) {
  HWND path = GetDlgItem(dialog_, IDC_PROJECT_PATH);
  ASSERT_NE(path, nullptr);
  EXPECT_TRUE(StyleOf(path) & ES_READONLY);
  EXPECT_TRUE(StyleOf(path) & ES_AUTOHSCROLL);
  EXPECT_TRUE(StyleOf(path) & WS_TABSTOP);
  // DM_GETDEFID puts DC_HASDEFID in the high word when a default button exists.
  EXPECT_EQ(SendMessageW(dialog_, DM_GETDEFID, 0, 0), MAKELRESULT(IDOK, DC_HASDEFID));
  for (int id : {IDC_TARGET_CONSOLE, IDC_BROWSE, IDOK, IDCANCEL})
    EXPECT_TRUE(StyleOf(GetDlgItem(dialog_, id)) & WS_TABSTOP) << id;
}

// WS_GROUP on the first radio button starts the group, and WS_GROUP on the control after the last
// one ends it.
TEST_F(NewProjectDialog, RadioButtonsFormOneGroup) {
  HWND console = GetDlgItem(dialog_, IDC_TARGET_CONSOLE);
  HWND windowed = GetDlgItem(dialog_, IDC_TARGET_WINDOWED);
  HWND web = GetDlgItem(dialog_, IDC_TARGET_WEB);
  EXPECT_TRUE(StyleOf(console) & WS_GROUP);
  EXPECT_FALSE(StyleOf(windowed) & WS_GROUP);
  EXPECT_FALSE(StyleOf(web) & WS_GROUP);
  EXPECT_TRUE(StyleOf(GetWindow(web, GW_HWNDNEXT)) & WS_GROUP);  // the group ends after "web"

  // GetNextDlgGroupItem wraps around within the group in both directions: the item after the last
  // is the first, and the item before the first is the last.
  EXPECT_EQ(GetNextDlgGroupItem(dialog_, console, FALSE), windowed);
  EXPECT_EQ(GetNextDlgGroupItem(dialog_, windowed, FALSE), web);
  EXPECT_EQ(GetNextDlgGroupItem(dialog_, web, FALSE), console);
  EXPECT_EQ(GetNextDlgGroupItem(dialog_, console, TRUE), web);
}

TEST_F(NewProjectDialog, CheckingOneRadioButtonClearsTheOthers) {
  const int radios[] = {IDC_TARGET_CONSOLE, IDC_TARGET_WINDOWED, IDC_TARGET_WEB};
  for (int chosen : radios) {
    // BM_CLICK on an auto radio button checks it and clears the others in its group.
    SendDlgItemMessageW(dialog_, chosen, BM_CLICK, 0, 0);
    for (int id : radios)
      EXPECT_EQ(IsDlgButtonChecked(dialog_, id), id == chosen ? BST_CHECKED : BST_UNCHECKED)
          << "after clicking " << chosen << ", button " << id;
  }
}

TEST_F(NewProjectDialog, ControlsLieInsideTheDialogWithoutOverlapping) {
  RECT client;
  GetClientRect(dialog_, &client);
  const std::vector<HWND> children = Children();
  std::vector<RECT> rects;
  for (HWND child : children) {
    RECT r;
    GetWindowRect(child, &r);
    // Converts the screen rectangle into dialog client coordinates by treating the RECT as two
    // POINTs.
    MapWindowPoints(nullptr, dialog_, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_GE(r.left, client.left);
    EXPECT_GE(r.top, client.top);
    EXPECT_LE(r.right, client.right);
    EXPECT_LE(r.bottom, client.bottom);
    rects.push_back(r);
  }
  // The group box (first) frames the radio buttons; no other two controls may meet.
  for (size_t a = 0; a < rects.size(); ++a) {
    for (size_t b = a + 1; b < rects.size(); ++b) {
      RECT common;
      const bool overlap = IntersectRect(&common, &rects[a], &rects[b]);
      // Indices 1 to 3 are the radio buttons in kControls. Each must overlap the group box at
      // index 0, and every other pair must not meet.
      const bool framed = a == 0 && b >= 1 && b <= 3;
      EXPECT_EQ(overlap, framed) << "controls " << a << " and " << b;
      if (framed) {
        // The intersection equals the radio button's own rectangle only when the button lies
        // wholly inside the group box.
        EXPECT_TRUE(EqualRect(&common, &rects[b])) << "radio button " << b << " leaves the group box";
      }
    }
  }
}

}  // namespace
