#pragma once
#include <cstdint>
#include "TextStorage.h"

// The columns of one long line, remembered at checkpoints about kColumnStep characters apart, so
// that the column of a position or the position of a column costs at most that many characters
// once the line has been scanned. An edit inside the line rescans only around itself: after the
// edited stretch every later column moves by the same amount once a tab has rounded it to a tab
// stop, so the checkpoints after it move without their text being read again.
class CColumnIndex {
 public:
  static const int64_t kColumnStep = 4096;

  CColumnIndex() = default;
  CColumnIndex(const CColumnIndex&) = delete;
  CColumnIndex& operator=(const CColumnIndex&) = delete;
  ~CColumnIndex();

  // Makes the index describe `line` as the text is at `version`; false when out of memory.
  bool Prepare(const CTextStorage& text, int64_t line, uint64_t version, int tabWidth);
  void Forget() { line = -1; }
  // Follows one change of the text, which brought it to `newVersion`: an edit within the
  // prepared line that adds or removes no line end keeps the index; anything else forgets it.
  void Update(const CTextStorage& text, int64_t position, int64_t inserted, int64_t deleted, uint64_t newVersion);

  // For positions and columns of the prepared line.
  int64_t ColumnOf(const CTextStorage& text, int64_t position) const;
  int64_t PositionOf(const CTextStorage& text, int64_t column) const;
  // The line's width in columns.
  int64_t Columns() const { return columns; }
  // The line the index describes, or -1.
  int64_t PreparedLine() const { return line; }

 private:
  // A checkpoint: the column at `offset` characters into the line, and whether the stretch up to
  // the next checkpoint (or the line's end) holds a tab.
  struct CHECKPOINT {
    int64_t offset;
    int64_t column;
    bool tabAhead;
  };

  bool Reserve(int64_t total);
  // Scans the line on [from, to) (offsets into it) from `column`, writing a checkpoint every
  // kColumnStep characters into `out`, the first at `from`; returns the column at `to`.
  int64_t Scan(const CTextStorage& text, int64_t from, int64_t to, int64_t column, CHECKPOINT* out) const;
  static int64_t PiecesOf(int64_t length) { return (length + kColumnStep - 1) / kColumnStep; }
  // The last checkpoint at or before the offset.
  int64_t CheckpointBefore(int64_t offset) const;
  bool UpdateWithin(const CTextStorage& text, int64_t offset, int64_t inserted, int64_t deleted);

  int64_t line = -1;
  uint64_t version = 0;
  int tabWidth = 0;
  int64_t start = 0;
  int64_t end = 0;
  int64_t columns = 0;
  CHECKPOINT* checkpoints = nullptr;
  int64_t count = 0;
  int64_t capacity = 0;
};
