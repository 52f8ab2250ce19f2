#pragma once
// The completion list's rows: the parser's items that match what the user has typed of the name
// so far (those that start with it first, then those that contain it, letters compared without
// case), and the selected row. Holds one reference on the items, whose texts it shows.
#include <windows.h>
#include "TArray.h"
#include "VantraParser.h"

class CCompletionFilter {
 public:
  CCompletionFilter() = default;
  CCompletionFilter(const CCompletionFilter&) = delete;
  CCompletionFilter& operator=(const CCompletionFilter&) = delete;
  ~CCompletionFilter() { Reset(nullptr); }

  // Takes a reference on `items` (null: empty) and drops the previous ones.
  void Reset(IVantraCompletionList* items);
  // Keeps the items that match the first `length` characters of `typed`; selects the first row.
  HRESULT Filter(const wchar_t* typed, int length);

  int Count() const { return static_cast<int>(m_rows.count); }
  int Selected() const { return m_selected; }
  // Moves the selection by `rows`, stopping at the first and the last row.
  void Move(int rows);
  void Select(int row);
  const wchar_t* Name(int row) const;
  const wchar_t* Kind(int row) const;
  IVantraCompletionList* Items() const { return m_items; }
  // The row's index in the parser's list.
  unsigned int ItemIndex(int row) const { return m_rows.data[row]; }

 private:
  void Texts(int row, const wchar_t** name, const wchar_t** kind) const;

  IVantraCompletionList* m_items = nullptr;
  TArray<unsigned int> m_rows;
  int m_selected = 0;
};
