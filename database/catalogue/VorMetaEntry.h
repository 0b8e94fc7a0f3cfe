// VorMetaEntry.h: EVorMetaEntry, one entry of a metaclass table.
//
// An ID entry (trees/VorEntry.h) whose ID field holds the class ID, and a
// counted reference to the registered metaclass. The entry is a plain
// record: a table keeps its entries in the bytes of a blob array
// (values/blobs/VorTypedBlobArray.h), where all-zero bytes are an empty entry,
// and moves them byte for byte when the array grows or shrinks.
#ifndef VOR_DATABASE_CATALOGUE_VORMETAENTRY_H
#define VOR_DATABASE_CATALOGUE_VORMETAENTRY_H

#include "objects/VorMetaClass.h"
#include "runtime/VorSwizzler.h"
#include "trees/VorEntry.h"

struct EVorMetaEntry : EVorEntryIndirect {
  TVorSwizzler<CVorMetaClass> fMeta;

  // 'mete' as a pointer (type 0x01): the metaclass pointer, true; 'mete' in
  // any other type: false; every other tag as an ID entry answers it (the
  // object-ID tag gives the class ID).
  bool getValue(VorTag tag, VorTypeCode type, void* value) const;
};

#endif  // VOR_DATABASE_CATALOGUE_VORMETAENTRY_H
