#pragma once
#include "BaseUnknown.h"
#include "BaseWindow.h"
#include "EditorDocument.h"
#include "Scrivel.h"
#include "core/EditorModel.h"

// The colours the editor paints with when its owner does not colour a character.
struct EDITOR_PALETTE {
  COLORREF paper;
  COLORREF text;
  COLORREF gutterPaper;
  COLORREF gutterText;
  COLORREF currentLine;
  COLORREF selection;
  COLORREF disabledPaper;
  COLORREF disabledText;
};

// What the screen shows, or will show once the repaints asked for are done: an edit or caret
// move that changes none of it but the caret's line repaints that line alone.
struct EDITOR_VIEW {
  int64_t firstLine = -1;
  int64_t xOffset = 0;
  int64_t lines = 0;
  int64_t caretLine = 0;
  int gutterWidth = 0;
  bool selection = false;
};

// The editor window and its IEditorControl. The window holds one reference on the object from
// WM_NCCREATE to WM_NCDESTROY, so the object outlives any message it is handling; handlers
// attached through its IBaseWindow (the owner's drawn context menu) see its messages first.
class CEditorControl final : public CBaseUnknown,
                             public CBaseWindow,
                             public IEditorControl,
                             public IEditorTextLoader,
                             private IDocumentWatcher {
 public:
  static HRESULT Register(HINSTANCE instance);
  static void Unregister(HINSTANCE instance);
  static HRESULT CreateEditor(HINSTANCE instance, HWND parent, const RECT* rect, int tabWidth, bool dark,
                              bool systemColours, IEditorControl** editor);

  VT_FORWARD_UNKNOWN()
  HRESULT QueryOtherInterface(REFIID iid, void** object) override;

  // CBaseWindow
  HINSTANCE GetInstance() override { return instance; }
  HMENU GetCreationMenu() override;
  void OnFinalDestroy(HWND window) override;
  BOOL OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  // IEditorControl
  STDMETHODIMP_(IEditorDocument*) GetDocument() override;
  STDMETHODIMP SetDocument(IEditorDocument* document) override;
  STDMETHODIMP SaveViewState(void* block) override;
  STDMETHODIMP RestoreViewState(const void* block) override;
  STDMETHODIMP ClearModified() override;
  STDMETHODIMP SetText(const wchar_t* text, INT64 length) override;
  STDMETHODIMP Enable(bool enable) override;
  STDMETHODIMP Focus() override;
  STDMETHODIMP_(bool) OnCommand(UINT reserved, WPARAM wParam, LPARAM lParam) override;
  STDMETHODIMP Undo() override;
  STDMETHODIMP Redo() override;
  STDMETHODIMP Cut() override;
  STDMETHODIMP Copy() override;
  STDMETHODIMP Paste() override;
  STDMETHODIMP SelectAll() override;
  STDMETHODIMP GoToLine(UINT flags, INT64 line) override;
  STDMETHODIMP SetTheme(bool dark, bool systemColours) override;
  STDMETHODIMP ChooseFontAndColours(COLORREF* customColours, int found, bool* coloursChanged, int* pointSize) override;
  STDMETHODIMP GetSelection(INT64* anchor, INT64* caret) override;
  STDMETHODIMP SetOption(UINT option, UINT_PTR value) override;
  STDMETHODIMP SetLineIndent(INT64 line, int level) override;
  STDMETHODIMP SetFont(HFONT font, BOOL takeOwnership) override;
  STDMETHODIMP SetSelection(INT64 anchor, INT64 caret) override;
  STDMETHODIMP ShowFind(bool replace) override;
  // Decorations (EditorDecorations.cpp).
  STDMETHODIMP SetMarkerMargin(int width) override;
  STDMETHODIMP SetLineMarkers(INT64 line, UINT markers) override;
  STDMETHODIMP_(UINT) GetLineMarkers(INT64 line) override;
  STDMETHODIMP_(INT64) NextMarkerLine(INT64 line, UINT mask) override;
  STDMETHODIMP ClearMarkers(UINT mask) override;
  STDMETHODIMP SetLineBackground(INT64 line, COLORREF colour) override;
  STDMETHODIMP AddIndicator(const EDITOR_INDICATOR* indicator) override;
  STDMETHODIMP ClearIndicators() override;
  STDMETHODIMP_(INT32) GetIndicatorCount() override;
  STDMETHODIMP GetIndicator(INT32 index, EDITOR_INDICATOR* indicator, wchar_t* tip, INT32 capacity) override;

  // IEditorTextLoader (EditorLoading.cpp)
  STDMETHODIMP LoadBegin(INT64 expectedLength) override;
  STDMETHODIMP LoadSpace(INT64 minimum, wchar_t** space, INT64* available) override;
  STDMETHODIMP LoadCommit(INT64 written) override;
  STDMETHODIMP LoadEnd(BOOL show) override;

 private:
  CEditorControl() = default;
  ~CEditorControl();
  CEditorControl(const CEditorControl&) = delete;
  CEditorControl& operator=(const CEditorControl&) = delete;

  // IDocumentWatcher
  void OnTextChanged(int64_t position, int64_t inserted, int64_t deleted) override;

  // Editing (EditorEditing.cpp): the model's commands, then what the window shows of them.
  const CTextStorage& Text() const { return model.Text(); }
  bool HasSelection() const { return model.HasSelection(); }
  int64_t SelectionStart() const { return model.SelectionStart(); }
  int64_t SelectionEnd() const { return model.SelectionEnd(); }
  int64_t CaretLine() const { return model.CaretLine(); }
  HRESULT TypeCharacters(const char16_t* text, int64_t length);
  HRESULT InsertLineBreak();
  HRESULT CopySelection();
  HRESULT ReplaceAll(const wchar_t* find, const wchar_t* replacement, bool matchCase, int* replaced);
  bool FindNext(bool forward);
  // After each command: caret notification, change notification, scrolling, repaint.
  void EndCommand(bool scrollToCaret);
  void NotifyCaret();
  void NotifyChanged();
  void NotifyCharacter(wchar_t character);
  LRESULT Notify(NMHDR* header);

  // Input (EditorInput.cpp).
  bool OnKeyDown(WPARAM key);
  void OnChar(wchar_t character);
  void OnImeComposition(LPARAM flags);
  void OnMouseDown(int x, int y, bool doubleClick);
  void OnMouseMove(int x, int y);
  void OnContextMenu(int x, int y);
  void OnScroll(int bar, int code);
  void OnWheel(int delta, bool horizontal);
  bool AcceptsInput() const;

  // Scrolling and what to repaint (EditorScroll.cpp).
  EDITOR_VIEW CurrentView() const;
  void Repaint();
  void InvalidateLine(int64_t line);
  void InvalidateChanges();
  void UpdateScrollBars();
  // Sets the bars at once in a shown window (outside a paint) instead of after the next paint.
  void SetScrollBarsNow();
  void FlushScrollBars();
  void SetScrollBar(int bar, const int values[3], int shown[3]);
  void ScrollTo(int64_t line, int64_t xOffset);
  void ScrollCaretIntoView(bool centre);
  void PlaceCaret();
  int VisibleLines() const;

  // Layout and painting (EditorPaint.cpp).
  void MeasureFont();
  void UpdatePalette();
  void UpdateCaret();
  void NewCaret();
  int TextLeft() const { return gutterWidth; }
  int64_t PositionFromPoint(int x, int y) const;
  void PositionToPoint(int64_t position, int64_t* x, int64_t* y) const;
  void Paint(HDC target, const RECT& area);
  // The window's enabled state and the caret's line are taken once per paint.
  void PaintLine(HDC dc, int64_t line, int y, bool enabled, int64_t caretLine);
  bool EnsureBackBuffer(HDC reference);
  void ReleaseBackBuffer();
  bool EnsureScratch(int64_t count);
  int64_t ColumnAt(int64_t line, int64_t position) const { return model.ColumnAt(line, position); }
  int64_t PositionAtColumn(int64_t line, int64_t column) const { return model.PositionAtColumn(line, column); }
  int64_t LineColumns(int64_t line) const { return model.LineColumns(line); }

  // Decorations (EditorDecorations.cpp): the margin, the squiggles and the tip over them.
  CLineDecorations& Decorations() { return document->Model().Decorations(); }
  void PaintMargin(HDC dc, int64_t line, int y);
  void PaintSquiggles(HDC dc, int64_t line, int y);
  void OnMarginClick(int y, WPARAM keys);
  void OnHover(int x, int y);
  void OnHoverTimer();
  void HideTip();
  int NumbersLeft() const { return marginWidth; }

  // Dialogs (EditorDialogs.cpp).
  HRESULT ShowGoToLine();

  HINSTANCE instance = nullptr;
  CEditorDocument* document = nullptr;
  // The document a loader is filling, until LoadEnd; what LoadSpace last offered.
  CEditorDocument* loading = nullptr;
  int64_t loadingOffered = 0;
  bool loadingFailed = false;

  // The caret, the selection and the edits made through them.
  CEditorModel model;
  int64_t firstLine = 0;
  int64_t xOffset = 0;
  int64_t scrollColumns = 0;
  // The horizontal scroll range in pixels, with room to grow.
  int64_t horizontalRange = 0;

  bool dark = false;
  bool systemColours = false;
  bool ownerColouring = true;
  // Set by every change: textChanged until OnCommand reads it, changePending until the
  // change notification goes out at the end of the command.
  bool textChanged = false;
  bool changePending = false;
  bool dragging = false;
  bool dragByWord = false;
  bool hasFocus = false;
  bool repaintRequested = false;
  bool inCharNotification = false;
  wchar_t pendingHighSurrogate = 0;
  int wheelRemainder = 0;
  int64_t wordAnchorStart = 0;
  int64_t wordAnchorEnd = 0;
  int64_t notifiedCaret = -1;

  HFONT font = nullptr;
  bool ownsFont = false;
  int charWidth = 8;
  int lineHeight = 16;
  int gutterWidth = 0;
  // The host's marker margin, the left part of the gutter.
  int marginWidth = 0;
  // The tip over an indicator: the point the mouse rests at, and the tip window once shown.
  POINT hoverAt = {INT_MIN, INT_MIN};
  HWND tipWindow = nullptr;
  const void* tipShownFor = nullptr;
  // The scroll bars' range, page and position as last set, and as they are to be set.
  int shownVertical[3] = {-1, -1, -1};
  int shownHorizontal[3] = {-1, -1, -1};
  int pendingVertical[3] = {0, 1, 0};
  int pendingHorizontal[3] = {0, 1, 0};
  bool inPaint = false;
  int linesInvalidated = 0;
  // Where the caret was last put, and whether it is to move at the next paint.
  POINT caretAt = {INT_MIN, INT_MIN};
  bool caretPending = false;
  EDITOR_VIEW requestedView;
  int clientWidth = 0;
  int clientHeight = 0;
  EDITOR_PALETTE palette = {};
  // The paper colour chosen in the colour dialog, per theme (light, dark); CLR_INVALID for none.
  COLORREF chosenPaper[2] = {CLR_INVALID, CLR_INVALID};

  HDC backDc = nullptr;
  HBITMAP backBitmap = nullptr;
  HGDIOBJ backOldBitmap = nullptr;
  int backWidth = 0;
  int backHeight = 0;

  // Per-line scratch for painting: the characters, their colours and their advances.
  wchar_t* scratchText = nullptr;
  EDITOR_CHAR_COLOUR* scratchColours = nullptr;
  INT* scratchAdvances = nullptr;
  int64_t scratchCapacity = 0;

  wchar_t findText[256] = {};
  wchar_t replaceText[256] = {};
  bool findMatchCase = false;

  friend struct CFindDialog;
};
