// Dialog 117 as the template builds it: caption, size, every field with its label, place,
// size and style, in tab order.
#include <windows.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "resource.h"

namespace {

// TRUE for WM_INITDIALOG lets the dialog manager set the first focus; FALSE for every other
// message leaves default handling.
INT_PTR CALLBACK PlainDialogProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// One expected child of the dialog, listed in the order the children are created.
struct Control {
  int id;  // -1 for a label
  const wchar_t* className;
  const wchar_t* text;
  RECT units;  // left, top, width, height in dialog units
  LONG style;  // style bits that must be set
};

const LONG kEdit = WS_TABSTOP | ES_AUTOHSCROLL;
// Rows are matched with the dialog's children by index, so their order is the tab order, and a new
// control needs its row in its place.
const Control kControls[] = {
    {-1, L"Static", L"Verb:", {6, 6, 66, 10}, 0},
    {IDC_WEB_VERB, L"Edit", L"", {6, 18, 66, 14}, kEdit},
    {-1, L"Static", L"Referrer:", {90, 6, 66, 10}, 0},
    {IDC_WEB_REFERRER, L"Edit", L"", {90, 18, 66, 14}, kEdit},
    {-1, L"Static", L"User Name:", {174, 6, 66, 10}, 0},
    {IDC_WEB_USERNAME, L"Edit", L"", {174, 18, 66, 14}, kEdit},
    {-1, L"Static", L"Password:", {258, 6, 66, 10}, 0},
    {IDC_WEB_PASSWORD, L"Edit", L"", {258, 18, 66, 14}, kEdit | ES_PASSWORD},
    {-1, L"Static", L"Custom Header Field Name:", {6, 42, 150, 10}, 0},
    {IDC_WEB_HEADER_NAME, L"Edit", L"", {6, 54, 150, 14}, kEdit},
    {-1, L"Static", L"Custom Header Field Value:", {174, 42, 150, 10}, 0},
    {IDC_WEB_HEADER_VALUE, L"Edit", L"", {174, 54, 150, 14}, kEdit},
    {-1, L"Static", L"Query String:", {6, 78, 150, 10}, 0},
    {IDC_WEB_QUERY, L"Edit", L"", {6, 90, 150, 14}, kEdit},
    {-1, L"Static", L"Cookies:", {174, 78, 150, 10}, 0},
    {IDC_WEB_COOKIES, L"Edit", L"", {174, 90, 150, 14}, kEdit},
    {-1, L"Static", L"Content Type:", {6, 114, 150, 10}, 0},
    {IDC_WEB_CONTENT_TYPE, L"Edit", L"", {6, 126, 150, 14}, kEdit},
    {-1, L"Static", L"Agent:", {174, 114, 150, 10}, 0},
    {IDC_WEB_AGENT, L"Edit", L"", {174, 126, 150, 14}, kEdit},
    {-1, L"Static", L"Body/Request Text:", {6, 150, 318, 10}, 0},
    {IDC_WEB_BODY, L"Edit", L"", {6, 162, 318, 54}, WS_TABSTOP | ES_MULTILINE | ES_WANTRETURN | WS_VSCROLL},
    {-1, L"Static", L"Response:", {6, 228, 150, 10}, 0},
    {IDC_WEB_ALLOW_UNKNOWN_CA, L"Button", L"Allow unknown certificate authority", {174, 227, 150, 10},
     WS_TABSTOP | BS_AUTOCHECKBOX},
    {IDC_WEB_RESPONSE, L"Edit", L"", {6, 240, 318, 54}, WS_TABSTOP | ES_MULTILINE | ES_READONLY | WS_VSCROLL},
    {IDOK, L"Button", L"Run", {6, 300, 50, 14}, WS_TABSTOP | BS_DEFPUSHBUTTON},
    {-1, L"Static", L"Status:", {84, 300, 30, 10}, 0},
    {IDC_WEB_STATUS, L"Edit", L"", {114, 300, 40, 14}, kEdit | ES_READONLY},
    {IDCANCEL, L"Button", L"Close", {270, 300, 50, 14}, WS_TABSTOP},
};

// Every text in the table fits in the 127 characters read here.
std::wstring TextOf(HWND window) {
  wchar_t text[128] = {};
  GetWindowTextW(window, text, 128);
  return text;
}

// Each test gets a fresh modeless dialog built from the resource, with no owner, and destroys it
// in TearDown.
class RunWebServiceTemplate : public testing::Test {
 protected:
  void SetUp() override {
    dialog_ = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_RUNWEBSERVICE), nullptr,
                                 PlainDialogProc, 0);
    // GetLastError is printed to show why the template failed to load.
    ASSERT_NE(dialog_, nullptr) << GetLastError();
  }
  void TearDown() override { DestroyWindow(dialog_); }

  // Position and size are converted separately, as the dialog manager does.
  RECT Pixels(const RECT& units) const {
    RECT r = units;
    MapDialogRect(dialog_, &r);
    // MapDialogRect converts all four fields, so right and bottom, which hold width and height,
    // are converted as lengths and added to the converted origin. For {6, 18, 66, 14} the right
    // edge is the pixels of 6 plus those of 66, and rounding can make that differ from converting
    // 72.
    return {r.left, r.top, r.left + r.right, r.top + r.bottom};
  }

  HWND dialog_ = nullptr;
};

TEST_F(RunWebServiceTemplate, CaptionAndSize) {
  EXPECT_EQ(TextOf(dialog_), L"Run Web Service");
  EXPECT_TRUE(GetWindowLongW(dialog_, GWL_STYLE) & WS_SYSMENU);
  RECT client;
  GetClientRect(dialog_, &client);
  // The client origin is 0, 0, so only right and bottom are compared.
  RECT expected = Pixels({0, 0, 328, 320});
  EXPECT_EQ(client.right, expected.right);
  EXPECT_EQ(client.bottom, expected.bottom);
}

TEST_F(RunWebServiceTemplate, FieldsLabelsAndButtonsInTabOrder) {
  std::vector<HWND> children;
  // GW_CHILD then GW_HWNDNEXT walks the children in z-order, which for a template is creation
  // order and so tab order.
  for (HWND child = GetWindow(dialog_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) children.push_back(child);
  // ASSERT stops the test before kControls could be indexed past its end.
  ASSERT_EQ(children.size(), ARRAYSIZE(kControls));
  for (size_t i = 0; i < children.size(); ++i) {
    const Control& c = kControls[i];
    HWND child = children[i];
    wchar_t className[32] = {};
    GetClassNameW(child, className, 32);
    // Class names are compared without regard to case.
    EXPECT_EQ(_wcsicmp(className, c.className), 0) << i << " " << className;
    // The ids of labels are not checked.
    if (c.id != -1) {
      EXPECT_EQ(GetDlgCtrlID(child), c.id) << i;
    }
    EXPECT_EQ(TextOf(child), c.text) << i;
    LONG style = GetWindowLongW(child, GWL_STYLE);
    // Only the listed bits must be set; any others may be.
    EXPECT_EQ(style & c.style, c.style) << i << " style " << std::hex << style;
    RECT bounds;
    GetWindowRect(child, &bounds);
    // The RECT is treated as two POINTs, turning its screen corners into the dialog's client
    // coordinates.
    MapWindowPoints(nullptr, dialog_, reinterpret_cast<POINT*>(&bounds), 2);
    RECT expected = Pixels(c.units);
    EXPECT_EQ(bounds.left, expected.left) << i;
    EXPECT_EQ(bounds.top, expected.top) << i;
    EXPECT_EQ(bounds.right, expected.right) << i;
    EXPECT_EQ(bounds.bottom, expected.bottom) << i;
  }
}

}  // namespace
