// VorAndKey.h: CVorAndKeyBase, CVorAndKey and CVorRangeKey, keys whose
// terms must all match.
//
// AND keys carry the selections that index iterators and walks build (a
// user key and a class term), the value-plus-ID keys the key managers build
// for index entries, and range searches. The key managers may reorder the
// terms so that the leading ones follow an index's order and record how
// many do (the leading-term count, 0 taken as 1): that part of the key
// steers an index search, and compare() answers its side code from it.
//
// compare: the terms are asked in chain order while they answer 2; the side
// code is the answer of each of the first n terms asked (n the leading-term
// count), so it ends as the last of them that was asked; the answer is the
// key's own compareOperation of the last answer. Without terms the answer
// is compareOperation(2) (a match) and the side code is left alone.
//
// A range key is an AND key of a lower bound (operation 6, greater or
// equal) and an upper bound (operation 3, less or equal); either may be
// absent. Built by its constructor its tag is the AND key's class ID
// 0x8200216E, by which the key managers recognise AND keys; read back it
// holds its own class ID 0x82003261 (the logical frame's tag).
//
// Stored forms (query/VorStoredKeys.h): AND keys a logical frame with class
// ID 0x8200216E and the complex body under the list tag 'term'; range keys
// a logical frame with 0x82003261 and the body under the caller's tag, or,
// on a remote-procedure stream, the stream's writeRange of the two bounds.
//
// AND and range keys come from CVorAndKey::FPool (query/VorKeyPool.h) and
// are destroyed at once when their last reference goes.
#ifndef VOR_QUERY_VORANDKEY_H
#define VOR_QUERY_VORANDKEY_H

#include <cstddef>

#include "query/VorComplexKey.h"
#include "query/VorKeyPool.h"

class CVorSwizzler;

class CVorAndKeyBase : public CVorComplexKey {
 public:
  static constexpr VorClassID kClassID = 0x8200216Eu;

  // Tag 0x8200216E, leading-term count 0, no terms.
  CVorAndKeyBase();
  // The complex copy and the leading-term count.
  CVorAndKeyBase(const CVorAndKeyBase& other, bool cloneTerms);

  // Each term's order tags in chain order, until the order is full.
  VorLong getOrder(CVorOrder* order) const override;
  void writeObject(CVorStream* stream, VorTag tag) const override;
  VorLong compare(const CVorPersistBase* target, VorLong index, VorLong* side) const override;
  // The first (leading) term's hash, so that a hash level places the key
  // where its value term places the entries; without terms the base's.
  VorULong getHashValue() override;

  VorShort getLeadingCount() const { return fLeadingCount; }
  void setLeadingCount(VorShort count) { fLeadingCount = count; }

 private:
  VorShort fLeadingCount;
};

class CVorAndKey : public CVorAndKeyBase {
 public:
  // Blocks of one AND key (range keys fit them too).
  static CVorKeyPool FPool;

  CVorAndKey() = default;
  // A copy with cloned terms.
  CVorAndKey(const CVorAndKey& other) : CVorAndKeyBase(other, true) {}

  static void* operator new(std::size_t size) { return FPool.alloc(size); }
  static void operator delete(void* block) { FPool.free(block); }
  // Deletes at once, giving the block back to the pool.
  void destruct() const override;

  CVorKey* clone() const override;
  CVorKey* getAnother() const override;
  // The factory of the metaclass: a new AND key without terms.
  static void New(CVorSwizzler& result);
};

class CVorRangeKey : public CVorAndKey {
 public:
  static constexpr VorClassID kClassID = 0x82003261u;

  // Appends `low` with operation 6, then `high` with operation 3; either
  // may be null.
  explicit CVorRangeKey(CVorKey* low = nullptr, CVorKey* high = nullptr);
  CVorRangeKey(const CVorRangeKey& other) = default;

  CVorKey* clone() const override;
  CVorKey* getAnother() const override;
  void readObject(CVorStream* stream, VorTag tag, VorLong operation, VorTag listTag) override;
  void writeObject(CVorStream* stream, VorTag tag) const override;
  static void New(CVorSwizzler& result);
};

#endif  // VOR_QUERY_VORANDKEY_H
