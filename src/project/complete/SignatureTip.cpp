/*
 * Builds and shows a callee's signature in a pop-up that never activates. ShowAt reads the item's
 * name and parameters from the parser's list. It writes them into a fixed buffer while recording
 * which characters are bold, then sizes the window from that text and shows it above the given
 * point. WM_PAINT redraws the same buffer through Draw, so the text and the bold range last until
 * the next ShowAt.
 */
#include "SignatureTip.h"
#include <cwchar>
#include "CompletionColours.h"
#include "DisplayMetrics.h"

const wchar_t kSignatureTipClassName[] = L"VantraSignatureTipCls";

namespace {
constexpr int kPadding = 4;  // around the text, at 96 DPI

// Appends as much of `text` as fits; the tip is cut rather than failing.
void Append(wchar_t* buffer, int capacity, int* length, const wchar_t* text) {
  while (*text && *length < capacity - 1) buffer[(*length)++] = *text++;
  // The buffer is always terminated, even when the text is empty or nothing fits.
  buffer[*length] = L'\0';
}
}  // namespace

CSignatureTip::~CSignatureTip() {
  if (m_font) DeleteObject(m_font);
  if (m_boldFont) DeleteObject(m_boldFont);
}

HRESULT CSignatureTip::Register(HINSTANCE instance) {
  HRESULT hr = RegisterWindowClass(instance, kSignatureTipClassName, CS_SAVEBITS, nullptr, IDC_ARROW, nullptr, nullptr);
  return hr == HRESULT_FROM_WIN32(ERROR_CLASS_ALREADY_EXISTS) ? S_OK : hr;
}

HRESULT CSignatureTip::Create(HWND owner) {
  if (m_window) return E_UNEXPECTED;
  m_font = CreateCompletionFont(false);
  m_boldFont = CreateCompletionFont(true);
  return CBaseWindow::Create(CompletionPopupExStyle(), WS_POPUP | WS_BORDER, kSignatureTipClassName, nullptr, 0, 0, 10,
                             10, GetAncestor(owner, GA_ROOT), SW_HIDE);
}

HRESULT CSignatureTip::ShowAt(POINT screen, IVantraCompletionList* items, unsigned int index, int argument, bool dark) {
  const wchar_t* name = nullptr;
  const wchar_t* kind = nullptr;
  int params = -1;
  HRESULT hr = items->GetItem(index, &name, &kind, &params);
  if (FAILED(hr)) return hr;
  // An item without a parameter count leaves the tip's text, bold range and window as they were.
  if (params < 0) return S_FALSE;  // not something called
  m_dark = dark;
  int length = 0;
  m_text[0] = L'\0';
  Append(m_text, kMaxText, &length, name);
  Append(m_text, kMaxText, &length, L"(");
  // These are reset before the loop, so an argument past the last parameter leaves no bold when no
  // parameter gathers the rest.
  m_bold = -1;
  m_boldStart = m_boldEnd = 0;
  for (int p = 0; p < params; ++p) {
    const wchar_t* text = nullptr;
    if (FAILED(items->GetParameter(index, static_cast<unsigned>(p), &text))) continue;
    if (p) Append(m_text, kMaxText, &length, L", ");
    // A parameter that gathers the rest stays the current one for every argument past it.
    const bool rest = wcsstr(text, L"...") != nullptr;
    // For "fmt, args..." and argument 3, "args..." is bold. For "a, b" and argument 3, nothing is
    // bold.
    const bool current = p == argument || (rest && argument > p);
    if (current) {
      m_bold = p;
      m_boldStart = length;
    }
    Append(m_text, kMaxText, &length, text);
    // Both offsets are taken from the length after Append, so a cut buffer cuts the bold range
    // too. The range is empty if it starts past the cut.
    if (current) m_boldEnd = length;
  }
  Append(m_text, kMaxText, &length, L")");

  HDC dc = GetDC(m_window);
  const int padding = static_cast<int>(kPadding * g_scaleX);
  // The width is measured with the same fonts and runs used for painting; the height comes from
  // the bold font's metrics.
  SIZE size{Draw(dc, 0, 0, true), 0};
  HGDIOBJ old = SelectObject(dc, m_boldFont ? m_boldFont : GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(m_window, dc);
  size.cy = metrics.tmHeight;
  RECT frame = {0, 0, size.cx + 2 * padding, size.cy + 2 * padding};
  AdjustWindowRectEx(&frame, WS_POPUP | WS_BORDER, FALSE, CompletionPopupExStyle());
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  // The point is the tip's bottom-left corner, so the window is placed its own height above it.
  SetWindowPos(m_window, HWND_TOPMOST, screen.x, screen.y - height, width, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  InvalidateRect(m_window, nullptr, TRUE);
  return S_OK;
}

// Draws (or only measures) the text in three runs, the middle one (the current parameter, empty
// when there is none) in bold; returns the width.
int CSignatureTip::Draw(HDC dc, int x, int y, bool measure) {
  // The run boundaries are 0, the bold start, the bold end and the length. For example, "f(a, b)"
  // with b bold gives 0, 5, 6 and 7.
  const int runs[4] = {0, m_boldStart, m_boldEnd, static_cast<int>(wcslen(m_text))};
  const int start = x;
  for (int r = 0; r < 3; ++r) {
    const int count = runs[r + 1] - runs[r];
    if (count <= 0) continue;
    // Only the middle run uses the bold font. A missing font falls back to the stock GUI font.
    HFONT font = r == 1 ? m_boldFont : m_font;
    HGDIOBJ old = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
    SIZE size{};
    GetTextExtentPoint32W(dc, m_text + runs[r], count, &size);
    if (!measure) TextOutW(dc, x, y, m_text + runs[r], count);
    // Each run starts where the previous run's measured width ended.
    x += size.cx;
    SelectObject(dc, old);
  }
  return x - start;
}

BOOL CSignatureTip::OnMessage(UINT message, WPARAM, LPARAM, LRESULT* result) {
  switch (message) {
    case WM_MOUSEACTIVATE:
      *result = MA_NOACTIVATE;
      return TRUE;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(m_window, &paint);
      RECT client;
      GetClientRect(m_window, &client);
      const CompletionColours colours = CompletionColoursFor(m_dark);
      SetBkColor(dc, colours.background);
      // ETO_OPAQUE with no text fills the client area with the background colour before the runs
      // are drawn.
      ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &client, nullptr, 0, nullptr);
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, colours.text);
      const int padding = static_cast<int>(kPadding * g_scaleX);
      Draw(dc, padding, padding, false);
      EndPaint(m_window, &paint);
      *result = 0;
      return TRUE;
    }
  }
  return FALSE;
}
