/*
 * Zeroes the stack marker's count before its base is destroyed; clones live on the heap.
 */
#include "trees/VorTempIterator.h"

CVorTempIterator::~CVorTempIterator() noexcept(false) { setRefCount(0); }

CVorTempIterator* CVorTempIterator::clone() const { return new CVorTempIterator(*this, true); }
