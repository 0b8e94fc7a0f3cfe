// VorHashNodeFuzz.cpp: hash nodes read from outside bytes.
#include "tests/fuzz/support/VorHashNodeFuzz.h"

#include <cstdlib>

#include "runtime/VorFormat.h"
#include "runtime/VorSwizzler.h"
#include "tests/fuzz/support/VorFuzzRecord.h"
#include "tests/storage/support/VorMemoryContainerStream.h"
#include "trees/VorHashNode.h"
#include "trees/VorIDIndex.h"

namespace {

// Reads one hash node record, checks it, and requires that writing, rereading and writing it again
// give identical bytes. The input's first byte steers the format here and, through ParentLevel,
// the parent that NewNode builds and the level that Check expects, so all three must get the same
// byte. VorFuzzHashNodeRecord goes the other way and builds a record that starts with that byte.
struct FuzzFormat : CVorFormat {
  explicit FuzzFormat(uint8_t byte)
      : CVorFormat(0, 0x600, (byte & 0x10) != 0, true, true, true, 16, 8, (byte & 0x08) ? 8 : 4, 4, 4) {}
};

VorLong ParentLevel(uint8_t byte) { return byte & 7; }

// A new hash node, under a parent hash node of the byte's level when it
// names one (the parent is held by `parent`).
TVorSwizzler<CVorHnode> NewNode(uint8_t byte, TVorSwizzler<CVorHnode>& parent) {
  TVorSwizzler<CVorHnode> node(new CVorHnode);
  VorLong level = ParentLevel(byte);
  if (level != 0) {
    parent = new CVorHnode;
    if (!parent->setValue(CVorHnode::kLevelTag, kVorLongType, &level)) std::abort();
    node->setParent(parent.get());
  }
  return node;
}

void Check(const CVorHnode* node, uint8_t byte) {
  if (node->getCount() != CVorHnode::kBuckets || node->CVorNode::getCount() != CVorHnode::kBuckets)
    std::abort();
  if (node->isBusy() || node->getDirtyState() != 0 || node->isLeaf()) std::abort();
  if ((node->getFlags() & CVorHnode::kHashFlag) == 0) std::abort();
  // A root or a node without a parent is at level 1, otherwise one below its parent: byte 0x0B
  // names parent level 3, so 4 is expected unless the record made the node a root.
  const VorLong expected = node->isRoot() || ParentLevel(byte) == 0 ? 1 : ParentLevel(byte) + 1;
  if (node->getLevel() != expected || node->getLevel() > CVorHnode::kMaxLevel) std::abort();
  for (VorLong b = 0; b < CVorHnode::kBuckets; ++b) {
    const EVorHnodeEntry& entry = node->bucket(b);
    // Reading must leave children unloaded, and a bucket in use with mark 0 would have no place to
    // load its child from.
    if (entry.fNode != nullptr) std::abort();
    if (entry.inUse() && entry.fMark == 0) std::abort();
  }
}

}  // namespace

int VorFuzzHashNodeRead(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // Declared first so that it is destroyed last, after the nodes that are created below it.
  CVorScopedBlockQueue queue(4);
  FuzzFormat format(data[0]);
  TVorSwizzler<CVorHnode> parent;
  TVorSwizzler<CVorHnode> node = NewNode(data[0], parent);
  if (!VorFuzzReadRecord(node, format, data + 1, size - 1)) return 0;
  Check(node, data[0]);
  // The reference is this first written form, not the input, which may carry bytes past the
  // record. The engine must be able to read its own output, so a failed second read aborts instead
  // of answering 0.
  std::vector<uint8_t> first = VorFuzzWrittenRecord(node, format);
  TVorSwizzler<CVorHnode> parentAgain;
  TVorSwizzler<CVorHnode> again = NewNode(data[0], parentAgain);
  if (!VorFuzzReadRecord(again, format, first.data(), first.size())) std::abort();
  Check(again, data[0]);
  if (again->getLevel() != node->getLevel()) std::abort();
  if (VorFuzzWrittenRecord(again, format) != first) std::abort();
  return 1;
}

std::vector<uint8_t> VorFuzzHashNodeRecord(uint8_t byte, int used) {
  CVorScopedBlockQueue queue(4);
  FuzzFormat format(byte);
  TVorSwizzler<CVorHnode> node(new CVorHnode);
  // With the root flag left on, Check would expect level 1 even under a parent.
  if (ParentLevel(byte) != 0) node->setFlags(VorUShort(node->getFlags() & ~CVorPersistBase::kRootFlag));
  VorLong fruit = 0;
  // With 31 buckets the second condition stops i at 10, so at most 11 buckets are filled, whatever
  // `used` says.
  for (int i = 0; i < used && 3 * i < CVorHnode::kBuckets; ++i) {
    auto* entry = static_cast<EVorHnodeEntry*>(node->getEntry(3 * i));
    // Starts at 64 for i = 0, so that no bucket in use has the mark 0 that Check rejects.
    entry->fMark = VorMark(64 * (i + 1));
    entry->fClassID = i % 2 == 0 ? CVorIDIndex::kClassID : CVorHnode::kClassID;
    // Leaves add 20 and nested nodes 40, so three used buckets give a fruit count of 20 + 40 + 20
    // = 80.
    fruit += i % 2 == 0 ? 20 : 40;
  }
  node->setFruitCount(fruit);
  std::vector<uint8_t> record{byte};
  std::vector<uint8_t> body = VorFuzzWrittenRecord(node, format);
  record.insert(record.end(), body.begin(), body.end());
  return record;
}
