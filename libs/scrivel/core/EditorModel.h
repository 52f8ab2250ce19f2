#pragma once
#include <cstdint>
#include "ColumnIndex.h"
#include "EditResult.h"
#include "TextDocument.h"

// What an editor does to its document, apart from showing it: the caret and selection, caret
// moves, typing, deleting, indenting and undo, all on positions and columns. The window that
// shows it turns keys and clicks into these calls and paints the result, so editing behaves the
// same with or without a window.
class CEditorModel final : private IDocumentWatcher {
 public:
  CEditorModel() = default;
  CEditorModel(const CEditorModel&) = delete;
  CEditorModel& operator=(const CEditorModel&) = delete;
  ~CEditorModel() { Detach(); }

  // The document edited from now on, with the caret at its start; the caller keeps it alive
  // until Detach or another SetDocument. False when out of memory, with nothing changed.
  bool SetDocument(CTextDocument* shown);
  void Detach();
  // Told of every change after the caret has followed it (the window showing the model).
  void SetView(IDocumentWatcher* watcher) { view = watcher; }
  void SetTabWidth(int width) { tabWidth = width; }
  CTextDocument& Document() const { return *document; }
  const CTextStorage& Text() const { return document->Text(); }

  int64_t Anchor() const { return anchor; }
  int64_t Caret() const { return caret; }
  // The column that up and down keys aim for, or -1 for the caret's own.
  int64_t DesiredColumn() const { return desiredColumn; }
  bool HasSelection() const { return anchor != caret; }
  int64_t SelectionStart() const { return anchor < caret ? anchor : caret; }
  int64_t SelectionEnd() const { return anchor < caret ? caret : anchor; }
  int64_t CaretLine() const { return Text().LineFromPosition(caret); }
  int TabWidth() const { return tabWidth; }
  bool Overwrite() const { return overwrite; }
  void ToggleOverwrite() { overwrite = !overwrite; }
  // Whether Enter copies the indentation of the line it breaks.
  void SetKeepIndent(bool keep) { keepIndent = keep; }

  // Selections: out-of-range ends are clamped to the text.
  void SelectRange(int64_t newAnchor, int64_t newCaret);
  void MoveCaret(int64_t position, bool extend, bool keepDesiredColumn = false);
  // The whole line, its line end included.
  void SelectLine(int64_t line);
  // A view kept while the document was not shown, brought back into the text's range.
  void RestoreSelection(int64_t newAnchor, int64_t newCaret, int64_t newDesiredColumn);

  // Caret moves; `extend` moves only the caret, keeping the anchor (Shift).
  void MoveLeft(bool byWord, bool extend);
  void MoveRight(bool byWord, bool extend);
  // By `lines` lines up (negative) or down, aiming for the desired column.
  void MoveLines(int64_t lines, bool extend);
  // Home goes to the first non-blank character and from there to the line's start; with
  // `wholeText`, to the text's start.
  void MoveHome(bool wholeText, bool extend);
  void MoveEnd(bool wholeText, bool extend);

  // Edits at the caret. Each returns what the document's edit came to.
  EEdit ReplaceSelection(const char16_t* characters, int64_t length, ECoalesce coalesce);
  // Typed characters: they replace the selection, or in overwrite mode the character under the caret.
  EEdit Type(const char16_t* characters, int64_t length);
  // Enter: the document's line end, then the indentation of the line broken when kept.
  EEdit InsertLineBreak();
  EEdit DeleteSelection();
  EEdit Backspace(bool wholeWord);
  EEdit DeleteForward(bool wholeWord);
  // Tab and Shift+Tab: a tab in one line, or every line of the selection indented or outdented.
  EEdit IndentLines(bool outdent);
  // Pasted text, its line ends made the document's own.
  EEdit Paste(const char16_t* characters, int64_t length);
  EEdit Undo();
  EEdit Redo();
  // The line's indentation made `level` tabs; `withTypedCharacter` undoes it with the character
  // typed just before. Nothing when it already is.
  EEdit SetLineIndent(int64_t line, int level, bool withTypedCharacter);
  // Selects the next match after (or before) the selection; false when there is none.
  bool FindNext(const char16_t* needle, int64_t length, bool matchCase, bool forward);
  // Every match replaced as one undo step; *replaced counts them.
  EEdit ReplaceAll(const char16_t* needle, int64_t needleLength, const char16_t* replacement,
                   int64_t replacementLength, bool matchCase, int* replaced);

  int64_t LineIndentEnd(int64_t line) const;
  // Columns within one line; long lines go through the column index.
  int64_t ColumnAt(int64_t line, int64_t position) const;
  int64_t PositionAtColumn(int64_t line, int64_t column) const;
  int64_t LineColumns(int64_t line) const;

 private:
  // Keeps caret and anchor on their text through an edit made by anyone.
  void OnTextChanged(int64_t position, int64_t inserted, int64_t deleted) override;
  bool UsesIndex(int64_t line) const;

  CTextDocument* document = nullptr;
  IDocumentWatcher* view = nullptr;
  int64_t anchor = 0;
  int64_t caret = 0;
  int64_t desiredColumn = -1;
  int tabWidth = 4;
  bool overwrite = false;
  bool keepIndent = true;
  // Checkpointed columns of the last long line looked at, until the text changes.
  mutable CColumnIndex columnIndex;
};
