/*
 * A modal chooser over a parser definition list. The constructor takes its own reference on the
 * list. WM_INITDIALOG fills a three-column list view from it, and OK or a double-click records the
 * single selected row before ending the dialog with IDOK. The caller reads SelectedIndex after the
 * dialog returns; it stays -1 after Cancel.
 */
#include "GotoDefinitionDlg.h"
#include <commctrl.h>
#include "DisplayMetrics.h"
#include "TextHelpers.h"
#include "resource.h"

CGotoDefinitionDlg::CGotoDefinitionDlg(IVantraDefinitionList* list) : CBaseDialog(IDD_GOTO_DEFINITION), m_list(list) {
  if (m_list) m_list->AddRef();
}

CGotoDefinitionDlg::~CGotoDefinitionDlg() {
  if (m_list) m_list->Release();
}

void CGotoDefinitionDlg::FillList() {
  HWND view = GetDlgItem(m_window, IDC_DEFINITION_LIST);
  // A null list still gets its three columns, but no rows.
  const unsigned int count = m_list ? m_list->Count() : 0;
  SendMessageW(view, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
  const struct {
    const wchar_t* title;
    int width;
  } columns[] = {{L"Line", 48}, {L"Type", 90}, {L"File", 250}};
  for (int i = 0; i < 3; ++i) {
    LVCOLUMNW column{};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
    column.fmt = LVCFMT_LEFT;
    // Widths are scaled by g_scaleX: the File column's 250 with a factor of 1.5 becomes 375.
    column.cx = static_cast<int>(columns[i].width * g_scaleX);
    column.pszText = const_cast<wchar_t*>(columns[i].title);
    SendMessageW(view, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
  }
  for (unsigned int i = 0; i < count; ++i) {
    RStr file = 0;
    unsigned int line = 0;
    const wchar_t* type = nullptr;
    // A failing definition ends the list; those already shown stay.
    if (FAILED(m_list->GetDefinition(i, &file, &line, &type))) break;
    wchar_t number[16];
    // A line number that cannot be formatted shows as an empty Line cell and does not stop the
    // list.
    if (FAILED(FormatDecimal(line, number))) number[0] = 0;
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = static_cast<int>(i);
    item.pszText = number;
    // The row is inserted with its line text. The Type and File cells are set only when the insert
    // returned a valid index, which is used in place of i.
    const int index = static_cast<int>(SendMessageW(view, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    if (index >= 0) {
      item.iItem = index;
      item.iSubItem = 1;
      item.pszText = const_cast<wchar_t*>(type ? type : L"");
      SendMessageW(view, LVM_SETITEMTEXTW, index, reinterpret_cast<LPARAM>(&item));
      item.iSubItem = 2;
      item.pszText = const_cast<wchar_t*>(file ? RStrChars(file) : L"");
      SendMessageW(view, LVM_SETITEMTEXTW, index, reinterpret_cast<LPARAM>(&item));
    }
    // The file string from GetDefinition is released for every row, whether or not the row was
    // shown.
    RStrRelease(file);
  }
}

void CGotoDefinitionDlg::ChooseSelected() {
  HWND view = GetDlgItem(m_window, IDC_DEFINITION_LIST);
  // Without a picked definition nothing is chosen: the dialog stays for a choice or Cancel.
  if (SendMessageW(view, LVM_GETSELECTEDCOUNT, 0, 0) != 1) return;
  // With exactly one row selected, the next selected item after -1 is that row; its index is what
  // the caller gets from SelectedIndex.
  m_selected = static_cast<int>(SendMessageW(view, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
  End(IDOK);
}

BOOL CGotoDefinitionDlg::OnDialogMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT*) {
  if (message == WM_INITDIALOG) {
    FillList();
    // Centering runs after the list is filled, and only when a host is attached.
    if (Host()) Host()->CenterOnScreen();
  } else if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
    ChooseSelected();
  } else if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
    End(IDCANCEL);
  } else if (message == WM_NOTIFY) {
    // A double-click on a row chooses it, as in every list of choices; the click has already
    // selected the row it hit, and one on empty space selects nothing.
    const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header->idFrom == IDC_DEFINITION_LIST && header->code == NM_DBLCLK) ChooseSelected();
  }
  return FALSE;
}
