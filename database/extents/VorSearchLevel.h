// VorSearchLevel.h: CVorSearchLevel, one search standing inside the others.
//
// A search may start another (a key reads the class of an entry's object,
// which is found by its ID; a target location is found by its ID), but a
// damaged catalogue (an ID index switched off, its objects found through a
// tree whose entries are found by ID again; two files whose classes name
// each other as the home of their objects) could make that endless. Every
// search of the catalogue's trees, by selection or directly by ID, holds
// one level for as long as it runs: past kVorSearchNestingRoom levels the
// search prints "Searches nested too deeply!" and throws kVorSearchTooDeep
// instead of running out of stack.
#ifndef VOR_DATABASE_EXTENTS_VORSEARCHLEVEL_H
#define VOR_DATABASE_EXTENTS_VORSEARCHLEVEL_H

class CVorSearchLevel {
 public:
  CVorSearchLevel();
  ~CVorSearchLevel();
  CVorSearchLevel(const CVorSearchLevel&) = delete;
  CVorSearchLevel& operator=(const CVorSearchLevel&) = delete;
};

#endif  // VOR_DATABASE_EXTENTS_VORSEARCHLEVEL_H
