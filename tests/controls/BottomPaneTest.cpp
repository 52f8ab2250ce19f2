// The tabbed pane under the editor: tabs with their own lists, rows with their data, the next
// row walked by F8 and wrapping, Return on a row, Escape hiding the pane, and bad arguments.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>
#include <string>
#include "BottomPane.h"
#include "HostWindow.h"

namespace {

// Problems gets all three columns and Find Results only the first (a count of 1), so the results
// tab's rows have one cell, which the AppendLine test reads at column 0.
const PANE_COLUMN kColumns[] = {{L"File", 20}, {L"Line", 6}, {L"Message", 40}};

class BottomPaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Static, so the window class is registered once per process; every later fixture reuses that
    // first result, and a failed registration fails every test.
    static HRESULT registered = CBottomPane::Register(GetModuleHandleW(nullptr));
    ASSERT_EQ(S_OK, registered);
    ASSERT_EQ(S_OK, CHostWindow::Make(600, 400, &host));
    pane = new CBottomPane(GetModuleHandleW(nullptr));
    ASSERT_EQ(S_OK, pane->Create(host->Window(), 77, false));
    // Tabs are numbered in the order they are added: Problems becomes 0 and Find Results 1, as the
    // first test checks.
    ASSERT_EQ(S_OK, pane->AddTab(L"Problems", kColumns, 3, &problems));
    ASSERT_EQ(S_OK, pane->AddTab(L"Find Results", kColumns, 1, &results));
  }
  void TearDown() override {
    pane->Release();
    host->Destroy();
    host->Release();
  }
  // Row i gets the line number i + 1 in its second cell and the data 100 + i. For example, row 2
  // reads "3" and row 1 carries 101. A failed ASSERT here only leaves this helper, not the calling
  // test.
  void AddRows(int tab, int count) {
    for (int i = 0; i < count; ++i) {
      std::wstring line = std::to_wstring(i + 1);
      const wchar_t* cells[] = {L"main.vantra", line.c_str(), L"message"};
      ASSERT_EQ(S_OK, pane->AddRow(tab, cells, 3, 100 + i));
    }
  }

  CHostWindow* host = nullptr;
  CBottomPane* pane = nullptr;
  int problems = -1;
  int results = -1;
};

}  // namespace

TEST_F(BottomPaneTest, TabsKeepTheirOwnRows) {
  EXPECT_EQ(0, problems);
  EXPECT_EQ(1, results);
  AddRows(problems, 3);
  AddRows(results, 1);
  EXPECT_EQ(3, pane->RowCount(problems));
  EXPECT_EQ(1, pane->RowCount(results));
  wchar_t text[32] = {};
  ASSERT_EQ(S_OK, pane->CellText(problems, 2, 1, text, 32));
  EXPECT_STREQ(L"3", text);
  LPARAM data = 0;
  ASSERT_EQ(S_OK, pane->RowData(problems, 1, &data));
  EXPECT_EQ(101, data);
  pane->ClearRows(problems);
  EXPECT_EQ(0, pane->RowCount(problems));
  EXPECT_EQ(1, pane->RowCount(results));
  // Only the front tab's list shows.
  ASSERT_EQ(S_OK, pane->SelectTab(results));
  // Reads the WS_VISIBLE style bit rather than calling IsWindowVisible, because the host window is
  // never shown here and IsWindowVisible also needs every parent to be visible.
  EXPECT_TRUE(GetWindowLongPtrW(pane->List(results), GWL_STYLE) & WS_VISIBLE);
  EXPECT_FALSE(GetWindowLongPtrW(pane->List(problems), GWL_STYLE) & WS_VISIBLE);
}

TEST_F(BottomPaneTest, NextRowWrapsAndEachActivationIsReported) {
  // With no rows there is nothing to step to, so the call reports S_FALSE rather than failing.
  EXPECT_EQ(S_FALSE, pane->ActivateNext(problems)) << "no rows";
  AddRows(problems, 2);
  host->notifiedCount = 0;
  // Three steps over two rows walk rows 0, 1 and then 0 again, because the step after the last row
  // wraps to the first.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(S_OK, pane->ActivateNext(problems));
  ASSERT_EQ(3, host->notifiedCount);
  const int rows[] = {0, 1, 0};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(PANE_NOTIFY_ACTIVATE, host->notified[i].code);
    EXPECT_EQ(rows[i], host->notified[i].row);
    EXPECT_EQ(100 + rows[i], host->notified[i].data);
  }
  // Return on the selected row reports it too.
  host->notifiedCount = 0;
  // The wrapping loop left row 0 selected, so Return reports row 0. The check uses ASSERT_GE
  // because the key may send more than one notification.
  SendMessageW(pane->List(problems), WM_KEYDOWN, VK_RETURN, 0);
  ASSERT_GE(host->notifiedCount, 1);
  EXPECT_EQ(PANE_NOTIFY_ACTIVATE, host->notified[0].code);
  EXPECT_EQ(0, host->notified[0].row);
}

TEST_F(BottomPaneTest, RevealAndEscapeAskTheParentToLayOut) {
  EXPECT_FALSE(pane->IsShown());
  host->notifiedCount = 0;
  pane->Reveal(results);
  EXPECT_TRUE(pane->IsShown());
  EXPECT_EQ(results, pane->ActiveTab());
  ASSERT_EQ(1, host->notifiedCount);
  EXPECT_EQ(PANE_NOTIFY_LAYOUT, host->notified[0].code);
  SendMessageW(pane->List(results), WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_FALSE(pane->IsShown());
  ASSERT_EQ(2, host->notifiedCount);
  EXPECT_EQ(PANE_NOTIFY_LAYOUT, host->notified[1].code);
  // A hidden pane keeps its height, so the parent can lay it out again at the same size when it is
  // next revealed.
  EXPECT_GT(pane->Height(), 0);
}

// A log tab keeps its latest lines, in order, and follows its end unless the reader scrolled up.
TEST_F(BottomPaneTest, AppendedLinesKeepTheLatestAndFollowTheEnd) {
  // A 200-pixel pane fits fewer rows per page than the 40 kept. The perPage checks below guard the
  // scrolling checks, which rely on this.
  pane->Move(0, 0, 600, 200, TRUE);
  pane->Reveal(results);
  HWND list = pane->List(results);
  // With a limit of 40, fifty appends drop the oldest ten lines, so row 0 holds "11" and row 39
  // holds "50".
  for (int i = 1; i <= 50; ++i) ASSERT_EQ(S_OK, pane->AppendLine(results, std::to_wstring(i).c_str(), 40));
  ASSERT_EQ(40, pane->RowCount(results));
  wchar_t text[8] = {};
  ASSERT_EQ(S_OK, pane->CellText(results, 0, 0, text, 8));
  EXPECT_STREQ(L"11", text);
  ASSERT_EQ(S_OK, pane->CellText(results, 39, 0, text, 8));
  EXPECT_STREQ(L"50", text);
  int perPage = ListView_GetCountPerPage(list);
  ASSERT_GT(perPage, 0);
  ASSERT_LT(perPage, 40) << "the list must be shorter than its rows for this test";
  // The top index plus the rows per page equals 40 only when the last row sits at the bottom of
  // the view.
  EXPECT_EQ(40, ListView_GetTopIndex(list) + perPage) << "the last line is in view";
  // Scrolled to the top, the reader stays there as lines come.
  ListView_EnsureVisible(list, 0, FALSE);
  ASSERT_EQ(0, ListView_GetTopIndex(list));
  ASSERT_EQ(S_OK, pane->AppendLine(results, L"51", 40));
  EXPECT_EQ(0, ListView_GetTopIndex(list));
  // A limit of zero and a tab that does not exist are both rejected.
  EXPECT_EQ(E_INVALIDARG, pane->AppendLine(results, L"x", 0));
  EXPECT_EQ(E_INVALIDARG, pane->AppendLine(7, L"x", 40));
}

TEST_F(BottomPaneTest, BadArgumentsChangeNothing) {
  const wchar_t* cells[] = {L"x"};
  LPARAM data = 0;
  wchar_t text[8];
  int tab = -1;
  struct CASE {
    const char* what;
    HRESULT result;
  } cases[] = {
      {"row of no tab", pane->AddRow(5, cells, 1, 0)},
      {"row of no cells", pane->AddRow(problems, nullptr, 1, 0)},
      {"row data past the end", pane->RowData(problems, 0, &data)},
      {"cell of no row", pane->CellText(problems, 0, 0, text, 8)},
      {"tab of no columns", pane->AddTab(L"Empty", kColumns, 0, &tab)},
      {"no such tab to select", pane->SelectTab(9)},
      {"next of no tab", pane->ActivateNext(-1)},
  };
  for (const CASE& c : cases) EXPECT_EQ(E_INVALIDARG, c.result) << c.what;
  EXPECT_EQ(0, pane->RowCount(problems));
  EXPECT_EQ(-1, tab);
}

// The lists' column header follows the pane's theme: a dark pane has a dark header and a light
// pane keeps the system's light one.
TEST_F(BottomPaneTest, ColumnHeaderFollowsTheTheme) {
  HWND header = ListView_GetHeader(pane->List(problems));
  ASSERT_NE(nullptr, header);
  // Each channel runs 0 to 255, so the sum runs 0 to 765. The bitmap is prefilled with the stock
  // gray brush (128 per channel, a sum of 384), so an unpainted header fails both bounds below.
  auto brightness = [&] {
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 40, 40);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(memory, bitmap);
    RECT blank = {0, 0, 40, 40};
    FillRect(memory, &blank, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    SendMessageW(header, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT | PRF_ERASEBKGND);
    // A corner of the first column, left of its title.
    COLORREF pixel = GetPixel(memory, 2, 2);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    return GetRValue(pixel) + GetGValue(pixel) + GetBValue(pixel);
  };
  pane->SetDark(true);
  EXPECT_LT(brightness(), 3 * 80);
  pane->SetDark(false);
  EXPECT_GT(brightness(), 3 * 160);
}
