// VorComplexKey.h: CVorComplexKeyBase and CVorComplexKey, keys made of
// other keys.
//
// A complex key combines its terms: ordinary keys of any kind, complex ones
// included, chained through each term's next-term link (query/VorKey.h).
// The chain is acyclic and holds exactly getTermCount() keys; each link
// holds one counted reference to the term it names. The concrete kinds are
// the AND and range keys (query/VorAndKey.h) and the OR key
// (query/VorOrKey.h). Flag bit 26 (terms may be reordered to follow an index
// order) is set by construction and stored with the key.
//
// Positions are 0-based; a key holds at most 32767 terms (a further one
// fails with "Too many terms in a key!"). What a caller must guarantee: a key added is not a
// term of this chain already (adding clears the key's own next-term link
// first, so a term of another chain leaves that one broken).
//
// Stored body (written inside the kind's logical frame, query/
// VorStoredKeys.h):
//
//   1  list start under the list tag           openList
//   2  each term in chain order, as its own    the term's writeObject with
//      frame (object and class keys write        kVorNullTag
//      nothing and are left out)
//   3  list end                                closeList
//   4  flag bit 26 under tag 0x50C06F70        writeBoolean
//
// Reading (readObject, inside the list readKey opened when the list tag is
// kVorNullTag): the terms of the current list are read one by one with the
// stream's readKey; only the keys really made are linked and counted, then
// flag bit 26 is read. Stored length: 19 + the terms' stored lengths.
//
// Destruction unlinks the terms one by one from the first, each term's own
// link cleared before the chain lets it go, so a long chain is released
// without recursion.
#ifndef VOR_QUERY_VORCOMPLEXKEY_H
#define VOR_QUERY_VORCOMPLEXKEY_H

#include "query/VorKey.h"
#include "runtime/VorSwizzler.h"

// The list tag of the terms of AND and OR keys, and the tag of the stored
// flag bit 26.
constexpr VorTag kVorTermListTag = VorFourCC('t', 'e', 'r', 'm');
constexpr VorTag kVorReorderableTag = 0x50C06F70u;

class CVorComplexKeyBase : public CVorKey {
 public:
  // The term count is 16-bit: adding one more fails clearly.
  static constexpr VorShort kMaxTerms = 32767;

  // Key base, flag bit 26 set, no terms.
  CVorComplexKeyBase();
  // Key-base copy; with `cloneTerms` every term is cloned and chained in
  // the same order, otherwise the copy has no terms (and a count of 0).
  CVorComplexKeyBase(const CVorComplexKeyBase& other, bool cloneTerms);
  ~CVorComplexKeyBase() noexcept(false) override;

  // --- the term chain ---------------------------------------------------------
  // Puts `term` at `position` (-1 or a position at or past the end:
  // appended; 0: first); null is ignored.
  void addTerm(CVorKey* term, VorLong position);
  // The first term with the tag, else null.
  CVorKey* getTerm(VorTag tag) const;
  // The term at a position (0 or negative: the first); null past the end.
  CVorKey* getTermAtOffset(VorShort position) const;
  // The position of `term`, -1 when it is no term of this key.
  VorLong getTermOffset(const CVorKey* term) const;
  // Unlinks and releases the first term with the tag; nothing without one.
  void removeTerm(VorTag tag);
  // The same for the term at a position; a position that names no term
  // (negative, or at or past the end) changes nothing.
  void removeTermAtOffset(VorShort position);
  void removeAllTerms();
  // Exchanges the terms at two positions; nothing when either names no term.
  void swapTerms(VorShort a, VorShort b);
  void swapTerms(CVorKey* a, CVorKey* b);
  VorShort getTermCount() const { return fTermCount; }

  // --- key operations --------------------------------------------------------
  CVorKey* getFirstLeafTerm() override;
  VorLong getFileLength(const CVorFormat* format) const override;
  void readObject(CVorStream* stream, VorTag tag, VorLong operation, VorTag listTag) override;

 protected:
  // A logical frame of `classID` under the caller's `tag` holding the
  // complex body under `listTag` (see above).
  void writeLogical(CVorStream* stream, VorClassID classID, VorTag tag, VorTag listTag) const;
  CVorKey* firstTerm() const { return fFirst; }
  // Unlinks the term after `previous` (the first when null) and answers it.
  TVorSwizzler<CVorKey> unlinkAfter(CVorKey* previous);

 private:
  // The term before `position` (null for 0).
  CVorKey* termBefore(VorLong position) const;
  // Appends `term` after `last` (the end of the chain) and makes it last.
  void appendAfter(CVorKey*& last, CVorKey* term);

  VorShort fTermCount;
  TVorSwizzler<CVorKey> fFirst;
};

// The base of the concrete complex kinds: they hold no value.
class CVorComplexKey : public CVorComplexKeyBase {
 public:
  CVorComplexKey() = default;
  CVorComplexKey(const CVorComplexKey& other, bool cloneTerms) : CVorComplexKeyBase(other, cloneTerms) {}

  void* getValuePtr(VorTypeCode type) override;  // null
};

#endif  // VOR_QUERY_VORCOMPLEXKEY_H
