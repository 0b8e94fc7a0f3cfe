// LinuxText.h: the platform's case-insensitive comparisons of 16-bit text.
//
// Both compare through Unicode full case folding (text/VorFold.h) and
// answer below 0, 0 or above 0. The texts must be 0-terminated; a null text
// counts as empty.
#ifndef VOR_SOURCE_LINUX_ALONE_LINUXTEXT_H
#define VOR_SOURCE_LINUX_ALONE_LINUXTEXT_H

#include "runtime/VorTypes.h"

// Compares the whole of both texts.
int VorWcsicmp(const char16_t* a, const char16_t* b);
// Compares at most `count` units of each text (the units before a 0 unit).
int VorWcsnicmp(const char16_t* a, const char16_t* b, VorLong count);

#endif  // VOR_SOURCE_LINUX_ALONE_LINUXTEXT_H
