#pragma once
#include <windows.h>
#include "BottomPane.h"

// The rows of a results tab of the bottom pane ("References", "Find Results"): each row is a
// place in a file, shown as "name(line): text"; a note row (a count) leads nowhere. The list
// keeps the full paths, the pane only the text.
class CPlaceList {
 public:
  CPlaceList() = default;
  CPlaceList(const CPlaceList&) = delete;
  CPlaceList& operator=(const CPlaceList&) = delete;
  ~CPlaceList() { Clear(); }

  void Attach(CBottomPane* pane, int tab) {
    m_pane = pane;
    m_tab = tab;
  }
  int Tab() const { return m_tab; }
  // Empties the list and the tab.
  void Clear();
  HRESULT Add(const wchar_t* path, UINT32 line, UINT32 column, const wchar_t* text);
  HRESULT AddNote(const wchar_t* text);
  // The place of a row's data; false for a note or a row of another list.
  bool PlaceOf(LPARAM data, const wchar_t** path, UINT32* line, UINT32* column) const;
  int Count() const { return m_count; }

 private:
  struct PLACE {
    wchar_t* path;
    UINT32 line;
    UINT32 column;
  };
  CBottomPane* m_pane = nullptr;
  int m_tab = -1;
  PLACE* m_places = nullptr;
  int m_count = 0;
  int m_capacity = 0;
};

// The tab's row data of a note: no place.
constexpr LPARAM kNoPlace = -1;
