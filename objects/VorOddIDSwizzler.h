// VorOddIDSwizzler.h: TVorOddIDSwizzler<T>, a one-word reference to an
// object whose ID is odd.
//
// One pointer-wide word (uintptr_t) holds either a counted pointer to the
// loaded object or its ID:
//
//   0              empty
//   odd            the ID of an object that is not loaded (negative IDs are
//                  kept sign-extended, so the word taken as signed keeps the
//                  ID's sign)
//   even, not 0    a pointer to the loaded object, holding exactly one count
//                  of it (objects are at least 2-aligned)
//
// It can only refer to objects whose IDs are odd (locations get odd IDs
// when a database makes them). Stored form: the ID (4 bytes, writeID under
// the object-ID tag 0x5AC10000). An even non-zero ID read from a file could
// be taken for a pointer, so reading one fails with "A one-word reference
// read an even object ID!" (VorFail); an even ID given in memory (setObject
// by ID, a copy or purge of an object with an even ID) fails with "A
// one-word reference cannot hold an even object ID!".
//
// Loading goes to the database by an ID key (CVorPersistBase::FindByID with
// T::kClassID, subclasses included); an ID that names no object there makes
// the word empty. Without a database nothing can be looked up and the word
// keeps its ID. Changing the referent through setObject with a database
// gives the old referent one use less and the new one one use more
// (objects/VorPersist.h), only when they differ.
//
// What a caller must guarantee: T derives from CVorPersistBase and has a
// static kClassID. Single-threaded; no virtual operations.
#ifndef VOR_OBJECTS_VORODDIDSWIZZLER_H
#define VOR_OBJECTS_VORODDIDSWIZZLER_H

#include <cstdint>

#include "objects/VorParent.h"
#include "objects/VorPersist.h"
#include "objects/VorTypedKeySeams.h"
#include "runtime/VorError.h"
#include "runtime/VorFormat.h"
#include "storage/VorStream.h"

template <class T>
class TVorOddIDSwizzler {
 public:
  TVorOddIDSwizzler() : fWord(0) {}
  // A copy holds the other's ID, never its pointer.
  TVorOddIDSwizzler(const TVorOddIDSwizzler& other) : fWord(IDWord(other.getID())) {}
  TVorOddIDSwizzler& operator=(const TVorOddIDSwizzler&) = delete;
  ~TVorOddIDSwizzler() noexcept(false) { release(); }

  // The word itself when it is empty or an ID, else the loaded object's ID.
  VorObjectID getID() const { return isBound() ? pointer()->getID() : IDOf(fWord); }
  bool isAssigned() const { return intptr_t(fWord) > 0; }
  bool isBound() const { return fWord != 0 && (fWord & 1) == 0; }
  bool operator!() const { return fWord == 0; }
  bool operator==(VorObjectID id) const { return getID() == id; }
  bool operator!=(VorObjectID id) const { return getID() != id; }
  bool operator==(const TVorOddIDSwizzler& other) const {
    if (isBound()) {
      const VorObjectID id = pointer()->getID();
      return id != 0 ? other.getID() == id : fWord == other.fWord;
    }
    if (other.isBound() && other.pointer()->getID() == 0) return false;
    return getID() == other.getID();
  }
  bool operator!=(const TVorOddIDSwizzler& other) const { return !(*this == other); }
  // Null: the word is empty; else the object's ID is non-zero and is the
  // word.
  bool compareID(const T* object) const {
    if (object == nullptr) return fWord == 0;
    return object->getID() != 0 && WordOf(object->getID()) == fWord;
  }

  // Loads an ID (see the header comment) and answers the object, or null.
  T* getObject(const CVorDatabase* database) const {
    if ((fWord & 1) != 0 && database != nullptr) {
      CVorSwizzler found;
      CVorPersistBase::FindByID(found, const_cast<CVorDatabase*>(database), T::kClassID,
                                IDOf(fWord), true, -1);
      T* object = static_cast<T*>(static_cast<CVorPersistBase*>(found.get()));
      if (object != nullptr) object->incRefCount();  // the word's own count
      fWord = object == nullptr ? 0 : reinterpret_cast<uintptr_t>(object);
    }
    return isBound() ? pointer() : nullptr;
  }
  T* getObject(const CVorParent* parent) const {
    return getObject(parent == nullptr ? nullptr : parent->getDatabase());
  }

  // Refers to the object with `id`.
  void setObject(VorObjectID id, const CVorDatabase* database) {
    if (id == getID() && id != 0) return;
    const uintptr_t word = IDWord(id);
    T* old = take(database);
    fWord = word;
    changed(old, getObject(database), database);
  }
  // Refers to `object` (null: to nothing).
  void setObject(const T* object, const CVorDatabase* database) {
    if (reinterpret_cast<uintptr_t>(object) == fWord) return;
    T* old = take(database);
    T* now = const_cast<T*>(object);
    if (now != nullptr) now->incRefCount();
    fWord = reinterpret_cast<uintptr_t>(now);
    changed(old, now, database);
  }
  // Refers to what `other` refers to (loaded with the database first).
  void setObject(const TVorOddIDSwizzler& other, const CVorDatabase* database) {
    if (fWord == other.fWord) return;
    T* theirs = other.getObject(database);
    if (theirs != nullptr) {
      setObject(theirs, database);
    } else {
      setObject(other.getID(), database);
    }
  }
  // Holds what `other` holds, counted, without touching use counts: its
  // object (one count more) or its ID.
  void holdSame(const TVorOddIDSwizzler& other) {
    if (&other == this) return;
    if (other.isBound()) other.pointer()->incRefCount();
    const uintptr_t word = other.fWord;
    release();
    fWord = word;
  }

  // The owner enters or leaves a database: the referent gains or loses a
  // use there.
  void add(CVorParent*, CVorDatabase* database) {
    T* object = getObject(database);
    if (object != nullptr) object->addUse(database);
  }
  void remove(CVorDatabase* database) {
    T* object = getObject(database);
    if (object != nullptr) object->removeUse(database);
  }
  bool revert() {
    setObject(VorObjectID(0), nullptr);
    return true;
  }
  // An unstored referent of the source is taken as it is (its ID is not
  // yet known); a stored one by its ID.
  void update(const CVorParent* parent, const TVorOddIDSwizzler* source) {
    const CVorDatabase* database = parent == nullptr ? nullptr : parent->getDatabase();
    if (source->isBound() && !source->pointer()->isPermanent()) {
      setObject(*source, database);
    } else {
      setObject(source->getID(), database);
    }
  }
  // Drops a loaded object, keeping its ID. True.
  bool purge() {
    if (isBound()) {
      const uintptr_t word = IDWord(pointer()->getID());
      release();
      fWord = word;
    }
    return true;
  }

  void readObject(CVorStream* stream, VorTag) {
    const VorObjectID id = stream->readID(kVorObjectIDTag);
    if (id != 0 && (id & 1) == 0) VorFail("A one-word reference read an even object ID!");
    release();
    fWord = IDWord(id);
  }
  void writeObject(CVorStream* stream, VorTag) const { stream->writeID(getID(), kVorObjectIDTag); }
  VorLong getFileLength(const CVorFormat* format) const { return format->fIDSize; }
  // A new ID key (count 0) for the ID; null for ID 0.
  CVorKey* getKey() const {
    const VorObjectID id = getID();
    return id == 0 ? nullptr : VorMakeIDKey(id, false);
  }

  // The raw word (an ID or a pointer), for the members' type 0x30.
  uintptr_t getWord() const { return fWord; }

 private:
  static uintptr_t WordOf(VorObjectID id) { return uintptr_t(intptr_t(id)); }
  // The word of an ID the reference is to hold: an even one would pass for
  // a pointer, so it is refused.
  static uintptr_t IDWord(VorObjectID id) {
    if (id != 0 && (id & 1) == 0) VorFail("A one-word reference cannot hold an even object ID!");
    return WordOf(id);
  }
  static VorObjectID IDOf(uintptr_t word) { return VorObjectID(intptr_t(word)); }
  T* pointer() const { return reinterpret_cast<T*>(fWord); }

  // Gives up the word's count of a loaded object (destroying it at 0).
  void release() {
    if (!isBound()) return;
    T* object = pointer();
    fWord = 0;
    if (object->decRefCount() <= 0) object->destruct();
  }
  // The current referent, loaded, with the word's count now the caller's;
  // the word is left empty.
  T* take(const CVorDatabase* database) {
    T* old = getObject(database);
    if (old != nullptr) fWord = 0;
    return old;
  }
  // The referent went from `old` (whose count the caller took) to `now`:
  // with a database the uses follow; then the old count is given up.
  void changed(T* old, T* now, const CVorDatabase* database) {
    CVorDatabase* target = const_cast<CVorDatabase*>(database);
    TVorSwizzler<T> hold(old);  // keeps the old referent alive through removeUse
    if (old != nullptr) old->decRefCount();  // the word's count, carried by `hold` now
    if (now == old || target == nullptr) return;
    if (now != nullptr) now->addUse(target);
    if (old != nullptr) old->removeUse(target);
  }

  mutable uintptr_t fWord;
};

#endif  // VOR_OBJECTS_VORODDIDSWIZZLER_H
