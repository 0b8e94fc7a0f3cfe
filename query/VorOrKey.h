// VorOrKey.h: CVorOrKeyBase and CVorOrKey, keys of which any term may match.
//
// compare: without terms the answer is compareOperation(0) (with the
// default operation 0, no order) and the side code is left alone. Otherwise
// the terms are asked in chain order until one answers 2; the side code is
// the first term's answer (its match code, not its side code) and the
// answer is the key's own compareOperation of the last answer. An OR key
// adds no tags to an order.
//
// Stored form (query/VorStoredKeys.h): a logical frame with class ID
// 0x82002F72 and the complex body under the list tag 'term'. OR keys use
// the general allocator.
#ifndef VOR_QUERY_VORORKEY_H
#define VOR_QUERY_VORORKEY_H

#include "query/VorComplexKey.h"

class CVorSwizzler;

class CVorOrKeyBase : public CVorComplexKey {
 public:
  static constexpr VorClassID kClassID = 0x82002F72u;

  // Tag 0x82002F72, no terms.
  CVorOrKeyBase();
  CVorOrKeyBase(const CVorOrKeyBase& other, bool cloneTerms) : CVorComplexKey(other, cloneTerms) {}

  VorLong getOrder(CVorOrder* order) const override;  // adds nothing: 0
  void writeObject(CVorStream* stream, VorTag tag) const override;
  VorLong compare(const CVorPersistBase* target, VorLong index, VorLong* side) const override;
};

class CVorOrKey : public CVorOrKeyBase {
 public:
  CVorOrKey() = default;
  // A copy with cloned terms.
  CVorOrKey(const CVorOrKey& other) : CVorOrKeyBase(other, true) {}

  CVorKey* clone() const override;
  CVorKey* getAnother() const override;
  static void New(CVorSwizzler& result);
};

#endif  // VOR_QUERY_VORORKEY_H
