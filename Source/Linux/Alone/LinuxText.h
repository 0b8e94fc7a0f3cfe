// LinuxText.h: the platform's case-insensitive comparisons of 16-bit text.
//
// Both compare through Unicode full case folding (text/VorFold.h) and
// answer below 0, 0 or above 0. The texts must be 0-terminated; a null text
// counts as empty. They live with the other text compares
// (text/VorTextCompare.h), where the string keys reach them.
#ifndef VOR_SOURCE_LINUX_ALONE_LINUXTEXT_H
#define VOR_SOURCE_LINUX_ALONE_LINUXTEXT_H

#include "text/VorTextCompare.h"

#endif  // VOR_SOURCE_LINUX_ALONE_LINUXTEXT_H
