#pragma once
#include <cstdint>
#include <string>
#include <vector>

// What a line carries besides its text: marker bits (breakpoints, the debugger's current line)
// and a background colour. The anchor is the position of the line's start, so the entry moves
// with its line when text is inserted or deleted above it.
struct LINE_DECORATION {
  int64_t anchor;
  uint32_t markers;
  uint32_t background;  // 0xRRGGBB-style colour of the host, or kNoBackground
};

// A range of text drawn with a squiggle and a tip the host gives, such as a compiler error.
// start..end are positions; the range moves and shrinks with the edits around it.
struct TEXT_INDICATOR {
  int64_t start;
  int64_t end;
  uint32_t colour;
  std::u16string tip;
};

// The decorations of one document. It knows positions only; the document turns lines into
// positions and back, and calls Normalize after each edit so that line anchors stay at line
// starts (a line split in front of an anchor carries the mark to the line its text went to).
class CLineDecorations {
 public:
  static const uint32_t kNoBackground = 0xFFFFFFFFu;

  // The decoration at this line start, made if missing (create) or null.
  LINE_DECORATION* At(int64_t anchor, bool create);
  const LINE_DECORATION* Find(int64_t anchor) const;
  // The first decorated anchor at or after `from` with any of the marker bits; -1 for none.
  int64_t NextWithMarkers(int64_t from, uint32_t mask) const;
  void ClearMarkers(uint32_t mask);
  void ClearBackgrounds();
  const std::vector<LINE_DECORATION>& Lines() const { return lines; }

  bool AddIndicator(int64_t start, int64_t end, uint32_t colour, const char16_t* tip);
  void ClearIndicators() { indicators.clear(); }
  const std::vector<TEXT_INDICATOR>& Indicators() const { return indicators; }
  // The last indicator whose range holds the position (a range of no characters holds the
  // position it sits at); null for none.
  const TEXT_INDICATOR* IndicatorAt(int64_t position) const;

  // An insertion of `inserted` or a deletion of `deleted` characters at `position`.
  void OnEdit(int64_t position, int64_t inserted, int64_t deleted);
  // Moves every line anchor to the start of its line (lineStartOf maps a position to the
  // start of its line) and merges anchors that met on one line.
  template <typename LineStartOf>
  void Normalize(LineStartOf lineStartOf) {
    for (LINE_DECORATION& entry : lines) entry.anchor = lineStartOf(entry.anchor);
    MergeEqualAnchors();
  }
  void Clear();

 private:
  void MergeEqualAnchors();
  void DropEmpty();

  // Sorted by anchor, one entry per line.
  std::vector<LINE_DECORATION> lines;
  std::vector<TEXT_INDICATOR> indicators;
};
