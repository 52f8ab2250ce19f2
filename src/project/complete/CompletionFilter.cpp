/*
 * Turns the parser's items into the list's rows. Filter rebuilds the row indices from the held
 * items each time the typed text changes and selects the first row. Move and Select clamp the
 * selection to those rows. Name and Kind read the texts back through a row's item index.
 */
#include "CompletionFilter.h"

namespace {

// Only ASCII A to Z are folded; every other character must match exactly.
wchar_t Folded(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c + 32) : c; }

// A name shorter than the typed text fails at its terminator. A length of 0 matches every name.
bool StartsWith(const wchar_t* name, const wchar_t* typed, int length) {
  for (int i = 0; i < length; ++i)
    if (!name[i] || Folded(name[i]) != Folded(typed[i])) return false;
  return true;
}

bool Contains(const wchar_t* name, const wchar_t* typed, int length) {
  for (; *name; ++name)
    if (StartsWith(name, typed, length)) return true;
  return false;
}

}  // namespace

// The new list gets its reference before the old one is released, so passing the same list again
// keeps it alive.
void CCompletionFilter::Reset(IVantraCompletionList* items) {
  if (items) items->AddRef();
  if (m_items) m_items->Release();
  m_items = items;
  m_rows.count = 0;
  m_selected = 0;
}

HRESULT CCompletionFilter::Filter(const wchar_t* typed, int length) {
  m_rows.count = 0;
  m_selected = 0;
  if (!m_items) return S_OK;
  const unsigned int count = m_items->Count();
  // Two passes keep the parser's order within each group.
  for (int pass = 0; pass < 2; ++pass) {
    for (unsigned int i = 0; i < count; ++i) {
      const wchar_t* name = nullptr;
      const wchar_t* kind = nullptr;
      int params = 0;
      if (FAILED(m_items->GetItem(i, &name, &kind, &params))) continue;
      const bool prefix = StartsWith(name, typed, length);
      // Pass 0 keeps the prefix matches and pass 1 keeps the other names that contain the text.
      // For example, typing "ge" puts "getX" before "Merge" and drops "abc".
      if (pass == 0 ? !prefix : prefix || !Contains(name, typed, length)) continue;
      HRESULT hr = m_rows.Append(i);
      if (FAILED(hr)) return hr;
    }
  }
  return S_OK;
}

void CCompletionFilter::Move(int rows) { Select(m_selected + rows); }

// On an empty list Count()-1 is -1, which the next line raises to 0.
void CCompletionFilter::Select(int row) {
  if (row >= Count()) row = Count() - 1;
  m_selected = row < 0 ? 0 : row;
}

// Any failure or out-of-range row yields empty strings, never null.
void CCompletionFilter::Texts(int row, const wchar_t** name, const wchar_t** kind) const {
  *name = L"";
  *kind = L"";
  int params = 0;
  if (!m_items || row < 0 || row >= Count() || FAILED(m_items->GetItem(m_rows.data[row], name, kind, &params))) {
    *name = L"";
    *kind = L"";
  }
}

const wchar_t* CCompletionFilter::Name(int row) const {
  const wchar_t *name, *kind;
  Texts(row, &name, &kind);
  return name;
}

const wchar_t* CCompletionFilter::Kind(int row) const {
  const wchar_t *name, *kind;
  Texts(row, &name, &kind);
  return kind;
}
