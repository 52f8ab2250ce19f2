#include "LineDecorations.h"

#include <algorithm>

namespace {

// Where a position goes when text is inserted at `at`. `pushed` decides for a position equal
// to `at`: a line anchor and a range's start move with the text typed in front of them, a
// range's end does not grow when text is typed right after it.
int64_t AfterInsert(int64_t position, int64_t at, int64_t count, bool pushed) {
  return position > at || (pushed && position == at) ? position + count : position;
}

int64_t AfterDelete(int64_t position, int64_t at, int64_t count) {
  if (position <= at) return position;
  return position >= at + count ? position - count : at;
}

bool ByAnchor(const LINE_DECORATION& entry, int64_t anchor) { return entry.anchor < anchor; }

}  // namespace

LINE_DECORATION* CLineDecorations::At(int64_t anchor, bool create) {
  auto it = std::lower_bound(lines.begin(), lines.end(), anchor, ByAnchor);
  if (it != lines.end() && it->anchor == anchor) return &*it;
  if (!create) return nullptr;
  it = lines.insert(it, LINE_DECORATION{anchor, 0, kNoBackground});
  return &*it;
}

const LINE_DECORATION* CLineDecorations::Find(int64_t anchor) const {
  auto it = std::lower_bound(lines.begin(), lines.end(), anchor, ByAnchor);
  return it != lines.end() && it->anchor == anchor ? &*it : nullptr;
}

int64_t CLineDecorations::NextWithMarkers(int64_t from, uint32_t mask) const {
  for (auto it = std::lower_bound(lines.begin(), lines.end(), from, ByAnchor); it != lines.end(); ++it)
    if (it->markers & mask) return it->anchor;
  return -1;
}

void CLineDecorations::ClearMarkers(uint32_t mask) {
  for (LINE_DECORATION& entry : lines) entry.markers &= ~mask;
  DropEmpty();
}

void CLineDecorations::ClearBackgrounds() {
  for (LINE_DECORATION& entry : lines) entry.background = kNoBackground;
  DropEmpty();
}

void CLineDecorations::DropEmpty() {
  lines.erase(std::remove_if(lines.begin(), lines.end(),
                             [](const LINE_DECORATION& e) { return e.markers == 0 && e.background == kNoBackground; }),
              lines.end());
}

bool CLineDecorations::AddIndicator(int64_t start, int64_t end, uint32_t colour, const char16_t* tip) {
  if (start < 0 || end < start) return false;
  indicators.push_back(TEXT_INDICATOR{start, end, colour, tip ? std::u16string(tip) : std::u16string()});
  return true;
}

const TEXT_INDICATOR* CLineDecorations::IndicatorAt(int64_t position) const {
  for (auto it = indicators.rbegin(); it != indicators.rend(); ++it)
    if ((position >= it->start && position < it->end) || (it->start == it->end && position == it->start)) return &*it;
  return nullptr;
}

void CLineDecorations::OnEdit(int64_t position, int64_t inserted, int64_t deleted) {
  if (inserted > 0) {
    for (LINE_DECORATION& entry : lines) entry.anchor = AfterInsert(entry.anchor, position, inserted, true);
    for (TEXT_INDICATOR& range : indicators) {
      bool empty = range.start == range.end;
      range.start = AfterInsert(range.start, position, inserted, true);
      // A range of no characters stays one: it marks a point, such as a missing token.
      range.end = empty ? range.start : AfterInsert(range.end, position, inserted, false);
    }
  }
  if (deleted > 0) {
    for (LINE_DECORATION& entry : lines) entry.anchor = AfterDelete(entry.anchor, position, deleted);
    for (TEXT_INDICATOR& range : indicators) {
      range.start = AfterDelete(range.start, position, deleted);
      range.end = AfterDelete(range.end, position, deleted);
    }
  }
}

void CLineDecorations::MergeEqualAnchors() {
  // Edits keep the order of anchors; only neighbours can have met.
  size_t kept = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (kept > 0 && lines[kept - 1].anchor == lines[i].anchor) {
      lines[kept - 1].markers |= lines[i].markers;
      if (lines[kept - 1].background == kNoBackground) lines[kept - 1].background = lines[i].background;
      continue;
    }
    lines[kept++] = lines[i];
  }
  lines.resize(kept);
}

void CLineDecorations::Clear() {
  lines.clear();
  indicators.clear();
}
