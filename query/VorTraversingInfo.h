// VorTraversingInfo.h: CVorTraversingInfo, the class path of a walk over a
// class subtree, kept by the caller between steps.
//
// Element 1 is the class the walk is rooted at, each further element a
// direct subclass of the one before. The current class (the top) is element
// count - position: popping raises the position, pushing after popping
// writes the class as element depth + 1 and makes that the count. The walks
// pop; the per-class callbacks that keep a path (the index iterator, the
// search for the class that limits a shared tree) pop to the parent class
// they are given and push the visited class.
//
// A plain record, copied by value. Fields in order: count (unsigned 8-bit,
// the elements written), position (unsigned 8-bit, how many are popped off
// the top), then kVorClassPathRoom class IDs (signed 32-bit).
//
// The path has room for kVorClassPathRoom classes: a push past that fails
// with kVorClassPathTooDeep (printed as a message, then thrown as a VorCode)
// and writes nothing, so a class tree deeper than the room, or a cycle in a
// damaged file's subclass lists, never runs past the path.
#ifndef VOR_QUERY_VORTRAVERSINGINFO_H
#define VOR_QUERY_VORTRAVERSINGINFO_H

#include <cstdint>

#include "runtime/VorTypes.h"

// Room of a class path.
constexpr int kVorClassPathRoom = 32;
// The error code ('dept') of a class path that would outgrow its room.
constexpr VorCode kVorClassPathTooDeep = VorCode(VorFourCC('d', 'e', 'p', 't'));

// Prints the depth failure and throws kVorClassPathTooDeep.
[[noreturn]] void VorFailClassPathTooDeep();

struct CVorTraversingInfo {
  // count - position (computed in 8 bits, as stored).
  uint8_t depth() const { return uint8_t(fCount - fPosition); }
  bool isEmpty() const { return fCount == fPosition; }
  // The class at the top of the path, 0 for an empty path.
  VorLong top() const { return isEmpty() ? 0 : at(depth()); }
  // Element `number` (1 .. count); 0 outside the elements written.
  VorLong at(int number) const;
  // One element off the top; nothing on an empty path.
  void pop();
  // Pops until `classID` is the top, but never below depth 1; answers
  // whether it is the top afterwards.
  bool popTo(VorLong classID);
  // Writes `classID` above the top; kVorClassPathTooDeep when full.
  void push(VorLong classID);

  uint8_t fCount = 0;
  uint8_t fPosition = 0;
  VorLong fPath[kVorClassPathRoom] = {};
};

#endif  // VOR_QUERY_VORTRAVERSINGINFO_H
