// Tests of the path side of file locations: the two path forms, names,
// refusals of paths that do not fit, the file operations and equality.
#include "database/locations/VorFileLocation.h"

#include <gtest/gtest.h>

#include "tests/storage/support/VorFileTestSupport.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "objects/VorMetaClass.h"
#include "objects/VorRecordMember.h"
#include "runtime/VorError.h"
#include "runtime/VorRecyclable.h"
#include "runtime/VorSwizzler.h"
#include "tests/fuzz/support/VorLocationFuzz.h"
#include "tests/values/support/VorBlobTestSupport.h"
#include "storage/VorContainerStream.h"
#include "storage/VorFileStream.h"
#include "storage/VorPosix.h"
#include "text/VorString.h"
#include "text/VorUnicode.h"

namespace {

std::string Text(const CVorString& s) { return static_cast<const char*>(s); }

std::u16string Units(const CVorUnicode& u) { return u.text(); }

std::string NativeOf(const CVorFileLocation& location) {
  CVorString path;
  location.getPathName(path);
  return Text(path);
}

std::string UniversalOf(const CVorFileLocation& location) {
  CVorString path;
  location.getUniversalPath(path);
  return Text(path);
}

std::string NameOf(const CVorFileLocation& location) {
  CVorString name;
  location.getName(name);
  return Text(name);
}

CVorUnicode Wide(const std::u16string& text) {
  CVorUnicode out;
  EXPECT_LT(text.size(), size_t(CVorUnicode::kSize));
  std::copy(text.begin(), text.end(), out.text());
  out.text()[text.size()] = 0;
  return out;
}

// A fresh directory under /tmp, removed with its files at the end.
class TempDir : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vor-location-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    fDir = pattern;
  }
  void TearDown() override {
    std::string command = "rm -rf '" + fDir + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  std::string path(const std::string& name) const { return fDir + "/" + name; }
  std::string fDir;
};

TEST(VorFileLocationPaths, NativePathGivesUniversalPathAndName) {
  CVorFileLocation location;
  EXPECT_FALSE(location.isConsistent());
  location.setPathName(CVorString("/var/db/app.db"));
  EXPECT_TRUE(location.isConsistent());
  EXPECT_EQ(UniversalOf(location), "file:///var/db/app.db");
  EXPECT_EQ(NativeOf(location), "/var/db/app.db");
  EXPECT_EQ(NameOf(location), "app.db");
  EXPECT_EQ(Text(*location.getFileSpec()), "/var/db/app.db");
}

TEST(VorFileLocationPaths, UniversalPathGivesNativePathAndName) {
  CVorFileLocation location;
  location.setUniversalPath(CVorString("file:///tmp/x"));
  EXPECT_EQ(NativeOf(location), "/tmp/x");
  EXPECT_EQ(NameOf(location), "x");
  EXPECT_TRUE(location.isConsistent());
}

TEST(VorFileLocationPaths, NamesAfterTheLastSlash) {
  const std::pair<const char*, const char*> cases[] = {
      {"/top", "top"}, {"plain.db", "plain.db"}, {"a/b/c", "c"}, {"dir/", ""}, {"", ""}};
  for (const auto& c : cases) {
    CVorFileLocation location;
    location.setFileSpec(nullptr);
    CVorString path(c.first);
    location.setFileSpec(&path);
    EXPECT_EQ(NameOf(location), c.second) << c.first;
  }
}

TEST(VorFileLocationPaths, EmptyPathHasEmptyUniversalForm) {
  CVorFileLocation location;
  location.setFileSpec(nullptr);
  EXPECT_EQ(UniversalOf(location), "");
  location.setUniversalPath(CVorString(""));
  EXPECT_EQ(NativeOf(location), "");
}

TEST(VorFileLocationPaths, SixteenBitFormsWidenAndNarrowLatin1) {
  CVorFileLocation location;
  location.setPathName(Wide(u"/d/caf\u00e9.db"));
  EXPECT_EQ(NativeOf(location), "/d/caf\xe9.db");
  CVorUnicode path, name, universal;
  location.getPathName(path);
  location.getName(name);
  location.getUniversalPath(universal);
  EXPECT_EQ(Units(path), u"/d/caf\u00e9.db");
  EXPECT_EQ(Units(name), u"caf\u00e9.db");
  EXPECT_EQ(Units(universal), u"file:///d/caf\u00e9.db");
  location.setUniversalPath(Wide(u"file:///e/f"));
  EXPECT_EQ(NativeOf(location), "/e/f");
}

TEST(VorFileLocationPaths, PathsThatDoNotFitAreRefusedAndChangeNothing) {
  CVorFileLocation location;
  location.setPathName(CVorString("/keep/me"));
  const std::string tooLong(255, 'p');
  const std::string fits(254, 'p');

  // 8-bit native path of 255 characters (written straight into the buffer).
  CVorString longText;
  std::memcpy(static_cast<char*>(longText), tooLong.c_str(), tooLong.size() + 1);
  VorExpectFails([&] { location.setPathName(longText); }, "File path longer than 254 characters!");
  VorExpectFails([&] { location.setFileSpec(&longText); }, "File path longer than 254 characters!");
  // 16-bit path of 255 units, and one with a unit above 0xFF.
  VorExpectFails([&] { location.setPathName(Wide(std::u16string(255, u'p'))); },
              "File path longer than 254 characters!");
  VorExpectFails([&] { location.setPathName(Wide(u"/tmp/\u0141x")); },
              "File path has a character above 0xFF!");
  VorExpectFails([&] { location.setUniversalPath(Wide(u"file:///tmp/\u0100")); },
              "File path has a character above 0xFF!");
  // Universal paths without the prefix, or whose native part is too long.
  for (const char* bad : {"/tmp/x", "http://x", "file:/x", "FILE:///x", "file:/"}) {
    VorExpectFails([&] { location.setUniversalPath(CVorString(bad)); },
                "Universal path does not begin with file://!");
  }
  EXPECT_EQ(NativeOf(location), "/keep/me");
  EXPECT_EQ(UniversalOf(location), "file:///keep/me");

  // 254 characters are accepted; their universal form is too long for the
  // 8-bit buffer and is refused rather than cut.
  location.setPathName(CVorString(fits.c_str()));
  EXPECT_EQ(NativeOf(location), fits);
  VorExpectFails([&] { UniversalOf(location); }, "Universal path too long for the text buffer!");
  CVorUnicode wide;
  VorExpectFails([&] { location.getUniversalPath(wide); },
              "Universal path too long for the text buffer!");
  location.setPathName(CVorString(std::string(248, 'r').c_str()));
  location.getUniversalPath(wide);
  EXPECT_EQ(Units(wide).size(), 255u);
}

TEST(VorFileLocationEquality, SamePathSameClassNoMismatchingID) {
  CVorFileLocation a, b, c;
  a.setPathName(CVorString("/x/y"));
  b.setUniversalPath(CVorString("file:///x/y"));
  c.setPathName(CVorString("/x/yz"));
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a == c);

  CVorFileLocation empty1, empty2;
  EXPECT_TRUE(empty1 == empty2);

  // A recorded database ID that differs counts only with matching set.
  a.setTargetDatabaseID(5);
  b.setTargetDatabaseID(6);
  EXPECT_FALSE(a == b);
  CVorSwizzler copy;
  b.clone(copy);
  ASSERT_NE(dynamic_cast<CVorFileLocation*>(copy.get()), nullptr);
  EXPECT_TRUE(b == *dynamic_cast<CVorFileLocation*>(copy.get()));
  a.setMatchDatabaseID(false);
  EXPECT_TRUE(a == b);
  a.setMatchDatabaseID(true);
  a.setTargetDatabaseID(0);
  EXPECT_TRUE(a == b);
}

TEST(VorFileLocationEquality, NeverEqualToAnotherClass) {
  struct OtherLocation : CVorFileLocation {
    VorClassID getClassID() const override { return 0xC6000099u; }
  };
  CVorFileLocation a;
  OtherLocation b;
  a.setPathName(CVorString("/same"));
  b.setPathName(CVorString("/same"));
  EXPECT_FALSE(a == b);
  EXPECT_FALSE(b == a);
}

TEST(VorFileLocationBasics, DefaultsAndClassIDs) {
  CVorFileLocation location(7, 3);
  EXPECT_EQ(location.getClassID(), 0xC6000028u);
  EXPECT_EQ(location.getType(), 7u);
  EXPECT_EQ(location.getCloseAction(), 3);
  EXPECT_TRUE(location.getMatchDatabaseID());
  EXPECT_FALSE(location.getPromptOnMismatch());
  EXPECT_EQ(location.getPermissions(), 0xC0000000u);
  EXPECT_EQ(location.getTargetDatabaseID(), 0);
  EXPECT_EQ(location.getPathType(), 0);
  EXPECT_FALSE(location.chooseLocation(static_cast<CVorString*>(nullptr)));
  EXPECT_EQ(location.getTargetDatabase(false), nullptr);  // none on the ring
  location.setTargetDatabase(nullptr);
  EXPECT_EQ(location.getTargetDatabaseID(), 0);
}

using VorFileLocationFiles = TempDir;

TEST_F(VorFileLocationFiles, CreateExistsAndRemove) {
  CVorFileLocation location;
  location.setPathName(CVorString(path("db").c_str()));
  EXPECT_FALSE(location.exists());
  location.create(0);
  EXPECT_TRUE(location.exists());

  // Create over an existing file leaves it empty.
  int fd = open(path("db").c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "data", 4), 4);
  close(fd);
  location.create(0);
  struct stat info;
  ASSERT_EQ(stat(path("db").c_str(), &info), 0);
  EXPECT_EQ(info.st_size, 0);

  location.removeContainer();
  EXPECT_FALSE(location.exists());
  VorExpectFails([&] { location.removeContainer(); }, "File delete failed!");
}

// Only a missing file is absent: a file the system cannot look at is an
// error, so that creating "the missing file" cannot wipe a database.
TEST_F(VorFileLocationFiles, AFailingStatusIsAnErrorNotAMissingFile) {
  CVorFileLocation location;
  location.setPathName(CVorString(path("db").c_str()));
  location.create(0);
  ASSERT_EQ(truncate(path("db").c_str(), 300), 0);
  static int failure = 0;
  VorPosix().stat = [](const char*, struct stat*) {
    errno = failure;
    return -1;
  };
  for (int error : {ENOENT, ENOTDIR}) {
    failure = error;
    EXPECT_FALSE(location.exists());
  }
  for (int error : {EIO, EACCES, ENOMEM}) {
    failure = error;
    VorExpectFails([&] { location.exists(); }, "File status failed!");
    VorExpectFails([&] { location.create(0); }, "File status failed!");
  }
  VorPosixRestore();
  struct stat info;
  ASSERT_EQ(stat(path("db").c_str(), &info), 0);
  EXPECT_EQ(info.st_size, 300);  // not created anew
}

TEST_F(VorFileLocationFiles, ADirectoryIsNotAFile) {
  CVorFileLocation location;
  location.setPathName(CVorString(fDir.c_str()));
  EXPECT_FALSE(location.exists());
  VorExpectFails([&] { location.create(0); }, "File create failed!");
  struct stat info;
  EXPECT_EQ(stat(fDir.c_str(), &info), 0);  // untouched
}

TEST_F(VorFileLocationFiles, CreateInAMissingDirectoryFails) {
  CVorFileLocation location;
  location.setPathName(CVorString(path("no/such/db").c_str()));
  VorExpectFails([&] { location.create(0); }, "File create failed!");
}

TEST_F(VorFileLocationFiles, GetStreamMakesAFileStreamTheCallerOwns) {
  CVorFileLocation location;
  CVorContainerStream* stream = location.getStream(nullptr);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->getClassID(), 0x87000001u);
  EXPECT_FALSE(stream->isOpen());
  delete stream;
}

// --- the stored side -------------------------------------------------------------

typedef std::vector<uint8_t> Bytes;

Bytes Le32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// Locations stored in the test database (tests/values/support/
// VorBlobTestSupport.h): its file stream over a file in memory, its free
// list handing out space.
class VorFileLocationStore : public VorBlobsTest {
 protected:
  // A location in the test database, added and committed, its record
  // and blob in the file.
  CVorFileLocation* stored(TVorSwizzler<CVorFileLocation>& holder, const char* path) {
    holder = new CVorFileLocation(0x54595045u, 3);
    holder->setParent(&database);
    holder->setPathName(CVorString(path));
    holder->setMatchDatabaseID(false);
    holder->setPromptOnMismatch(true);
    holder->setTargetDatabaseID(4242);
    holder->setPathType(9);
    holder->setPermissions(0x80000000u);
    EXPECT_TRUE(holder->add(database.handle()));
    holder->commit(&file.stream, false, false, false);
    file.stream.flush(false);
    return holder.get();
  }
  // A fresh location read from the record at `mark`.
  CVorFileLocation* reread(TVorSwizzler<CVorFileLocation>& holder, VorMark mark) {
    holder = new CVorFileLocation;
    holder->setParent(&database);
    holder->setID(7);
    holder->setMark(mark);
    file.stream.readObject(holder.get(), kVorObjectStreamTag);
    return holder.get();
  }
  // The record's last eight bytes: the "Pathname" blob's mark and length.
  void pointPathname(VorMark record, VorMark mark, VorLong length) {
    PutBytes(record + kRecordLength - 8, std::string(reinterpret_cast<const char*>(Cat({Le32(mark),
                                                                                          Le32(uint32_t(length))})
                                                                                         .data()),
                                                     8));
  }

  // flags 2, Type 4, two Booleans, Close Action 1, Target Database ID 4,
  // Path Type 1, the blob's mark and length 8 (objects without version,
  // 4-byte marks).
  static constexpr VorMark kRecordLength = 22;
};

TEST_F(VorFileLocationStore, StoredAsTheContainerLocationThenPathTypeAndPathname) {
  TVorSwizzler<CVorFileLocation> holder;
  CVorFileLocation* location = stored(holder, "/var/db/app.db");
  ASSERT_NE(location->getMark(), 0u);
  EXPECT_EQ(location->getFileLength(&format), VorLong(kRecordLength));
  Bytes record = FileBytes(location->getMark(), kRecordLength);
  Bytes expected = Cat({{record[0], record[1]},            // the flags word
                        Le32(0x54595045u),                  // "Type"
                        {0x00, 0xFF},                       // "Match Database ID?", "Prompt on Mismatch?"
                        {3},                                // "Close Action" ("Permissions" is not stored)
                        Le32(4242),                         // "Target Database ID"
                        {9}});                              // "Path Type"
  ASSERT_GE(record.size(), expected.size());
  EXPECT_EQ(Bytes(record.begin(), record.begin() + VorLong(expected.size())), expected);
  // The "Pathname" blob: its mark and length, its bytes in their extent.
  const std::string universal("file:///var/db/app.db", 22);  // with its NUL
  uint32_t mark = uint32_t(record[14]) | uint32_t(record[15]) << 8 | uint32_t(record[16]) << 16 |
                  uint32_t(record[17]) << 24;
  EXPECT_EQ(Bytes(record.begin() + 18, record.end()), Le32(22));
  EXPECT_EQ(FileBytes(mark, 22), Bytes(universal.begin(), universal.end()));
}

TEST_F(VorFileLocationStore, ReadBackAsAPersistentObjectAndRebuildsTheNativePathOnFirstUse) {
  TVorSwizzler<CVorFileLocation> original;
  stored(original, "/var/db/app.db");
  TVorSwizzler<CVorFileLocation> holder;
  CVorFileLocation* copy = reread(holder, original->getMark());
  EXPECT_FALSE(copy->isConsistent());
  EXPECT_EQ(copy->getType(), 0x54595045u);
  EXPECT_FALSE(copy->getMatchDatabaseID());
  EXPECT_TRUE(copy->getPromptOnMismatch());
  EXPECT_EQ(copy->getCloseAction(), 3);
  EXPECT_EQ(copy->getTargetDatabaseID(), 4242);
  EXPECT_EQ(copy->getPathType(), 9);
  EXPECT_EQ(copy->getPermissions(), 0xC0000000u);  // not stored: the default
  EXPECT_EQ(copy->getTargetDatabase(false), nullptr);  // never stored
  EXPECT_EQ(NativeOf(*copy), "/var/db/app.db");
  EXPECT_TRUE(copy->isConsistent());
  EXPECT_EQ(NameOf(*copy), "app.db");
  EXPECT_EQ(UniversalOf(*copy), "file:///var/db/app.db");

  // Read again over a location that was consistent: the native path follows
  // the record read, not what the object held before.
  TVorSwizzler<CVorFileLocation> other;
  stored(other, "/other");
  copy->setMark(other->getMark());
  file.stream.readObject(copy, kVorObjectStreamTag);
  EXPECT_FALSE(copy->isConsistent());
  EXPECT_EQ(NativeOf(*copy), "/other");
}

TEST_F(VorFileLocationStore, DamagedPathnamesAreRefusedOrBoundedByTheirLength) {
  struct Case {
    const char* name;
    std::string bytes;     // put at the blob's new place
    VorLong length;        // the stored length
    const char* message;   // null: read and converted, giving `native`
    const char* native;
  };
  const std::string longNative(255, 'a');
  const std::vector<Case> cases = {
      {"no file:// prefix", std::string("http:///x", 10), 10, "Universal path does not begin with file://!",
       nullptr},
      {"prefix cut short", std::string("file:/", 6), 6, "Universal path does not begin with file://!", nullptr},
      {"native part of 255", "file://" + longNative + std::string(1, '\0'), 263,
       "File path longer than 254 characters!", nullptr},
      {"native part of 254", "file://" + longNative.substr(1) + std::string(1, '\0'), 262, nullptr,
       nullptr},
      {"no NUL: the length ends the text", "file:///abcdef", 11, nullptr, "/abc"},
      {"a NUL before the length ends the text", std::string("file:///ab\0cd", 13), 13, nullptr, "/ab"},
      {"a length past the stream's end", "file:///x", 100000, "Bad blob record!", nullptr},
      {"a negative length", "file:///x", -1, "Bad blob record!", nullptr},
  };
  TVorSwizzler<CVorFileLocation> original;
  stored(original, "/p");
  const VorMark place = 7000;  // past what the free list handed out
  ASSERT_LT(original->getMark() + 100, place);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PutBytes(place, c.bytes + std::string(8, 'z'));  // other bytes follow the blob's
    pointPathname(original->getMark(), place, c.length);
    TVorSwizzler<CVorFileLocation> holder;
    CVorFileLocation* copy = nullptr;
    std::string native;
    auto readAndConvert = [&] {
      copy = reread(holder, original->getMark());
      native = NativeOf(*copy);
    };
    if (c.message != nullptr) {
      VorExpectFails(readAndConvert, c.message);
      continue;
    }
    readAndConvert();
    if (c.native != nullptr) {
      EXPECT_EQ(native, c.native);
    } else {
      EXPECT_EQ(native, longNative.substr(1));  // 254 characters: the longest taken
    }
  }
}

TEST_F(VorFileLocationStore, AChangedPathMovesThePathnameAndRemoveGivesItsSpaceBack) {
  TVorSwizzler<CVorFileLocation> holder;
  CVorFileLocation* location = stored(holder, "/a");
  VorMark first = 0;
  {
    Bytes record = FileBytes(location->getMark(), kRecordLength);
    first = uint32_t(record[14]) | uint32_t(record[15]) << 8 | uint32_t(record[16]) << 16 |
            uint32_t(record[17]) << 24;
  }
  ASSERT_NE(first, 0u);
  database.changes.clear();
  location->setPathName(CVorString("/a/longer/path"));
  // The location is told of the change, and the old extent goes back.
  EXPECT_FALSE(database.changes.empty());
  EXPECT_EQ(freeList.freed.size(), 1u);
  location->commit(&file.stream, false, false, false);
  file.stream.flush(false);
  TVorSwizzler<CVorFileLocation> copyHolder;
  CVorFileLocation* copy = reread(copyHolder, location->getMark());
  EXPECT_EQ(NativeOf(*copy), "/a/longer/path");

  size_t freedBefore = freeList.freed.size();
  location->remove(database.handle());
  EXPECT_EQ(location->getMark(), 0u);
  // The record's extent and the blob's go back.
  EXPECT_EQ(freeList.freed.size(), freedBefore + 2);
  EXPECT_EQ(NativeOf(*location), "/a/longer/path");  // the bytes survive in memory
}

TEST_F(VorFileLocationStore, PurgeKeepsAnUnsavedPathAndRevertReadsTheStoredOneAgain) {
  TVorSwizzler<CVorFileLocation> holder;
  CVorFileLocation* location = stored(holder, "/a");
  location->setPathName(CVorString("/b"));
  ASSERT_TRUE(location->getDirtyState() != 0);
  // The unsaved "Pathname" keeps the location: purge answers false.
  CVorRecyclable::FRecycleGoal = std::numeric_limits<VorLong>::min();
  VorLong goal = 1;
  EXPECT_FALSE(location->purge(holder, &goal));
  ASSERT_EQ(holder.get(), location);
  EXPECT_EQ(NativeOf(*location), "/b");

  // Revert (the location shared, so it is read again): the stored path.
  {
    TVorSwizzler<CVorFileLocation> shared = holder;
    EXPECT_TRUE(location->revert(database.handle()));
  }
  EXPECT_FALSE(location->isConsistent());
  EXPECT_EQ(NativeOf(*location), "/a");
  EXPECT_FALSE(location->getPathname().isDirty());

  // Clean, loaded and held once: purge drops the bytes and the location.
  ASSERT_NE(location->getPathname().getBuffer(), nullptr);
  goal = 1;
  EXPECT_TRUE(location->purge(holder, &goal));
  EXPECT_EQ(holder.get(), nullptr);
}

TEST(VorFileLocationMembers, TheListsFollowTheStoredOrderWithoutTheReferenceCount) {
  auto names = [](CVorRecordMember* record) {
    std::vector<std::string> out;
    for (CVorMember* m = record->getEmbeddedMembers(); m != nullptr; m = m->getNext()) out.push_back(m->getName());
    return out;
  };
  const std::vector<std::string> location = {"Identity", "Version", "Database Mark", "Type"};
  EXPECT_EQ(names(CVorLocation::FMembers), location);
  std::vector<std::string> file = names(CVorFileLocation::FMembers);
  EXPECT_EQ(file, (std::vector<std::string>{"Identity", "Version", "Database Mark", "Type", "Match Database ID?",
                                            "Prompt on Mismatch?", "Permissions", "Close Action",
                                            "Target Database ID", "Path Type", "Pathname", "Native Pathname",
                                            "Is Consistent"}));
  EXPECT_EQ(names(CVorContainerLocation::FMembers),
            std::vector<std::string>(file.begin(), file.begin() + 9));
  // The metaclasses carry them.
  for (CVorRecordMember* record : {CVorLocation::FMembers, CVorContainerLocation::FMembers,
                                   CVorFileLocation::FMembers}) {
    CVorMetaClassBase* meta = CVorMetaClassBase::FindByID(VorClassID(record->getTag()));
    ASSERT_NE(meta, nullptr);
    EXPECT_EQ(meta->getMemberList(), record);
  }
}

TEST(VorFileLocationRobustness, RandomlyDamagedRecordsNeverCrashTheReader) {
  // The fuzz target's body over a valid file location and seeded damage:
  // each run must end in a path or the clear failure (the body aborts on a
  // broken invariant).
  std::srand(17);
  int rebuilt = 0, refused = 0;
  for (uint8_t formatByte : {uint8_t(0), uint8_t(1)}) {
    const std::vector<uint8_t> valid = VorFuzzLocationFile(formatByte, "/var/db/app.db");
    ASSERT_EQ(VorFuzzLocationRead(valid.data(), valid.size()), 1);
    for (int run = 0; run < 1500; ++run) {
      std::vector<uint8_t> bytes = valid;
      int flips = 1 + std::rand() % 4;
      for (int i = 0; i < flips; ++i) bytes[1 + size_t(std::rand()) % (bytes.size() - 1)] = uint8_t(std::rand());
      if (std::rand() % 8 == 0) bytes.resize(1 + size_t(std::rand()) % bytes.size());
      (VorFuzzLocationRead(bytes.data(), bytes.size()) == 1 ? rebuilt : refused) += 1;
    }
  }
  // Both ends were reached: damage that still reads, and damage refused.
  EXPECT_GT(rebuilt, 0);
  EXPECT_GT(refused, 0);
}

}  // namespace
