// Dialogs 111 "Run Parameters" and 116 "Web Service Parameters": caption, size, font and every
// control with its place, created modelessly from the resources and inspected.
#include <windows.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "resource.h"

namespace {
// Returns TRUE only for WM_INITDIALOG, so the dialog manager sets the default focus; every other
// message gets FALSE and is left to default dialog handling.
INT_PTR CALLBACK PlainDialogProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// One expected child control, listed in template order, which is the order the GW_CHILD and
// GW_HWNDNEXT walk returns them in.
struct Control {
  int id;
  const wchar_t* className;
  const wchar_t* text;
  RECT units;  // left, top, width, height in dialog units
  LONG styles;  // styles that must be set
};

// One dialog template: its resource ID, its expected caption and its controls in creation order.
struct Template {
  int id;
  const wchar_t* caption;
  std::vector<Control> controls;
};

// Required style bits for an editable edit box; the read-only engine box requires ES_READONLY
// instead and does not require WS_TABSTOP.
const LONG kEdit = ES_AUTOHSCROLL | WS_TABSTOP;

// Both layouts match except the third label, the fourth control and the checkbox row. Labels have
// zero width and height because only their position is compared.
const Template kTemplates[] = {
    {IDD_RUNPARAMETERS,
     L"Run Parameters",
     {
         {-1, L"Static", L"Installed Engine:", {6, 6, 0, 0}, 0},
         {IDC_INSTALLED_ENGINE, L"Edit", L"", {6, 18, 180, 14}, ES_AUTOHSCROLL | ES_READONLY},
         {-1, L"Static", L"Command Line Arguments:", {6, 42, 0, 0}, 0},
         {IDC_RUN_ARGS, L"Edit", L"", {6, 54, 180, 14}, kEdit},
         {-1, L"Static", L"Starting Directory:", {6, 78, 0, 0}, 0},
         {IDC_START_DIR, L"Edit", L"", {6, 90, 180, 14}, kEdit},
         {IDOK, L"Button", L"OK", {6, 126, 50, 14}, BS_DEFPUSHBUTTON},
         {IDCANCEL, L"Button", L"Cancel", {60, 126, 50, 14}, 0},
     }},
    {IDD_WEBPARAMETERS,
     L"Web Service Parameters",
     {
         {-1, L"Static", L"Installed Engine:", {6, 6, 0, 0}, 0},
         {IDC_INSTALLED_ENGINE, L"Edit", L"", {6, 18, 180, 14}, ES_AUTOHSCROLL | ES_READONLY},
         {-1, L"Static", L"Host and Server Path:", {6, 42, 0, 0}, 0},
         {IDC_WEB_HOST, L"Edit", L"", {6, 54, 180, 14}, kEdit},
         {IDC_COPY_WEB_PATH, L"Button", L"Copy script files to path before running?", {6, 78, 145, 10},
          BS_AUTOCHECKBOX | WS_TABSTOP},
         {IDC_COPY_PATH, L"Edit", L"", {6, 90, 180, 14}, kEdit},
         {IDOK, L"Button", L"OK", {6, 126, 50, 14}, BS_DEFPUSHBUTTON},
         {IDCANCEL, L"Button", L"Cancel", {60, 126, 50, 14}, 0},
     }},
};

// Reads at most 255 characters plus the terminator, so longer text would be cut short and fail the
// comparison.
std::wstring TextOf(HWND window) {
  wchar_t text[256] = {};
  GetWindowTextW(window, text, 256);
  return text;
}

TEST(RunDialogs, CaptionSizeFontAndEveryControlInPlace) {
  for (const Template& t : kTemplates) {
    SCOPED_TRACE(t.id);
    // Created modeless, with no owner, from the test executable's own module, so the templates
    // must be linked into the test binary.
    HWND dialog = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(t.id), nullptr, PlainDialogProc, 0);
    ASSERT_NE(nullptr, dialog);
    EXPECT_EQ(t.caption, TextOf(dialog));
    // The template is 196 by 146 dialog units; MapDialogRect converts that to pixels with this
    // dialog's font, so the client area must equal it exactly.
    RECT size = {0, 0, 196, 146}, client;
    MapDialogRect(dialog, &size);
    GetClientRect(dialog, &client);
    EXPECT_EQ(size.right, client.right);
    EXPECT_EQ(size.bottom, client.bottom);
    LOGFONTW font = {};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0)), sizeof(font), &font);
    EXPECT_STREQ(L"MS Shell Dlg", font.lfFaceName);

    std::vector<HWND> children;
    // Children are collected in z-order, which for dialog controls follows the template, and are
    // then paired with t.controls by index.
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) children.push_back(child);
    // A missing or extra control stops this template here, because the per-index checks below
    // would pair the wrong controls.
    ASSERT_EQ(t.controls.size(), children.size());
    for (size_t i = 0; i < children.size(); ++i) {
      const Control& expected = t.controls[i];
      SCOPED_TRACE(testing::PrintToString(std::wstring(expected.text)));
      HWND control = children[i];
      wchar_t className[64] = {};
      GetClassNameW(control, className, 64);
      EXPECT_STREQ(expected.className, className);
      EXPECT_EQ(expected.id, GetDlgCtrlID(control));
      // Edit boxes are expected empty, so their text is not compared.
      if (expected.text[0]) EXPECT_EQ(expected.text, TextOf(control));
      LONG style = GetWindowLongW(control, GWL_STYLE);
      // Button types are values in a field, not flags (BS_DEFPUSHBUTTON is 1, BS_AUTOCHECKBOX is
      // 3), so the field is compared as a whole; a plain push button's 0 leaves nothing to
      // compare.
      if (expected.className[0] == L'B' && (expected.styles & BS_TYPEMASK))
        EXPECT_EQ(expected.styles & BS_TYPEMASK, style & BS_TYPEMASK);
      // Each required flag outside the type field must be set; the control may carry further
      // styles.
      EXPECT_EQ(expected.styles & ~BS_TYPEMASK, style & expected.styles & ~BS_TYPEMASK);
      // The dialog manager converts the position and the size each on its own.
      RECT place = {expected.units.left, expected.units.top, expected.units.right, expected.units.bottom};
      MapDialogRect(dialog, &place);
      // For example, at 7 pixels per 4 units, left 6 maps to 11 and width 145 to 254, giving a
      // right edge of 265, while mapping 151 directly gives 264.
      place.right += place.left;
      place.bottom += place.top;
      RECT actual;
      GetWindowRect(control, &actual);
      // GetWindowRect gives screen coordinates; both corners are moved into the dialog's client
      // space, the space MapDialogRect results refer to.
      MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&actual), 2);
      EXPECT_EQ(place.left, actual.left);
      EXPECT_EQ(place.top, actual.top);
      // Labels are declared with zero size, so only their top-left corner is checked.
      if (expected.units.right) {
        EXPECT_EQ(place.right, actual.right);
        EXPECT_EQ(place.bottom, actual.bottom);
      }
    }
    // DM_GETDEFID returns the default button's ID in the low word and DC_HASDEFID in the high
    // word; the default must be the OK button.
    EXPECT_EQ(MAKELRESULT(IDOK, DC_HASDEFID), SendMessageW(dialog, DM_GETDEFID, 0, 0));
    // Each dialog is destroyed before the next template is created.
    DestroyWindow(dialog);
  }
}
}  // namespace
