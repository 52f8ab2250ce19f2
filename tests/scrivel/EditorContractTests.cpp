/*
 * Checks the editor control's public contract through the EditorTest fixture: class registration,
 * argument checks, COM identity, who owns a document, swapping documents with saved view state,
 * text access on IEditorDocument, change notifications, fonts, options and the context menu. Most
 * tests set text with SetText, drive the control with keys or direct calls, then read selection,
 * text, scroll position or the notifications the host logged. The context-menu tests hook onMenu
 * and onMenuClosed and close the menu by posting Escape, because their checks run only after the
 * WM_CONTEXTMENU SendMessageW returns.
 */
#include <atomic>

#include "EditorFixture.h"
#include "MemoryStream.h"

namespace {

// Reads the given document rather than the editor's current one, so a document the editor has let
// go can still be inspected.
std::wstring DocumentText(IEditorDocument* document) {
  std::wstring text(static_cast<size_t>(document->GetLength()), L'\0');
  INT64 copied = 0;
  EXPECT_EQ(document->GetText(0, text.data(), document->GetLength(), &copied), S_OK);
  return text;
}

// Every line ends in "\r\n", so count lines give count + 1 document lines, the last one empty.
std::wstring ManyLines(int count) {
  std::wstring text;
  for (int i = 0; i < count; ++i) text += L"line " + std::to_wstring(i) + L"\r\n";
  return text;
}

// The tests compare nPos with line numbers, treating it as the top visible line; nPage, when asked
// for, is the number of lines shown.
int VerticalPosition(HWND window, int* page = nullptr) {
  SCROLLINFO info = {};
  info.cbSize = sizeof(info);
  info.fMask = SIF_POS | SIF_PAGE;
  GetScrollInfo(window, SB_VERT, &info);
  if (page) *page = static_cast<int>(info.nPage);
  return info.nPos;
}

}  // namespace

TEST_F(EditorTest, RegistrationIsCounted) {
  HMODULE module = GetModuleHandleW(L"Scrivel.dll");
  ASSERT_NE(module, nullptr);
  WNDCLASSEXW info = {};
  info.cbSize = sizeof(info);
  // A second registration on top of the one SetUpTestSuite made; the unregister below undoes only
  // this one.
  ASSERT_EQ(ScrivelRegisterClass(), S_OK);
  EXPECT_EQ(ScrivelUnregisterClass(), S_OK);
  // The suite's own registration still stands.
  EXPECT_TRUE(GetClassInfoExW(module, SCRIVEL_CLASS_NAME, &info));
}

TEST_F(EditorTest, CreationChecksItsArguments) {
  RECT rect = {0, 0, 100, 100};
  IEditorControl* other = nullptr;
  // Each bad argument is refused on its own: no parent, no rectangle, a third argument of 0; a
  // null output pointer gives E_POINTER instead.
  EXPECT_EQ(ScrivelCreateEditor(nullptr, &rect, 4, false, false, &other), E_INVALIDARG);
  EXPECT_EQ(ScrivelCreateEditor(host, nullptr, 4, false, false, &other), E_INVALIDARG);
  EXPECT_EQ(ScrivelCreateEditor(host, &rect, 0, false, false, &other), E_INVALIDARG);
  EXPECT_EQ(ScrivelCreateEditor(host, &rect, 4, false, false, nullptr), E_POINTER);
  EXPECT_EQ(other, nullptr);
}

TEST_F(EditorTest, AnswersItsInterfacesWithOneIdentity) {
  IBaseWindow* baseWindow = nullptr;
  ASSERT_EQ(editor->QueryInterface(IID_IBaseWindow, reinterpret_cast<void**>(&baseWindow)), S_OK);
  IUnknown* fromWindow = nullptr;
  IUnknown* fromEditor = nullptr;
  ASSERT_EQ(baseWindow->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&fromWindow)), S_OK);
  ASSERT_EQ(editor->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&fromEditor)), S_OK);
  // COM requires one IUnknown pointer per object, whichever interface it is asked from.
  EXPECT_EQ(fromWindow, fromEditor);
  IEditorControl* again = nullptr;
  ASSERT_EQ(baseWindow->QueryInterface(IID_IEditorControl, reinterpret_cast<void**>(&again)), S_OK);
  EXPECT_EQ(again, editor);
  // The window moves through its IBaseWindow, as the project window lays it out.
  EXPECT_EQ(baseWindow->Move(1, 30, 300, 200, TRUE), S_OK);
  RECT rect;
  GetWindowRect(editorWindow, &rect);
  EXPECT_EQ(rect.right - rect.left, 300);
  again->Release();
  fromWindow->Release();
  fromEditor->Release();
  baseWindow->Release();
  // Preset to non-null so the test proves that a failed QueryInterface clears the output.
  void* nothing = reinterpret_cast<void*>(1);
  EXPECT_EQ(editor->QueryInterface(IID_IDropTarget, &nothing), E_NOINTERFACE);
  EXPECT_EQ(nothing, nullptr);
}

TEST_F(EditorTest, GetDocumentAddsNoReferenceAndSetTextLeavesAHeldDocumentAlone) {
  SetText(L"original");
  IEditorDocument* held = editor->GetDocument();
  // 2 means GetDocument added no reference: only the editor's and this AddRef's are counted.
  EXPECT_EQ(held->AddRef(), 2u);  // the editor's and ours
  ASSERT_EQ(editor->SetText(L"replacement", 11), S_OK);
  EXPECT_NE(editor->GetDocument(), held);
  EXPECT_EQ(DocumentText(held), L"original");
  Type(L"typed ");
  EXPECT_EQ(DocumentText(held), L"original");
  EXPECT_EQ(Text(), L"typed replacement");
  // 0 shows that SetText released the editor's reference to the replaced document.
  EXPECT_EQ(held->Release(), 0u);
  // Null text with length 0 empties the editor; null with a positive length, or a negative length,
  // is refused.
  EXPECT_EQ(editor->SetText(nullptr, 0), S_OK);
  EXPECT_EQ(Text(), L"");
  EXPECT_EQ(editor->SetText(nullptr, 5), E_POINTER);
  EXPECT_EQ(editor->SetText(L"x", -1), E_INVALIDARG);
  EXPECT_EQ(editor->SetDocument(nullptr), E_INVALIDARG);
}

TEST_F(EditorTest, DocumentsSwapWithTheirViewState) {
  // What a tab change does: the leaving file keeps its document and view, the other comes back.
  SetText(ManyLines(300));
  ASSERT_EQ(editor->GoToLine(0, 150), S_OK);
  // Shift+Right twice leaves anchor and caret two apart, so both must come back separately.
  Key(VK_RIGHT, false, true);
  Key(VK_RIGHT, false, true);
  int firstTop = VerticalPosition(editorWindow);
  ASSERT_GT(firstTop, 100);
  INT64 firstAnchor = Anchor();
  INT64 firstCaret = Caret();
  EDITOR_VIEW_STATE firstView = {};
  ASSERT_EQ(editor->SaveViewState(&firstView), S_OK);
  IEditorDocument* first = editor->GetDocument();
  // This reference keeps the document alive once SetText below replaces it and the editor lets it
  // go.
  first->AddRef();

  SetText(L"second file");
  EXPECT_EQ(VerticalPosition(editorWindow), 0);
  Key(VK_END);
  // "second file" has 11 characters, so End puts the caret at 11 and "!" leaves it at 12 with the
  // document modified.
  Type(L"!");
  EDITOR_VIEW_STATE secondView = {};
  ASSERT_EQ(editor->SaveViewState(&secondView), S_OK);
  IEditorDocument* second = editor->GetDocument();
  second->AddRef();

  ASSERT_EQ(editor->SetDocument(first), S_OK);
  ASSERT_EQ(editor->RestoreViewState(&firstView), S_OK);
  // SetDocument gave the editor its own reference, so this one can go.
  first->Release();
  EXPECT_EQ(Anchor(), firstAnchor);
  EXPECT_EQ(Caret(), firstCaret);
  EXPECT_EQ(VerticalPosition(editorWindow), firstTop);
  EXPECT_FALSE(editor->GetDocument()->IsModified());
  EXPECT_TRUE(second->IsModified());
  // Every caret notification since SetText cleared the log; the last must report the restored
  // line.
  std::vector<RECEIVED> carets = Take(EDITOR_NOTIFY_CARET);
  ASSERT_FALSE(carets.empty());
  EXPECT_EQ(carets.back().line, 150);

  ASSERT_EQ(editor->SetDocument(second), S_OK);
  ASSERT_EQ(editor->RestoreViewState(&secondView), S_OK);
  second->Release();
  EXPECT_EQ(Text(), L"second file!");
  EXPECT_EQ(Caret(), 12);
}

TEST_F(EditorTest, ViewStateOfZerosOrOfAnotherTextIsBroughtIntoRange) {
  SetText(ManyLines(50));
  EDITOR_VIEW_STATE zeros = {};
  ASSERT_EQ(editor->RestoreViewState(&zeros), S_OK);
  EXPECT_EQ(Caret(), 0);
  EXPECT_EQ(VerticalPosition(editorWindow), 0);
  // Whatever these fields hold, the test expects them clamped into the text: anchor 0 and caret at
  // the end.
  EDITOR_VIEW_STATE wild = {1000000, -5, -3, 1 << 30, 7, 0};
  ASSERT_EQ(editor->RestoreViewState(&wild), S_OK);
  EXPECT_EQ(Anchor(), 0);
  EXPECT_EQ(Caret(), editor->GetDocument()->GetLength());
  EXPECT_EQ(editor->RestoreViewState(nullptr), E_POINTER);
  EXPECT_EQ(editor->SaveViewState(nullptr), E_POINTER);
}

TEST_F(EditorTest, GoToLineMovesTheCaretAndShowsTheLine) {
  SetText(ManyLines(500));
  ASSERT_EQ(editor->GoToLine(0, 321), S_OK);
  IEditorDocument* document = editor->GetDocument();
  EXPECT_EQ(Caret(), document->LineStart(321));
  int page = 0;
  int top = VerticalPosition(editorWindow, &page);
  EXPECT_LE(top, 321);
  EXPECT_GT(top + page, 321);
  ASSERT_EQ(editor->GoToLine(EDITOR_GOTO_SELECT_LINE, 5), S_OK);
  EXPECT_EQ(Anchor(), document->LineStart(5));
  // Selecting a line takes its line break too, so the caret lands on the next line's start.
  EXPECT_EQ(Caret(), document->LineStart(6));
  ASSERT_EQ(editor->GoToLine(0, 100000), S_OK);
  EXPECT_EQ(Caret(), document->LineStart(500));
  EXPECT_EQ(editor->GoToLine(0, -1), E_INVALIDARG);
}

TEST_F(EditorTest, SetLineIndentReplacesLeadingBlanksWithTabs) {
  SetText(L"a\n  \t b\nc");
  editor->SetSelection(7, 7);  // just after "b"
  ASSERT_EQ(editor->SetLineIndent(1, 2), S_OK);
  EXPECT_EQ(Text(), L"a\n\t\tb\nc");
  // Four blanks became two tabs, so the caret moves back by 2: 7 - 4 + 2 = 5.
  EXPECT_EQ(Caret(), 5);
  // S_FALSE when the line already has that indent.
  EXPECT_EQ(editor->SetLineIndent(1, 2), S_FALSE);
  ASSERT_EQ(editor->SetLineIndent(1, 0), S_OK);
  EXPECT_EQ(Text(), L"a\nb\nc");
  EXPECT_EQ(editor->SetLineIndent(3, 1), E_INVALIDARG);
  EXPECT_EQ(editor->SetLineIndent(0, -1), E_INVALIDARG);
  // Ctrl+Z undoes only the last SetLineIndent, so each call is its own undo step.
  Key('Z', true);
  EXPECT_EQ(Text(), L"a\n\t\tb\nc");
}

TEST_F(EditorTest, DocumentReadsAndStreamsItsText) {
  SetText(L"one\r\ntwo\nthree");
  IEditorDocument* document = editor->GetDocument();
  EXPECT_EQ(document->GetLineCount(), 3);
  EXPECT_EQ(document->LineStart(-1), 0);
  EXPECT_EQ(document->LineStart(1), 5);
  EXPECT_EQ(document->LineStart(2), 9);
  // Out-of-range lines clamp: -1 to 0, and 3 to the text's length, 14.
  EXPECT_EQ(document->LineStart(3), 14);
  EXPECT_EQ(document->LineEnd(0), 3);
  EXPECT_EQ(document->GetLineLength(2), 5);
  wchar_t buffer[8] = {};
  INT64 copied = -1;
  EXPECT_EQ(document->GetText(10, buffer, 8, &copied), S_OK);
  // From 10 only "hree" remains, so 4 are copied though 8 would fit.
  EXPECT_EQ(copied, 4);
  EXPECT_EQ(std::wstring(buffer, 4), L"hree");
  EXPECT_EQ(document->GetText(15, buffer, 1, &copied), E_INVALIDARG);
  EXPECT_EQ(document->GetText(0, buffer, -1, &copied), E_INVALIDARG);
  EXPECT_EQ(document->GetLine(1, buffer, 8, &copied), S_OK);
  EXPECT_EQ(std::wstring(buffer, 3), L"two");
  // "one" needs 3 characters and the buffer holds 2.
  EXPECT_EQ(document->GetLine(0, buffer, 2, &copied), HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER));

  CMemoryStream* stream = new CMemoryStream();
  ASSERT_EQ(document->WriteText(stream), S_OK);
  // The text is written as raw UTF-16 with its line ends unchanged: 14 characters, 28 bytes.
  ASSERT_EQ(stream->ContentLength(), 14u * sizeof(wchar_t));
  EXPECT_EQ(memcmp(stream->Contents(), L"one\r\ntwo\nthree", 28), 0);
  stream->Release();
  EXPECT_EQ(document->WriteText(nullptr), E_POINTER);
}

TEST_F(EditorTest, EditsThroughTheDocumentMoveTheCaretAlong) {
  SetText(L"0123456789");
  editor->SetSelection(5, 5);
  IEditorDocument* document = editor->GetDocument();
  ASSERT_EQ(document->InsertText(0, L"ab", 2), S_OK);
  EXPECT_EQ(Caret(), 7);
  ASSERT_EQ(document->DeleteText(6, 3), S_OK);
  // Deleting 6..9 covers the caret at 7, which moves to the start of the deleted range.
  EXPECT_EQ(Caret(), 6);
  EXPECT_EQ(document->DeleteText(6, 100), E_INVALIDARG);
  ASSERT_EQ(document->Undo(), S_OK);
  ASSERT_EQ(document->Undo(), S_OK);
  EXPECT_EQ(Text(), L"0123456789");
  // With both edits undone nothing is left to undo, which S_FALSE reports, while redo becomes
  // possible.
  EXPECT_EQ(document->Undo(), S_FALSE);
  EXPECT_TRUE(document->CanRedo());
}

TEST_F(EditorTest, ChangeNotificationIsReadOnce) {
  Type(L"x");
  std::vector<RECEIVED> changes = Take(EDITOR_COMMAND_CHANGED);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_TRUE(changes[0].changed);
  // The host's WM_COMMAND handler already read this change once through OnCommand, so a second
  // read reports none.
  EXPECT_FALSE(editor->OnCommand(0, MAKEWPARAM(100, EDITOR_COMMAND_CHANGED), reinterpret_cast<LPARAM>(editorWindow)));
  Type(L"y");
  // Not from this editor, or not the change code: not a change.
  EXPECT_FALSE(editor->OnCommand(0, MAKEWPARAM(100, EDITOR_COMMAND_CHANGED), reinterpret_cast<LPARAM>(host)));
  EXPECT_FALSE(editor->OnCommand(0, MAKEWPARAM(100, 0), reinterpret_cast<LPARAM>(editorWindow)));
}

TEST_F(EditorTest, FontAndOptions) {
  HFONT font = CreateFontW(-20, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, FIXED_PITCH, L"Courier New");
  ASSERT_EQ(editor->SetFont(font, TRUE), S_OK);
  // WM_GETFONT returns the very handle passed in.
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(editorWindow, WM_GETFONT, 0, 0)), font);
  EXPECT_EQ(editor->SetFont(nullptr, TRUE), E_INVALIDARG);
  EXPECT_EQ(editor->SetOption(EDITOR_OPTION_OWNER_COLOURING, 1), S_OK);
  EXPECT_EQ(editor->SetOption(77, 1), E_INVALIDARG);
}

namespace {

// Stands for the owner's drawn context menu: it must see the menu's measure and draw messages.
struct CMenuPainter : public ISubclassedHandler {
  // Goes up on attach and down on detach, so 0 at the end means every attach was matched.
  int attached = 0;
  int measured = 0;
  int drawn = 0;
  HWND closeTarget = nullptr;
  void OnAttach(IBaseWindow*) override { ++attached; }
  void OnDetach(IBaseWindow*) override { --attached; }
  // Only menu items are handled; returning FALSE for any other message or control passes it on.
  BOOL OnSubclassMessage(IBaseWindow*, UINT message, WPARAM, LPARAM lParam, LRESULT* result) override {
    if (message == WM_MEASUREITEM) {
      auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      if (item->CtlType != ODT_MENU) return FALSE;
      item->itemWidth = 120;
      item->itemHeight = 18;
      ++measured;
      *result = TRUE;
      return TRUE;
    }
    if (message == WM_DRAWITEM) {
      auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      if (item->CtlType != ODT_MENU) return FALSE;
      FillRect(item->hDC, &item->rcItem, static_cast<HBRUSH>(GetStockObject(DKGRAY_BRUSH)));
      // The first draw posts Escape, so the menu closes once it is known to have been drawn.
      if (drawn++ == 0) PostMessageW(closeTarget, WM_KEYDOWN, VK_ESCAPE, 0);
      *result = TRUE;
      return TRUE;
    }
    return FALSE;
  }
};

}  // namespace

TEST_F(EditorTest, ContextMenuIsAnnouncedDrawnThroughAttachedHandlersAndClosed) {
  SetText(L"first\n  print(value);");
  editor->SetSelection(14, 14);  // inside "value"
  CMenuPainter painter;
  painter.closeTarget = editorWindow;
  IBaseWindow* baseWindow = nullptr;
  ASSERT_EQ(editor->QueryInterface(IID_IBaseWindow, reinterpret_cast<void**>(&baseWindow)), S_OK);
  int items = 0;
  std::wstring text;
  int offset = -1;
  void* returned = nullptr;
  // Items are made owner-drawn so the menu sends WM_MEASUREITEM and WM_DRAWITEM to the editor,
  // where the attached painter sees them; ownerData is handed back in the closed notification.
  onMenu = [&](EDITOR_CONTEXT_MENU_NOTIFY* n) {
    items = GetMenuItemCount(n->menu);
    text = n->text;
    offset = n->caretInLine - n->textStart;
    // Owner-drawn, as the dark theme's menu makes them.
    for (int i = 0; i < items; ++i) {
      MENUITEMINFOW info = {};
      info.cbSize = sizeof(info);
      info.fMask = MIIM_FTYPE;
      GetMenuItemInfoW(n->menu, static_cast<UINT>(i), TRUE, &info);
      info.fType |= MFT_OWNERDRAW;
      SetMenuItemInfoW(n->menu, static_cast<UINT>(i), TRUE, &info);
    }
    baseWindow->AttachSubclass(&painter);
    n->ownerData = &painter;
  };
  onMenuClosed = [&](EDITOR_MENU_CLOSED_NOTIFY* n) {
    returned = n->ownerData;
    baseWindow->DetachSubclass(&painter);
  };
  // Should the menu never be drawn, it is closed anyway after a while.
  std::atomic<bool> done{false};
  HWND target = editorWindow;
  // Waits up to 100 times 50 ms, five seconds, then closes the menu itself.
  std::thread watchdog([&done, target]() {
    for (int i = 0; i < 100 && !done; ++i) Sleep(50);
    if (!done) PostMessageW(target, WM_KEYDOWN, VK_ESCAPE, 0);
  });
  // Coordinates -1, -1 mark a context menu asked for from the keyboard.
  SendMessageW(editorWindow, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(editorWindow), MAKELPARAM(-1, -1));
  done = true;
  watchdog.join();
  EXPECT_EQ(items, 9);  // seven commands and two separators
  EXPECT_EQ(text, L"  print(value);");
  EXPECT_EQ(offset, 8);
  EXPECT_EQ(returned, &painter);
  EXPECT_GT(painter.measured, 0);
  EXPECT_GT(painter.drawn, 0);
  EXPECT_EQ(painter.attached, 0);
  baseWindow->Release();
  EXPECT_EQ(Take(EDITOR_NOTIFY_CONTEXT_MENU).size(), 1u);
  EXPECT_EQ(Take(EDITOR_NOTIFY_CONTEXT_MENU_CLOSED).size(), 1u);
}

TEST_F(EditorTest, ContextMenuCommandsReachEditorAndOwner) {
  SetText(L"word");
  editor->SetSelection(0, 4);
  // The owner adds its own first item; choosing it goes to the owner as a command.
  onMenu = [&](EDITOR_CONTEXT_MENU_NOTIFY* n) {
    // Down then Return picks the item at position 0, the owner's, whose id then reaches the host
    // as a WM_COMMAND.
    InsertMenuW(n->menu, 0, MF_BYPOSITION | MF_STRING, 40014, L"Find word...");
    PostMessageW(editorWindow, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageW(editorWindow, WM_KEYDOWN, VK_RETURN, 0);
  };
  WORD command = 0;
  onHostCommand = [&](WORD id) { command = id; };
  SendMessageW(editorWindow, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(editorWindow), MAKELPARAM(-1, -1));
  EXPECT_EQ(command, 40014);
  // The editor's own Delete item acts on the selection.
  SendMessageW(editorWindow, WM_COMMAND, EDITOR_CMD_DELETE, 0);
  EXPECT_EQ(Text(), L"");
  SendMessageW(editorWindow, WM_COMMAND, EDITOR_CMD_UNDO, 0);
  EXPECT_EQ(Text(), L"word");
}

TEST_F(EditorTest, TwoEditorsShowingOneDocumentBothFollowItsChanges) {
  SetText(L"0123456789");
  RECT rect = {0, 0, 200, 100};
  IEditorControl* second = nullptr;
  ASSERT_EQ(ScrivelCreateEditor(host, &rect, 4, false, false, &second), S_OK);
  ASSERT_EQ(second->SetDocument(editor->GetDocument()), S_OK);
  ASSERT_EQ(second->SetSelection(5, 8), S_OK);
  // The second editor's selection 5..8 shifts by the two inserted characters to 7..10.
  Type(L"ab");  // at the start, in the first editor
  INT64 anchor = 0;
  INT64 caret = 0;
  second->GetSelection(&anchor, &caret);
  EXPECT_EQ(anchor, 7);
  EXPECT_EQ(caret, 10);
  IOleWindow* oleWindow = nullptr;
  ASSERT_EQ(second->QueryInterface(IID_IOleWindow, reinterpret_cast<void**>(&oleWindow)), S_OK);
  HWND secondWindow = nullptr;
  oleWindow->GetWindow(&secondWindow);
  oleWindow->Release();
  // The first editor must keep editing the shared document after the second is gone.
  DestroyWindow(secondWindow);
  second->Release();
  Type(L"c");
  EXPECT_EQ(Text(), L"abc0123456789");
}

TEST_F(EditorTest, ContextMenuOfAVeryLongLineCarriesTheTextAroundTheCaret) {
  std::wstring line(20000, L'a');
  line[15000] = L'(';
  SetText(line);
  editor->SetSelection(15002, 15002);
  int offset = -1;
  int length = -1;
  wchar_t before = 0;
  onMenu = [&](EDITOR_CONTEXT_MENU_NOTIFY* n) {
    offset = n->caretInLine - n->textStart;
    length = n->textLength;
    // The notification carries 8192 characters around the caret: caret 15002 sits 4096 in, so the
    // slice starts at 10906, and two before the caret is the '(' at 15000.
    before = n->text[offset - 2];
    PostMessageW(editorWindow, WM_KEYDOWN, VK_ESCAPE, 0);
  };
  SendMessageW(editorWindow, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(editorWindow), MAKELPARAM(-1, -1));
  EXPECT_EQ(offset, 4096);
  EXPECT_EQ(length, 8192);
  EXPECT_EQ(before, L'(');
}
