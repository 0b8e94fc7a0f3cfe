// The quick start: a persistent class with an indexed Long member; objects
// stored, found by key, walked in index order, one removed.
#include <cstdio>
#include <vor/Vor.h>

struct Item : CVorPersist {
  static constexpr VorClassID kClassID = 0x00C0FFEEu;  // an application class: top bit clear
  static constexpr VorTag kPriceTag = 0x5AC00001u;     // type code 0x5A (Long), identifier 1
  inline static CVorRecordMember* FMembers = nullptr;  // the class's member list
  explicit Item(VorLong price = 0) : fPrice(price) {}
  VorClassID getClassID() const override { return kClassID; }
  CVorRecordMember** getMembers() const override { return &FMembers; }
  static void New(CVorSwizzler& result) { result = new Item; }
  VorLong fPrice;
};

int main() try {
  // Describe the class once, before any database opens.
  CVorMember* price = new TVorTypeMember<PVorLongType>(VorFieldOffset(&Item::fPrice), Item::kPriceTag, "Price");
  Item::FMembers = CVorPersist::CreateMetadata(CVorRecordMember::JoinMembers(price, nullptr), Item::kClassID);
  new CVorMetaClass(Item::kClassID, kVorPersistID, "Item", Item::FMembers, &Item::New, &CVorPersist::KeyManager,
                    /*database=*/nullptr, /*copyName=*/false);  // the registry keeps it
  CVorMetaClassBase::AddIndex(Item::kClassID, Item::kPriceTag, /*definingClassID=*/Item::kClassID, /*deep=*/true,
                              /*indexClassID=*/0);  // 0: the index class of the member's type
  const CVorString path("quickstart.vor");
  std::remove("quickstart.vor");

  TVorSwizzler<CVorDatabase> db(new CVorDatabase);
  if (db->open(path, CVorDatabase::kReadWrite, /*create=*/true) != 0) return 1;
  for (VorLong p : {30, 10, 20}) db->addObject(TVorSwizzler<Item>(new Item(p)), /*use=*/false, /*destination=*/nullptr);
  db->commit(/*full=*/0, /*flag=*/false, /*transaction=*/nullptr);  // answers 1
  db->close(/*quick=*/false);

  db = new CVorDatabase;
  if (db->open(path, CVorDatabase::kReadWrite, /*create=*/false) != 0) return 1;
  TVorSwizzler<CVorKey> key(new TVorTypeKey<PVorLongType>(Item::kPriceTag, 20));
  CVorSwizzler found, object;
  db->findObject(found, Item::kClassID, /*deep=*/false, key, /*value=*/-1);
  std::printf("found the item of price %d\n", int(dynamic_cast<Item&>(*found.get()).fPrice));

  CVorOrder byPrice;
  byPrice.addTag(Item::kPriceTag);
  TVorSwizzler<CVorIterator> it;
  db->getIterator(it, Item::kClassID, /*deep=*/false, /*key=*/nullptr, &byPrice, /*forward=*/true, /*value=*/0,
                  /*addQuery=*/false);
  for (it->currentObject(object); object.get() != nullptr; it->nextObject(object))
    std::printf("price %d\n", int(dynamic_cast<Item&>(*object.get()).fPrice));

  db->removeObject(dynamic_cast<Item*>(found.get()), /*use=*/false);
  db->commit(/*full=*/0, /*flag=*/false, /*transaction=*/nullptr);
  std::printf("%d items left\n", int(db->getObjectCount(Item::kClassID, /*deep=*/false)));
  db->close(/*quick=*/false);
  return 0;
} catch (int code) {  // the engine printed what failed
  std::printf("the engine threw %d\n", code);
  return 1;
}
