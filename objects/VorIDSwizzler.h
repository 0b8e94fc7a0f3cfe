// VorIDSwizzler.h: CVorIDSwizzler and TVorIDSwizzler<T>, references to a
// persistent object by its ID.
//
// A reference field of a persistent object holds an ID swizzler: a counted
// pointer to the referenced object while it is loaded, the object's ID
// (what is stored in the file) and the owner, the object whose field this
// is (not counted). The object is loaded through the owner's database when
// it is needed and can be dropped from memory again while the ID stays.
// Free-standing ID swizzlers have no owner and so cannot load.
//
// Fields in order:
//   pointer   counted reference to the loaded object, or null
//   ID        signed 32-bit: the referenced object's ID; 0 = no reference
//   owner     CVorPersistBase*, not counted; null when free-standing
//
// The pointer and the ID may disagree: an object that was not stored when
// it was assigned gets its ID only later; the pointer is then right, and
// the stored ID is refreshed from the object when the field is written,
// added or purged. The "effective" ID is the loaded object's, else the
// stored one.
//
// The owner leads to the database (getDatabase()) and, by this swizzler's
// byte offset within the owner, to the member descriptor of the field
// (getMember), whose relative class ID is the class to load. Use counts:
// while the owner is stored, changing the reference lowers the old
// referent's use count (removeUse) and raises the new one's (addUse), once
// each (objects/VorPersist.h).
//
// Lookups go to the database by an ID key through CVorPersistBase::FindByID;
// in an old-format file (version 0x5FF or lower) a lookup that finds
// nothing is retried with the class's old-format ID (objects/
// VorClassIDMap.h). Without a database nothing can be looked up: a loaded
// object is then kept as it is.
//
// What a caller must guarantee: the owner outlives the swizzler's use of it
// (it is the object whose field this is); objects put in are persistent.
// Plain values with no virtual operations; single-threaded.
#ifndef VOR_OBJECTS_VORIDSWIZZLER_H
#define VOR_OBJECTS_VORIDSWIZZLER_H

#include "objects/VorMember.h"
#include "objects/VorPersist.h"
#include "runtime/VorSwizzler.h"
#include "runtime/VorTypes.h"

class CVorKey;

// The code a search throws when it finds nothing ("notf").
constexpr VorCode kVorNotFound = VorCode(VorFourCC('n', 'o', 't', 'f'));

class CVorIDSwizzler {
 public:
  CVorIDSwizzler() : fID(0), fOwner(nullptr) {}
  // The same object (one more count), ID and owner.
  CVorIDSwizzler(const CVorIDSwizzler& other) = default;
  CVorIDSwizzler& operator=(const CVorIDSwizzler& other) = default;

  // The object, looked up by ID (afresh whenever the ID is non-zero and a
  // database is at hand) with the member's relative class, or any
  // persistent class without member; null when it cannot be found.
  CVorPersistBase* get() const;
  // Loads the object of `classID` by the stored ID into the pointer (see
  // the header comment); nothing for ID 0.
  void getIDSwizzlerObject(VorClassID classID) const;
  // The member descriptor of the field within a persistent owner, or null.
  CVorMember* getMember() const;
  // Refers to `object` (null: to nothing). With a stored owner, the old
  // referent loses a use and the new one gains one, only when the referent
  // changes (an object with ID 0 always counts as a change).
  void assignIDSwizzler(VorClassID classID, CVorPersistBase* object);
  // Refers to the object with `id`, by ID; use counts as above.
  void assignIDSwizzlerByID(VorClassID classID, VorObjectID id);
  // The owner enters `database`: the owner is recorded, the referent is
  // loaded and gains a use there (which adds an unstored one to it), and
  // the stored ID is refreshed from it.
  void add(CVorDatabase* database, CVorPersistBase* owner);
  // The owner leaves `database`: the referent loses a use; no owner after.
  void remove(CVorDatabase* database);
  // Drops the loaded object, keeping its ID (refreshed from the object,
  // and the owner then reported changed, when they differed). True.
  bool purge() const;
  // Identity: see the algorithm beside the definition.
  bool compareIDSwizzlers(const CVorIDSwizzler& other) const;
  // Null: equal when the ID is 0; else when the object's ID is non-zero
  // and equals the stored ID.
  bool compareIDSwizzlerByID(const CVorPersistBase* object) const;
  // A new ID key (count 0) for the effective ID; null for ID 0.
  CVorKey* getKey() const;

  // --- fields --------------------------------------------------------------
  // The loaded object, without loading.
  CVorPersistBase* getLoaded() const { return fObject.get(); }
  // Holds `object` by pointer only (the converter's IDSwizzler from
  // Swizzler): no use counts change.
  void setLoaded(CVorPersistBase* object) const {
    if (fObject != object) fObject = object;
  }
  VorObjectID getStoredID() const { return fID; }
  void setStoredID(VorObjectID id) const { fID = id; }
  // The loaded object's ID, else the stored one.
  VorObjectID getEffectiveID() const { return fObject != nullptr ? fObject->getID() : fID; }
  CVorPersistBase* getOwner() const { return fOwner; }
  void setOwner(CVorPersistBase* owner) { fOwner = owner; }
  // Empties the reference: no object, ID 0, no owner.
  void clear() {
    fObject = nullptr;
    fID = 0;
    fOwner = nullptr;
  }

 protected:
  // The class to load: the member's relative class, else kVorPersistID.
  VorClassID memberClassID() const;
  bool ownerStored() const { return fOwner != nullptr && fOwner->isPermanent(); }
  CVorDatabase* ownerDatabase() const {
    return fOwner == nullptr ? nullptr : fOwner->getDatabase();
  }

  // Loading and refreshing change these through const operations.
  mutable TVorSwizzler<CVorPersistBase> fObject;
  mutable VorObjectID fID;
  CVorPersistBase* fOwner;
};

// The typed form: loads with T::kClassID. T derives from CVorPersistBase.
template <class T>
class TVorIDSwizzler : public CVorIDSwizzler {
 public:
  TVorIDSwizzler() = default;
  // The object by pointer; ID 0, no owner.
  TVorIDSwizzler(T* object) { setLoaded(object); }
  TVorIDSwizzler(const TVorSwizzler<T>& object) { setLoaded(object.get()); }
  // Loads the other when it holds no object, then takes its object; ID 0,
  // no owner.
  TVorIDSwizzler(const TVorIDSwizzler& other) : CVorIDSwizzler() { setLoaded(other.get()); }

  // getIDSwizzlerObject with T's class ID; a "notf" thrown by the search
  // counts as not found, every other exception passes on.
  T* get() const {
    try {
      getIDSwizzlerObject(T::kClassID);
    } catch (VorCode code) {
      if (code != kVorNotFound) throw;
    }
    return loaded();
  }
  T* getObject() const { return fObject != nullptr ? loaded() : get(); }
  operator T*() const { return getObject(); }
  TVorSwizzler<T> operator->() const { return TVorSwizzler<T>(getObject()); }
  bool operator!() const { return fID == 0 && fObject == nullptr; }

  // With a member descriptor the member relates the owner to the object
  // (adopt, or orphan for null: inverse members follow); without one the
  // reference is assigned directly.
  TVorIDSwizzler& operator=(T* object) {
    CVorMember* member = getMember();
    if (member == nullptr) {
      assignIDSwizzler(T::kClassID, object);
    } else if (object != nullptr) {
      member->adopt(fOwner, fOwner, object);
    } else {
      member->orphan(fOwner, fOwner, get(), false);
    }
    return *this;
  }
  TVorIDSwizzler& operator=(const TVorSwizzler<T>& object) { return *this = object.get(); }
  TVorIDSwizzler& operator=(const TVorIDSwizzler& other) {
    if (this != &other) *this = other.getObject();
    return *this;
  }
  // The object with the ID, found in the owner's database (null when none).
  TVorIDSwizzler& operator=(VorObjectID id) {
    CVorSwizzler found;
    CVorPersistBase::FindByID(found, ownerDatabase(), T::kClassID, id, true, -1);
    return *this = static_cast<T*>(static_cast<CVorPersistBase*>(found.get()));
  }

  // One overload per pointer form, so that comparing with a pointer never
  // competes with the built-in comparison through the conversion to T*.
  bool operator==(const T* object) const {
    return fObject != nullptr ? fObject == object : compareIDSwizzlerByID(object);
  }
  bool operator==(T* object) const { return *this == static_cast<const T*>(object); }
  bool operator==(const TVorSwizzler<T>& object) const { return *this == object.get(); }
  bool operator==(const CVorIDSwizzler& other) const { return compareIDSwizzlers(other); }
  bool operator==(VorObjectID id) const { return getEffectiveID() == id; }
  bool operator!=(const T* object) const { return !(*this == object); }
  bool operator!=(T* object) const { return !(*this == object); }
  bool operator!=(const TVorSwizzler<T>& object) const { return !(*this == object); }
  bool operator!=(VorObjectID id) const { return !(*this == id); }
  // Loads the other when it holds no object, then compares by pointer (or
  // by ID when this one holds none).
  bool operator!=(const CVorIDSwizzler& other) const {
    CVorPersistBase* theirs = other.getLoaded() != nullptr ? other.getLoaded() : other.get();
    if (fObject != nullptr) return fObject != theirs;
    return !compareIDSwizzlerByID(theirs);
  }

 private:
  T* loaded() const { return static_cast<T*>(fObject.get()); }
};

#endif  // VOR_OBJECTS_VORIDSWIZZLER_H
