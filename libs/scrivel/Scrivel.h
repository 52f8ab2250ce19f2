#pragma once
// Scrivel.dll, the code editor component: one editor window that shows one reference-counted
// document at a time, asks its owner to colour the lines it draws and reports caret moves,
// typed characters, its context menu and text changes to its parent window.
#include <windows.h>
#include <objidl.h>
#include <cstddef>
#include <cstdint>

#ifdef SCRIVEL_BUILD
#define SCRIVEL_API
#else
#define SCRIVEL_API __declspec(dllimport)
#endif

// {EF4D31D4-2D97-4EEA-8795-B2842B4FC0F4}
inline const IID IID_IEditorControl = {0xef4d31d4, 0x2d97, 0x4eea, {0x87, 0x95, 0xb2, 0x84, 0x2b, 0x4f, 0xc0, 0xf4}};
// {F4E699AA-D9F3-4BF7-94AB-1CDDEDFABC3E}
inline const IID IID_IEditorDocument = {0xf4e699aa, 0xd9f3, 0x4bf7, {0x94, 0xab, 0x1c, 0xdd, 0xed, 0xfa, 0xbc, 0x3e}};

// {6B1F0A52-93C4-4D6E-A7B1-2E5C80F4D9A3}
inline const IID IID_IEditorTextLoader = {0x6b1f0a52, 0x93c4, 0x4d6e, {0xa7, 0xb1, 0x2e, 0x5c, 0x80, 0xf4, 0xd9, 0xa3}};

// The window class of the editor, registered by ScrivelRegisterClass.
#define SCRIVEL_CLASS_NAME L"ScrivelEditCls"

// One file's text with its undo history. Positions and lengths count UTF-16 code units.
struct IEditorDocument : public IUnknown {
  STDMETHOD_(INT64, GetLength)() = 0;                                     // 3
  STDMETHOD_(INT64, GetLineCount)() = 0;                                  // 4
  STDMETHOD_(INT64, LineFromPosition)(INT64 position) = 0;                // 5
  STDMETHOD(InsertText)(INT64 position, const wchar_t* text, INT64 count) = 0;  // 6
  STDMETHOD(DeleteText)(INT64 position, INT64 count) = 0;                 // 7
  STDMETHOD(Undo)() = 0;                                                  // 8: S_FALSE when nothing to undo
  STDMETHOD(Redo)() = 0;                                                  // 9
  STDMETHOD_(bool, CanUndo)() = 0;                                        // 10
  STDMETHOD_(bool, CanRedo)() = 0;                                        // 11
  STDMETHOD(BeginUndoGroup)() = 0;                                        // 12: edits until the matching
  STDMETHOD(EndUndoGroup)() = 0;                                          // 13: end undo as one step
  STDMETHOD_(wchar_t, CharAt)(INT64 position) = 0;                        // 14: 0 outside the text
  STDMETHOD_(INT64, LineEnd)(INT64 line) = 0;                             // 15: before the line's CR LF or LF
  STDMETHOD_(bool, UsesCrLf)() = 0;                                       // 16: the line ends new lines get
  STDMETHOD_(bool, IsModified)() = 0;                                     // 17
  STDMETHOD(MarkSaved)() = 0;                                             // 18
  STDMETHOD(EmptyUndoHistory)() = 0;                                      // 19
  STDMETHOD_(INT64, GetAllocatedBytes)() = 0;                             // 20: memory held for the text
  STDMETHOD_(INT64, GetLineLength)(INT64 line) = 0;                       // 21: without the line end
  // Line below 0: 0; line past the last: the text's length.
  STDMETHOD_(INT64, LineStart)(INT64 line) = 0;                           // 22
  STDMETHOD(GetLine)(INT64 line, wchar_t* buffer, INT64 capacity, INT64* copied) = 0;  // 23
  // Copies up to count characters from offset (fewer at the end of the text); E_INVALIDARG for
  // an offset outside the text or a negative count.
  STDMETHOD(GetText)(INT64 offset, wchar_t* buffer, INT64 count, INT64* copied) = 0;  // 24
  STDMETHOD(WriteText)(ISequentialStream* stream) = 0;                    // 25: UTF-16, no terminator
};

// The 40-byte view of a document that the owner keeps while the document is not shown. A block
// of zeros is the view of a newly opened file (top of the text, caret at its start).
struct EDITOR_VIEW_STATE {
  INT64 firstLine;
  INT64 horizontalOffset;  // pixels scrolled to the left
  INT64 anchor;            // the selection runs from anchor to caret
  INT64 caret;
  INT32 desiredColumn;     // the column that up and down keys aim for
  UINT32 reserved;
};
static_assert(sizeof(EDITOR_VIEW_STATE) == 40, "the view-state block is 40 bytes");

// Options of IEditorControl::SetOption.
enum EDITOR_OPTION : UINT {
  // Non-zero (the default): ask the parent to colour every drawn line (notification 503).
  EDITOR_OPTION_OWNER_COLOURING = 0,
  // Non-zero: Enter copies the indentation of the line above before the owner adjusts it.
  EDITOR_OPTION_KEEP_INDENT = 1,
};

// Line markers (bits) drawn in the marker margin; a line may carry several.
#define EDITOR_MARKER_BREAKPOINT 1
#define EDITOR_MARKER_BREAKPOINT_DISABLED 2
#define EDITOR_MARKER_CURRENT_LINE 4

// A range of text underlined with a squiggle in `colour`, with a tip shown while the mouse rests
// on it. Columns are character indexes in their lines (clamped to the line's end); the range
// runs from the start up to, not including, the end. A range of no characters marks one cell.
struct EDITOR_INDICATOR {
  INT64 startLine;
  INT64 endLine;
  INT32 startColumn;
  INT32 endColumn;
  COLORREF colour;
  UINT32 reserved;
  const wchar_t* tip;  // copied; may be null
};

// GoToLine flags.
#define EDITOR_GOTO_SELECT_LINE 1

struct IEditorControl : public IUnknown {
  STDMETHOD_(IEditorDocument*, GetDocument)() = 0;                        // 3: no reference added
  STDMETHOD(SetDocument)(IEditorDocument* document) = 0;                  // 4
  STDMETHOD(SaveViewState)(void* block) = 0;                              // 5: EDITOR_VIEW_STATE
  STDMETHOD(RestoreViewState)(const void* block) = 0;                     // 6
  STDMETHOD(ClearModified)() = 0;                                         // 7
  STDMETHOD(SetText)(const wchar_t* text, INT64 length) = 0;              // 8
  STDMETHOD(Enable)(bool enable) = 0;                                     // 9
  STDMETHOD(Focus)() = 0;                                                 // 10
  STDMETHOD_(bool, OnCommand)(UINT reserved, WPARAM wParam, LPARAM lParam) = 0;  // 11
  STDMETHOD(Undo)() = 0;                                                  // 12
  STDMETHOD(Redo)() = 0;                                                  // 13
  STDMETHOD(Cut)() = 0;                                                   // 14
  STDMETHOD(Copy)() = 0;                                                  // 15
  STDMETHOD(Paste)() = 0;                                                 // 16
  STDMETHOD(SelectAll)() = 0;                                             // 17
  STDMETHOD(GoToLine)(UINT flags, INT64 line) = 0;                        // 18
  // systemColours: the theme was derived from the window colour rather than chosen by the
  // user, so the editor paints with the system's window colours.
  STDMETHOD(SetTheme)(bool dark, bool systemColours) = 0;                 // 19
  // The font dialog (fixed-pitch fonts), then the colour dialog with the 16 custom colours; the
  // colour chosen becomes the background of the text in the current theme. E_ABORT when the
  // font dialog is cancelled; cancelling the colour dialog keeps the new font.
  STDMETHOD(ChooseFontAndColours)(COLORREF* customColours, int found, bool* coloursChanged, int* pointSize) = 0;  // 20
  STDMETHOD(GetSelection)(INT64* anchor, INT64* caret) = 0;               // 21
  STDMETHOD(SetOption)(UINT option, UINT_PTR value) = 0;                  // 22: EDITOR_OPTION
  // The line's leading blanks become `level` tabs.
  STDMETHOD(SetLineIndent)(INT64 line, int level) = 0;                    // 23
  // takeOwnership: the editor deletes the font when it is replaced or the editor goes.
  STDMETHOD(SetFont)(HFONT font, BOOL takeOwnership) = 0;                 // 24
  STDMETHOD(SetSelection)(INT64 anchor, INT64 caret) = 0;                 // 25
  STDMETHOD(ShowFind)(bool replace) = 0;                                  // 26
  // Markers, line colours and indicators belong to the document shown and move with its lines.
  // The marker margin, left of the line numbers, in pixels; 0 (the default) hides it.
  STDMETHOD(SetMarkerMargin)(int width) = 0;                              // 27
  // Replaces the line's marker bits (EDITOR_MARKER_*); 0 clears them.
  STDMETHOD(SetLineMarkers)(INT64 line, UINT markers) = 0;                // 28
  STDMETHOD_(UINT, GetLineMarkers)(INT64 line) = 0;                       // 29
  // The first line at or after `line` with any of the bits in `mask`; -1 for none.
  STDMETHOD_(INT64, NextMarkerLine)(INT64 line, UINT mask) = 0;           // 30
  STDMETHOD(ClearMarkers)(UINT mask) = 0;                                 // 31
  // The line's background under its text; CLR_INVALID clears it, and line -1 clears all lines.
  STDMETHOD(SetLineBackground)(INT64 line, COLORREF colour) = 0;          // 32
  STDMETHOD(AddIndicator)(const EDITOR_INDICATOR* indicator) = 0;         // 33
  STDMETHOD(ClearIndicators)() = 0;                                       // 34
  STDMETHOD_(INT32, GetIndicatorCount)() = 0;                             // 35
  // Where the indicator is now; its tip is copied (NUL-terminated, cut to fit) when tip is not null.
  STDMETHOD(GetIndicator)(INT32 index, EDITOR_INDICATOR* indicator, wchar_t* tip, INT32 capacity) = 0;  // 36
};

// Builds the text of a new document piece by piece, so that a file is decoded straight into the
// document's storage rather than into a buffer as large as the text first. The editor answers
// it from QueryInterface. LoadBegin starts a new text; each LoadSpace gives room at its end, of
// which LoadCommit takes the characters written; LoadEnd(TRUE) shows the new document as
// SetText would, LoadEnd(FALSE) drops it. Until then the editor and its document are untouched.
struct IEditorTextLoader : public IUnknown {
  STDMETHOD(LoadBegin)(INT64 expectedLength) = 0;                               // 3
  STDMETHOD(LoadSpace)(INT64 minimum, wchar_t** space, INT64* available) = 0;   // 4: at least `minimum`
  STDMETHOD(LoadCommit)(INT64 written) = 0;                                     // 5: at most what LoadSpace gave
  STDMETHOD(LoadEnd)(BOOL show) = 0;                                            // 6: E_UNEXPECTED without LoadBegin
};

// Notifications to the parent window, as WM_NOTIFY; idFrom is the editor window's ID.
#define EDITOR_NOTIFY_CARET 500
#define EDITOR_NOTIFY_COLOUR 503
#define EDITOR_NOTIFY_CONTEXT_MENU 504
#define EDITOR_NOTIFY_CONTEXT_MENU_CLOSED 505
#define EDITOR_NOTIFY_CHAR 506
#define EDITOR_NOTIFY_MARGIN_CLICK 507
// The WM_COMMAND notification code sent when the text may have changed.
#define EDITOR_COMMAND_CHANGED 0x400

struct EDITOR_CARET_NOTIFY {
  NMHDR header;
  INT32 line;    // zero-based
  INT32 column;  // zero-based character index in the line
};

struct EDITOR_CHAR_COLOUR {
  COLORREF text;
  COLORREF background;
  DWORD flags;  // EDITOR_CHAR_UNDERLINE
};
#define EDITOR_CHAR_UNDERLINE 1

// A request to colour one drawn line. The records start with the editor's own colours; the
// owner overwrites those of the characters it colours. For very long lines the text begins
// `textStart` characters into the line and runs to the end of the drawn part.
struct EDITOR_COLOUR_REQUEST {
  NMHDR header;
  INT32 line;
  INT32 textStart;
  const wchar_t* text;
  INT32 count;
  INT32 reserved;
  EDITOR_CHAR_COLOUR* colours;
};

// Sent before the context menu shows. `text` is the caret's line (NUL-terminated, from
// `textStart` in the line); caretInLine - textStart is the caret's offset in `text`.
struct EDITOR_CONTEXT_MENU_NOTIFY {
  NMHDR header;
  HMENU menu;
  INT64 caret;        // position in the document
  INT32 line;
  INT32 caretInLine;  // offset of the caret from the line's start
  INT32 textLength;
  INT32 textStart;
  const wchar_t* text;
  void* ownerData;    // the owner's to fill; comes back with 505
};

struct EDITOR_MENU_CLOSED_NOTIFY {
  NMHDR header;
  void* ownerData;
};

struct EDITOR_CHAR_NOTIFY {
  NMHDR header;
  INT32 line;    // for a line feed the new line
  INT32 column;
  INT64 caret;
  wchar_t character;
};

// A click in the marker margin; the caret does not move.
struct EDITOR_MARGIN_NOTIFY {
  NMHDR header;
  INT64 line;
  UINT markers;   // the line's markers at the click
  UINT keys;      // MK_SHIFT, MK_CONTROL as the click had them
};

static_assert(offsetof(EDITOR_MARGIN_NOTIFY, line) == 24 && offsetof(EDITOR_MARGIN_NOTIFY, keys) == 36, "507");
static_assert(offsetof(EDITOR_INDICATOR, startColumn) == 16 && offsetof(EDITOR_INDICATOR, tip) == 32 &&
                  sizeof(EDITOR_INDICATOR) == 40,
              "indicator");
static_assert(offsetof(EDITOR_CARET_NOTIFY, line) == 24 && offsetof(EDITOR_CARET_NOTIFY, column) == 28, "500");
static_assert(offsetof(EDITOR_COLOUR_REQUEST, text) == 32 && offsetof(EDITOR_COLOUR_REQUEST, count) == 40 &&
                  offsetof(EDITOR_COLOUR_REQUEST, colours) == 48 && sizeof(EDITOR_CHAR_COLOUR) == 12,
              "503");
static_assert(offsetof(EDITOR_CONTEXT_MENU_NOTIFY, menu) == 24 && offsetof(EDITOR_CONTEXT_MENU_NOTIFY, caretInLine) == 44 &&
                  offsetof(EDITOR_CONTEXT_MENU_NOTIFY, textStart) == 52 && offsetof(EDITOR_CONTEXT_MENU_NOTIFY, text) == 56 &&
                  offsetof(EDITOR_CONTEXT_MENU_NOTIFY, ownerData) == 64,
              "504");
static_assert(offsetof(EDITOR_MENU_CLOSED_NOTIFY, ownerData) == 24, "505");
static_assert(offsetof(EDITOR_CHAR_NOTIFY, line) == 24 && offsetof(EDITOR_CHAR_NOTIFY, character) == 40, "506");

// The context menu's own commands (WM_COMMAND IDs inside the editor).
#define EDITOR_CMD_UNDO 0xE100
#define EDITOR_CMD_REDO 0xE101
#define EDITOR_CMD_CUT 0xE102
#define EDITOR_CMD_COPY 0xE103
#define EDITOR_CMD_PASTE 0xE104
#define EDITOR_CMD_DELETE 0xE105
#define EDITOR_CMD_SELECT_ALL 0xE106

extern "C" {
// Ordinal 1: registers the editor's window class (counted: every call needs its ordinal 2).
SCRIVEL_API HRESULT WINAPI ScrivelRegisterClass();
// Ordinal 2.
SCRIVEL_API HRESULT WINAPI ScrivelUnregisterClass();
// Ordinal 3: an editor window as a child of parent over rect, with tab stops every tabWidth
// columns (1 to 16) and the given theme, holding an empty document; one reference for the caller.
SCRIVEL_API HRESULT WINAPI ScrivelCreateEditor(HWND parent, const RECT* rect, int tabWidth, bool dark,
                                               bool systemColours, IEditorControl** editor);
}
