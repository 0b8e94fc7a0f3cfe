// VorExportTestSupport.h: a filter that exports objects as records into
// bytes in memory and imports them back, and a class whose objects hold a
// set member of chosen elements, for the tests of export and import.
//
//   VorBytesStream   a stream over a byte vector that bounds every read
//                    ("File read failed!" past the end) and logs its opens
//                    and closes; opened for writing it starts empty. A
//                    list is a 4-byte item count (set at closeList when
//                    writing) and its items; countItems gives the count
//                    of the innermost open list
//   VorRecordFilter  a filter over a VorBytesStream of its own. Each object
//                    written is one record; reading yields the records'
//                    objects one after another, made by their class's
//                    factory in the importing database, none at the end.
//                    Writes and reads can be made to throw
//                    kVorTestFilterError, and it records what it wrote and
//                    the numbers it was given
//   VorIteratorOver  an iterator that yields the objects given, in order
//   VorExportThing   an object of class kVorExportThingID with a Long
//                    "Value", a Long "Count" and up to four Long "Items"
//                    (stored), and "Elements": a member of type code 0xEE
//                    (a set of object references) that is not stored and
//                    yields the objects of fElements in their order.
//                    The iterators it makes are counted; past
//                    FIteratorLimit (when not 0) making one throws
//                    kVorTestFilterError, so that a walk that would not end
//                    fails instead
//
// A record, each number little-endian as the stream's base forms put it in
// memory on this host:
//
//   offset  bytes  item
//   0       4      length L of the rest of the record (unsigned)
//   4       4      class ID (unsigned)
//   8       4      object ID (signed)
//   12      L - 8  the object's stored form on a filter stream (its members
//                  in record order; no flags word)
//
// Reading refuses a record longer than the bytes left, a class that is no
// application class of the database, and a record whose object read more
// or fewer bytes than L says, each with the fatal error.
#ifndef VOR_TESTS_DATABASE_SUPPORT_VOREXPORTTESTSUPPORT_H
#define VOR_TESTS_DATABASE_SUPPORT_VOREXPORTTESTSUPPORT_H

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "objects/VorPersist.h"
#include "runtime/VorSwizzler.h"
#include "storage/VorFilter.h"
#include "storage/VorStream.h"

class CVorDatabase;
class CVorRecordMember;

constexpr VorClassID kVorExportThingID = 0x7E5A0010u;
constexpr VorTag kVorExportValueTag = VorFourCC('X', 'v', 'a', 'l');
constexpr VorTag kVorExportCountTag = VorFourCC('X', 'c', 'n', 't');
constexpr VorTag kVorExportItemsTag = VorFourCC('X', 'i', 't', 'm');
constexpr VorTag kVorExportElementsTag = VorFourCC('X', 's', 'e', 't');
// What VorRecordFilter throws when told to fail.
constexpr VorCode kVorTestFilterError = VorCode(VorFourCC('t', 'f', 'l', 't'));

class VorBytesStream : public CVorStream {
 public:
  VorClassID getClassID() const override { return VorFourCC('b', 'y', 't', 's'); }
  VorMark getMark() const override { return fAt; }
  void setMark(VorMark mark) override;
  void readChunk(void* data, VorLong byteCount, VorTag tag) override;
  void writeChunk(const void* data, VorLong byteCount, VorTag tag) override;
  void open(VorLong permission) override;
  void close() override;
  bool isOpen() const override { return fOpen; }
  VorULong getLength() const override { return VorULong(bytes.size()); }
  void openList(VorTag tag) override;
  void closeList() override;
  void incrementListCount() override;
  VorLong countItems() override;

  std::vector<uint8_t> bytes;
  std::vector<VorLong> opens;  // the permission of each open
  int closes = 0;

 private:
  struct List {
    VorMark mark;
    VorLong count;
  };
  VorMark fAt = 0;
  bool fOpen = false;
  bool fWriting = false;
  std::vector<List> fLists;
};

class VorRecordFilter : public CVorFilter {
 public:
  VorRecordFilter();

  void writeObjectSafely(CVorPersist* object, VorULong a, VorULong b) override;
  void readNextObject(TVorSwizzler<CVorPersist>& object, CVorDatabase* database, VorLong number,
                      VorULong a, VorULong b) override;
  using CVorFilter::setContinueOnError;

  VorBytesStream& inner() const { return *static_cast<VorBytesStream*>(fInner); }

  // The IDs of the objects written, in order (failed writes left out).
  std::vector<VorObjectID> written;
  // The writes of objects with these IDs throw kVorTestFilterError.
  std::set<VorObjectID> failWrites;
  // The read of record number failRead (from 0) throws kVorTestFilterError.
  int failRead = -1;
  int reads = 0;
  // The two numbers of every write and read, and the import's number.
  std::vector<std::pair<VorULong, VorULong>> numbers;
  std::vector<VorLong> importNumbers;
  // The mode of the importing database at every read.
  std::vector<VorUShort> modes;
};

class CVorIterator;
TVorSwizzler<CVorIterator> VorIteratorOver(const std::vector<CVorPersistBase*>& objects);

class VorExportThing : public CVorPersist {
 public:
  static constexpr VorLong kMaxItems = 4;

  VorLong fValue = 0;
  VorLong fCount = 0;
  VorLong fItems[kMaxItems] = {};
  std::vector<CVorPersistBase*> fElements;  // not held: cycles are allowed

  VorClassID getClassID() const override { return kVorExportThingID; }
  CVorRecordMember** getMembers() const override;
  static int FIteratorsMade;
  static int FIteratorLimit;
  // The factory of the class's metaclasses.
  static void New(CVorSwizzler& result);
  // Registers the class, below the root persistent class, in the
  // database's table.
  static void Define(CVorDatabase* database);
};

#endif  // VOR_TESTS_DATABASE_SUPPORT_VOREXPORTTESTSUPPORT_H
