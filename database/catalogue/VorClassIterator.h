// VorClassIterator.h: CVorMetaIterator, the iterator over the metaclasses
// of a metaclass table, and the class iterators built on it.
//
// A metaclass table is one collection node whose entries stand for
// metaclasses, not persistent objects; the tree iterator (trees/
// VorIterator.h) walks it like any leaf, and this kind hands out each
// entry's metaclass itself (read it through the untyped reference:
// dynamic_cast<CVorMetaClass*>(object.get())).
//
// The class iterators of the registry (CVorMetaClassBase::GetDomainIterator
// and the family iterators, objects/VorMetaClass.h) build a class-selection
// key (query/VorMetaKey.h) with their fields and open a forward iterator
// with it over the database's table, or over the global table without a
// database; VorClassIteratorStaticInit installs that step in the metaclass
// seams.
#ifndef VOR_DATABASE_CATALOGUE_VORCLASSITERATOR_H
#define VOR_DATABASE_CATALOGUE_VORCLASSITERATOR_H

#include "trees/VorIterator.h"

class CVorMetaIterator : public CVorIterator {
 public:
  using CVorIterator::CVorIterator;
  CVorMetaIterator(const CVorMetaIterator& other) : CVorIterator(other, true) {}
  ~CVorMetaIterator() noexcept(false) override;

  CVorMetaIterator* clone() const override;
  // The metaclass of the entry it stands on, or empty.
  void currentObject(CVorSwizzler& object) override;
};

void VorClassIteratorStaticInit();
void VorClassIteratorStaticExit();

#endif  // VOR_DATABASE_CATALOGUE_VORCLASSITERATOR_H
