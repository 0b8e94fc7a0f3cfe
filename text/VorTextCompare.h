// VorTextCompare.h: the bounded compares of 8-bit and 16-bit text that the
// string keys choose from, and the character maps behind the 8-bit
// case-insensitive ones.
//
// A bounded compare takes (the tested text, the key's text, a bound n) and
// answers negative, 0 or positive as the tested text sorts below, equal to
// or above the key's text over at most n characters (units). The string
// keys hand them to their shared compare (query/VorTypeKey.h), which passes
// no bound (0x7FFFFFFF) or 32, when an index entry holds a full 32-unit
// prefix without a terminator: so none of these reads more than n units of
// either text, nor past a terminator.
//
//   __Vorstrncmp      strncmp: bytes compared unsigned
//   __Vorstrnicmp     bytes through charMapCaseInsensitive: -1, 0 or 1
//   __Vorstrncasecmp  the same as __Vorstrnicmp
//   __Vorwcsncmp      16-bit units, unsigned: a null text sorts below any
//                     other, two null texts are equal, n = 0 answers 0;
//                     else the difference of the first unequal units
//   __Vorwcsnicmp     the same null rules, then VorWcsnicmp
//
// Character maps: 256 entries indexed by the unsigned byte and read as
// signed 8-bit numbers, so bytes 0x80-0xFF map below the NUL and below every
// ASCII character (unlike strncmp, which sorts them above). Every byte maps
// to itself except:
//   charMapCaseInsensitive  0x41-0x5A to 0x61-0x7A, 0x80 to 0x8A, 0x85 to
//                           0x9A, 0x86 to 0x9F, 0xC1-0xDA to 0xE1-0xFA
//   charMapCaseSensitive    only 0xC1-0xDA to 0xE1-0xFA (the case-sensitive
//                           wildcard match)
//
// Wildcard matches: the tested text against a pattern in which '*' stands
// for any run of characters and '?' or '%' for any one.
//   __Vorstrnwildcmp      through charMapCaseSensitive: -1, 0 or 1
//   __Vorstrncasewildcmp  through charMapCaseInsensitive: -1, 0 or 1
// 0 means the pattern matches a prefix of the text, or that the bound ran
// out with every character so far matching: a caller comparing a 32-unit
// index prefix then compares the whole text again, so a match that needs
// characters past the prefix is not lost. Characters that '*' skips count
// against the bound like those compared one to one, so no more than n
// characters of the text are ever read.

// 16-bit case-insensitive compares fold both texts by Unicode full case
// folding (text/VorFold.h) and compare the foldings.
#ifndef VOR_TEXT_VORTEXTCOMPARE_H
#define VOR_TEXT_VORTEXTCOMPARE_H

#include <cstdint>

#include "runtime/VorTypes.h"

extern const int8_t charMapCaseInsensitive[256];
extern const int8_t charMapCaseSensitive[256];

int __Vorstrncmp(const void* a, const void* b, unsigned int n);
int __Vorstrnicmp(const void* a, const void* b, unsigned int n);
int __Vorstrncasecmp(const void* a, const void* b, unsigned int n);
int __Vorstrnwildcmp(const void* text, const void* pattern, unsigned int n);
int __Vorstrncasewildcmp(const void* text, const void* pattern, unsigned int n);
int __Vorwcsncmp(const void* a, const void* b, unsigned int n);
int __Vorwcsnicmp(const void* a, const void* b, unsigned int n);

// map[a_i] - map[b_i] at the first position whose mapped characters differ
// (through charMapCaseInsensitive); 0 when the texts end together.
int VorStrCaseDiff(const char* a, const char* b);
// The same over at most n characters: 0 when n is 0 or n characters agree.
int VorStrnCaseDiff(const char* a, const char* b, unsigned int n);
// The two above folded to their sign: -1, 0 or 1.
int VorStrCaseCmp(const char* a, const char* b);
int VorStrnCaseCmp(const char* a, const char* b, unsigned int n);

// The wildcard match under `map` (a character map above) over at most
// `count` characters of the text (count 0 or below reads none and answers
// 0): 0 on a match; otherwise the difference of the mapped characters where
// the match failed (the text's first), or -1 when the text ends before the
// characters the pattern asks for.
int VorWildMatch(const char* text, const char* pattern, const int8_t* map, VorLong count);
// VorWildMatch through charMapCaseSensitive / charMapCaseInsensitive,
// folded to -1, 0 or 1.
int VorStrnWildCmp(const char* text, const char* pattern, VorLong count);
int VorStrnCaseWildCmp(const char* text, const char* pattern, VorLong count);

// Case-insensitive compares of 0-terminated 16-bit texts through case
// folding, the second over at most n units of each: -1, 0 or 1. A null
// text counts as empty.
int VorWcsicmp(const char16_t* a, const char16_t* b);
int VorWcsnicmp(const char16_t* a, const char16_t* b, VorLong n);

#endif  // VOR_TEXT_VORTEXTCOMPARE_H
