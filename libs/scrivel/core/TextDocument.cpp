/*
 * Keeps a text with its undo history, line decorations and watching editors, and sends every
 * change down one path. Insert and Delete check their arguments, change the CTextStorage, record
 * the edit in CUndoHistory and then call Changed. Changed bumps the version, moves the decorations
 * and tells each watcher. UndoStep and RedoStep replay recorded actions without recording them
 * again, and also go through Changed. Load and EndLoading take the line-end style from the new
 * text's first line end.
 */
#include "TextDocument.h"

#include <cstdlib>

CTextDocument::~CTextDocument() { free(watchers); }

// Decorations are cleared because their positions refer to the old text. With no line end in the
// new text, UsesCrLf(true) keeps CR LF.
bool CTextDocument::Load(const char16_t* characters, int64_t length) {
  if (!text.Load(characters, length)) return false;
  decorations.Clear();
  crlf = text.UsesCrLf(true);
  return true;
}

bool CTextDocument::EndLoading() {
  if (!text.EndAppend()) return false;
  crlf = text.UsesCrLf(true);
  return true;
}

bool CTextDocument::AddWatcher(IDocumentWatcher* watcher) {
  // Grows by one slot per watcher; if realloc fails, the old array and count stay valid. A watcher
  // added twice is told twice.
  IDocumentWatcher** grown =
      static_cast<IDocumentWatcher**>(realloc(watchers, static_cast<size_t>(watcherCount + 1) * sizeof(*watchers)));
  if (!grown) return false;
  watchers = grown;
  watchers[watcherCount++] = watcher;
  return true;
}

void CTextDocument::RemoveWatcher(IDocumentWatcher* watcher) {
  for (int i = 0; i < watcherCount; ++i) {
    if (watchers[i] != watcher) continue;
    // Moves the last watcher into the freed slot, so watcher order is not kept; only the first
    // match is removed.
    watchers[i] = watchers[--watcherCount];
    return;
  }
}

void CTextDocument::Changed(int64_t position, int64_t inserted, int64_t deleted) {
  ++version;
  decorations.OnEdit(position, inserted, deleted);
  // Normalize is handed a mapping from any anchor to the start of the line that holds it.
  decorations.Normalize([this](int64_t anchor) { return text.LineStart(text.LineFromPosition(anchor)); });
  for (int i = 0; i < watcherCount; ++i) watchers[i]->OnTextChanged(position, inserted, deleted);
}

EEdit CTextDocument::Insert(int64_t position, const char16_t* characters, int64_t count, ECoalesce coalesce) {
  if (count < 0 || (!characters && count > 0)) return EEdit::Invalid;
  if (position < 0 || position > text.Length()) return EEdit::Invalid;
  if (count == 0) return EEdit::Nothing;
  if (!text.Insert(position, characters, count)) return EEdit::OutOfMemory;
  history.RecordInsert(position, characters, count, coalesce);
  Changed(position, count, 0);
  return EEdit::Done;
}

EEdit CTextDocument::Delete(int64_t position, int64_t count, ECoalesce coalesce) {
  if (position < 0 || count < 0 || count > text.Length() - position) return EEdit::Invalid;
  if (count == 0) return EEdit::Nothing;
  // The deleted characters are copied out before the text changes, since the history needs them to
  // reinsert on undo.
  char16_t* removed = static_cast<char16_t*>(malloc(static_cast<size_t>(count) * sizeof(char16_t)));
  if (!removed) return EEdit::OutOfMemory;
  text.GetRange(position, removed, count);
  text.Delete(position, count);
  history.RecordDelete(position, removed, count, coalesce);
  free(removed);
  Changed(position, 0, count);
  return EEdit::Done;
}

EEdit CTextDocument::UndoStep(int64_t* caret) {
  if (!history.CanUndo()) return EEdit::Nothing;
  bool more;
  do {
    const UNDO_ACTION& action = history.ActionToUndo();
    if (action.isInsert) {
      // Undoing an insert removes its text and leaves the caret where it began; undoing a delete
      // reinserts and leaves the caret after it.
      if (!text.Delete(action.position, action.length)) return EEdit::Broken;
      *caret = action.position;
      history.StepBack();
      Changed(action.position, 0, action.length);
    } else {
      if (!text.Insert(action.position, action.text, action.length)) return EEdit::OutOfMemory;
      *caret = action.position + action.length;
      history.StepBack();
      Changed(action.position, action.length, 0);
    }
    // An action joined to its predecessor pulls the next older action into the same undo step.
    more = action.joinsPrevious && history.CanUndo();
  } while (more);
  return EEdit::Done;
}

EEdit CTextDocument::RedoStep(int64_t* caret) {
  if (!history.CanRedo()) return EEdit::Nothing;
  do {
    const UNDO_ACTION& action = history.ActionToRedo();
    if (action.isInsert) {
      if (!text.Insert(action.position, action.text, action.length)) return EEdit::OutOfMemory;
      *caret = action.position + action.length;
      history.StepForward();
      Changed(action.position, action.length, 0);
    } else {
      if (!text.Delete(action.position, action.length)) return EEdit::Broken;
      *caret = action.position;
      history.StepForward();
      Changed(action.position, 0, action.length);
    }
  } while (history.CanRedo() && history.ActionToRedo().joinsPrevious);
  return EEdit::Done;
}
