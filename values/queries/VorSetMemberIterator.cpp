// VorSetMemberIterator.cpp: the iterator of a set member, which sorts
// through a temporary query when the set's own order does not give the one
// asked for. It lives beside the queries because it builds one; the rest of
// the set member is in values/sets/VorSetMember.cpp.
#include "objects/VorPersist.h"
#include "objects/VorSelect.h"
#include "query/VorKey.h"
#include "trees/VorIterator.h"
#include "values/queries/VorQuery.h"
#include "values/sets/VorSetMember.h"

void CVorSetMember::getIterator(TVorSwizzler<CVorIterator>& iterator, const void* object,
                                const CVorPersistBase* owner, const CVorSelect* select, bool forward,
                                VorLong userValue) const {
  EVorSet* set = field(object);
  if (set == nullptr) {
    iterator = nullptr;
    return;
  }
  if (select == nullptr) {
    set->getIterator(iterator, nullptr, forward, userValue);
    return;
  }
  const CVorOrder& order = select->getOrder();
  if (order.getCount() == 0 || set->getOrder().isSuperSet(&order)) {
    set->getIterator(iterator, select->getKey().get(), forward, userValue);
    return;
  }
  // The set cannot give the order: its members the key accepts go into a
  // temporary query's one list in the wanted order, in no database; the
  // iterator over that list holds the query.
  CVorDatabase* database = owner != nullptr ? owner->getDatabase() : nullptr;
  CVorSelect copy(*select);
  TVorSwizzler<CVorQuery> query(new CVorQuery(&copy, true));
  query->setTemporary(true);
  TVorSwizzler<CVorIterator> walk;
  set->getIterator(walk, select->getKey().get(), forward, userValue);
  query->addList(&copy.getOrder(), database);
  query->execute(database, walk, 0xFFFFFFFFu);
  query->getIterator(iterator, nullptr, forward, userValue);
}
