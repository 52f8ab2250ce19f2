#pragma once
#include <cstdint>
#include "EditResult.h"
#include "LineDecorations.h"
#include "TextStorage.h"
#include "UndoHistory.h"

// Told of every change to the document it watches: the editor showing the document keeps its
// caret and selection in place through edits made by anyone, undo and redo included.
class IDocumentWatcher {
 public:
  virtual void OnTextChanged(int64_t position, int64_t inserted, int64_t deleted) = 0;

 protected:
  ~IDocumentWatcher() = default;
};

// A text with its undo history and the editors watching it. Several editors may show one
// document; each keeps its own caret, so the document tells all of them of every change.
class CTextDocument {
 public:
  CTextDocument() = default;
  CTextDocument(const CTextDocument&) = delete;
  CTextDocument& operator=(const CTextDocument&) = delete;
  ~CTextDocument();

  // Replaces the text (null with length 0 for an empty one); false when out of memory.
  bool Load(const char16_t* characters, int64_t length);

  // Edits recorded for undo with the given merging.
  EEdit Insert(int64_t position, const char16_t* characters, int64_t count, ECoalesce coalesce);
  EEdit Delete(int64_t position, int64_t count, ECoalesce coalesce);
  // One undo or redo step; *caret receives where the caret belongs afterwards.
  EEdit UndoStep(int64_t* caret);
  EEdit RedoStep(int64_t* caret);

  // Filling a new document piece by piece: before anyone sees it.
  bool BeginLoading() { return text.BeginAppend(); }
  char16_t* LoadingSpace(int64_t minimum, int64_t* available) { return text.AppendSpace(minimum, available); }
  bool CommitLoading(int64_t count) { return text.CommitAppend(count); }
  bool EndLoading();

  const CTextStorage& Text() const { return text; }
  CUndoHistory& History() { return history; }
  const CUndoHistory& History() const { return history; }
  // The line ends that typed and pasted line breaks get.
  bool UsesCrLf() const { return crlf; }
  // Every editor showing the document watches it; false when out of memory.
  bool AddWatcher(IDocumentWatcher* watcher);
  void RemoveWatcher(IDocumentWatcher* watcher);
  // Markers, line colours and indicator ranges, moved along by every edit before the
  // watchers hear of it.
  CLineDecorations& Decorations() { return decorations; }
  const CLineDecorations& Decorations() const { return decorations; }
  // Counts every change, so that cached measurements of the text know when to go.
  uint64_t Version() const { return version; }

 private:
  void Changed(int64_t position, int64_t inserted, int64_t deleted);

  CTextStorage text;
  CUndoHistory history;
  CLineDecorations decorations;
  IDocumentWatcher** watchers = nullptr;
  int watcherCount = 0;
  uint64_t version = 0;
  // A new empty document gets the platform's line ends.
  bool crlf = true;
};
