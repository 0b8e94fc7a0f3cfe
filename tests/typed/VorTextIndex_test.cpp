// The text index families, String, Unicode and NativeString: their node
// classes and stored entries, the entries' value answers, their key
// managers, and classes indexed by text in a database file.
#include "typed/VorTextIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "database/support/VorOldFormatFiles.h"
#include "objects/VorFieldOffset.h"
#include "objects/VorIndex.h"
#include "objects/VorRecordMember.h"
#include "runtime/VorSavedValue.h"
#include "support/VorFailure.h"
#include "tests/database/support/VorDatabaseTestSupport.h"
#include "tests/objects/support/VorObjectTestSupport.h"
#include "trees/VorHashNode.h"
#include "text/VorTextCompare.h"
#include "trees/VorDoDBVerb.h"
#include "trees/VorIterator.h"
#include "trees/VorNode.h"
#include "query/VorIDKey.h"
#include "storage/VorContainerStream.h"
#include "typed/VorTypedFamilies.h"
#include "typed/VorTypedFamily.h"
#include "typed/support/VorTypedTestSupport.h"
#include "typed/support/VorTypedTreeTestSupport.h"
#include "query/VorWildKey.h"
#include "objects/VorMetaSwizzler.h"
#include "values/blobs/VorBlobStringKey.h"
#include "values/blobs/VorBlobStringMember.h"
#include <algorithm>
#include <cstring>

namespace {

CVorOrder OrderOn(VorTag tag) {
  CVorOrder order;
  order.addTag(tag);
  return order;
}

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// A string key of the field's text code on its tag.
CVorKey* TextKey(VorTypeCode field, const std::string& text, bool sensitive) {
  const std::u16string wide = Wide(text);
  const CVorString native(text.c_str());
  const void* value = field == 0x9C   ? static_cast<const void*>(&native)
                      : field == 0x95 ? static_cast<const void*>(text.c_str())
                                      : static_cast<const void*>(wide.c_str());
  CVorKey* key = VorNewStringKey(field == 0x9C ? 0x9C : VorTypeCode(field - 1), VorTypedTag(field), value);
  key->setFlag(kVorKeyCaseSensitive, sensitive);
  return key;
}

bool SameText(VorTypeCode field, const std::string& a, const std::string& b, bool sensitive) {
  if (sensitive) return a == b;
  if (field == 0x9C) return VorStrCaseCmp(a.c_str(), b.c_str()) == 0;
  if (field == 0x95) return __Vorstrnicmp(a.c_str(), b.c_str(), 0x7FFFFFFF) == 0;
  const std::u16string x = Wide(a), y = Wide(b);
  return __Vorwcsnicmp(x.c_str(), y.c_str(), 0x7FFFFFFF) == 0;
}

// A thing whose three text fields hold `text` (cut as each field cuts it).
TVorSwizzler<VorTypedThing> Thing(const std::string& text, VorObjectID id = 0) {
  if (VorTypedThing::FMembers == nullptr)
    VorTypedThing::FMembers = VorTypedThing::CreateMetadata(nullptr, kVorTypedThingID);
  TVorSwizzler<VorTypedThing> thing(new VorTypedThing);
  if (id != 0) thing->setID(id);
  const std::u16string wide = Wide(text);
  EXPECT_TRUE(thing->setValue(VorTypedTag(0x95), 0x94, text.c_str()));
  EXPECT_TRUE(thing->setValue(VorTypedTag(0xB5), 0xB4, wide.c_str()));
  const CVorString native(text.c_str());
  EXPECT_TRUE(thing->setValue(VorTypedTag(0x9C), 0x9C, &native));
  return thing;
}

// What one family is expected to be and keep of a text.
struct TextFamily {
  VorTypeCode field;  // the thing's field the index orders on
  VorClassID nodeClassID;
  const char* nodeName;
  VorKeyManagerFunc keyManager;
  VorLong keptUnits;         // of a long text
  VorLong storedValueBytes;  // of one entry's value, its count byte included
  // The stored bytes of one entry's value holding `text`.
  std::function<std::vector<uint8_t>(const std::string&)> stored;
  // The entry's text, asked in the array or CVorString code.
  std::function<std::string(const EVorEntry*)> text;
};

std::vector<uint8_t> FixedBytes(const std::string& text, int unitBytes) {
  std::vector<uint8_t> bytes;
  for (int i = 0; i < 32; ++i) {
    const uint8_t c = i < int(text.size()) ? uint8_t(text[i]) : 0;
    bytes.push_back(c);
    if (unitBytes == 2) bytes.push_back(0);
  }
  return bytes;
}

template <class C>
std::string EntryText(const EVorEntry* entry) {
  typedef TVorTypeEntry<PVorIndirectEntry, typename C::EntryValueType> Entry;
  const auto* e = static_cast<const Entry*>(entry);
  CVorString text;
  if (!e->getValue(VorCurrentOrderTag(), 0x9C, &text)) return "<none>";
  return std::string(static_cast<const char*>(text));
}

const std::vector<TextFamily>& Families() {
  static const std::vector<TextFamily> families = {
      {0x95, 0x81940080, "CVorStringIndirectNodeIndex", &PVorStringIndirectIndexClassTraits::KeyManager, 32, 32,
       [](const std::string& t) { return FixedBytes(t, 1); }, &EntryText<PVorStringIndirectIndexClassTraits>},
      {0xB5, 0x81B40080, "CVorUnicodeIndirectNodeIndex", &PVorUnicodeIndirectIndexClassTraits::KeyManager, 32, 64,
       [](const std::string& t) { return FixedBytes(t, 2); }, &EntryText<PVorUnicodeIndirectIndexClassTraits>},
      {0x9C, 0x819C0080, "CVorNativeStringIndirectNodeIndexClass",
       &PVorNativeStringIndirectIndexClassTraits::KeyManager, 40, 0,
       [](const std::string& t) {
         std::vector<uint8_t> bytes(t.size() + 1, uint8_t(t.size()));
         for (std::size_t i = 0; i < t.size(); ++i) bytes[i + 1] = uint8_t(t[i]);
         return bytes;
       },
       &EntryText<PVorNativeStringIndirectIndexClassTraits>},
  };
  return families;
}

// Each node class is registered under its ID and name with its key
// manager, its key pools counting it; three entries filled from objects (a short text, 31 and 40
// characters) are stored after their count as ID and value, the long text
// as exactly its first 32 units in the fixed entries, and read back alike.
TEST(VorTextIndexNodes, RegisteredStoredAndReadBackKeepingTheFirst32Units) {
  // The 8-bit string keys' pool counts the String and the NativeString
  // family, the other two pools their own family.
  EXPECT_EQ(TVorKey<PVorStringPtrType>::FPool.getUseCount(), 2);
  EXPECT_EQ(TVorKey<PVorUnicodePtrType>::FPool.getUseCount(), 1);
  EXPECT_EQ(TVorKey<PVorNativeStringType>::FPool.getUseCount(), 1);
  const std::string texts[3] = {"ab", std::string(31, 'q'), "0123456789abcdefghijklmnopqrstuvwxyzABCD"};
  const VorObjectID ids[3] = {5, 300, 70000};
  for (const TextFamily& family : Families()) {
    SCOPED_TRACE(family.nodeName);
    CVorMetaClassBase* meta = CVorMetaClassBase::FindByID(family.nodeClassID);
    ASSERT_NE(meta, nullptr);
    EXPECT_STREQ(meta->getName(), family.nodeName);
    EXPECT_EQ(meta->getKeyManager(), family.keyManager);
    CVorSwizzler made;
    CVorMetaClassBase::GetObject(made, family.nodeClassID, nullptr);
    auto* node = dynamic_cast<CVorNode*>(made.get());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getClassID(), family.nodeClassID);

    TVorSavedValue<CVorOrder> order(CVorMetaClassBase::FSysOrder, OrderOn(VorTypedTag(family.field)));
    for (int i = 0; i < 3; ++i) {
      TVorSwizzler<VorTypedThing> thing = Thing(texts[i], ids[i]);
      CVorDoDBVerb verb(nullptr, nullptr, nullptr);
      node->insertObject(verb, i, thing.get());
    }
    ASSERT_EQ(node->getCount(), 3);
    EXPECT_EQ(family.text(node->getEntry(2)), texts[2].substr(0, family.keptUnits));
    EXPECT_EQ(family.text(node->getEntry(1)), texts[1]);

    VorTestFile file;
    VorTestFormat format{0x600, false};
    file.stream.setOutputFormat(&format);
    file.stream.setInputFormat(&format);
    const VorTestFile::Bytes stored = file.written(64, [&](CVorStream* s) { node->writeObject(s, 0); });
    VorTestFile::Bytes tail = {3, 0};
    for (int i = 0; i < 3; ++i) {
      for (int b = 0; b < 4; ++b) tail.push_back(uint8_t(VorULong(ids[i]) >> (8 * b)));
      const std::vector<uint8_t> value = family.stored(texts[i]);
      tail.insert(tail.end(), value.begin(), value.end());
    }
    ASSERT_GE(stored.size(), tail.size());
    EXPECT_EQ(VorTestFile::Bytes(stored.end() - VorLong(tail.size()), stored.end()), tail);

    CVorMetaClassBase::GetObject(made, family.nodeClassID, nullptr);
    auto* back = dynamic_cast<CVorNode*>(made.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(file.read(64, stored, [&](CVorStream* s) { back->readObject(s, 0); }), stored.size());
    ASSERT_EQ(back->getCount(), 3);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(static_cast<EVorEntryIndirect*>(back->getEntry(i))->fID, ids[i]);
      EXPECT_EQ(family.text(back->getEntry(i)), texts[i].substr(0, family.keptUnits)) << i;
    }
  }
}

typedef TVorTypeEntry<PVorIndirectEntry, PVorStringType> StringEntry;
typedef TVorTypeEntry<PVorIndirectEntry, PVorUnicodeType> UnicodeEntry;

// A String entry of 31, 32 and 33 characters: the pointer code hands out
// the entry's own array, the array code its 32 characters, the ID tag the
// object ID, and any other code converts a terminated copy (a full entry
// gives exactly its 32 characters, nothing read past the array).
TEST(VorTextIndexEntries, AnswerTheirArrayTheIDAndConversionsOfATerminatedCopy) {
  const VorTag tag = VorTypedTag(0x95);
  TVorSavedValue<CVorOrder> order(CVorMetaClassBase::FSysOrder, OrderOn(tag));
  for (int length : {0, 31, 32, 33}) {
    SCOPED_TRACE(length);
    const std::string text(length, 'k');
    StringEntry entry;
    EXPECT_TRUE(entry.fill(Thing(text, 77).get()));
    EXPECT_EQ(entry.fID, 77);
    const int kept = std::min(length, 32);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(entry.fValue.fText[i], i < kept ? 'k' : 0) << i;
    const char* pointer = nullptr;
    ASSERT_TRUE(entry.getValue(tag, 0x95, &pointer));
    EXPECT_EQ(pointer, entry.fValue.fText);
    char array[33];
    std::memset(array, 0x5A, sizeof array);
    ASSERT_TRUE(entry.getValue(tag, 0x94, array));
    EXPECT_EQ(std::string(array, 32), std::string(entry.fValue.fText, 32));
    EXPECT_EQ(array[32], 0x5A);  // nothing written past the 32
    CVorString native;
    ASSERT_TRUE(entry.getValue(tag, 0x9C, &native));
    EXPECT_EQ(std::string(static_cast<const char*>(native)), text.substr(0, 32));
    VorLong id = 0;
    ASSERT_TRUE(entry.getValue(kVorObjectIDTag, 0x5A, &id));
    EXPECT_EQ(id, 77);
    EXPECT_FALSE(entry.getValue(VorTypedTag(0xB5), 0x95, &pointer));
  }
  // An object without the member is indexed under the empty text.
  {
    TVorSavedValue<CVorOrder> other(CVorMetaClassBase::FSysOrder, OrderOn(0x95C07777u));
    StringEntry entry;
    std::memset(entry.fValue.fText, 'x', 32);
    EXPECT_FALSE(entry.fill(Thing("abc", 9).get()));
    EXPECT_EQ(entry.fValue.fText[0], 0);
  }
  // A String index serves CVorString members too (the index ID of such a
  // member names the String node): the entry takes the text through the
  // pointer code.
  {
    TVorSavedValue<CVorOrder> native(CVorMetaClassBase::FSysOrder, OrderOn(VorTypedTag(0x9C)));
    StringEntry entry;
    EXPECT_TRUE(entry.fill(Thing(std::string(20, 'n') + std::string(20, 'N'), 10).get()));
    EXPECT_EQ(std::string(entry.fValue.fText, 32), std::string(20, 'n') + std::string(12, 'N'));
  }
  EXPECT_EQ(CVorMetaClassBase::MemberIndexID(nullptr, kVorTypedThingID, VorTypedTag(0x9C), 0), 0x819400A0u);
  // A Unicode entry keeps 32 units likewise and answers its own array.
  const VorTag wideTag = VorTypedTag(0xB5);
  TVorSavedValue<CVorOrder> wideOrder(CVorMetaClassBase::FSysOrder, OrderOn(wideTag));
  UnicodeEntry wide;
  wide.fill(Thing(std::string(40, 'w'), 8).get());
  const char16_t* units = nullptr;
  ASSERT_TRUE(wide.getValue(wideTag, 0xB5, &units));
  EXPECT_EQ(units, wide.fValue.fText);
  EXPECT_EQ(std::u16string(units, 32), std::u16string(32, u'w'));
  CVorString narrow;
  ASSERT_TRUE(wide.getValue(wideTag, 0x9C, &narrow));
  EXPECT_EQ(std::string(static_cast<const char*>(narrow)), std::string(32, 'w'));
}

// The entry key of an object and of its entry: an AND key whose value term
// owns a terminated copy of the text (of the entry's first 32 units), hashed
// over at most 32 units, so both keys of one long text hash alike; a
// String index ordered on a blob-string member refuses to key objects and
// keys no entry.
TEST(VorTextIndexKeyManagers, KeysOwnTerminatedCopiesAndHashTheIndexedPrefix) {
  const std::string longText(40, 'z');
  for (const TextFamily& family : Families()) {
    SCOPED_TRACE(family.nodeName);
    TVorSavedValue<CVorOrder> order(CVorMetaClassBase::FSysOrder, OrderOn(VorTypedTag(family.field)));
    TVorSwizzler<VorTypedThing> thing = Thing(longText, 31);
    TVorSwizzler<CVorKey> objectKey, entryKey;
    family.keyManager(&objectKey, kVorGetKeySelector, thing.get(), nullptr, nullptr);
    ASSERT_NE(objectKey, nullptr);
    auto* both = dynamic_cast<CVorAndKey*>(objectKey.get());
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(both->getLeadingCount(), 2);
    CVorKey* value = both->getTermAtOffset(0);
    EXPECT_EQ(value->getTag(), VorTypedTag(family.field));

    CVorSwizzler made;
    CVorMetaClassBase::GetObject(made, family.nodeClassID, nullptr);
    auto* node = dynamic_cast<CVorNode*>(made.get());
    CVorDoDBVerb verb(nullptr, nullptr, nullptr);
    node->insertObject(verb, 0, thing.get());
    family.keyManager(&entryKey, kVorGetEntryKeySelector, node->getEntry(0), nullptr, nullptr);
    ASSERT_NE(entryKey, nullptr);
    CVorKey* entryValue = dynamic_cast<CVorAndKey*>(entryKey.get())->getTermAtOffset(0);
    EXPECT_EQ(entryValue->getHashValue(), value->getHashValue());
    if (family.field != 0x9C) {
      EXPECT_NE(entryValue->getFlags() & kVorKeyOwnsString, 0u);
      EXPECT_NE(value->getFlags() & kVorKeyOwnsString, 0u);
    }
    CVorString text;
    ASSERT_TRUE(entryValue->getValue(0x9C, &text));
    EXPECT_EQ(std::string(static_cast<const char*>(text)), longText.substr(0, family.keptUnits));
    ASSERT_TRUE(value->getValue(0x9C, &text));
    EXPECT_EQ(std::string(static_cast<const char*>(text)), longText);
    EXPECT_EQ(static_cast<CVorIDKey*>(both->getTermAtOffset(1))->getObjectID(), 31);
  }
  // Ordered on a blob-string member the object lacks: an AND key led by a
  // blob string key holding the empty text.
  TVorSavedValue<CVorOrder> blob(CVorMetaClassBase::FSysOrder, OrderOn(0x98C07401u));
  TVorSwizzler<CVorKey> key(new CVorAndKey);
  PVorStringIndirectIndexClassTraits::KeyManager(&key, kVorGetKeySelector, Thing("a", 12).get(), nullptr, nullptr);
  auto* blobBoth = dynamic_cast<CVorAndKey*>(key.get());
  ASSERT_NE(blobBoth, nullptr);
  auto* blobTerm = dynamic_cast<CVorBlobStringKey*>(blobBoth->getTermAtOffset(0));
  ASSERT_NE(blobTerm, nullptr);
  EXPECT_EQ(blobTerm->getTag(), 0x98C07401u);
  EXPECT_EQ(blobTerm->value().getLength(), 0);
  EXPECT_EQ(static_cast<CVorIDKey*>(blobBoth->getTermAtOffset(1))->getObjectID(), 12);
  StringEntry entry;
  PVorStringIndirectIndexClassTraits::KeyManager(&key, kVorGetEntryKeySelector, &entry, nullptr, nullptr);
  EXPECT_EQ(key, nullptr);
}

// The index stands in the order of case-sensitive keys: only such a key on
// the order tag positions a search; in an AND key the leading terms end
// before a case-insensitive term on the order tag.
TEST(VorTextIndexKeyManagers, OnlyCaseSensitiveKeysOnTheOrderTagPosition) {
  for (const TextFamily& family : Families()) {
    SCOPED_TRACE(family.nodeName);
    const VorTag tag = VorTypedTag(family.field);
    TVorSavedValue<CVorOrder> order(CVorMetaClassBase::FSysOrder, OrderOn(tag));
    auto textKey = [&](bool sensitive) { return TextKey(family.field, "abc", sensitive); };
    bool answer = false;
    TVorSwizzler<CVorKey> sensitive(textKey(true)), insensitive(textKey(false));
    family.keyManager(&answer, kVorCanServeSelector, sensitive.get(), nullptr, nullptr);
    EXPECT_TRUE(answer);
    family.keyManager(&answer, kVorCanServeSelector, insensitive.get(), nullptr, nullptr);
    EXPECT_FALSE(answer);
    struct Case {
      std::vector<bool> terms;  // on the order tag: case-sensitive or not
      bool leadsID;             // an ID term at the end
      VorShort leading;
    };
    for (const Case& c : {Case{{false}, true, 0}, Case{{true}, true, 2}, Case{{true, false}, true, 1},
                          Case{{true, true}, false, 2}}) {
      TVorSwizzler<CVorAndKey> both(new CVorAndKey);
      for (bool s : c.terms) both->addTerm(textKey(s), -1);
      if (c.leadsID) both->addTerm(new CVorIDKey(4), -1);
      family.keyManager(&answer, kVorCanServeSelector, both.get(), nullptr, nullptr);
      EXPECT_EQ(answer, c.leading != 0) << c.terms.size();
      EXPECT_EQ(both->getLeadingCount(), c.leading) << c.terms.size();
    }
  }
}

// A class with String, Unicode and NativeString indexes over texts of
// lengths 0, 31, 32, 33 and 300 that share 32-character prefixes and
// differ in case: random adds, changes, removes, commits and reopens
// against a multimap per index in the index's own order, every index
// walked after every step; every text is found through each index.
class VorTextIndexModelTest : public VorTypedDatabaseTest {
 public:
  ~VorTextIndexModelTest() noexcept override {}

 protected:
  // The IDs a walk of the class (deep) in the order of the field with
  // `key` meets.
  std::vector<VorObjectID> Select(CVorKey* key, VorTypeCode field) {
    const CVorOrder order = OrderOn(VorTypedTag(field));
    TVorSwizzler<CVorIterator> iterator;
    db->getIterator(iterator, kVorTypedThingID, true, key, &order, true, 0, false);
    std::vector<VorObjectID> ids;
    if (iterator == nullptr) return ids;
    CVorSwizzler object;
    for (iterator->currentObject(object); object.get() != nullptr; iterator->nextObject(object))
      ids.push_back(dynamic_cast<CVorPersistBase*>(object.get())->getID());
    return ids;
  }
};

struct ByIndexOrder {
  VorTypeCode field;
  bool operator()(const std::pair<std::string, VorObjectID>& a,
                  const std::pair<std::string, VorObjectID>& b) const {
    int r;
    if (field == 0x9C) {
      r = std::strcmp(a.first.c_str(), b.first.c_str());
    } else if (field == 0x95) {
      r = __Vorstrncmp(a.first.c_str(), b.first.c_str(), 0x7FFFFFFF);
    } else {
      const std::u16string x = Wide(a.first), y = Wide(b.first);
      r = __Vorwcsncmp(x.c_str(), y.c_str(), 0x7FFFFFFF);
    }
    if (r != 0) return r < 0;
    return a.second < b.second;
  }
};

TEST_F(VorTextIndexModelTest, RandomChangesMatchAMultimapPerIndexInTheIndexOrder) {
  const VorTypeCode fields[3] = {0x95, 0xB5, 0x9C};
  for (VorTypeCode field : fields) Index(field);
  Create();
  const std::string prefix = "Prefix-shared-by-many-texts-0123";  // 32 characters
  ASSERT_EQ(prefix.size(), 32u);
  std::vector<std::string> texts = {"", "abc", "ABC", "abd", "XYZ", prefix.substr(0, 31), prefix,
                                    prefix + "a", prefix + "A", prefix + "b", std::string(300, 'm'),
                                    prefix + std::string(268, 'n'), prefix + std::string(268, 'N')};
  auto kept = [](VorTypeCode field, const std::string& text) {
    return text.substr(0, field == 0x9C ? 254 : 255);
  };
  std::map<VorObjectID, std::string> model;  // the object's text
  std::map<VorObjectID, TVorSwizzler<VorTypedThing>> held;
  auto expected = [&](VorTypeCode field) {
    std::multimap<std::pair<std::string, VorObjectID>, int, ByIndexOrder> index(ByIndexOrder{field});
    for (const auto& object : model) index.emplace(std::make_pair(kept(field, object.second), object.first), 0);
    std::vector<VorObjectID> ids;
    for (const auto& entry : index) ids.push_back(entry.first.second);
    return ids;
  };
  std::mt19937 random(26);
  auto uniform = [&](int low, int high) { return int(random() % unsigned(high - low + 1)) + low; };
  auto pick = [&] {
    auto it = model.begin();
    std::advance(it, uniform(0, int(model.size()) - 1));
    return it->first;
  };
  auto object = [&](VorObjectID id) {
    auto it = held.find(id);
    if (it != held.end()) return it->second;
    CVorSwizzler found;
    CVorPersistBase::FindByID(found, db.get(), kVorTypedThingID, id, true, -1);
    TVorSwizzler<VorTypedThing> loaded(dynamic_cast<VorTypedThing*>(found.get()));
    held[id] = loaded;
    return loaded;
  };
  for (int step = 0; step < 600; ++step) {
    const int op = uniform(0, 99);
    const std::string text = texts[uniform(0, int(texts.size()) - 1)];
    if (op < 45 || model.size() < 3) {
      TVorSwizzler<VorTypedThing> thing = Thing(text);
      db->addObject(thing.get(), false, nullptr);
      model[thing->getID()] = text;
      held[thing->getID()] = thing;
    } else if (op < 75) {
      const VorObjectID id = pick();
      TVorSwizzler<VorTypedThing> target = object(id);
      ASSERT_NE(target, nullptr) << step;
      const std::u16string wide = Wide(text);
      const CVorString native(text.c_str());
      ASSERT_TRUE(target->setValue(VorTypedTag(0x95), 0x94, text.c_str()));
      ASSERT_TRUE(target->setValue(VorTypedTag(0xB5), 0xB4, wide.c_str()));
      ASSERT_TRUE(target->setValue(VorTypedTag(0x9C), 0x9C, &native));
      model[id] = text;
    } else if (op < 90) {
      const VorObjectID id = pick();
      TVorSwizzler<VorTypedThing> victim = object(id);
      ASSERT_NE(victim, nullptr) << step;
      db->removeObject(victim.get(), false);
      model.erase(id);
      held.erase(id);
    } else if (op < 96) {
      Commit();
    } else {
      held.clear();
      Reopen();
    }
    for (VorTypeCode field : fields) ASSERT_EQ(Walk(field), expected(field)) << "step " << step << " " << int(field);
  }
  // Finding by text through each index: a case-sensitive key finds an
  // object holding exactly that text (the whole text, past the prefix).
  // Selecting with or without case walks every match in the index order,
  // the case-insensitive key by testing each entry (it cannot position).
  for (const std::string& text : texts) {
    for (VorTypeCode field : fields) {
      const std::string wanted = kept(field, text);
      SCOPED_TRACE(std::to_string(wanted.size()) + " " + std::to_string(field));
      TVorSwizzler<CVorKey> key(TextKey(field, wanted, true));
      CVorSwizzler found;
      db->findObject(found, kVorTypedThingID, true, key.get(), -1);
      bool present = false;
      for (const auto& object : model) present |= kept(field, object.second) == wanted;
      ASSERT_EQ(found.get() != nullptr, present);
      if (present) {
        auto* thing = dynamic_cast<VorTypedThing*>(found.get());
        EXPECT_EQ(kept(field, model[thing->getID()]), wanted);
      }
      for (bool sensitive : {true, false}) {
        std::vector<VorObjectID> matches;
        for (VorObjectID id : expected(field))
          if (SameText(field, kept(field, model[id]), wanted, sensitive)) matches.push_back(id);
        TVorSwizzler<CVorKey> select(TextKey(field, wanted, sensitive));
        EXPECT_EQ(Select(select.get(), field), matches) << sensitive;
      }
    }
  }
}

// A String index added over stored objects, a Unicode index built by the
// upkeep, then the file converted to another format: the indexes are built
// from the stored objects and rewritten, and walk in text order after each.
TEST_F(VorTextIndexModelTest, AddIndexUpkeepAndConversionBuildAndKeepTheTextIndexes) {
  Create();
  std::multimap<std::pair<std::string, VorObjectID>, int, ByIndexOrder> index(ByIndexOrder{0x95});
  for (int i = 0; i < 80; ++i) {
    const std::string text = (i % 2 ? "Name-" : "name-") + std::to_string((i * 37) % 50) + std::string(i % 3 * 20, 'x');
    TVorSwizzler<VorTypedThing> thing = Thing(text);
    db->addObject(thing.get(), false, nullptr);
    index.emplace(std::make_pair(text, thing->getID()), 0);
  }
  std::vector<VorObjectID> ids;
  for (const auto& entry : index) ids.push_back(entry.first.second);
  std::multimap<std::pair<std::string, VorObjectID>, int, ByIndexOrder> wide(ByIndexOrder{0xB5});
  for (const auto& entry : index) wide.emplace(entry.first, 0);
  std::vector<VorObjectID> wideIDs;
  for (const auto& entry : wide) wideIDs.push_back(entry.first.second);
  Reopen();
  db->addIndex(kVorTypedThingID, new CVorIndex(VorTypedIndexID(0x95), kVorTypedThingID, OrderOn(VorTypedTag(0x95))),
               true);
  EXPECT_EQ(Walk(0x95), ids);
  Reopen();
  EXPECT_EQ(Walk(0x95), ids);
  // The database's table (made from the classes at open) gains the String
  // index it keeps and a Unicode index the stored catalogue lacks until the
  // upkeep builds it.
  db->getMetaClassTable()->addIndex(
      kVorTypedThingID, new CVorIndex(VorTypedIndexID(0x95), kVorTypedThingID, OrderOn(VorTypedTag(0x95))), true);
  db->getMetaClassTable()->addIndex(
      kVorTypedThingID, new CVorIndex(VorTypedIndexID(0xB5), kVorTypedThingID, OrderOn(VorTypedTag(0xB5))), true);
  EXPECT_EQ(db->getTagIndex(kVorTypedThingID, VorTypedTag(0xB5)), -1);
  db->updateIndices(kVorTypedThingID, true);
  EXPECT_EQ(Walk(0xB5), wideIDs);
  EXPECT_EQ(Walk(0x95), ids);
  Commit();
  VorConvertToUnversionedObjects(db.get());
  db->revert(true, nullptr);
  EXPECT_EQ(Walk(0x95), ids);
  EXPECT_EQ(Walk(0xB5), wideIDs);
  Reopen();
  EXPECT_EQ(Walk(0x95), ids);
  EXPECT_EQ(Walk(0xB5), wideIDs);
}

// A hash tree over full String leaves: texts of 40 to 70 characters under
// a few shared 32-character prefixes. The hash node spreads the entries by
// the hash of their entry keys ('vgek': the 32 characters kept, terminated
// in the key's own copy) and finds each object by its key ('vgky': the whole
// text, hashed over the same 32), through reloads and removals.
class VorTextHashTreeTest : public VorTypedTreeFixture {
 public:
  ~VorTextHashTreeTest() noexcept override {}

 protected:
  static constexpr VorClassID kTree = 0x819400A0u;  // a String member index

  void SetUp() override { SetUpTree(kTree, VorTypedTag(0x95)); }
  void add(const std::string& text) {
    TVorSwizzler<VorTypedThing> thing = Thing(text, fNextID++);
    things[thing->getID()] = thing;
    CVorDoDBVerb context = harness->verb();
    CVorCollection::AddObject(context, harness->root(true), thing.get());
  }
  TVorSwizzler<CVorKey> keyOf(VorObjectID id) {
    TVorSwizzler<CVorKey> key;
    PVorStringIndirectIndexClassTraits::KeyManager(&key, kVorGetKeySelector, things.at(id).get(), nullptr,
                                                   nullptr);
    return key;
  }

 private:
  VorObjectID fNextID = 1;
};

TEST_F(VorTextHashTreeTest, EveryFullEntryIsFoundByItsObjectsKey) {
  std::vector<std::string> prefixes;
  for (int p = 0; p < 12; ++p) prefixes.push_back(std::string(31, char('A' + p)) + char('a' + p));
  auto text = [&](int i) {
    return prefixes[i % prefixes.size()] + std::to_string(i * 7919) + std::string(8 + i % 30, char('a' + i % 26));
  };
  for (int i = 0; i < 32; ++i) add(text(i));
  ASSERT_TRUE(harness->hashFullRoot());
  for (int i = 32; i < 300; ++i) add(text(i));
  EXPECT_GT(harness->bucketsInUse(), 5);
  for (int round = 0; round < 2; ++round) {
    for (const auto& thing : things) ASSERT_EQ(harness->found(keyOf(thing.first).get()), thing.first);
    reload();
  }
  for (VorObjectID id = 1; id < 300; id += 4) {
    ASSERT_TRUE(harness->remove(keyOf(id).get())) << id;
    things.erase(id);
  }
  std::vector<VorObjectID> walked = harness->ids();
  std::sort(walked.begin(), walked.end());
  std::vector<VorObjectID> left;
  for (const auto& thing : things) left.push_back(thing.first);
  EXPECT_EQ(walked, left);
}

// Finding through a String index with the case-insensitive, wildcard and
// blob string keys: each finds what a scan of the objects finds, in the
// index's order, whether or not it can position the index search.
TEST_F(VorTextIndexModelTest, EveryStringKeyKindFindsWhatAScanFinds) {
  Index(0x95);
  Create();
  const std::string p32(32, 'm');
  const std::vector<std::string> texts = {"abc", "abd", "axc", "b", "ABC", "", "aXc", p32 + "a", p32 + "b",
                                          p32 + "xb", "mm", "c%c", "b\xE1", "\x90z", "\xE1"};
  std::map<VorObjectID, std::string> byID;
  for (const std::string& text : texts) {
    TVorSwizzler<VorTypedThing> thing = Thing(text);
    db->addObject(thing.get(), false, nullptr);
    byID[thing->getID()] = text;
  }
  Reopen();
  const std::vector<VorObjectID> all = Walk(0x95);
  ASSERT_EQ(all.size(), texts.size());
  const VorTag tag = VorTypedTag(0x95);
  auto wild = [&](const std::string& pattern, bool sensitive) {
    CVorKey* key = new CVorWildKey(tag, nullptr);
    EXPECT_TRUE(key->setValue(kVorWildCardType, pattern.c_str()));  // owned copy
    key->setFlag(kVorKeyCaseSensitive, sensitive);
    return key;
  };
  EVorString blobText;
  blobText.setText("abd", 3);
  struct Case {
    const char* name;
    TVorSwizzler<CVorKey> key;
    bool positions;                  // the index can position the search
    std::vector<std::string> found;  // the texts, in index order
  };
  const Case cases[] = {
      {"a?c over abc, abd, axc", wild("a?c", true), false, {"aXc", "abc", "axc"}},
      {"a*", wild("a*", true), false, {"aXc", "abc", "abd", "axc"}},
      {"*c", wild("*c", true), false, {"aXc", "abc", "axc", "c%c"}},
      {"A?C ignoring case", wild("A?C", false), false, {"ABC", "aXc", "abc", "axc"}},
      {"a plain pattern", wild("ab", true), false, {"abc", "abd"}},
      {"a plain pattern among high bytes", wild("b", true), false, {"b", "b\xE1"}},
      {"a plain pattern ignoring case", wild("AB", false), false, {"ABC", "abc", "abd"}},
      {"a '*' past the indexed prefix", wild("m*b", true), false, {p32 + "b", p32 + "xb"}},
      {"32 '?' and b", wild(std::string(32, '?') + "b", true), false, {p32 + "b"}},
      {"a case key", new CVorStringCaseKey(tag, "abc"), false, {"ABC", "abc"}},
      {"a blob string key", new CVorBlobStringKey(tag, blobText), true, {"abd"}},
  };
  TVorSavedValue<CVorOrder> onText(CVorMetaClassBase::FSysOrder, OrderOn(tag));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool answer = !c.positions;
    PVorStringIndirectIndexClassTraits::KeyManager(&answer, kVorCanServeSelector, c.key.get(), nullptr, nullptr);
    EXPECT_EQ(answer, c.positions);
    std::vector<std::string> scan;
    for (VorObjectID id : all) {
      TVorSwizzler<VorTypedThing> probe = Thing(byID[id]);
      if (c.key->compare(probe.get(), -1, nullptr) == kVorEqual) scan.push_back(byID[id]);
    }
    std::vector<std::string> found;
    for (VorObjectID id : Select(c.key.get(), 0x95)) found.push_back(byID[id]);
    EXPECT_EQ(scan, c.found);
    EXPECT_EQ(found, c.found);
  }
}

// A class whose String index is ordered on a blob-string member.
constexpr VorClassID kBlobThingID = 0x7E7E0011u;
constexpr VorTag kBlobTextTag = 0x98C07402u;

class BlobThing : public CVorPersist {
 public:
  VorClassID getClassID() const override { return kBlobThingID; }
  CVorRecordMember** getMembers() const override { return &FMembers; }
  static void New(CVorSwizzler& result) { result = new BlobThing; }
  EVorString fText{this, false};
  static CVorRecordMember* FMembers;
};
CVorRecordMember* BlobThing::FMembers = nullptr;

class VorBlobStringIndexTest : public VorTypedDatabaseTest {
 public:
  ~VorBlobStringIndexTest() noexcept override {}

 protected:
  void SetUp() override {
    VorTypedDatabaseTest::SetUp();
    if (BlobThing::FMembers == nullptr) {
      BlobThing probe;
      const VorLong offset = VorLong(reinterpret_cast<const char*>(&probe.fText) - reinterpret_cast<const char*>(&probe));
      BlobThing::FMembers =
          CVorPersist::CreateMetadata(
          new CVorRecordMember(new CVorBlobStringMember(offset, kBlobTextTag, "Text"), kVorNullTag, "BlobThing"),
          kBlobThingID);
    }
    fHolder.setObject2(new CVorMetaClass(kBlobThingID, kVorPersistID, "BlobThing", BlobThing::FMembers,
                                         &BlobThing::New, &CVorPersistBase::KeyManager, nullptr, false));
    CVorMetaClassBase::AddIndex(kBlobThingID, new CVorIndex(0x819400A0u, kBlobThingID, OrderOn(kBlobTextTag)), true);
  }
  void TearDown() override {
    VorTypedDatabaseTest::TearDown();
    fHolder.setObject2(nullptr);
  }
  std::vector<std::string> Find(CVorKey* key) {
    const CVorOrder order = OrderOn(kBlobTextTag);
    TVorSwizzler<CVorIterator> iterator;
    db->getIterator(iterator, kBlobThingID, true, key, &order, true, 0, false);
    std::vector<std::string> texts;
    if (iterator == nullptr) return texts;
    CVorSwizzler object;
    for (iterator->currentObject(object); object.get() != nullptr; iterator->nextObject(object)) {
      const EVorString& text = dynamic_cast<BlobThing*>(object.get())->fText;
      const char* bytes = text.getLength() > 0 ? text.getBlob() : nullptr;
      texts.push_back(bytes == nullptr ? std::string() : std::string(bytes));
    }
    return texts;
  }
  CVorMetaSwizzler fHolder;
};

TEST_F(VorBlobStringIndexTest, WalkedInTheOrderOfTheTextsAndSearchedByBlobStringKeys) {
  Create();
  const std::string p32(32, 'q');
  std::vector<std::string> texts = {"pear", "", "apple", p32 + "z", p32 + "a", "Apple", std::string(300, 'k')};
  for (const std::string& text : texts) {
    TVorSwizzler<BlobThing> thing(new BlobThing);
    thing->fText.setText(text.c_str(), VorLong(text.size()));
    db->addObject(thing.get(), false, nullptr);
  }
  std::vector<std::string> sorted = texts;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(Find(nullptr), sorted);
  Reopen();
  EXPECT_EQ(Find(nullptr), sorted);
  struct Case {
    const char* text;
    bool sensitive;
    std::vector<std::string> found;
  };
  const Case cases[] = {
      {"apple", true, {"apple"}},
      {"apple", false, {"Apple", "apple"}},
      {"", true, {""}},  // the empty key is the empty text, not "any"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EVorString source;
    source.setText(c.text, VorLong(std::strlen(c.text)));
    TVorSwizzler<CVorKey> key(new CVorBlobStringKey(kBlobTextTag, source));
    key->setFlag(kVorKeyCaseSensitive, c.sensitive);
    EXPECT_EQ(Find(key.get()), c.found);
  }
  TVorSwizzler<CVorKey> past(new CVorWildKey(kBlobTextTag, nullptr));
  const std::string pattern = p32 + "z";
  ASSERT_TRUE(past->setValue(kVorStringType, pattern.c_str()));
  EXPECT_EQ(Find(past.get()), std::vector<std::string>{p32 + "z"});
}

}  // namespace

namespace {

// A class with one stored string member of 40 characters, as the old file
// below lays it out.
constexpr VorClassID kOldTextThingID = 0x7E7E0012u;
constexpr VorTag kOldTextTag = 0x95C07403u;
constexpr int kOldTextLength = 40;

class VorOldTextThing : public CVorPersist {
 public:
  VorClassID getClassID() const override { return kOldTextThingID; }
  CVorRecordMember** getMembers() const override { return &Members(); }
  static void New(CVorSwizzler& result) { result = new VorOldTextThing; }
  static CVorRecordMember*& Members() {
    static CVorRecordMember* record = [] {
      const VorLong offset = VorFieldOffset(&VorOldTextThing::fText);
      return CVorPersist::CreateMetadata(
          CVorRecordMember::JoinMembers(new CVorStringMember(offset, kOldTextTag, "Text", kOldTextLength), nullptr),
          kOldTextThingID);
    }();
    return record;
  }
  std::string text() const { return std::string(fText, strnlen(fText, kOldTextLength)); }
  char fText[kOldTextLength] = {};
};

}  // namespace

// A 0x501 file whose class has a String index on a 40-character member,
// over texts of 0 to 40 characters that share 32-character prefixes and
// differ in case. The conversion on open copies the objects (their old
// records read by the string member) into a current file whose String
// index the metaclass describes; that index is walked in text order,
// searched by exact and case-insensitive keys, kept up by an add, and
// walked the same after a reopen.
TEST_F(VorTextIndexModelTest, A0x501FileWithAStringIndexIsConvertedAndWalkedInTextOrder) {
  CVorMetaSwizzler meta;
  meta.setObject2(new CVorMetaClass(kOldTextThingID, kVorPersistID, "VorOldTextThing", VorOldTextThing::Members(),
                                    &VorOldTextThing::New, nullptr, nullptr, false));
  CVorMetaClassBase::SortMetaClasses();
  CVorMetaClassBase::AddIndex(kOldTextThingID,
                              new CVorIndex(kVorOldStringIndexClassID, kOldTextThingID, OrderOn(kOldTextTag)), false);
  const std::string p32 = "0123456789abcdefghijklmnopqrstuv";
  const std::vector<std::string> texts = {"abc", "", p32 + "z", "ABC", p32, p32 + "a", p32.substr(0, 31),
                                          "abc", p32 + "Abcdefgh", p32 + "abcdefgh", "b", p32 + "A"};
  VorOldClass root;
  root.id = kVorOldPersistID;
  root.subclasses = {kOldTextThingID};
  VorOldClass things;
  things.id = kOldTextThingID;
  things.stringIndexTag = kOldTextTag;
  things.stringLength = kOldTextLength;
  std::vector<std::pair<std::string, VorObjectID>> model;  // (text, ID) in index order once sorted
  for (size_t k = 0; k < texts.size(); ++k) {
    const VorObjectID id = VorObjectID(k + 1);
    things.objects.push_back(id);
    things.stringValues.push_back(texts[k]);
    model.emplace_back(texts[k], id);
  }
  VorOldFile old;
  old.version = 0x501;
  old.nextID = VorLong(texts.size() + 1);
  old.classes = {root, things};
  VorWriteFile(fPath, VorOldFileBytes(old), 0);

  // The walk in the member's order meets each object once, with its text.
  auto walk = [&] {
    const CVorOrder order = OrderOn(kOldTextTag);
    TVorSwizzler<CVorIterator> iterator;
    db->getIterator(iterator, kOldTextThingID, false, nullptr, &order, true, 0, false);
    std::vector<std::pair<std::string, VorObjectID>> met;
    if (iterator == nullptr) return met;
    CVorSwizzler object;
    for (iterator->currentObject(object); object.get() != nullptr; iterator->nextObject(object)) {
      auto* thing = dynamic_cast<VorOldTextThing*>(object.get());
      if (thing == nullptr) break;
      met.emplace_back(thing->text(), thing->getID());
    }
    return met;
  };
  auto select = [&](CVorKey* key) {
    TVorSwizzler<CVorKey> hold(key);
    const CVorOrder order = OrderOn(kOldTextTag);
    TVorSwizzler<CVorIterator> iterator;
    db->getIterator(iterator, kOldTextThingID, false, key, &order, true, 0, false);
    std::vector<VorObjectID> ids;
    if (iterator == nullptr) return ids;
    CVorSwizzler object;
    for (iterator->currentObject(object); object.get() != nullptr; iterator->nextObject(object))
      ids.push_back(dynamic_cast<CVorPersistBase*>(object.get())->getID());
    return ids;
  };
  auto exact = [](const std::string& text) {
    return VorNewStringKey(kVorStringType, kOldTextTag, text.c_str());
  };

  db = new CVorDatabase;
  ASSERT_EQ(db->open(CVorString(fPath.c_str()), CVorDatabaseBase::kReadWrite, false), 0);
  EXPECT_EQ(db->getFileVersion(), 0x600u);
  EXPECT_EQ(db->getObjectCount(kOldTextThingID, false), VorLong(texts.size()));
  EXPECT_GT(db->getTagIndex(kOldTextThingID, kOldTextTag), 0);
  std::sort(model.begin(), model.end());
  EXPECT_EQ(walk(), model);
  // Texts past the 32 stored characters are told apart by the objects'
  // own texts; the case-insensitive key finds both spellings.
  const std::string upper = p32 + "ABCDEFGH";  // shared by the case key
  const struct {
    const char* name;
    CVorKey* key;
    std::vector<VorObjectID> ids;
  } cases[] = {
      {"two objects of one text", exact("abc"), {1, 8}},
      {"the empty text", exact(""), {2}},
      {"32 characters and no more", exact(p32), {5}},
      {"past the prefix", exact(p32 + "abcdefgh"), {10}},
      {"past the prefix, ignoring case", new CVorStringCaseKey(kOldTextTag, upper.c_str()), {9, 10}},
      {"no such text", exact(p32 + "b"), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(select(c.key), c.ids);
  }
  // An object added after the conversion takes its place in the index.
  TVorSwizzler<VorOldTextThing> added(new VorOldTextThing);
  std::memcpy(added->fText, (p32 + "aa").c_str(), 34);
  db->addObject(added.get(), false, nullptr);
  model.emplace_back(p32 + "aa", added->getID());
  std::sort(model.begin(), model.end());
  Reopen();
  EXPECT_EQ(walk(), model);
  EXPECT_EQ(select(exact(p32 + "aa")), std::vector<VorObjectID>{added->getID()});
  db->close(false);
  db = nullptr;
}
