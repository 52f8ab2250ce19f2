/*
 * Keeps, in a growable array, the path, line and column behind each place row of one bottom-pane
 * tab, while the pane holds only the row text. A row's data is its index in the array; note rows
 * carry kNoPlace, so they map to no place.
 */
#include "PlaceList.h"

#include <cstdlib>
#include <cwchar>
#include <shlwapi.h>

void CPlaceList::Clear() {
  // Frees every owned path and also resets the capacity, so the next Add starts again at 64.
  for (int i = 0; i < m_count; ++i) free(m_places[i].path);
  free(m_places);
  m_places = nullptr;
  m_count = m_capacity = 0;
  if (m_pane && m_tab >= 0) m_pane->ClearRows(m_tab);
}

HRESULT CPlaceList::Add(const wchar_t* path, UINT32 line, UINT32 column, const wchar_t* text) {
  if (!m_pane || m_tab < 0) return E_UNEXPECTED;
  if (m_count == m_capacity) {
    int wanted = m_capacity ? m_capacity * 2 : 64;
    PLACE* bigger = static_cast<PLACE*>(realloc(m_places, sizeof(PLACE) * static_cast<size_t>(wanted)));
    if (!bigger) return E_OUTOFMEMORY;
    m_places = bigger;
    m_capacity = wanted;
  }
  wchar_t* copy = _wcsdup(path);
  if (!copy) return E_OUTOFMEMORY;
  // The line's indentation says nothing in a list of places.
  while (*text == L' ' || *text == L'\t') ++text;
  const wchar_t* name = PathFindFileNameW(path);
  // The 32 extra characters cover the parentheses, the colon, the space, the terminator and up to
  // ten digits of the line number.
  size_t size = wcslen(name) + wcslen(text) + 32;
  wchar_t* row = static_cast<wchar_t*>(malloc(size * sizeof(wchar_t)));
  if (!row) {
    free(copy);
    return E_OUTOFMEMORY;
  }
  swprintf(row, size, L"%ls(%u): %ls", name, line, text);
  // The row's data is m_count, the index the place gets below, so PlaceOf finds it. If the pane
  // refuses the row, nothing is stored.
  HRESULT hr = m_pane->AddRow(m_tab, &row, 1, m_count);
  free(row);
  if (FAILED(hr)) {
    free(copy);
    return hr;
  }
  m_places[m_count++] = PLACE{copy, line, column};
  return S_OK;
}

HRESULT CPlaceList::AddNote(const wchar_t* text) {
  if (!m_pane || m_tab < 0) return E_UNEXPECTED;
  return m_pane->AddRow(m_tab, &text, 1, kNoPlace);
}

bool CPlaceList::PlaceOf(LPARAM data, const wchar_t** path, UINT32* line, UINT32* column) const {
  // Negative data, such as kNoPlace, and indexes past the count give false.
  if (data < 0 || data >= m_count) return false;
  const PLACE& place = m_places[data];
  *path = place.path;
  *line = place.line;
  *column = place.column;
  return true;
}
