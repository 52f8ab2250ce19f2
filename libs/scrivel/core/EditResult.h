#pragma once
#include <cstdint>

// What an edit of the model came to. The model has no platform headers; the window that shows
// it reports these in its interface's own codes.
enum class EEdit : uint8_t {
  Done,
  // Nothing to do: an empty insert, Backspace at the start, undo with nothing to undo.
  Nothing,
  Invalid,
  OutOfMemory,
  // The text and its undo history disagree.
  Broken,
};

inline bool Succeeded(EEdit result) { return result == EEdit::Done || result == EEdit::Nothing; }
