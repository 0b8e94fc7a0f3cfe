// VorExtentIterators.cpp: the iterators a database hands out over class
// extents, and the placing of an index iterator on a class's tree.
//
// A selection (class, subclasses or not, key, order) becomes an index
// iterator (database/extents/VorIndexIterator.h) when it wants no order, or when an
// index of its class has the order wanted; an order that no index has is
// sorted through a temporary query (values/queries/VorQuery.h): one list in the
// wanted order, filled from an order-less walk, handed out as a set
// iterator over that list. The query added to the database leaves it again
// when the last reference to it outside the database goes (the iterator's,
// or its clones'), so that sorted walks leave nothing behind; that removal
// never throws and does nothing once the database is closed.
//
// The iterator walks one tree per class. ResetIterator places it on the
// tree of its current class (the class the walk begins with, or a subclass
// the subclass walk hands it), FindIndexFunc on the tree of each later
// class its cross reaches. For each class the tree is the index that
// serves the key and order best (CVorClass::GetOptimizerInfo), the class's
// extent (index 0) without key and order or when the chosen index is being
// rebuilt, and for an index the class inherits the tree of the index's
// owner. A tree that holds the objects of more classes than the walk is to
// give gets a class term on the iterator's key: the class that
// GetDenominatorID answers for the selection, and the selection's own class
// when it answers none, so a shared tree never yields objects outside the
// selection.
//
// The class checks ask the iterator's database's metaclass table before
// the global one: classes known only to the database (the old IDs a
// conversion registers) are walked like any other.
//
// A deep reset tries a class's subclasses one by one, each with its own
// subclasses, so every class of a subtree without objects is tried once.
// The class a reset places the iterator on is the top of its path (a class
// term left by a class tried before names another class).
#include "database/catalogue/VorClass.h"
#include "database/catalogue/VorClassCallbacks.h"
#include "database/catalogue/VorClassEntry.h"
#include "database/VorDatabase.h"
#include "database/catalogue/VorDoFindVerb.h"
#include "database/extents/VorIndexIterator.h"
#include "database/catalogue/VorSubclass.h"
#include "objects/VorDatabaseSeams.h"
#include "objects/VorMetaClass.h"
#include "objects/VorPersistGate.h"
#include "objects/VorSelect.h"
#include "query/VorIndexOwnerList.h"
#include "query/VorTraversingInfo.h"
#include "runtime/VorError.h"
#include "runtime/VorSavedValue.h"
#include "values/queries/VorQuery.h"
#include "values/sets/VorSetIterator.h"

namespace {

// The iterator over a temporary query's list. `inside` is the number of
// references the database itself holds to the query; the iterator holds
// two (its own and the set owner's), so when no one else holds it the
// query leaves its database.
class CVorTemporaryQueryIterator : public CVorSetIterator {
 public:
  CVorTemporaryQueryIterator(CVorQuery* query, bool forward, VorLong value, VorLong inside)
      : CVorSetIterator(&query->list(0), nullptr, forward, value, true), fQuery(query), fInside(inside) {}
  CVorTemporaryQueryIterator(const CVorTemporaryQueryIterator& source)
      : CVorSetIterator(source), fQuery(source.fQuery), fInside(source.fInside) {}
  ~CVorTemporaryQueryIterator() noexcept(false) override {
    try {
      Release();
    } catch (...) {
      // Releasing an iterator never fails; a query left behind is removed
      // with the database's temporary objects when it is next opened.
    }
  }
  CVorTemporaryQueryIterator* clone() const override { return new CVorTemporaryQueryIterator(*this); }

 private:
  void Release() {
    CVorQuery* query = fQuery.get();
    if (query == nullptr) return;
    if (query->getRefCount() - fInside - 2 > 0) return;
    auto* database = static_cast<CVorDatabaseBase*>(query->getDatabase());
    if (database == nullptr || !database->isOpen() || query->getMark() == 0) return;
    database->removeObject(query, true);
  }

  TVorSwizzler<CVorQuery> fQuery;
  VorLong fInside;
};

// Whether the class has a metaclass in the database's table or the global
// one.
bool IsKnownClass(const CVorDatabase* database, VorClassID classID) {
  return CVorMetaClassBase::GetMetaClass(database, classID) != nullptr ||
         CVorMetaClassBase::FindByID(classID) != nullptr;
}

// The tree a class's objects are walked in: index `number` of the entry
// at `index` of `node` (the visited class's own, or the owner's of an
// inherited index), the owner class whose objects it holds and whether
// every entry must be compared with the key.
struct Tree {
  TVorSwizzler<CVorClass> node;
  VorLong index = 0;
  VorLong number = 0;
  VorClassID owner = 0;
  bool scan = true;

  const EVorClassEntry& entry() const { return node->entry(index); }
  const EVorClassIndex& slot() const { return entry().fIndices[number]; }
  bool hasSlot() const { return number >= 0 && number < VorLong(entry().fIndexCount); }
};

// The entry of `classID` in `database` into `tree`; false when the
// catalogue lacks it.
bool FindEntry(Tree& tree, CVorDatabase* database, VorClassID classID) {
  CVorPersistGate gate(kVorGateFind);
  CVorClass::GetEntry(tree.node, database, classID, tree.index, false, nullptr, &gate);
  return tree.node != nullptr;
}

// Settles the tree of the visited class (entry `index` of `node`) once the
// index choice named the owner and index number: an inherited index is
// found in its owner's entry by its node class and order; an owner's entry
// that lacks it, or an index being rebuilt, gives the visited class's
// extent, compared entry by entry.
Tree SettleTree(CVorClass* node, VorLong index, VorClassID owner, VorLong number, bool scan) {
  Tree tree;
  tree.node = node;
  tree.index = index;
  tree.number = number;
  tree.scan = scan;
  const EVorClassEntry& visited = node->entry(index);
  tree.owner = visited.fID;
  if (!tree.hasSlot()) return tree;
  if (owner == visited.fID || owner == 0) {
    if (visited.isRebuilding(number)) {
      tree.number = 0;
      tree.scan = true;
    }
    return tree;
  }
  Tree inherited;
  if (FindEntry(inherited, node->getDatabase(), owner)) {
    const EVorClassIndex& slot = visited.fIndices[number];
    inherited.number = inherited.node->getIndexNum(inherited.index, slot.fClassID, slot.fOrder);
    if (inherited.number >= 0 && !inherited.entry().isRebuilding(inherited.number)) {
      inherited.owner = owner;
      inherited.scan = scan;
      return inherited;
    }
  }
  // The tree the visited class keeps of its own; the objects it holds are
  // the visited class's.
  tree.number = 0;
  tree.scan = true;
  return tree;
}

// The class term a shared tree needs for the iterator's selection:
// GetDenominatorID's answer, or the selection's own class when it names
// none (0 would remove the class term and let the whole tree through).
VorClassID SharedTreeClass(CVorIndexIterator* iterator, const Tree& tree, VorShort useCount) {
  const EVorClassIndex& slot = tree.slot();
  const VorClassID selection = iterator->getObjClassID();
  const VorClassID denominator =
      CVorClass::GetDenominatorID(tree.node->getDatabase(), selection, tree.owner, slot.fClassID,
                                  &slot.fOrder, useCount);
  return denominator != 0 ? denominator : selection;
}

// Stands the iterator on `leaf` at `at` and gives it the tree's context:
// head, owner node, head tag, lock object, owner class, order, and the
// database the tree's objects live in: the one the holding entry's Target
// Location names, else none (each entry's own node's), so that the target
// of a class walked before never carries over to the next class or reset.
void StandOn(CVorIndexIterator* iterator, const Tree& tree, CVorCollection* leaf, VorLong at) {
  iterator->setNode(leaf, at);
  CVorDoDBVerb& verb = iterator->getVerb();
  verb.fHead = const_cast<EVorClassIndex*>(&tree.slot());
  verb.fOwner = tree.node.get();
  verb.fObjClassID = tree.owner;
  // The walk compares in the tree's order, and the iterator's next cross
  // finds the tree's use count by it.
  verb.fOrder = tree.slot().fOrder;
  iterator->setTag(tree.index);
  iterator->setSemaphore(tree.node->getMultiSemaphore());
  CVorDatabase* target = !!tree.entry().fTargetLocation ? tree.entry().targetDatabase() : nullptr;
  iterator->setTargetDatabase(target);
}

// Whether the iterator has a key or an order to choose an index for.
bool WantsChoice(CVorIndexIterator* iterator) {
  return iterator->getKey() != nullptr || iterator->getVerb().fOrder.getCount() > 0;
}


// Sorts the selection through a temporary query of one list in its order
// (added to the database as a temporary object with `addQuery`); an
// exception takes the query out of the database again.
void SortThroughQuery(CVorDatabaseBase* database, TVorSwizzler<CVorIterator>& iterator,
                      const CVorSelect* select, bool forward, VorLong value, bool addQuery) {
  CVorDatabase* self = static_cast<CVorDatabase*>(database);
  const CVorSelect copy(*select);
  TVorSwizzler<CVorQuery> query(new CVorQuery(&copy, false));
  bool added = false;
  try {
    if (addQuery) {
      database->addObject(query.get(), true, nullptr);
      added = query->getMark() != 0;
      query->setTemporary(true);
    }
    query->addList(&copy.getOrder(), self);
    TVorSwizzler<CVorIterator> walk;
    query->execute(self, walk, 0xFFFFFFFFu);
    // The references held now: `query` here and the database's own.
    const VorLong inside = query->getRefCount() - 1;
    TVorSwizzler<CVorTemporaryQueryIterator> made(
        new CVorTemporaryQueryIterator(query.get(), forward, value, inside));
    // An empty list's iterator still names the database its objects are in.
    if (query->list(0).getCount() == 0) made->setTargetDatabase(self);
    iterator = made.get();
  } catch (...) {
    iterator = nullptr;
    if (added && query->getMark() != 0) database->removeObject(query.get(), true);
    throw;
  }
}
}  // namespace

// --- handing out iterators ---------------------------------------------------------------

void CVorDatabaseBase::createIterator(TVorSwizzler<CVorIterator>& iterator, VorClassID classID,
                                      bool deep, CVorKey* key, const CVorOrder* order, bool forward,
                                      VorLong value) {
  CVorSelect select(classID, deep, key, order);
  iterator = new CVorIndexIterator(static_cast<CVorDatabase*>(this), &select, forward, value, true);
}

void CVorDatabaseBase::getIterator(TVorSwizzler<CVorIterator>& iterator, const CVorSelect* select,
                                   bool forward, VorLong value, bool addQuery) {
  iterator = nullptr;
  const CVorSelect all;
  if (select == nullptr) select = &all;
  const CVorOrder& wanted = select->getOrder();
  CVorKey* key = select->getKey().get();
  CVorOrder working;
  bool scan = true;
  VorClassID served = 0;
  if (wanted.getCount() > 0 || key != nullptr) {
    working = wanted;
    VorShort number = 0;
    served = CVorClass::GetOptimizerInfo(static_cast<CVorDatabase*>(this), select->getClassID(), key,
                                         &working, number, scan);
  }
  if (!scan && key != nullptr) {
    // A tree ordered on the key delivers the key's order; when the wanted
    // order begins that one, the tree has it.
    CVorOrder keyOrder;
    key->getOrder(&keyOrder);
    if (keyOrder.isSuperSet(&wanted)) working = wanted;
  }
  if (wanted.getCount() == 0 || served != 0 || working.isSuperSet(&wanted)) {
    createIterator(iterator, select->getClassID(), select->isDeep(), key, &working, forward, value);
    return;
  }
  // No index has the order: the objects are sorted by a temporary query.
  SortThroughQuery(this, iterator, select, forward, value, addQuery);
}


void CVorDatabaseBase::getIterator(TVorSwizzler<CVorIterator>& iterator, VorClassID classID, bool deep,
                                   CVorKey* key, const CVorOrder* order, bool forward, VorLong value,
                                   bool addQuery) {
  CVorSelect select(classID, deep, key, order);
  getIterator(iterator, &select, forward, value, addQuery);
}

// --- placing an index iterator on a class -------------------------------------------------

VorLong CVorClass::ResetIterator(CVorIndexIterator* iterator) {
  TVorSwizzler<CVorIndexIterator> hold(iterator);
  CVorDatabase* database = iterator->getDatabase();
  // The class on top of the path: the class of a class term left by a class
  // tried before would not be the one the walk stands at.
  const VorClassID classID = VorClassID(iterator->getTraversingInfo().top());
  TVorSwizzler<CVorClass> node;
  VorLong index = 0;
  {
    CVorPersistGate rootGate(kVorGateFind);
    CVorPersistGate entryGate(kVorGateFind);
    GetEntry(node, database, classID, index, false, &rootGate, &entryGate);
  }
  if (node == nullptr) return 0;
  const bool deep = iterator->isDeep();
  const bool forward = iterator->isForward();
  if (deep && !forward) {
    if (node->getIterFirstSubclass(iterator, index) != 0) return 1;
    // No subclass placed the walk: it stands on this class's own tree, so
    // the class path ends here again. A subclass left on it would make the
    // walk cross from that subclass back into this class.
    iterator->getTraversingInfo().popTo(VorLong(classID));
  }

  const EVorClassEntry& entry = node->entry(index);
  VorShort number = 0;
  bool scan = true;
  bool found = false;
  bool walked = false;
  if (WantsChoice(iterator)) {
    CVorOrder order = iterator->getVerb().fOrder;
    const VorClassID owner = GetOptimizerInfo(database, classID, iterator->getKey(), &order, number, scan);
    found = owner != 0;
    CVorIndexOwnerList* owners = iterator->getOwnerList();
    // Its objects came through a shared tree walked already.
    if (found && owners != nullptr && !owners->updateTheList(VorLong(owner), true)) walked = true;
  }
  if (!found) number = 0;
  bool placed = false;
  if (!walked && number < VorShort(entry.fIndexCount)) {
    const VorClassID owner = entry.fIndices[number].fOwnerID;
    Tree tree = SettleTree(node, index, owner, number, scan);
    VorClassID classTerm = 0;
    if (tree.number != 0) {
      const VorShort useCount = VorShort(tree.node->getIndexUseCnt(tree.index, tree.number));
      if (useCount > 1) {
        if (tree.owner == classID) {
          // The class's own tree holds its subclasses' objects too.
          if (!deep) classTerm = classID;
        } else {
          classTerm = SharedTreeClass(iterator, tree, useCount);
        }
      }
    }
    iterator->setNode(nullptr, 0);
    TVorSwizzler<CVorCollection> root;
    {
      CVorPersistGate gate(kVorGateFind);
      const EVorClassIndex& slot = tree.slot();
      slot.getRoot(root, slot.fClassID, slot.fNode, false, tree.index, &gate);
    }
    if (root != nullptr && root->getCount() > 0) {
      StandOn(iterator, tree, root, 0);
      iterator->setScanMode(tree.scan);
      iterator->setClassKey(VorLong(classTerm));
      placed = true;
    }
  }
  if (placed) return 1;
  if (deep && forward) return node->getIterFirstSubclass(iterator, index);
  return 0;
}

VorLong CVorClass::getIterFirstSubclass(CVorIndexIterator* iterator, VorLong index) {
  TVorSwizzler<CVorClass> hold(this);
  const EVorClassEntry& owner = entry(index);
  if (!owner.hasSubclassList()) return 0;
  VorClassFunc visit = Callback(CVorIndexIterator::SubclassResetIteratorPtr, "subclass reset");
  CVorDatabase* database = iterator->getDatabase();
  const VorClassID ownerID = owner.fID;
  const bool forward = iterator->isForward();
  // The subclasses are handed over one by one rather than through the
  // class walk: ResetIterator tries each subclass's own subclasses itself,
  // and a walk that descended again after each would try a tree of empty
  // classes once per path through it (twice as often per level).
  TVorSwizzler<CVorCollection> list;
  owner.getSubclassRoot(list, index, false, nullptr);
  return CVorSubclass::EachSubclass(list, forward, 0, [&](VorClassID subclassID) -> VorULong {
    Tree sub;
    if (!FindEntry(sub, database, subclassID)) return 0;
    return visit(sub.node, sub.index, VorLong(ownerID), iterator) != 0 ? 1 : 0;
  }) != 0 ? 1 : 0;
}

VorULong CVorClass::FindIndexFunc(CVorClass* node, VorLong index, VorLong parentID, void* data) {
  auto* record = static_cast<CVorFindIndexData*>(data);
  CVorIndexIterator* iterator = record->fIterator;
  TVorSwizzler<CVorClass> holdNode(node);
  const EVorClassEntry& entry = node->entry(index);
  const VorClassID visited = entry.fID;
  CVorDatabase* database = iterator->getDatabase();
  if (!IsKnownClass(database, visited)) return 0;
  TVorSwizzler<CVorIndexIterator> hold(iterator);
  const bool same = record->fSameDirection != 0;
  const bool startFirst = iterator->isForward() == same;
  CVorTraversingInfo& path = iterator->getTraversingInfo();
  if (path.top() != VorLong(visited)) {
    path.popTo(parentID);
    path.push(VorLong(visited));
  }

  VorShort number = 0;
  bool scan = false;
  bool chosen = false;
  VorClassID owner = 0;
  if (WantsChoice(iterator)) {
    CVorOrder order = iterator->getVerb().fOrder;
    owner = GetOptimizerInfo(database, visited, iterator->getKey(), &order, number, scan);
    chosen = owner != 0;
    CVorIndexOwnerList* owners = iterator->getOwnerList();
    if (chosen && owners != nullptr && !owners->updateTheList(VorLong(owner), same)) return 0;
  }
  if (!chosen) {
    owner = visited;
    number = 0;
  }
  if (number >= VorShort(entry.fIndexCount)) {
    // A class entered only as a superclass keeps no tree.
    iterator->setNode(nullptr, 0);
    return 0;
  }
  const Tree tree = SettleTree(node, index, owner, number, scan);
  TVorSavedValue<CVorOrder> sysOrder(CVorMetaClassBase::FSysOrder, entry.fIndices[number].fOrder);
  TVorSwizzler<CVorCollection> root;
  tree.entry().getIndexRoot(root, tree.number, tree.index, false, nullptr);
  if (root == nullptr) {
    iterator->setNode(nullptr, 0);
    return 0;
  }
  TVorSavedValue<VorClassID> objClass(CVorMetaClassBase::FObjClassID, tree.owner);
  iterator->getVerb().fObjClassID = tree.owner;
  VorClassID classTerm = 0;
  if (tree.number != 0 && tree.owner != visited) {
    const VorShort useCount = VorShort(tree.node->getIndexUseCnt(tree.index, tree.number));
    if (useCount > 1) classTerm = SharedTreeClass(iterator, tree, useCount);
  }
  iterator->setClassKey(VorLong(classTerm));
  iterator->setScanMode(tree.scan);
  TVorSwizzler<CVorCollection> leaf;
  VorLong at = 0;
  if (tree.scan) {
    root->getEndLeaf(leaf, startFirst);
    if (leaf != nullptr && !startFirst) at = leaf->getCount() > 0 ? leaf->getCount() - 1 : 0;
  } else {
    VorLong relation = 0;
    iterator->findEntryOptimized(leaf, root, at, relation, startFirst);
  }
  if (leaf != nullptr)
    StandOn(iterator, tree, leaf, at);
  else
    iterator->setNode(nullptr, 0);
  return visited;
}

// --- start-up ---------------------------------------------------------------------------------

namespace {

void SeamGetIterator(CVorDatabase* database, TVorSwizzler<CVorIterator>& iterator,
                     const CVorSelect* select, bool forward, VorLong value, bool addQuery) {
  static_cast<CVorDatabaseBase*>(database)->getIterator(iterator, select, forward, value, addQuery);
}

}  // namespace

void VorExtentIteratorsStaticInit() {
  CVorClass::FindIndexFuncPtr = &CVorClass::FindIndexFunc;
  VorGetDatabaseSeams().getIterator = &SeamGetIterator;
}

void VorExtentIteratorsStaticExit() {
  VorGetDatabaseSeams().getIterator = nullptr;
  CVorClass::FindIndexFuncPtr = nullptr;
}
