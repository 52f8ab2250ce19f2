// The start page: its rows of text and links, their layout, painting, and the mouse and keys.
#include "StartPage.h"
#include <cwchar>
#include <new>
#include "DisplayMetrics.h"
#include "HResult.h"
#include "RecentProjects.h"
#include "resource.h"

const wchar_t kStartPageClassName[] = L"VantraStartPageCls";

namespace {
// Paint draws links in link, notes in note, and titles and headings in text, all over back.
struct Palette {
  COLORREF back, text, link, note;
};
// Close to the editor's own backgrounds, so the page does not flash when a project opens.
constexpr Palette kLight = {RGB(250, 250, 250), RGB(32, 32, 32), RGB(0, 95, 184), RGB(110, 110, 110)};
constexpr Palette kDark = {RGB(32, 32, 32), RGB(230, 230, 230), RGB(102, 170, 238), RGB(150, 150, 150)};

// Spacing in 96-DPI pixels, scaled when used.
constexpr int kMargin = 32;
constexpr int kLineGap = 6;
constexpr int kSectionGap = 20;
constexpr int kRemoveGap = 16;

// The result is truncated, not rounded: 6 pixels at scale 1.25 gives 7, not 8.
int Scaled(int pixels, float scale) { return static_cast<int>(static_cast<float>(pixels) * scale); }

// Remove commands form one block of kCapacity ids, one per recent-list slot. Layout uses this test
// to place a remove link beside its note.
bool IsRemoveCommand(UINT command) {
  return command >= IDM_RECENT_REMOVE_FIRST && command < IDM_RECENT_REMOVE_FIRST + CRecentProjects::kCapacity;
}

// "C:\work\shop\shop.vtproj" gives the name "shop" and the folder "C:\work\shop".
void SplitProjectPath(const wchar_t* path, wchar_t* name, wchar_t* folder, size_t capacity) {
  const wchar_t* slash = wcsrchr(path, L'\\');
  const wchar_t* file = slash ? slash + 1 : path;
  const wchar_t* dot = wcsrchr(file, L'.');
  // A file name with no dot keeps all of itself. So does one whose last dot is its first
  // character, such as ".vtproj", instead of giving an empty name.
  size_t nameLength = dot && dot != file ? static_cast<size_t>(dot - file) : wcslen(file);
  if (nameLength >= capacity) nameLength = capacity - 1;
  wmemcpy(name, file, nameLength);
  name[nameLength] = L'\0';
  // A path with no backslash gives an empty folder. Both outputs are cut to capacity - 1
  // characters.
  size_t folderLength = slash ? static_cast<size_t>(slash - path) : 0;
  if (folderLength >= capacity) folderLength = capacity - 1;
  wmemcpy(folder, path, folderLength);
  folder[folderLength] = L'\0';
}
}  // namespace

// FreeFonts nulls each handle, so it is harmless here after OnFinalDestroy has already freed the
// fonts.
CStartPage::~CStartPage() {
  FreeFonts();
  delete[] m_rows;
}

HRESULT CStartPage::Register(HINSTANCE instance) {
  return RegisterWindowClass(instance, kStartPageClassName, CS_HREDRAW | CS_VREDRAW, nullptr, IDC_ARROW, nullptr,
                             nullptr);
}

HRESULT CStartPage::Create(HWND parent) {
  // A second Create is refused once the window exists.
  if (m_window) return E_UNEXPECTED;
  // The rows are allocated before the window so that the Refresh below has somewhere to build
  // them; Refresh does nothing while m_rows is null.
  m_rows = new (std::nothrow) Row[kMaxRows];
  if (!m_rows) return E_OUTOFMEMORY;
  MakeFonts();
  HRESULT hr = CBaseWindow::Create(0, WS_CHILD | WS_TABSTOP, kStartPageClassName, nullptr, 0, 0, 10, 10, parent,
                                   SW_HIDE);
  if (FAILED(hr)) return hr;
  SetWindowLongPtrW(m_window, GWLP_ID, IDC_START_PAGE);
  // Refresh runs after creation because Layout measures text through the window's DC and does
  // nothing without a window.
  Refresh();
  return S_OK;
}

HRESULT CStartPage::QueryOtherInterface(REFIID iid, void** object) { return QueryWindowInterface(iid, object); }

void CStartPage::OnFinalDestroy(HWND) { FreeFonts(); }

void CStartPage::MakeFonts() {
  // Freeing first lets the fonts be rebuilt without leaking the old handles.
  FreeFonts();
  // The message font is already sized for the screen's DPI in a DPI-aware process.
  NONCLIENTMETRICSW metrics = {};
  metrics.cbSize = sizeof(metrics);
  LOGFONTW base = {};
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) {
    base = metrics.lfMessageFont;
  } else {
    base.lfHeight = -Scaled(12, g_scaleY);
    wcscpy(base.lfFaceName, L"Arial");
  }
  // A negative lfHeight is a character height and a positive one is a cell height; either is used
  // as a size, and zero falls back to 12 scaled. With a message font of -12, the title is 24, the
  // heading 16, the link 14 and the note 12.
  LONG height = base.lfHeight < 0 ? -base.lfHeight : (base.lfHeight ? base.lfHeight : Scaled(12, g_scaleY));
  LOGFONTW title = base, heading = base, link = base, note = base;
  title.lfHeight = -(height * 2);
  title.lfWeight = FW_SEMIBOLD;
  heading.lfHeight = -(height * 4 / 3);
  heading.lfWeight = FW_BOLD;
  link.lfHeight = -(height * 7 / 6);
  link.lfUnderline = TRUE;
  note.lfHeight = -height;
  // The slots follow RowKind's order, so FontOf can index by kind.
  m_fonts[0] = CreateFontIndirectW(&title);
  m_fonts[1] = CreateFontIndirectW(&heading);
  m_fonts[2] = CreateFontIndirectW(&link);
  m_fonts[3] = CreateFontIndirectW(&note);
}

void CStartPage::FreeFonts() {
  for (HFONT& font : m_fonts) {
    if (font) DeleteObject(font);
    font = nullptr;
  }
}

HFONT CStartPage::FontOf(RowKind kind) const {
  HFONT font = m_fonts[static_cast<int>(kind)];
  // A font that could not be created falls back to the stock GUI font.
  return font ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

void CStartPage::AddRow(RowKind kind, UINT command, const wchar_t* text) {
  // Rows beyond kMaxRows are dropped without notice, so a long recent list can lose its last
  // entries.
  if (m_rowCount >= kMaxRows) return;
  Row& row = m_rows[m_rowCount++];
  row.kind = kind;
  row.command = command;
  row.rect = RECT{0, 0, 0, 0};
  size_t length = wcslen(text);
  // Text is cut to fit the row's buffer.
  if (length >= ARRAYSIZE(row.text)) length = ARRAYSIZE(row.text) - 1;
  wmemcpy(row.text, text, length);
  row.text[length] = L'\0';
}

void CStartPage::BuildRows() {
  m_rowCount = 0;
  AddRow(RowKind::kTitle, 0, L"Vantra Studio");
  AddRow(RowKind::kHeading, 0, L"Start");
  AddRow(RowKind::kLink, IDM_NEW_PROJECT, L"New Project...");
  AddRow(RowKind::kLink, IDM_OPEN_PROJECT, L"Open Project...");
  AddRow(RowKind::kLink, IDM_OPEN_EXAMPLE, L"Open an Example...");
  AddRow(RowKind::kHeading, 0, L"Recent");
  // A missing recent list is treated as an empty one.
  int count = m_recent ? m_recent->Count() : 0;
  if (count == 0) AddRow(RowKind::kNote, 0, L"No recent projects yet");
  for (int i = 0; i < count; ++i) {
    const wchar_t* path = m_recent->Path(i);
    wchar_t name[MAX_PATH], folder[MAX_PATH], note[MAX_PATH + 32];
    SplitProjectPath(path, name, folder, MAX_PATH);
    // Each recent entry adds a link named after its file, with command IDM_RECENT_FIRST + i. It is
    // followed by either a note with the folder, or a "Missing" note and a remove link with the
    // matching index.
    AddRow(RowKind::kLink, IDM_RECENT_FIRST + i, name);
    // The file check runs on every rebuild, so a project that is deleted or restored shows up at
    // the next Refresh.
    if (GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) {
      _snwprintf(note, ARRAYSIZE(note), L"Missing: %ls", path);
      // _snwprintf leaves the buffer unterminated when it truncates, so the last element is
      // zeroed.
      note[ARRAYSIZE(note) - 1] = L'\0';
      AddRow(RowKind::kNote, 0, note);
      AddRow(RowKind::kLink, IDM_RECENT_REMOVE_FIRST + i, L"Remove from list");
    } else {
      AddRow(RowKind::kNote, 0, folder);
    }
  }
}

void CStartPage::Refresh() {
  if (!m_rows) return;
  // The command is remembered rather than the index, because rows shift when entries are added,
  // removed or marked missing.
  UINT focused = m_focus >= 0 && m_focus < m_rowCount ? m_rows[m_focus].command : 0;
  BuildRows();
  // The focus stays on the same command when it is still there, else on the first link.
  m_focus = -1;
  for (int i = 0; i < m_rowCount && m_focus < 0; ++i)
    if (m_rows[i].command && m_rows[i].command == focused) m_focus = i;
  for (int i = 0; i < m_rowCount && m_focus < 0; ++i)
    if (m_rows[i].command) m_focus = i;
  Layout();
  if (m_window) InvalidateRect(m_window, nullptr, TRUE);
}

void CStartPage::Layout() {
  if (!m_window) return;
  HDC dc = GetDC(m_window);
  if (!dc) return;
  // The first SelectObject saves the DC's own font so it can be restored at the end.
  HGDIOBJ old = SelectObject(dc, FontOf(RowKind::kNote));
  const int left = Scaled(kMargin, g_scaleX);
  int y = Scaled(kMargin, g_scaleY);
  for (int i = 0; i < m_rowCount; ++i) {
    Row& row = m_rows[i];
    SelectObject(dc, FontOf(row.kind));
    SIZE size = {};
    GetTextExtentPoint32W(dc, row.text, static_cast<int>(wcslen(row.text)), &size);
    // A remove link sits on its note's line, kRemoveGap to the right of it, and does not move y.
    if (IsRemoveCommand(row.command) && i > 0) {
      // Beside the note that says the project is missing.
      const RECT& note = m_rows[i - 1].rect;
      int x = note.right + Scaled(kRemoveGap, g_scaleX);
      row.rect = RECT{x, note.top, x + size.cx, note.top + size.cy};
      continue;
    }
    // The condition i > 1 skips the first heading, which already follows the title's extra gap.
    if (row.kind == RowKind::kHeading && i > 1) y += Scaled(kSectionGap, g_scaleY);
    row.rect = RECT{left, y, left + size.cx, y + size.cy};
    // Links are packed 2 pixels apart, and other rows kLineGap apart. After the title, and after
    // the note that ends a recent entry, one more kLineGap is added. At scale 1, an 18-pixel link
    // at y 100 puts its 15-pixel note at 120, and the next row at 120 + 15 + 6 + 6 = 147.
    y += size.cy + (row.kind == RowKind::kLink ? Scaled(2, g_scaleY) : Scaled(kLineGap, g_scaleY));
    if (row.kind == RowKind::kTitle || (row.kind == RowKind::kNote && i > 0 && m_rows[i - 1].kind == RowKind::kLink))
      y += Scaled(kLineGap, g_scaleY);
  }
  SelectObject(dc, old);
  ReleaseDC(m_window, dc);
}

void CStartPage::Paint(HDC dc) {
  // Without a theme the page is drawn light.
  const Palette& colours = m_theme && m_theme->isDark ? kDark : kLight;
  RECT client;
  GetClientRect(m_window, &client);
  HBRUSH back = CreateSolidBrush(colours.back);
  // If the brush cannot be created, the page is filled with the stock white brush instead.
  FillRect(dc, &client, back ? back : static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  if (back) DeleteObject(back);
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ old = SelectObject(dc, FontOf(RowKind::kNote));
  for (int i = 0; i < m_rowCount; ++i) {
    const Row& row = m_rows[i];
    SelectObject(dc, FontOf(row.kind));
    SetTextColor(dc, row.kind == RowKind::kLink ? colours.link : row.kind == RowKind::kNote ? colours.note : colours.text);
    RECT rect = row.rect;
    DrawTextW(dc, row.text, -1, &rect, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
  }
  // The focus rectangle is drawn only while the page has keyboard focus; WM_SETFOCUS and
  // WM_KILLFOCUS repaint the page so it appears and disappears.
  if (m_focus >= 0 && GetFocus() == m_window) {
    RECT focus = m_rows[m_focus].rect;
    InflateRect(&focus, Scaled(3, g_scaleX), Scaled(1, g_scaleY));
    // DrawFocusRect inverts, which shows on both backgrounds.
    SetTextColor(dc, colours.text);
    SetBkColor(dc, colours.back);
    DrawFocusRect(dc, &focus);
  }
  SelectObject(dc, old);
}

// Only rows with a command are hit-tested, and the first match in row order wins. Text rows and
// empty space give -1.
int CStartPage::LinkAt(POINT point) const {
  for (int i = 0; i < m_rowCount; ++i)
    if (m_rows[i].command && PtInRect(&m_rows[i].rect, point)) return i;
  return -1;
}

// The step wraps around the rows, and adding m_rowCount keeps the remainder non-negative: with 10
// rows, +1 from row 9 gives row 0, and -1 from row 0 gives row 9.
void CStartPage::MoveFocus(int step) {
  if (m_rowCount == 0) return;
  int row = m_focus;
  for (int tries = 0; tries < m_rowCount; ++tries) {
    row = (row + step + m_rowCount) % m_rowCount;
    if (m_rows[row].command) break;
  }
  // If every row was tried and none is a link, the focus stays as it was.
  if (!m_rows[row].command) return;
  m_focus = row;
  InvalidateRect(m_window, nullptr, TRUE);
}

void CStartPage::Activate(int row) {
  // Out-of-range rows and text rows are ignored, so a miss from LinkAt (-1) does nothing.
  if (row < 0 || row >= m_rowCount || !m_rows[row].command) return;
  m_focus = row;
  // The parent may rebuild or hide this page while it handles the command: nothing here reads
  // a row after the message returns.
  SendMessageW(GetParent(m_window), WM_COMMAND, MAKEWPARAM(m_rows[row].command, 0), reinterpret_cast<LPARAM>(m_window));
}

BOOL CStartPage::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (message) {
    case WM_ERASEBKGND:
      *result = 1;  // WM_PAINT fills the whole page
      return TRUE;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(m_window, &paint);
      if (dc) Paint(dc);
      EndPaint(m_window, &paint);
      *result = 0;
      return TRUE;
    }
    // Returning FALSE lets default handling continue after the relayout.
    case WM_SIZE:
      Layout();
      return FALSE;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      InvalidateRect(m_window, nullptr, TRUE);
      return FALSE;
    // DLGC_WANTALLKEYS keeps Tab, the arrows, Return and Space coming to WM_KEYDOWN instead of
    // being taken for dialog navigation.
    case WM_GETDLGCODE:
      *result = DLGC_WANTALLKEYS;
      return TRUE;
    case WM_SETCURSOR: {
      POINT point;
      // WM_SETCURSOR carries no point, so the cursor position is read and made client-relative.
      GetCursorPos(&point);
      ScreenToClient(m_window, &point);
      // The hand shows only over a link in the client area; elsewhere, returning FALSE leaves the
      // class's arrow.
      if (LOWORD(lParam) == HTCLIENT && LinkAt(point) >= 0) {
        SetCursor(LoadCursorW(nullptr, IDC_HAND));
        *result = TRUE;
        return TRUE;
      }
      return FALSE;
    }
    case WM_LBUTTONDOWN:
      // A click takes the focus so the keys work afterwards; the link itself fires on button up.
      SetFocus(m_window);
      return FALSE;
    case WM_LBUTTONUP: {
      // The short casts keep coordinates to the left of or above the page negative.
      POINT point = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      Activate(LinkAt(point));
      *result = 0;
      return TRUE;
    }
    case WM_KEYDOWN:
      switch (wParam) {
        case VK_TAB:
          // GetKeyState is negative while Shift is down, so Shift+Tab steps backwards.
          MoveFocus(GetKeyState(VK_SHIFT) < 0 ? -1 : 1);
          break;
        case VK_DOWN:
          MoveFocus(1);
          break;
        case VK_UP:
          MoveFocus(-1);
          break;
        case VK_RETURN:
        case VK_SPACE:
          Activate(m_focus);
          break;
        default:
          return FALSE;
      }
      *result = 0;
      return TRUE;
  }
  return FALSE;
}
