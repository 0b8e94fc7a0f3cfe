// VorClassIterator.cpp: iterators over metaclass tables.
#include "database/catalogue/VorClassIterator.h"

#include "database/catalogue/VorMetaClassTable.h"
#include "objects/VorMetaClassSeams.h"
#include "query/VorMetaKey.h"

CVorMetaIterator::~CVorMetaIterator() noexcept(false) {}

CVorMetaIterator* CVorMetaIterator::clone() const { return new CVorMetaIterator(*this); }

void CVorMetaIterator::currentObject(CVorSwizzler& object) {
  auto* table = dynamic_cast<CVorMetaClassTable*>(getNode());
  VorLong index = getIndex();
  // The table test comes first because the cast yields null for a missing node or one of another
  // kind, and getCount() needs a table. With 3 entries, indexes 0 to 2 pass, while -1 or 3 empties
  // the reference.
  if (table == nullptr || !isValid() || getState() != 0 || index < 0 || index >= table->getCount()) {
    object = nullptr;
    return;
  }
  object = table->entry(index).fMeta.get();
}

namespace {

void ClassIterator(TVorSwizzler<CVorIterator>& result, const CVorDatabase* database, VorULong selection,
                   VorClassID classID, VorULong typeMask, VorULong family) {
  TVorSwizzler<CVorKey> key(new CVorMetaKey(0));
  // Borrowed from `key`, which keeps the object alive until the iterator has been opened.
  auto* meta = static_cast<CVorMetaKey*>(key.get());
  meta->setFlag(kVorKeyNoValue, false);
  meta->setSelection(selection);
  meta->setClassID(classID);
  meta->setTypeMask(typeMask);
  meta->setFamily(family);
  CVorMetaClassBase::GetIterator(result, key, database);
}

}  // namespace

// ClassIterator is local to its source file, so other code reaches it only through this pointer.
void VorClassIteratorStaticInit() { VorGetMetaClassSeams().classIterator = &ClassIterator; }

void VorClassIteratorStaticExit() { VorGetMetaClassSeams().classIterator = nullptr; }
