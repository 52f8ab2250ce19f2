/*
 * Keeps recorded edits in one growing array, with `current` dividing those that can be undone, [0,
 * current), from those that can be redone, [current, count). Record first drops the redo tail. It
 * then merges the edit into the previous action through TryCoalesce, or appends a new action that
 * joins its predecessor when JoinNext or an open group asks for it. Callers read an action and
 * then call StepBack or StepForward, which also stop further merging.
 */
#include "UndoHistory.h"

#include <cstdlib>
#include <cstring>

#include "CharClass.h"

namespace {

bool AppendText(UNDO_ACTION& action, const char16_t* text, int64_t length, bool atFront) {
  // Capacity doubles, with a floor of 16 units, and never falls below the needed length.
  if (action.length + length > action.capacity) {
    int64_t grown = action.capacity * 2;
    if (grown < action.length + length) grown = action.length + length;
    if (grown < 16) grown = 16;
    char16_t* buffer = static_cast<char16_t*>(realloc(action.text, static_cast<size_t>(grown) * sizeof(char16_t)));
    if (!buffer) return false;
    action.text = buffer;
    action.capacity = grown;
  }
  if (atFront) {
    // Prepending serves Backspace, whose deleted text lies before the previous deletion.
    memmove(action.text + length, action.text, static_cast<size_t>(action.length) * sizeof(char16_t));
    memcpy(action.text, text, static_cast<size_t>(length) * sizeof(char16_t));
  } else {
    memcpy(action.text + action.length, text, static_cast<size_t>(length) * sizeof(char16_t));
  }
  action.length += length;
  return true;
}

}  // namespace

CUndoHistory::~CUndoHistory() {
  DropFrom(0);
  free(actions);
}

void CUndoHistory::DropFrom(int64_t index) {
  for (int64_t i = index; i < count; ++i) free(actions[i].text);
  count = index;
  if (current > count) current = count;
  // A save point inside the dropped tail can no longer be reached.
  if (savePoint > count) savePoint = -1;
}

void CUndoHistory::Clear() {
  DropFrom(0);
  current = 0;
  savePoint = 0;
  joinNext = false;
  groupStarted = false;
}

void CUndoHistory::BeginGroup() {
  if (groupDepth++ == 0) groupStarted = false;
}

void CUndoHistory::EndGroup() {
  // Closing the outermost group stops the next typing from merging into the group's last action.
  if (groupDepth > 0 && --groupDepth == 0) coalescingBroken = true;
}

void CUndoHistory::StepBack() {
  --current;
  coalescingBroken = true;
}

void CUndoHistory::StepForward() {
  ++current;
  coalescingBroken = true;
}

bool CUndoHistory::RecordInsert(int64_t position, const char16_t* text, int64_t length, ECoalesce coalesce) {
  return Record(true, position, text, length, coalesce);
}

bool CUndoHistory::RecordDelete(int64_t position, const char16_t* text, int64_t length, ECoalesce coalesce) {
  return Record(false, position, text, length, coalesce);
}

bool CUndoHistory::TryCoalesce(bool isInsert, int64_t position, const char16_t* text, int64_t length,
                               ECoalesce coalesce) {
  // Merging is refused at the save point, so the saved state stays an undo boundary. It is also
  // refused with redo ahead, inside a group, or after JoinNext.
  if (coalesce == ECoalesce::None || coalescingBroken || joinNext || groupDepth > 0 || current == 0 ||
      current != count || savePoint == current)
    return false;
  UNDO_ACTION& previous = actions[current - 1];
  if (previous.coalesce != coalesce || previous.isInsert != isInsert) return false;
  switch (coalesce) {
    case ECoalesce::Typing: {
      if (previous.position + previous.length != position) return false;
      // A word starts a new step: typing "one two" undoes "two", then "one ".
      char16_t before = previous.text[previous.length - 1];
      // A line feed always starts a step, and a low surrogate never does, so a pair typed in two
      // parts is not split.
      if (text[0] == u'\n' || (IsWordChar(text[0]) && !IsWordChar(before) && !IsLowSurrogate(text[0])))
        return false;
      return AppendText(previous, text, length, false);
    }
    case ECoalesce::Backspace:
      // Previous "cd" at 2 plus a deleted "b" at 1 gives 1 + 1 = 2, so the action becomes "bcd" at
      // 1.
      if (position + length != previous.position) return false;
      if (!AppendText(previous, text, length, true)) return false;
      previous.position = position;
      return true;
    case ECoalesce::DeleteForward:
      if (position != previous.position) return false;
      return AppendText(previous, text, length, false);
    case ECoalesce::None:
      break;
  }
  return false;
}

bool CUndoHistory::Record(bool isInsert, int64_t position, const char16_t* text, int64_t length,
                          ECoalesce coalesce) {
  if (length <= 0) return true;
  DropFrom(current);
  if (TryCoalesce(isInsert, position, text, length, coalesce)) {
    coalescingBroken = false;
    return true;
  }
  if (count == capacity) {
    int64_t grown = capacity ? capacity * 2 : 64;
    UNDO_ACTION* buffer = static_cast<UNDO_ACTION*>(realloc(actions, static_cast<size_t>(grown) * sizeof(UNDO_ACTION)));
    if (!buffer) {
      Clear();
      savePoint = -1;
      return false;
    }
    actions = buffer;
    capacity = grown;
  }
  UNDO_ACTION action = {isInsert, coalesce, false, position, nullptr, 0, 0};
  if (!AppendText(action, text, length, false)) {
    Clear();
    savePoint = -1;
    return false;
  }
  // Within a group only the first recorded action does not join, so the whole group undoes as one.
  action.joinsPrevious = joinNext || (groupDepth > 0 && groupStarted);
  // With nothing before it, the action cannot join anything.
  if (current == 0) action.joinsPrevious = false;
  if (groupDepth > 0) groupStarted = true;
  joinNext = false;
  coalescingBroken = false;
  actions[count++] = action;
  current = count;
  return true;
}
