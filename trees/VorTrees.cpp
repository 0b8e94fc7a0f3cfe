// VorTrees.cpp: the index trees' start-up step.
#include "trees/VorTrees.h"

#include "objects/VorMember.h"
#include "query/VorKeyNodeSeams.h"
#include "trees/VorHashNode.h"
#include "trees/VorIDIndex.h"
#include "trees/VorIDList.h"
#include "trees/VorIDSwizzledIndex.h"
#include "trees/VorInode.h"

namespace {

// Every node of the trees is a collection, which answers through the
// persistent object's virtual entry calls: no type test per compare.
bool EntryValue(const CVorPersistBase* node, VorLong index, VorTag tag, VorTypeCode type, void* value) {
  return node != nullptr && node->getNodeEntryValue(index, tag, type, value);
}

void EntryObject(TVorSwizzler<CVorPersistBase>& object, const CVorPersistBase* node, VorLong index) {
  object = nullptr;
  if (node != nullptr) node->getNodeEntryObject(object, index);
}

// Builds a class's record when it has none. The record stays in the list
// of member records, whose clean-up deletes it.
template <class Node>
void BuildRecord(VorClassID classID) {
  if (Node::FMembers == nullptr) Node::FMembers = Node::CreateMetadata(nullptr, classID);
}

}  // namespace

void VorTreesStaticInit() {
  BuildRecord<CVorInode>(CVorTnode::kInodeClassID);
  BuildRecord<CVorIDIndex>(CVorIDIndex::kClassID);
  BuildRecord<CVorIDList>(CVorIDList::kClassID);
  BuildRecord<CVorIDSwizzledIndex>(CVorIDSwizzledIndex::kClassID);
  BuildRecord<CVorHnode>(CVorHnode::kClassID);
  VorKeyNodeSeams& seams = VorGetKeyNodeSeams();
  seams.entryValue = &EntryValue;
  seams.entryObject = &EntryObject;
}

void VorTreesStaticExit() {
  VorKeyNodeSeams& seams = VorGetKeyNodeSeams();
  seams.entryValue = nullptr;
  seams.entryObject = nullptr;
  // The records may be deleted by the environment's clean-up from now on:
  // the next start-up builds new ones.
  CVorInode::FMembers = nullptr;
  CVorIDIndex::FMembers = nullptr;
  CVorIDList::FMembers = nullptr;
  CVorIDSwizzledIndex::FMembers = nullptr;
  CVorHnode::FMembers = nullptr;
}
