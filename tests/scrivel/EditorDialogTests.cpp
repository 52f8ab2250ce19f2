/*
 * Tests the find, replace, go-to-line and font and colour dialogs. Each test opens a modal dialog
 * on the main thread with a shortcut or a call, while a helper thread from WhenDialogAppears finds
 * it by title, fills its fields and clicks its buttons; once the modal call returns, the test
 * joins the helper and checks text and selection. Field 100 holds the search text and 101 the
 * replacement.
 */
#include "EditorFixture.h"

namespace {

void Click(HWND dialog, int id) {
  // Sends what a button press sends; from the helper thread, SendMessageW runs the handler on the
  // dialog's own thread and waits for it.
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

}  // namespace

TEST_F(EditorTest, FindSelectsMatchesAndF3StepsThroughThem) {
  SetText(L"alpha beta\nBETA gamma beta");
  std::thread helper = WhenDialogAppears(GetCurrentThreadId(), L"Find", [](HWND dialog) {
    SetDlgItemTextW(dialog, 100, L"beta");
    Click(dialog, IDOK);
    Click(dialog, IDCANCEL);
  });
  Key('F', true);
  helper.join();
  // "beta" at 6..10 is the first match after the caret at 0.
  EXPECT_EQ(Anchor(), 6);
  EXPECT_EQ(Caret(), 10);
  Key(VK_F3);
  // "BETA" at 11 matches because case is ignored.
  EXPECT_EQ(Anchor(), 11);  // case is ignored unless asked for
  Key(VK_F3);
  EXPECT_EQ(Anchor(), 22);
  Key(VK_F3);
  EXPECT_EQ(Anchor(), 6);  // wraps around
  Key(VK_F3, false, true);
  // Shift+F3 searches backwards, wrapping from 6 to the last match at 22.
  EXPECT_EQ(Anchor(), 22);
}

TEST_F(EditorTest, ReplaceAllIsOneUndoStep) {
  SetText(L"a-a-A");
  std::wstring status;
  std::thread helper = WhenDialogAppears(GetCurrentThreadId(), L"Replace", [&status](HWND dialog) {
    SetDlgItemTextW(dialog, 100, L"a");
    SetDlgItemTextW(dialog, 101, L"xy");
    CheckDlgButton(dialog, 102, BST_CHECKED);
    // With 102 checked the test expects case to matter: "A" stays, both "a" become "xy", and 106
    // reports the count.
    Click(dialog, 105);
    wchar_t text[64] = {};
    GetDlgItemTextW(dialog, 106, text, 64);
    status = text;
    Click(dialog, IDCANCEL);
  });
  Key('H', true);
  helper.join();
  EXPECT_EQ(Text(), L"xy-xy-A");
  EXPECT_EQ(status, L"2 replaced");
  // One Ctrl+Z restores every replacement.
  Key('Z', true);
  EXPECT_EQ(Text(), L"a-a-A");
}

TEST_F(EditorTest, ReplaceReplacesTheCurrentMatchAndMovesOn) {
  SetText(L"one two one");
  std::thread helper = WhenDialogAppears(GetCurrentThreadId(), L"Replace", [](HWND dialog) {
    SetDlgItemTextW(dialog, 100, L"one");
    SetDlgItemTextW(dialog, 101, L"1");
    Click(dialog, IDOK);   // finds the first
    Click(dialog, 104);    // replaces it and finds the next
    Click(dialog, IDCANCEL);
  });
  Key('H', true);
  helper.join();
  // Replacing "one" at 0..3 with "1" shifts the second "one" from 8 to 6, and it is selected 6..9.
  EXPECT_EQ(Text(), L"1 two one");
  EXPECT_EQ(Anchor(), 6);
  EXPECT_EQ(Caret(), 9);
}

TEST_F(EditorTest, GoToLineDialogRefusesNumbersOutOfRange) {
  std::wstring text;
  for (int i = 0; i < 40; ++i) text += L"row\n";
  SetText(text);
  bool stayedOpen = false;
  std::thread helper = WhenDialogAppears(GetCurrentThreadId(), L"Go to Line", [&stayedOpen](HWND dialog) {
    SetDlgItemTextW(dialog, 110, L"999");
    Click(dialog, IDOK);
    // 999 is beyond the 41 lines, so OK must leave the dialog open.
    stayedOpen = IsWindow(dialog) && IsWindowVisible(dialog);
    SetDlgItemTextW(dialog, 110, L"12");
    Click(dialog, IDOK);
  });
  Key('G', true);
  helper.join();
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(Caret(), editor->GetDocument()->LineStart(11));
}

TEST_F(EditorTest, FontAndColourDialogsChangeFontPaperAndCustomColours) {
  HFONT before = reinterpret_cast<HFONT>(SendMessageW(editorWindow, WM_GETFONT, 0, 0));
  DWORD thread = GetCurrentThreadId();
  std::thread helper = WhenDialogAppears(thread, L"Font", [thread](HWND dialog) {
    Click(dialog, IDOK);
    // The colour dialog opens only after the font dialog's OK, so its helper is started and joined
    // inside the font helper.
    std::thread colour = WhenDialogAppears(thread, L"Color", [](HWND colourDialog) {
      // Red, green and blue fields of the colour dialog, then "Add to Custom Colors".
      SetDlgItemInt(colourDialog, 706, 10, FALSE);
      SetDlgItemInt(colourDialog, 707, 20, FALSE);
      SetDlgItemInt(colourDialog, 708, 30, FALSE);
      Click(colourDialog, 712);
      Click(colourDialog, IDOK);
    });
    colour.join();
  });
  COLORREF custom[16] = {};
  custom[0] = RGB(1, 2, 3);
  bool changed = false;
  int points = 0;
  // The 1 is the count of entries already filled in custom; a colour added in the dialog is
  // written back into the array.
  HRESULT hr = editor->ChooseFontAndColours(custom, 1, &changed, &points);
  helper.join();
  ASSERT_EQ(hr, S_OK);
  EXPECT_GT(points, 0);
  EXPECT_NE(reinterpret_cast<HFONT>(SendMessageW(editorWindow, WM_GETFONT, 0, 0)), before);
  EXPECT_TRUE(changed);
  bool found = false;
  for (COLORREF c : custom) found = found || c == RGB(10, 20, 30);
  EXPECT_TRUE(found);
  // The colour chosen is the paper of the text, here below the last line.
  RECT client;
  GetClientRect(editorWindow, &client);
  HDC screen = GetDC(editorWindow);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
  HGDIOBJ old = SelectObject(dc, bitmap);
  SendMessageW(editorWindow, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
  // A pixel near the bottom-right corner, below the last line, shows the paper colour.
  EXPECT_EQ(GetPixel(dc, client.right - 20, client.bottom - 10), RGB(10, 20, 30));
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(editorWindow, screen);
  EXPECT_EQ(editor->ChooseFontAndColours(nullptr, 0, &changed, &points), E_POINTER);
}

TEST_F(EditorTest, CancellingTheFontDialogChangesNothing) {
  HFONT before = reinterpret_cast<HFONT>(SendMessageW(editorWindow, WM_GETFONT, 0, 0));
  std::thread helper = WhenDialogAppears(GetCurrentThreadId(), L"Font", [](HWND dialog) { Click(dialog, IDCANCEL); });
  COLORREF custom[16] = {};
  // Starts true so the test sees the cancel reset it.
  bool changed = true;
  int points = 0;
  EXPECT_EQ(editor->ChooseFontAndColours(custom, 0, &changed, &points), E_ABORT);
  helper.join();
  EXPECT_FALSE(changed);
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(editorWindow, WM_GETFONT, 0, 0)), before);
}

TEST_F(EditorTest, FindAndReplaceFoldNonAsciiCaseAlike) {
  // "été" without Match case: Find selects "ÉTÉ", and Replace takes that selection as a match.
  SetText(L"\x00C9T\x00C9 and \x00E9t\x00E9");
  std::thread helper = WhenDialogAppears(GetCurrentThreadId(), L"Replace", [](HWND dialog) {
    SetDlgItemTextW(dialog, 100, L"\x00E9t\x00E9");
    SetDlgItemTextW(dialog, 101, L"x");
    Click(dialog, IDOK);  // selects the first match
    Click(dialog, 104);   // replaces it and moves on to the next
    Click(dialog, IDCANCEL);
  });
  Key('H', true);
  helper.join();
  EXPECT_EQ(Text(), L"x and \x00E9t\x00E9");
  EXPECT_EQ(Anchor(), 6);
  // "ÉTÉ" at 0..3 became "x", so "été" moves from 8 to 6 and is selected 6..9.
  EXPECT_EQ(Caret(), 9);
}
