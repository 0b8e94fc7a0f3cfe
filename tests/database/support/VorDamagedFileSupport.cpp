// VorDamagedFileSupport.cpp: sample files and the places of their records.
#include "database/support/VorDamagedFileSupport.h"

#include <map>

#include "database/catalogue/VorClass.h"
#include "database/catalogue/VorClassEntry.h"
#include "runtime/VorError.h"
#include "text/VorString.h"
#include "trees/VorFreeList.h"

namespace {

// Writes a sample database through the engine, then finds where chosen records of such a file lie
// in its raw bytes. Both finders work in two steps: they open the file read-only, copy the marks
// and counts the engine reports, close it, and then search the bytes for the one place where those
// values stand together. A search that matches nowhere or more than once fails, so a test never
// patches a guessed place. Offsets stay valid only while the file is not written again by the
// engine.
constexpr VorClassID kSampleClasses[] = {kVorScenarioA, kVorScenarioB, kVorScenarioC};

// A refused open throws the engine's own code, so callers always get an open database with the
// scenario's classes defined. Closing it is left to them.
TVorSwizzler<CVorDatabase> OpenFile(const std::string& path, VorLong permission) {
  TVorSwizzler<CVorDatabase> db(new CVorDatabase());
  CVorString file(path.c_str());
  const VorLong result = db->open(file, permission, true);
  if (result != 0) throw VorCode(result);
  VorDefineScenarioClasses(db.get());
  return db;
}

}  // namespace

uint32_t VorGet32(const VorHeaderBytes& bytes, size_t at) {
  if (at + 4 > bytes.size()) VorFail("test: a read past the file's bytes");
  return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
         uint32_t(bytes[at + 3]) << 24;
}

void VorPatch32(VorHeaderBytes& bytes, size_t at, uint32_t value) {
  if (at + 4 > bytes.size()) VorFail("test: a patch past the file's bytes");
  // Lowest byte first, the order VorGet32 reads: 0x01020304 is stored as 04 03 02 01.
  for (int k = 0; k < 4; ++k) bytes[at + size_t(k)] = uint8_t(value >> (8 * k));
}

VorScenarioModel VorWriteSampleFile(const std::string& path, int perClass) {
  VorScenarioModel model;
  {
    TVorSwizzler<CVorDatabase> db = OpenFile(path, CVorDatabaseBase::kReadWrite);
    db->addIndex(kVorScenarioC, VorScenarioThing::kValueTag, 0, false, 0);
    std::vector<TVorSwizzler<VorScenarioThing>> held;
    for (int i = 0; i < 3 * perClass; ++i) {
      TVorSwizzler<VorScenarioThing> thing(new VorScenarioThing(kSampleClasses[i % 3]));
      thing->fValue = 1000 + i;
      // Lengths run from 20 to 319 bytes and vary with i: for i = 9, 333 % 300 = 33, which gives
      // 53 bytes of 'j'.
      const std::string blob(size_t(20 + (i * 37) % 300), char('a' + i % 26));
      VorSetScenarioBlob(thing.get(), blob);
      db->addObject(thing.get(), false, nullptr);
      model[thing->getID()] = {thing->getClassID(), thing->fValue, blob};
      // The references keep the objects reachable for the removal pass below, which needs their
      // pointers and IDs.
      held.push_back(thing);
    }
    if (db->commit(0, false, nullptr) != 1) VorFail("test: the sample's first commit was refused");
    // Every fourth object goes: the free list then holds their extents.
    for (size_t i = 1; i + 1 < held.size(); i += 4) {
      // With perClass = 4 the indexes 1, 5 and 9 go, one object each of the second, third and
      // first class. The loop's bound keeps the last object in every case. The ID is read before
      // the removal.
      model.erase(held[i]->getID());
      db->removeObject(held[i].get(), false);
    }
    if (db->commit(0, false, nullptr) != 1) VorFail("test: the sample's second commit was refused");
    // The object references are dropped before the database they belong to is closed.
    held.clear();
    db->close(false);
  }
  return model;
}

VorStoredEntry VorFindStoredEntry(const std::string& path, VorClassID classID) {
  VorStoredEntry found;
  VorLong objectCount = 0;
  VorMark nodeMark = 0;
  {
    TVorSwizzler<CVorDatabase> db = OpenFile(path, CVorDatabaseBase::kReadOnly);
    {
      TVorSwizzler<CVorClass> node;
      VorLong index = 0;
      CVorClass::GetEntry(node, db, classID, index, false, nullptr, nullptr);
      if (node == nullptr) VorFail("test: the class has no entry");
      const EVorClassEntry& entry = node->entry(index);
      // Everything needed is copied out here, because the entry is a reference into the node,
      // which is released before the close.
      objectCount = entry.fObjectCount;
      found.subclassesMark = entry.fSubclasses.fMark;
      for (VorLong k = 0; k < entry.fIndexCount; ++k) found.indexMarks.push_back(entry.fIndices[k].fMark);
      nodeMark = node->getMark();
    }
    db->close(true);
  }
  const VorHeaderBytes bytes = VorReadFile(path);
  std::vector<size_t> matches;
  // The checks below read up to p + 28, hence the 29 bytes that must remain. The step is one byte,
  // as no alignment is assumed.
  for (size_t p = nodeMark; p + 29 <= bytes.size() && p < size_t(nodeMark) + 16 * 285; ++p) {
    if (VorGet32(bytes, p) != classID || (bytes[p + 4] != 0 && bytes[p + 4] != 0xFF)) continue;
    if (VorGet32(bytes, p + 5) != VorULong(objectCount) || VorGet32(bytes, p + 17) != found.subclassesMark)
      continue;
    // An entry without indexes has no first index Mark to compare, so the earlier fields alone
    // must identify it.
    if (!found.indexMarks.empty() && VorGet32(bytes, p + 25) != found.indexMarks[0]) continue;
    matches.push_back(p);
  }
  if (matches.size() != 1) VorFail("test: the entry's bytes are not found once");
  found.at = matches[0];
  // The slots: Mark 4, Class ID 4, Owner ID 4, then the order (a 16-bit
  // count and 4 bytes per tag).
  size_t slot = found.at + 25;
  // Slots vary in length, so each one's tag count is needed to reach the next: two tags make 14 +
  // 8 = 22 bytes.
  for (size_t k = 0; k < found.indexMarks.size(); ++k) {
    found.slotsAt.push_back(slot);
    const size_t tags = size_t(bytes[slot + 12]) | size_t(bytes[slot + 13]) << 8;
    slot += 14 + 4 * tags;
  }
  return found;
}

VorStoredExtents VorFindFreeExtents(const std::string& path) {
  VorStoredExtents found;
  {
    TVorSwizzler<CVorDatabase> db = OpenFile(path, CVorDatabaseBase::kReadOnly);
    {
      TVorSwizzler<CVorCollection> root;
      db->freeListHead().getRoot(root, CVorFreeList::kClassID, db.get(), false, CVorFreeList::kHeadTag,
                                 nullptr);
      auto* leaf = dynamic_cast<CVorFreeList*>(root.get());
      // The cast also gives null for an empty root, so a file without a free list fails here too.
      if (leaf == nullptr) VorFail("test: the free list is not one leaf");
      found.leafMark = leaf->getMark();
      for (VorLong i = 0; i < leaf->getCount(); ++i)
        found.extents.emplace_back(leaf->entry(i).fMark, leaf->entry(i).fLength);
    }
    db->close(true);
  }
  return found;
}

size_t VorStoredExtents::at(const VorHeaderBytes& bytes, size_t extent) const {
  // An extent number out of range throws std::out_of_range before the search starts.
  const auto [mark, length] = extents.at(extent);
  std::vector<size_t> matches;
  for (size_t p = leafMark; p + 8 <= bytes.size() && p < size_t(leafMark) + 16 + 32 * 8; ++p)
    if (VorGet32(bytes, p) == mark && VorGet32(bytes, p + 4) == length) matches.push_back(p);
  if (matches.size() != 1) VorFail("test: the extent's bytes are not found once");
  return matches[0];
}
