#pragma once
#include <cstdint>
#include "TextStorage.h"

// The columns of one long line, remembered every kColumnStep characters, so that the column of
// a position or the position of a column costs at most that many characters once the line has
// been scanned; a change to the text (a new version) scans it again.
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

  // For positions and columns of the prepared line.
  int64_t ColumnOf(const CTextStorage& text, int64_t position) const;
  int64_t PositionOf(const CTextStorage& text, int64_t column) const;
  // The line's width in columns.
  int64_t Columns() const { return columns; }

 private:
  int64_t line = -1;
  uint64_t version = 0;
  int tabWidth = 0;
  int64_t start = 0;
  int64_t end = 0;
  int64_t columns = 0;
  int64_t* checkpoints = nullptr;
  int64_t count = 0;
  int64_t capacity = 0;
};
