// VorOldFormatFiles.cpp: the writer of old-format database files.
#include "database/support/VorOldFormatFiles.h"

#include <algorithm>
#include <map>

namespace {

// Each node built here is one leaf that is its own root, so NodeStart stores this single value
// throughout.
constexpr uint16_t kNodeFlags = 0xC000;  // leaf and root
constexpr uint32_t kStoredVersion = 1;
constexpr uint32_t kNullTag = 0x00C00000u;

// Appends `block` at the next multiple of 8 and answers its mark.
uint32_t Place(VorHeaderBytes& file, const VorHeaderBytes& block) {
  // Rounds the size up to a multiple of 8: 257 becomes 264, while 256 stays as it is. The mark is
  // the block's offset in the file.
  file.resize((file.size() + 7) / 8 * 8, 0);
  const uint32_t mark = uint32_t(file.size());
  file.insert(file.end(), block.begin(), block.end());
  return mark;
}

// The count comes from the caller and not from the entries appended later, so a test can store a
// count that differs from the entries.
VorHeaderBytes NodeStart(size_t count) {
  VorHeaderBytes node;
  VorPut16(node, kNodeFlags);
  VorPut32(node, kStoredVersion);
  VorPut16(node, uint32_t(count));
  return node;
}

// `text` in a field of `length` bytes: cut, or followed by zeros.
void PutText(VorHeaderBytes& bytes, const std::string& text, size_t length) {
  for (size_t k = 0; k < length; ++k) bytes.push_back(k < text.size() ? uint8_t(text[k]) : 0);
}

// The member index slot of a class: the index class (0: none) and the
// order tag.
struct MemberIndex {
  VorClassID classID;
  VorTag tag;
};

// A Long index wins when both tags are set. MemberIndexLeaf and the object fields in
// VorOldFileBytes test the tags in the same order and must keep agreeing with this.
MemberIndex MemberIndexOf(const VorOldClass& c) {
  if (c.longIndexTag != 0) return {kVorOldLongIndexClassID, c.longIndexTag};
  if (c.stringIndexTag != 0) return {kVorOldStringIndexClassID, c.stringIndexTag};
  return {0, 0};
}

// The root leaf of a class's member index: its entries in value-then-ID
// order.
VorHeaderBytes MemberIndexLeaf(const VorOldClass& c) {
  VorHeaderBytes leaf = NodeStart(c.objects.size());
  if (c.longIndexTag != 0) {
    // The value comes first in the pair, so the default order is by value, then by ID. It is
    // sorted as a signed number: -5 goes before 3 although it is stored as 0xFFFFFFFB.
    std::vector<std::pair<int32_t, VorObjectID>> byValue;
    for (size_t k = 0; k < c.objects.size(); ++k) byValue.emplace_back(c.longValues[k], c.objects[k]);
    std::sort(byValue.begin(), byValue.end());
    for (const auto& [value, id] : byValue) {
      VorPut32(leaf, uint32_t(id));
      VorPut32(leaf, uint32_t(value));
    }
  } else {
    // std::string compares its characters as unsigned bytes, so a byte 0xE9 sorts after 'z'.
    std::vector<std::pair<std::string, VorObjectID>> byText;
    for (size_t k = 0; k < c.objects.size(); ++k) byText.emplace_back(c.stringValues[k], c.objects[k]);
    std::sort(byText.begin(), byText.end());
    for (const auto& [text, id] : byText) {
      VorPut32(leaf, uint32_t(id));
      PutText(leaf, text, 32);
    }
  }
  return leaf;
}

}  // namespace

// Blocks are placed before whatever points at them: objects, then their ID-index leaf, the member
// index and the subclass list, then the catalogue with the marks of all these, and last the header
// with the catalogue's mark.
VorHeaderBytes VorOldFileBytes(const VorOldFile& spec) {
  std::vector<VorOldClass> classes = spec.classes;
  std::sort(classes.begin(), classes.end(),
            [](const VorOldClass& a, const VorOldClass& b) { return VorLong(a.id) < VorLong(b.id); });
  // Room for the header, which is copied in at the end. No block lands below 256, so a mark of 0
  // can stand for no block.
  VorHeaderBytes file(256, 0);
  std::map<VorClassID, uint32_t> indexMarks, subclassMarks, memberIndexMarks;
  for (const VorOldClass& c : classes) {
    // A stored count replaces only the number in the leaf; the entries that follow stay those of
    // the real objects.
    VorHeaderBytes leaf = NodeStart(c.storedCount >= 0 ? size_t(c.storedCount) : c.objects.size());
    for (size_t k = 0; k < c.objects.size(); ++k) {
      const VorObjectID id = c.objects[k];
      VorHeaderBytes object;
      VorPut16(object, 0);
      VorPut32(object, kStoredVersion);
      if (c.longIndexTag != 0) {
        VorPut32(object, uint32_t(c.longValues[k]));
      } else if (c.stringIndexTag != 0) {
        PutText(object, c.stringValues[k], c.stringLength);
      } else {
        object.insert(object.end(), c.objectFields.begin(), c.objectFields.end());
      }
      const uint32_t mark = Place(file, object);
      // The object is placed even when its mark is replaced, so only the index entry points
      // elsewhere.
      VorPut32(leaf, k == 0 && c.firstObjectMark != 0 ? c.firstObjectMark : mark);
      VorPut32(leaf, uint32_t(id));
    }
    // A class without objects gets no ID-index leaf and its catalogue entry stores mark 0. Its
    // member index, if it names one, is still written as a leaf with no entries.
    if (!c.objects.empty()) indexMarks[c.id] = Place(file, leaf);
    if (MemberIndexOf(c).classID != 0) memberIndexMarks[c.id] = Place(file, MemberIndexLeaf(c));
    if (!c.subclasses.empty()) {
      VorHeaderBytes list = NodeStart(c.subclasses.size());
      for (VorClassID sub : c.subclasses) VorPut32(list, sub);
      subclassMarks[c.id] = Place(file, list);
    }
  }
  VorHeaderBytes catalogue = NodeStart(spec.catalogueCount >= 0 ? size_t(spec.catalogueCount) : classes.size());
  // Walks the sorted copy again, so the entries come in class-ID order whatever order the caller
  // gave.
  for (const VorOldClass& c : classes) {
    catalogue.push_back(0);  // Temporary
    if (spec.version >= 0x501) {
      VorPut32(catalogue, 0);  // Target Location
      VorPut32(catalogue, 0);  // Add Location
    }
    catalogue.push_back(uint8_t(c.subclasses.size()));
    const MemberIndex index = MemberIndexOf(c);
    catalogue.push_back(index.classID != 0 ? 2 : 1);  // Index Count
    VorPut32(catalogue, c.id);
    VorPut32(catalogue, c.storedObjectCount >= 0 ? uint32_t(c.storedObjectCount) : uint32_t(c.objects.size()));
    VorPut32(catalogue, subclassMarks.count(c.id) ? subclassMarks[c.id] : 0);
    VorPut32(catalogue, 0);  // Locks Mark
    VorPut32(catalogue, uint32_t(kVorOldIDIndexClassID));
    VorPut32(catalogue, indexMarks.count(c.id) ? indexMarks[c.id] : 0);
    if (spec.version >= 0x301) VorPut32(catalogue, c.indexOwner != 0 ? c.indexOwner : c.id);
    VorPut32(catalogue, kNullTag);  // the order: by object ID
    if (index.classID != 0) {
      VorPut32(catalogue, index.classID);
      // The mark exists whenever this branch is taken, because the first loop placed the leaf
      // under the same condition.
      VorPut32(catalogue, memberIndexMarks[c.id]);
      if (spec.version >= 0x301) VorPut32(catalogue, c.id);
      VorPut32(catalogue, index.tag);
    }
  }
  VorHeaderFields header;
  header.catalogueMark = Place(file, catalogue);
  header.classCount = spec.classCount >= 0 ? uint32_t(spec.classCount) : uint32_t(classes.size());
  header.markSize = spec.markSize;
  header.nextID = spec.nextID;
  header.version = spec.version;
  header.databaseID = spec.databaseID;
  const VorHeaderBytes head = VorHeaderOf(header);
  // Overwrites the reserved start of the file without growing it, so the header must not be longer
  // than 256 bytes.
  std::copy(head.begin(), head.end(), file.begin());
  return file;
}
