// VorDoInvertVerb.h: the context of one class-index operation lives with
// the tree contexts (trees/VorDoInvertVerb.h), where sets reach it too.
#ifndef VOR_DATABASE_VORDOINVERTVERB_H
#define VOR_DATABASE_VORDOINVERTVERB_H

#include "trees/VorDoInvertVerb.h"

#endif  // VOR_DATABASE_VORDOINVERTVERB_H
