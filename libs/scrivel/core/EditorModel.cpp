/*
 * Keeps the caret, anchor and remembered column over a watched CTextDocument, turning key commands
 * into document edits. Moves go through MoveCaret and SelectRange, which clamp the selection to
 * the text and break undo coalescing. Edits call the document's Insert and Delete, and a
 * multi-step edit sits inside one history group so that a single undo reverts it. Each change
 * comes back through OnTextChanged, which shifts the selection, updates the column index and tells
 * the view. Lines of kLongLine characters or more get their columns from CColumnIndex.
 */
#include "EditorModel.h"

#include <cstdlib>
#include <cstring>

#include "CharClass.h"
#include "Clamp.h"
#include "TextSearch.h"

namespace {

// Lines longer than this are measured once per text version rather than at every look.
const int64_t kLongLine = 4096;

// A run of characters built up before it goes into the document in one edit.
class CTextBuilder {
 public:
  ~CTextBuilder() { free(data); }
  bool Append(const char16_t* text, int64_t count) {
    if (length + count > capacity) {
      // Doubles the capacity when that is enough, and otherwise makes room for exactly the need
      // plus 64. Example: an empty builder appending 2 characters gets 66.
      int64_t grown = capacity * 2 > length + count ? capacity * 2 : length + count + 64;
      char16_t* buffer = static_cast<char16_t*>(realloc(data, static_cast<size_t>(grown) * sizeof(char16_t)));
      if (!buffer) return false;
      data = buffer;
      capacity = grown;
    }
    memcpy(data + length, text, static_cast<size_t>(count) * sizeof(char16_t));
    length += count;
    return true;
  }
  bool Append(char16_t c) { return Append(&c, 1); }
  char16_t* data = nullptr;
  int64_t length = 0;
  int64_t capacity = 0;
};

}  // namespace

// The new document is registered before the old one is left, so a failed registration leaves the
// model on its previous document. The column index is forgotten because it describes the old text.
bool CEditorModel::SetDocument(CTextDocument* shown) {
  if (!shown->AddWatcher(this)) return false;
  if (document) document->RemoveWatcher(this);
  document = shown;
  anchor = caret = 0;
  desiredColumn = -1;
  columnIndex.Forget();
  return true;
}

void CEditorModel::Detach() {
  if (document) document->RemoveWatcher(this);
  document = nullptr;
}

// Values at or past the deleted span's end move back by the deleted count, and values inside the
// span fall to its start. After that, only values strictly past the position move forward by the
// inserted count. Example: deleting 3 at 5 takes a caret at 10 to 7 and one at 6 to 5, and
// inserting at 5 then leaves the caret at 5.
void CEditorModel::OnTextChanged(int64_t position, int64_t inserted, int64_t deleted) {
  auto adjust = [&](int64_t& value) {
    if (deleted > 0) {
      if (value >= position + deleted)
        value -= deleted;
      else if (value > position)
        value = position;
    }
    if (inserted > 0 && value > position) value += inserted;
  };
  adjust(anchor);
  adjust(caret);
  columnIndex.Update(Text(), position, inserted, deleted, document->Version());
  if (view) view->OnTextChanged(position, inserted, deleted);
}

// Clamps both ends into [0, length] without any character adjustment, and clears the remembered
// column so the next vertical move measures from the caret again.
void CEditorModel::SelectRange(int64_t newAnchor, int64_t newCaret) {
  int64_t length = Text().Length();
  anchor = newAnchor < 0 ? 0 : (newAnchor > length ? length : newAnchor);
  caret = newCaret < 0 ? 0 : (newCaret > length ? length : newCaret);
  desiredColumn = -1;
}

// SelectRange clears desiredColumn, so it is saved around that call for vertical moves. Breaking
// coalescing makes typing after a move start a new undo step.
void CEditorModel::MoveCaret(int64_t position, bool extend, bool keepDesiredColumn) {
  int64_t keep = desiredColumn;
  SelectRange(extend ? anchor : position, position);
  if (keepDesiredColumn) desiredColumn = keep;
  document->History().BreakCoalescing();
}

// The selection runs to the next line's start, so it takes in the line end; on the last line it
// runs to the text's end.
void CEditorModel::SelectLine(int64_t line) {
  const CTextStorage& text = Text();
  SelectRange(text.LineStart(line), line + 1 < text.Lines() ? text.LineStart(line + 1) : text.Length());
}

// Each end is clamped and then adjusted the same way MoveLeft adjusts its target, and any negative
// column becomes -1.
void CEditorModel::RestoreSelection(int64_t newAnchor, int64_t newCaret, int64_t newDesiredColumn) {
  const CTextStorage& text = Text();
  int64_t length = text.Length();
  anchor = AdjustToCharacter(text, Clamp(newAnchor, 0, length), false);
  caret = AdjustToCharacter(text, Clamp(newCaret, 0, length), false);
  desiredColumn = newDesiredColumn < 0 ? -1 : newDesiredColumn;
  document->History().BreakCoalescing();
}

// With a selection and no extending, the caret collapses to the selection's start instead of
// moving a character.
void CEditorModel::MoveLeft(bool byWord, bool extend) {
  const CTextStorage& text = Text();
  if (HasSelection() && !extend)
    MoveCaret(SelectionStart(), false);
  else
    MoveCaret(byWord ? PreviousWordStart(text, caret) : AdjustToCharacter(text, caret - 1, false), extend);
}

void CEditorModel::MoveRight(bool byWord, bool extend) {
  const CTextStorage& text = Text();
  if (HasSelection() && !extend)
    MoveCaret(SelectionEnd(), false);
  else
    MoveCaret(byWord ? NextWordStart(text, caret) : AdjustToCharacter(text, caret + 1, true), extend);
}

// The column is measured only on the first vertical move and kept by MoveCaret after that.
// Example: moving from column 12 through a 5-column line still aims for column 12 on the next
// longer line. A target above the first line goes to 0, and one past the last line goes to the
// text's end.
void CEditorModel::MoveLines(int64_t lines, bool extend) {
  const CTextStorage& text = Text();
  int64_t line = CaretLine();
  if (desiredColumn < 0) desiredColumn = ColumnAt(line, caret);
  int64_t target = line + lines;
  int64_t position;
  if (target < 0) {
    position = 0;
  } else if (target >= text.Lines()) {
    position = text.Length();
  } else {
    position = PositionAtColumn(target, desiredColumn);
  }
  MoveCaret(position, extend, true);
}

// Toggles between the first non-blank character and the line's start. Example: in "    x", a caret
// at x goes to 0, and from any other place it goes to x.
void CEditorModel::MoveHome(bool wholeText, bool extend) {
  if (wholeText) {
    MoveCaret(0, extend);
    return;
  }
  int64_t line = CaretLine();
  int64_t indentEnd = LineIndentEnd(line);
  MoveCaret(caret == indentEnd ? Text().LineStart(line) : indentEnd, extend);
}

void CEditorModel::MoveEnd(bool wholeText, bool extend) {
  MoveCaret(wholeText ? Text().Length() : Text().LineEnd(CaretLine()), extend);
}

// Returns the line's end when the line holds only blanks.
int64_t CEditorModel::LineIndentEnd(int64_t line) const {
  const CTextStorage& text = Text();
  int64_t position = text.LineStart(line);
  int64_t end = text.LineEnd(line);
  while (position < end && IsBlank(text.CharAt(position))) ++position;
  return position;
}

// A selection is deleted and the new text inserted in one group, without coalescing, so one undo
// restores the selection's text. If the delete fails, the insert is skipped but the group is still
// closed. Any success is reported as Done.
EEdit CEditorModel::ReplaceSelection(const char16_t* characters, int64_t length, ECoalesce coalesce) {
  int64_t start = SelectionStart();
  EEdit result;
  if (HasSelection()) {
    CUndoHistory& history = document->History();
    history.BeginGroup();
    result = document->Delete(start, SelectionEnd() - start, ECoalesce::None);
    if (Succeeded(result)) result = document->Insert(start, characters, length, ECoalesce::None);
    history.EndGroup();
  } else {
    result = document->Insert(start, characters, length, coalesce);
  }
  if (!Succeeded(result)) return result;
  SelectRange(start + length, start + length);
  return EEdit::Done;
}

EEdit CEditorModel::Type(const char16_t* characters, int64_t length) {
  const CTextStorage& text = Text();
  // Overwriting stops at the line's end, so typing there inserts instead of replacing the line
  // break.
  if (!overwrite || HasSelection() || caret >= text.LineEnd(CaretLine()))
    return ReplaceSelection(characters, length, ECoalesce::Typing);
  // Overwriting replaces the character under the caret, a surrogate pair as a whole.
  int64_t next = AdjustToCharacter(text, caret + 1, true);
  CUndoHistory& history = document->History();
  history.BeginGroup();
  EEdit result = document->Delete(caret, next - caret, ECoalesce::None);
  if (Succeeded(result)) result = document->Insert(caret, characters, length, ECoalesce::None);
  history.EndGroup();
  // Neither watcher adjustment moves a value equal to the edit position, so the caret stays put
  // and caret + length lands just past the typed text.
  if (Succeeded(result)) SelectRange(caret + length, caret + length);
  return result;
}

// The new line copies the current line's leading blanks, but only those before the selection
// start. Example: a caret after the first tab of "\t\tfoo" carries one tab over.
EEdit CEditorModel::InsertLineBreak() {
  const CTextStorage& text = Text();
  CTextBuilder inserted;
  bool ok = document->UsesCrLf() ? inserted.Append(u"\r\n", 2) : inserted.Append(u'\n');
  if (keepIndent) {
    int64_t line = text.LineFromPosition(SelectionStart());
    int64_t start = text.LineStart(line);
    int64_t end = LineIndentEnd(line);
    if (end > SelectionStart()) end = SelectionStart();
    for (int64_t p = start; ok && p < end; ++p) ok = inserted.Append(text.CharAt(p));
  }
  if (!ok) return EEdit::OutOfMemory;
  document->History().BreakCoalescing();
  return ReplaceSelection(inserted.data, inserted.length, ECoalesce::None);
}

EEdit CEditorModel::DeleteSelection() {
  int64_t start = SelectionStart();
  EEdit result = document->Delete(start, SelectionEnd() - start, ECoalesce::None);
  if (Succeeded(result)) SelectRange(start, start);
  return result;
}

// A deleted word is its own undo step, while single characters coalesce as Backspace.
EEdit CEditorModel::Backspace(bool wholeWord) {
  if (HasSelection()) return DeleteSelection();
  if (caret == 0) return EEdit::Nothing;
  const CTextStorage& text = Text();
  int64_t start = wholeWord ? PreviousWordStart(text, caret) : AdjustToCharacter(text, caret - 1, false);
  EEdit result = document->Delete(start, caret - start, wholeWord ? ECoalesce::None : ECoalesce::Backspace);
  if (Succeeded(result)) SelectRange(start, start);
  return result;
}

EEdit CEditorModel::DeleteForward(bool wholeWord) {
  if (HasSelection()) return DeleteSelection();
  const CTextStorage& text = Text();
  if (caret >= text.Length()) return EEdit::Nothing;
  int64_t end = wholeWord ? NextWordStart(text, caret) : AdjustToCharacter(text, caret + 1, true);
  int64_t at = caret;
  EEdit result = document->Delete(at, end - at, wholeWord ? ECoalesce::None : ECoalesce::DeleteForward);
  if (Succeeded(result)) SelectRange(at, at);
  return result;
}

// On one line, indenting replaces the selection with a tab like typing does. Across lines, each
// non-empty line gets a leading tab, or loses one leading tab or up to tabWidth leading spaces.
// Everything happens in one group, and lines are looked up again after each edit. Example: with
// tabWidth 4, outdenting "  x" removes 2 spaces.
EEdit CEditorModel::IndentLines(bool outdent) {
  const CTextStorage& text = Text();
  int64_t firstLineOfBlock = text.LineFromPosition(SelectionStart());
  int64_t lastLineOfBlock = text.LineFromPosition(SelectionEnd());
  if (!outdent && firstLineOfBlock == lastLineOfBlock) {
    static const char16_t tab = u'\t';
    return ReplaceSelection(&tab, 1, ECoalesce::Typing);
  }
  // A selection ending at the very start of a line does not take that line along.
  if (lastLineOfBlock > firstLineOfBlock && SelectionEnd() == text.LineStart(lastLineOfBlock)) --lastLineOfBlock;
  // Remembered so the whole-line selection afterwards keeps the caret on the same side.
  bool forward = caret >= anchor;
  CUndoHistory& history = document->History();
  history.BreakCoalescing();
  history.BeginGroup();
  EEdit result = EEdit::Done;
  for (int64_t line = firstLineOfBlock; Succeeded(result) && line <= lastLineOfBlock; ++line) {
    int64_t start = text.LineStart(line);
    if (!outdent) {
      if (text.LineEnd(line) > start) result = document->Insert(start, u"\t", 1, ECoalesce::None);
      continue;
    }
    // One tab, or up to a tab stop's worth of spaces.
    int64_t remove = 0;
    if (text.CharAt(start) == u'\t') {
      remove = 1;
    } else {
      while (remove < tabWidth && text.CharAt(start + remove) == u' ') ++remove;
    }
    if (remove > 0) result = document->Delete(start, remove, ECoalesce::None);
  }
  history.EndGroup();
  int64_t blockStart = text.LineStart(firstLineOfBlock);
  int64_t blockEnd = text.LineEnd(lastLineOfBlock);
  // An outdent of the caret's own line leaves the caret where the watcher moved it.
  if (firstLineOfBlock == lastLineOfBlock && !HasSelection()) return result;
  if (forward)
    SelectRange(blockStart, blockEnd);
  else
    SelectRange(blockEnd, blockStart);
  return result;
}

// Example: "a\r\nb\rc" pasted into a line-feed document becomes "a\nb\nc". Coalescing breaks on
// both sides, so the paste undoes on its own.
EEdit CEditorModel::Paste(const char16_t* source, int64_t length) {
  // Pasted line ends become those of the document, whichever kind the source had.
  CTextBuilder converted;
  bool crlf = document->UsesCrLf();
  bool ok = true;
  for (int64_t i = 0; ok && i < length; ++i) {
    char16_t c = source[i];
    if (c == u'\r' || c == u'\n') {
      if (c == u'\r' && i + 1 < length && source[i + 1] == u'\n') ++i;
      ok = crlf ? converted.Append(u"\r\n", 2) : converted.Append(u'\n');
    } else {
      ok = converted.Append(c);
    }
  }
  if (!ok) return EEdit::OutOfMemory;
  document->History().BreakCoalescing();
  EEdit result = ReplaceSelection(converted.data, converted.length, ECoalesce::None);
  document->History().BreakCoalescing();
  return result;
}

// The document reports where the step happened, starting from the caret. The caret moves there
// only on Done, so Nothing leaves the selection as it was.
EEdit CEditorModel::Undo() {
  int64_t position = caret;
  EEdit result = document->UndoStep(&position);
  if (result == EEdit::Done) SelectRange(position, position);
  return result;
}

EEdit CEditorModel::Redo() {
  int64_t position = caret;
  EEdit result = document->RedoStep(&position);
  if (result == EEdit::Done) SelectRange(position, position);
  return result;
}

EEdit CEditorModel::SetLineIndent(int64_t line, int level, bool withTypedCharacter) {
  const CTextStorage& text = Text();
  // Replaces the line's leading blanks with `level` tabs. It answers Nothing when the indentation
  // already has exactly that many tabs.
  if (line < 0 || line >= text.Lines() || level < 0 || level > 4096) return EEdit::Invalid;
  int64_t start = text.LineStart(line);
  int64_t end = text.LineEnd(line);
  int64_t indentEnd = LineIndentEnd(line);
  int64_t oldLength = indentEnd - start;
  bool same = oldLength == level;
  for (int64_t p = start; same && p < indentEnd; ++p) same = text.CharAt(p) == u'\t';
  if (same) return EEdit::Nothing;
  // Where caret and anchor belong afterwards: past the new indentation when they were inside
  // the old one, else at the same place in the line's text.
  int64_t delta = level - oldLength;
  // Computed before the edit, since the watcher would collapse a caret inside the deleted
  // indentation onto the line start. Example: for "  x" at level 1, delta is -1, offset 1 becomes
  // start + 1, and offset 3 becomes 2.
  auto place = [&](int64_t position) {
    if (position < start || position > end) return position > end ? position + delta : position;
    return position <= indentEnd ? start + level : position + delta;
  };
  int64_t newAnchor = place(anchor);
  int64_t newCaret = place(caret);
  // At least one character is allocated, so level 0 still gets a buffer.
  char16_t* tabs = static_cast<char16_t*>(malloc(static_cast<size_t>(level > 0 ? level : 1) * sizeof(char16_t)));
  if (!tabs) return EEdit::OutOfMemory;
  for (int i = 0; i < level; ++i) tabs[i] = u'\t';
  CUndoHistory& history = document->History();
  if (withTypedCharacter) history.JoinNext();
  history.BeginGroup();
  EEdit result = document->Delete(start, oldLength, ECoalesce::None);
  if (Succeeded(result)) result = document->Insert(start, tabs, level, ECoalesce::None);
  history.EndGroup();
  free(tabs);
  if (!Succeeded(result)) return result;
  SelectRange(newAnchor, newCaret);
  return EEdit::Done;
}

// Forward searches start at the selection's end and backward ones at its start, so the current
// match is not found again.
bool CEditorModel::FindNext(const char16_t* needle, int64_t length, bool matchCase, bool forward) {
  if (length == 0) return false;
  int64_t from = forward ? SelectionEnd() : SelectionStart();
  int64_t found = FindText(Text(), from, needle, length, matchCase, forward);
  if (found < 0) return false;
  SelectRange(found, found + length);
  document->History().BreakCoalescing();
  return true;
}

EEdit CEditorModel::ReplaceAll(const char16_t* needle, int64_t needleLength, const char16_t* replacement,
                               int64_t replacementLength, bool matchCase, int* replaced) {
  *replaced = 0;
  if (needleLength == 0) return EEdit::Invalid;
  CUndoHistory& history = document->History();
  history.BreakCoalescing();
  history.BeginGroup();
  EEdit result = EEdit::Done;
  // `from` moves past each replacement, so a replacement that contains the needle is not searched
  // again. Example: needle "a" with replacement "aa" in "a" matches at 0, moves to 2, finds 0
  // again and stops. The count covers the replacements made before any failure.
  int64_t from = 0;
  for (;;) {
    int64_t found = FindText(Text(), from, needle, needleLength, matchCase, true);
    // The search wraps around; a match before where we stand is one already replaced.
    if (found < from) break;
    result = document->Delete(found, needleLength, ECoalesce::None);
    if (Succeeded(result)) result = document->Insert(found, replacement, replacementLength, ECoalesce::None);
    if (!Succeeded(result)) break;
    ++*replaced;
    from = found + replacementLength;
  }
  history.EndGroup();
  return result;
}

// Long lines prepare the index for the current version and tab width. If Prepare fails, the
// callers below scan the line directly.
bool CEditorModel::UsesIndex(int64_t line) const {
  const CTextStorage& text = Text();
  return text.LineEnd(line) - text.LineStart(line) >= kLongLine &&
         columnIndex.Prepare(text, line, document->Version(), tabWidth);
}

int64_t CEditorModel::ColumnAt(int64_t line, int64_t position) const {
  if (UsesIndex(line)) return columnIndex.ColumnOf(Text(), position);
  return ColumnOfPosition(Text(), Text().LineStart(line), position, tabWidth);
}

int64_t CEditorModel::PositionAtColumn(int64_t line, int64_t column) const {
  if (UsesIndex(line)) return columnIndex.PositionOf(Text(), column);
  const CTextStorage& text = Text();
  return PositionOfColumn(text, text.LineStart(line), text.LineEnd(line), column, tabWidth);
}

int64_t CEditorModel::LineColumns(int64_t line) const {
  if (UsesIndex(line)) return columnIndex.Columns();
  return ColumnOfPosition(Text(), Text().LineStart(line), Text().LineEnd(line), tabWidth);
}
