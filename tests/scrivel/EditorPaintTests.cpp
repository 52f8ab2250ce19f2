/*
 * Checks what the editor draws by capturing its client area through WM_PRINTCLIENT into a bitmap
 * and counting pixels that match colour tests inside rectangles built from PointAt, LineHeight and
 * CharWidth. Each test first sets up text and state (an owner colour callback, theme, enabled
 * state, selection, markers, line backgrounds or indicators) and then captures. The
 * colour-callback tests also record which lines and which text ranges the editor asks about, so
 * they can check that it only asks for what is on screen.
 */
#include "EditorFixture.h"
#include "TopDownDib.h"

namespace {

// The editor's client area drawn into a 32-bit bitmap through WM_PRINTCLIENT.
struct CCapture {
  int width = 0;
  int height = 0;
  // Row-major, top row first, width * height entries, copied out of the DIB before it is deleted.
  std::vector<DWORD> pixels;

  explicit CCapture(HWND window) {
    RECT client;
    GetClientRect(window, &client);
    width = client.right;
    height = client.bottom;
    HDC screen = GetDC(window);
    HDC dc = CreateCompatibleDC(screen);
    BITMAPINFO info = TopDownInfo(width, height);
    void* bits = nullptr;
    // TopDownInfo gives a top-down DIB, so row 0 of the bits is the client area's top row and
    // At(x, y) needs no flipping.
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    // GDI may batch drawing calls; without the flush the copy below could read bits the
    // WM_PRINTCLIENT drawing has not yet written.
    GdiFlush();
    pixels.assign(static_cast<const DWORD*>(bits), static_cast<const DWORD*>(bits) + width * height);
    // The old object is selected back first because a bitmap still selected into a DC cannot be
    // deleted.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(window, screen);
  }

  COLORREF At(int x, int y) const {
    DWORD p = pixels[static_cast<size_t>(y) * width + x];
    // A 32-bit DIB pixel keeps blue in its low byte, but COLORREF keeps red there, so the bytes
    // are reordered: 0x00C80000 becomes RGB(200, 0, 0).
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }

  // Clipped to the capture, so a rectangle running past the client area counts only the pixels
  // inside it; each match adds 1.
  int Count(RECT area, bool (*match)(COLORREF)) const {
    int count = 0;
    for (int y = area.top; y < area.bottom && y < height; ++y)
      for (int x = area.left; x < area.right && x < width; ++x) count += match(At(x, y));
    return count;
  }
};

// An exact match, because a filled background carries exactly the colour the test asked for.
bool IsGreenPaper(COLORREF c) { return c == RGB(0, 200, 0); }
// Loose bounds, because anti-aliased glyph edges blend the red with the paper.
bool IsRedInk(COLORREF c) { return GetRValue(c) > 180 && GetGValue(c) < 80 && GetBValue(c) < 80; }
// The channel sum is below 200, so RGB(30, 30, 30), which sums to 90, is dark.
bool IsDark(COLORREF c) { return GetRValue(c) + GetGValue(c) + GetBValue(c) < 200; }

}  // namespace

TEST_F(EditorTest, OwnerColoursAppearInThePixels) {
  SetText(L"paper red plain\nsecond line");
  std::vector<std::wstring> requested;
  onColour = [&](EDITOR_COLOUR_REQUEST* request) {
    requested.push_back(std::wstring(request->text, static_cast<size_t>(request->count)));
    if (request->line != 0) return;
    for (int i = 0; i < 5; ++i) request->colours[i].background = RGB(0, 200, 0);
    for (int i = 6; i < 9; ++i) request->colours[i].text = RGB(255, 0, 0);
  };
  CCapture capture(editorWindow);
  ASSERT_GE(requested.size(), 2u);
  EXPECT_EQ(requested[0], L"paper red plain");
  EXPECT_EQ(requested[1], L"second line");
  int line = LineHeight();
  POINT start = PointAt(0);
  POINT red = PointAt(6);
  POINT plain = PointAt(10);
  RECT paper = {start.x, 0, red.x - CharWidth(), line};
  // The rectangle stops one character short of "red", and more than half of its pixels must be
  // green.
  EXPECT_GT(capture.Count(paper, IsGreenPaper), (paper.right - paper.left) * line / 2);
  RECT redWord = {red.x - 1, 0, red.x + 3 * CharWidth(), line};
  EXPECT_GT(capture.Count(redWord, IsRedInk), 5);
  RECT plainWord = {plain.x - 1, 0, plain.x + 5 * CharWidth(), line};
  EXPECT_EQ(capture.Count(plainWord, IsRedInk), 0);
  EXPECT_EQ(capture.Count(plainWord, IsGreenPaper), 0);
  // The second line was left alone.
  RECT second = {start.x, line, start.x + 11 * CharWidth(), 2 * line};
  EXPECT_EQ(capture.Count(second, IsGreenPaper), 0);
}

TEST_F(EditorTest, OnlyVisibleLinesAreColoured) {
  std::wstring text;
  for (int i = 0; i < 5000; ++i) text += L"some text on a line\n";
  SetText(text);
  editor->GoToLine(0, 2500);
  int requests = 0;
  int firstLine = -1;
  onColour = [&](EDITOR_COLOUR_REQUEST* request) {
    if (requests++ == 0) firstLine = request->line;
  };
  CCapture capture(editorWindow);
  // The extra line allows for a partly shown row at the bottom.
  int visible = capture.height / LineHeight() + 1;
  EXPECT_GT(requests, 0);
  EXPECT_LE(requests, visible);
  EXPECT_GT(firstLine, 2400);
  EXPECT_LE(firstLine, 2500);
}

TEST_F(EditorTest, LongLineIsColouredAroundTheVisibleColumnsOnly) {
  std::wstring line(1000000, L'x');
  SetText(line);
  Key(VK_END);
  INT32 largest = 0;
  INT32 start = 0;
  onColour = [&](EDITOR_COLOUR_REQUEST* request) {
    largest = request->count > largest ? request->count : largest;
    start = request->textStart;
  };
  CCapture capture(editorWindow);
  EXPECT_GT(largest, 0);
  // With the caret at the end of a line of 1000000 characters, each request covers fewer than
  // 10000 characters, and the last one starts past 900000.
  EXPECT_LT(largest, 10000);
  EXPECT_GT(start, 900000);
}

TEST_F(EditorTest, ThemesAndDisabledStateChangeThePaper) {
  SetText(L"x");
  CCapture light(editorWindow);
  // A point near the bottom right, far from the single "x", so it shows bare paper.
  int x = light.width - 40;
  int y = light.height - 10;
  EXPECT_FALSE(IsDark(light.At(x, y)));
  editor->SetTheme(true, false);
  CCapture dark(editorWindow);
  EXPECT_TRUE(IsDark(dark.At(x, y)));
  editor->SetTheme(false, false);
  editor->Enable(false);
  CCapture disabled(editorWindow);
  EXPECT_NE(disabled.At(x, y), light.At(x, y));
}

TEST_F(EditorTest, SystemColoursPaintWithTheWindowColour) {
  SetText(L"x");
  editor->SetTheme(true, true);
  CCapture capture(editorWindow);
  COLORREF window = GetSysColor(COLOR_WINDOW);
  EXPECT_EQ(capture.At(capture.width - 40, capture.height - 10), window);
}

TEST_F(EditorTest, SelectionIsPainted) {
  SetText(L"select me");
  CCapture before(editorWindow);
  POINT p = PointAt(2);
  editor->SetSelection(0, 9);
  CCapture after(editorWindow);
  // A point between glyphs on the text's row: paper before, selection after.
  EXPECT_NE(before.At(p.x - 1, 1), after.At(p.x - 1, 1));
}

namespace {

bool IsYellow(COLORREF c) { return GetRValue(c) > 200 && GetGValue(c) > 160 && GetBValue(c) < 80; }

}  // namespace

TEST_F(EditorTest, MarkersAndLineColoursArePainted) {
  SetText(L"first\nsecond\nthird\nfourth");
  int textLeftBefore = PointAt(0).x;
  // A 16-pixel margin; the marker rows below are counted in columns 0 to 15.
  ASSERT_EQ(editor->SetMarkerMargin(16), S_OK);
  // The text moves right by the margin.
  EXPECT_EQ(PointAt(0).x, textLeftBefore + 16);
  editor->SetSelection(0, 0);
  ASSERT_EQ(editor->SetLineMarkers(0, EDITOR_MARKER_BREAKPOINT), S_OK);
  ASSERT_EQ(editor->SetLineMarkers(1, EDITOR_MARKER_BREAKPOINT_DISABLED), S_OK);
  ASSERT_EQ(editor->SetLineMarkers(2, EDITOR_MARKER_CURRENT_LINE), S_OK);
  ASSERT_EQ(editor->SetLineBackground(2, RGB(0, 200, 0)), S_OK);
  int line = LineHeight();
  auto row = [&](int index, int left, int right) { return RECT{left, index * line, right, (index + 1) * line}; };
  CCapture capture(editorWindow);
  int filled = capture.Count(row(0, 0, 16), IsRedInk);
  int hollow = capture.Count(row(1, 0, 16), IsRedInk);
  EXPECT_GT(filled, 40);
  EXPECT_GT(hollow, 10);
  // The breakpoint marker is filled, so it shows more red than the hollow disabled one.
  EXPECT_LT(hollow, filled);
  EXPECT_GT(capture.Count(row(2, 0, 16), IsYellow), 20);
  EXPECT_EQ(capture.Count(row(3, 0, 16), IsRedInk) + capture.Count(row(3, 0, 16), IsYellow), 0);
  // The coloured line's paper is the host's colour; its neighbours keep theirs.
  RECT text = row(2, PointAt(0).x + 40, PointAt(0).x + 200);
  EXPECT_GT(capture.Count(text, IsGreenPaper), (text.right - text.left) * line / 2);
  EXPECT_EQ(capture.Count(row(3, PointAt(0).x + 40, PointAt(0).x + 200), IsGreenPaper), 0);

  ASSERT_EQ(editor->ClearMarkers(~0u), S_OK);
  ASSERT_EQ(editor->SetLineBackground(-1, CLR_INVALID), S_OK);
  // The checks after this capture show that no marker and no green line background remains.
  CCapture cleared(editorWindow);
  EXPECT_EQ(cleared.Count(row(0, 0, 16), IsRedInk), 0);
  EXPECT_EQ(cleared.Count(row(2, 0, 16), IsYellow), 0);
  EXPECT_EQ(cleared.Count(text, IsGreenPaper), 0);
}

TEST_F(EditorTest, SquiggleRunsUnderItsRangeAndMovesWithTheText) {
  SetText(L"call foo(bar)\nnext line");
  EDITOR_INDICATOR range = {};
  range.startLine = range.endLine = 0;
  range.startColumn = 9;
  range.endColumn = 12;
  range.colour = RGB(255, 0, 0);
  ASSERT_EQ(editor->AddIndicator(&range), S_OK);
  int line = LineHeight();
  int width = CharWidth();
  // The lowest rows of the first line, under `count` characters from `position`.
  auto under = [&](INT64 position, int count) {
    POINT at = PointAt(position);
    return RECT{at.x, line - 4, at.x + count * width - 2, line};
  };
  RECT bar = under(9, 3);
  RECT call = under(0, 8);
  editor->SetSelection(20, 20);
  CCapture capture(editorWindow);
  // Red must cover more than one and a half character widths of the squiggle's rows.
  EXPECT_GT(capture.Count(bar, IsRedInk), 3 * width / 2);
  EXPECT_EQ(capture.Count(call, IsRedInk), 0);
  EXPECT_EQ(capture.Count(RECT{0, 2 * line - 4, 600, 2 * line}, IsRedInk), 0);

  editor->SetSelection(0, 0);
  Type(L"xx");
  // Typing two characters at position 0 moves the indicator's columns from 9 to 11, so it is
  // checked there.
  RECT moved = under(11, 3);
  editor->SetSelection(20, 20);
  CCapture after(editorWindow);
  EXPECT_GT(after.Count(moved, IsRedInk), 3 * width / 2);
  EXPECT_EQ(after.Count(under(0, 10), IsRedInk), 0);
}
