#pragma once
#include <cstdint>

// How a recorded edit may merge with the one before it, so that typing undoes a word at a time
// and a run of Backspace or Delete presses undoes as one.
enum class ECoalesce : uint8_t { None, Typing, Backspace, DeleteForward };

struct UNDO_ACTION {
  bool isInsert;
  ECoalesce coalesce;
  // Undo and redo carry on through a run of actions that join their predecessor.
  bool joinsPrevious;
  int64_t position;
  char16_t* text;
  int64_t length;
  int64_t capacity;
};

// The list of edits behind the current state and ahead of it (redo), with the point at which
// the text was last saved, so that undoing back to it reads as unmodified.
class CUndoHistory {
 public:
  CUndoHistory() = default;
  CUndoHistory(const CUndoHistory&) = delete;
  CUndoHistory& operator=(const CUndoHistory&) = delete;
  ~CUndoHistory();

  // Record an edit already made to the text. Out of memory the whole history is dropped (so
  // that it never undoes into a state the text was not in) and false is returned.
  bool RecordInsert(int64_t position, const char16_t* text, int64_t length, ECoalesce coalesce);
  bool RecordDelete(int64_t position, const char16_t* text, int64_t length, ECoalesce coalesce);

  // Edits recorded between the outermost Begin and End undo as one.
  void BeginGroup();
  void EndGroup();
  // The next edit joins the one before it, whatever the grouping.
  void JoinNext() { joinNext = true; }
  // The next typing starts a new undo step (the caret was moved, for example).
  void BreakCoalescing() { coalescingBroken = true; }

  bool CanUndo() const { return current > 0; }
  bool CanRedo() const { return current < count; }
  // The action the next undo reverses, and after reversing it the caller steps back.
  const UNDO_ACTION& ActionToUndo() const { return actions[current - 1]; }
  void StepBack();
  const UNDO_ACTION& ActionToRedo() const { return actions[current]; }
  void StepForward();

  void SetSavePoint() { savePoint = current; }
  // The saved state can no longer be reached (the text changed in a way not recorded).
  void ForgetSavePoint() { savePoint = -1; }
  bool AtSavePoint() const { return savePoint == current; }
  void Clear();

 private:
  bool Record(bool isInsert, int64_t position, const char16_t* text, int64_t length, ECoalesce coalesce);
  bool TryCoalesce(bool isInsert, int64_t position, const char16_t* text, int64_t length, ECoalesce coalesce);
  void DropFrom(int64_t index);

  UNDO_ACTION* actions = nullptr;
  int64_t count = 0;
  int64_t capacity = 0;
  int64_t current = 0;
  // -1 when the saved state was discarded and can no longer be reached.
  int64_t savePoint = 0;
  int groupDepth = 0;
  bool groupStarted = false;
  bool joinNext = false;
  bool coalescingBroken = false;
};
