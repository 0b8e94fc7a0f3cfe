#include "text/VorFold.h"

#include <cstddef>

namespace {

using nQVUFT100::VorFoldRangeHeader;

struct FoldRange {
  const VorFoldRangeHeader* header;
  int width;  // units per code point in the header's data
};

// Constant-initialised: only addresses of the generated tables.
const FoldRange kRanges[] = {
    {&nQVUFT100::_table0041to0232, 2}, {&nQVUFT100::_table1E00to1E9B, 2},
    {&nQVUFT100::_table2160to216F, 1}, {&nQVUFT100::_table24B6to24CF, 1},
    {&nQVUFT100::_tableFB00toFB06, 3}, {&nQVUFT100::_tableFF21toFF3A, 1},
};

// The table entry of `c` and its width, or null when `c` folds to itself.
const char16_t* FindEntry(char16_t c, int& width) {
  if (c < 0x0041) return nullptr;  // below every range: the common case
  for (const FoldRange& range : kRanges) {
    const VorFoldRangeHeader& h = *range.header;
    if (c >= h.first && c <= h.last) {
      width = range.width;
      return h.data + size_t(c - h.first) * size_t(range.width);
    }
  }
  return nullptr;
}

// Walks the folded units of a range of raw units, one code point's folding
// at a time. A cursor is "between code points" when no folded unit of the
// current code point is pending; only then may equal raw units be skipped.
class FoldCursor {
 public:
  FoldCursor(const char16_t* begin, const char16_t* end) : fNext(begin), fEnd(end) {}

  bool betweenCodePoints() const { return fTaken == fCount; }

  // Makes a folded unit available; false when the folded sequence has ended.
  bool fill() {
    if (fTaken < fCount) return true;
    if (fNext >= fEnd) return false;
    fCount = VorFoldChar(*fNext++, fUnits);
    fTaken = 0;
    return true;
  }

  char16_t take() { return fUnits[fTaken++]; }

  // Passes over raw units equal in both cursors (their foldings are equal).
  static void SkipEqual(FoldCursor& a, FoldCursor& b) {
    if (!a.betweenCodePoints() || !b.betweenCodePoints()) return;
    while (a.fNext < a.fEnd && b.fNext < b.fEnd && *a.fNext == *b.fNext) {
      ++a.fNext;
      ++b.fNext;
    }
  }

 private:
  const char16_t* fNext;
  const char16_t* fEnd;
  char16_t fUnits[3] = {0, 0, 0};
  int fCount = 0;
  int fTaken = 0;
};

}  // namespace

int VorFoldChar(char16_t c, char16_t out[3]) {
  int width = 0;
  const char16_t* entry = FindEntry(c, width);
  if (entry == nullptr) {
    out[0] = c;
    return 1;
  }
  int n = 0;
  while (n < width && entry[n] != 0) {
    out[n] = entry[n];
    ++n;
  }
  return n;
}

int VorFoldLength(char16_t c) {
  char16_t out[3];
  return VorFoldChar(c, out);
}

int VorFoldCompare(const char16_t* a, const char16_t* aEnd, const char16_t* b,
                   const char16_t* bEnd) {
  FoldCursor left(a, aEnd);
  FoldCursor right(b, bEnd);
  for (;;) {
    FoldCursor::SkipEqual(left, right);
    bool leftMore = left.fill();
    bool rightMore = right.fill();
    if (!leftMore || !rightMore) {
      if (leftMore == rightMore) return 0;
      return leftMore ? 1 : -1;
    }
    char16_t l = left.take();
    char16_t r = right.take();
    if (l != r) return l < r ? -1 : 1;
  }
}

bool VorFoldPrefix(const char16_t* text, const char16_t* textEnd, const char16_t* pattern,
                   const char16_t* patternEnd) {
  FoldCursor t(text, textEnd);
  FoldCursor p(pattern, patternEnd);
  for (;;) {
    FoldCursor::SkipEqual(t, p);
    if (!p.fill()) return true;
    if (!t.fill()) return false;
    if (t.take() != p.take()) return false;
  }
}

namespace {

// A pattern searched for in a text of `length` units: whether it matches,
// folded, at a start index. Both searches run it over their candidates.
class FoldMatch {
 public:
  FoldMatch(const char16_t* text, VorLong length, const char16_t* pattern, VorLong patternLength)
      : fText(text), fTextEnd(text + length), fPattern(pattern),
        fPatternEnd(pattern + patternLength) {
    char16_t lead[3];
    VorFoldChar(pattern[0], lead);
    fLead = lead[0];
  }

  bool at(VorLong i) const {
    return mayStartWith(fText[i]) && VorFoldPrefix(fText + i, fTextEnd, fPattern, fPatternEnd);
  }

 private:
  // A match can start at a unit equal to the pattern's first unit, or whose
  // folding starts with the pattern's first folded unit. Every folding is
  // at least one unit long, so a candidate that fails this cannot match.
  bool mayStartWith(char16_t unit) const {
    if (unit == fPattern[0]) return true;
    char16_t folded[3];
    VorFoldChar(unit, folded);
    return folded[0] == fLead;
  }

  const char16_t* fText;
  const char16_t* fTextEnd;
  const char16_t* fPattern;
  const char16_t* fPatternEnd;
  char16_t fLead;
};

}  // namespace

VorLong VorFoldFind(const char16_t* text, VorLong length, VorLong start, const char16_t* pattern,
                    VorLong patternLength) {
  if (start < 0 || start >= length) return -1;
  if (patternLength <= 0) return start;
  FoldMatch match(text, length, pattern, patternLength);
  for (VorLong i = start; i < length; ++i) {
    if (match.at(i)) return i;
  }
  return -1;
}

VorLong VorFoldFindLast(const char16_t* text, VorLong length, VorLong start,
                        const char16_t* pattern, VorLong patternLength) {
  if (start < 0 || length <= 0) return -1;
  VorLong from = start < length - 1 ? start : length - 1;
  if (patternLength <= 0) return from;
  FoldMatch match(text, length, pattern, patternLength);
  for (VorLong i = from; i >= 0; --i) {
    if (match.at(i)) return i;
  }
  return -1;
}

VorLong VorFoldString(char16_t* text, VorLong capacity, VorLong& error) {
  if (error < 0) return 0;
  VorLong units = 0;
  VorLong folded = 0;
  while (text[units] != 0) folded += VorFoldLength(text[units++]);
  if (capacity == 0) return folded;
  if (capacity < folded) {
    error = kVorFoldNoRoom;
    return 0;
  }
  // From the last unit to the first, each folding right-aligned to end where
  // the folded text after it begins. The folded text of units [0, i) is at
  // least i units long, so unit i and those before it are still unread
  // when their places are written.
  VorLong end = folded;
  for (VorLong i = units - 1; i >= 0; --i) {
    char16_t out[3];
    int n = VorFoldChar(text[i], out);
    end -= n;
    for (int k = 0; k < n; ++k) text[end + k] = out[k];
  }
  if (capacity > folded) text[folded] = 0;
  return folded;
}

VorLong VorUpperLatin1(char16_t* text, VorLong count, VorLong& error) {
  if (error < 0) return 0;
  if (count == 0) {
    VorLong n = 0;
    while (text[n] != 0) ++n;
    return n;
  }
  VorLong done = 0;
  while (done < count && text[done] != 0) {
    char16_t c = text[done];
    if ((c >= 0x61 && c <= 0x7A) || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) text[done] = c - 32;
    ++done;
  }
  return done;
}
