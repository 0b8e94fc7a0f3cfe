// VorSeam.h: how a lower layer calls an entry of a seam.
//
// A seam is a table of function pointers through which a lower layer calls
// a higher one; the higher layer installs its entries from the ordered
// start-up routine (Source/Linux/Alone/LinuxMain.cpp). An entry the layer
// above has not installed (not built yet, or not started) is never called
// and never guessed at: the call fails with the seam's clear message.
#ifndef VOR_RUNTIME_VORSEAM_H
#define VOR_RUNTIME_VORSEAM_H

#include "runtime/VorError.h"

// `entry` itself, or VorFail(message) when it is null.
template <class Entry>
Entry VorSeamEntry(Entry entry, const char* message) {
  if (entry == nullptr) VorFail(message);
  return entry;
}

#endif  // VOR_RUNTIME_VORSEAM_H
