// VorFold.h: case folding of 16-bit text.
//
// Case-insensitive comparison and search of 16-bit text replace each unit by
// its full case folding before comparing, so that U+00DF (sharp s) equals
// "ss" and U+FB03 equals "ffi". Folding data exists only for six ranges of
// code points (see nQVUFT100 below); every other unit, surrogates included,
// folds to itself. Units produced by a folding are not folded again.
//
// Ranges are given as [begin, end) pointers; none of these functions reads
// outside the ranges it is given, and none allocates.
#ifndef VOR_TEXT_VORFOLD_H
#define VOR_TEXT_VORFOLD_H

#include "runtime/VorTypes.h"

// Error code of VorFoldString when the folded text does not fit.
constexpr VorLong kVorFoldNoRoom = -50150;

// Writes the folding of `c` (1 to 3 units) into `out` and answers its length.
int VorFoldChar(char16_t c, char16_t out[3]);
// The number of units of the folding of `c`, 1 to 3.
int VorFoldLength(char16_t c);

// Compares the foldings of [a, aEnd) and [b, bEnd): -1, 0 or 1. Folded units
// compare as unsigned numbers; a sequence that ends first is the smaller.
int VorFoldCompare(const char16_t* a, const char16_t* aEnd, const char16_t* b,
                   const char16_t* bEnd);

// Whether the folding of [pattern, patternEnd) is a prefix of the folding of
// [text, textEnd); true also when the pattern ends inside the folding of one
// of the text's units.
bool VorFoldPrefix(const char16_t* text, const char16_t* textEnd, const char16_t* pattern,
                   const char16_t* patternEnd);

// The first index at or after `start` where the pattern occurs
// case-insensitively (VorFoldPrefix from there), or -1. A start outside
// [0, length) answers -1.
VorLong VorFoldFind(const char16_t* text, VorLong length, VorLong start, const char16_t* pattern,
                    VorLong patternLength);
// The same searching backwards from min(start, length - 1) down to 0. A
// negative start answers -1.
VorLong VorFoldFindLast(const char16_t* text, VorLong length, VorLong start,
                        const char16_t* pattern, VorLong patternLength);

// Folds the 0-terminated `text` in place and answers its folded length L.
//  - `error` already negative: answers 0, changes nothing.
//  - capacity 0: answers L, changes nothing (measuring).
//  - capacity below L: sets `error` to kVorFoldNoRoom, answers 0.
//  - otherwise folds; a 0 unit is put at index L only when capacity > L.
//    With a capacity of exactly L the result has NO terminator: the caller
//    must go by the answered length.
VorLong VorFoldString(char16_t* text, VorLong capacity, VorLong& error);

// Upper-cases the Latin-1 letters (a-z, U+00E0-U+00FE except U+00F7) of up
// to `count` units of `text`, stopping at a 0 unit; answers the units done.
// A count of 0 answers the text's length and changes nothing; a negative
// `error` answers 0 and changes nothing.
VorLong VorUpperLatin1(char16_t* text, VorLong count, VorLong& error);

// The folding tables, generated from the Unicode Character Database's
// CaseFolding.txt (statuses C and F) by tools/gen_fold_tables.py.
// Each range holds `width` units per code point from `first` to `last`;
// a folding shorter than the width has its trailing units 0.
namespace nQVUFT100 {

struct VorFoldRangeHeader {
  char16_t first;
  char16_t last;
  const char16_t* data;
};

extern const char16_t _tableData0041to0232[];  // 2 units per code point
extern const char16_t _tableData1E00to1E9B[];  // 2
extern const char16_t _tableData2160to216F[];  // 1
extern const char16_t _tableData24B6to24CF[];  // 1
extern const char16_t _tableDataFB00toFB06[];  // 3
extern const char16_t _tableDataFF21toFF3A[];  // 1

extern const VorFoldRangeHeader _table0041to0232;
extern const VorFoldRangeHeader _table1E00to1E9B;
extern const VorFoldRangeHeader _table2160to216F;
extern const VorFoldRangeHeader _table24B6to24CF;
extern const VorFoldRangeHeader _tableFB00toFB06;
extern const VorFoldRangeHeader _tableFF21toFF3A;

}  // namespace nQVUFT100

#endif  // VOR_TEXT_VORFOLD_H
