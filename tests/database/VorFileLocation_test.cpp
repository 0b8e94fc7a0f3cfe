// Tests of the path side of file locations: the two path forms, names,
// refusals of paths that do not fit, the file operations and equality.
#include "database/VorFileLocation.h"

#include <gtest/gtest.h>

#include "tests/storage/support/VorFileTestSupport.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/VorError.h"
#include "runtime/VorSwizzler.h"
#include "storage/VorContainerStream.h"
#include "storage/VorFileStream.h"
#include "text/VorString.h"
#include "text/VorUnicode.h"

namespace {

// The conversion to const char* ends the copy at the first zero byte, so two texts compare equal
// here whatever follows their terminators.
std::string Text(const CVorString& s) { return static_cast<const char*>(s); }

std::u16string Units(const CVorUnicode& u) { return u.text(); }

std::string NativeOf(const CVorFileLocation& location) {
  CVorString path;
  location.getPathName(path);
  return Text(path);
}

// Some tests expect getUniversalPath to refuse; its failure then leaves through this helper before
// any text is returned.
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

// Writes the units straight into the buffer, so a test can pass on text a location must refuse,
// such as 255 units or a unit above 0xFF. The text must stay below kSize because one more unit is
// needed for the terminator.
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
    // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer to a
    // literal.
    char pattern[] = "/tmp/vor-location-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    fDir = pattern;
  }
  void TearDown() override {
    // The quotes keep the path a single shell word; -f lets the removal succeed when a test left
    // no files behind.
    std::string command = "rm -rf '" + fDir + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  std::string path(const std::string& name) const { return fDir + "/" + name; }
  std::string fDir;
};

TEST(VorFileLocationPaths, NativePathGivesUniversalPathAndName) {
  CVorFileLocation location;
  // A location is consistent only once a path has been set; either form will do, as the next test
  // shows for the universal one.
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
  // Without a slash the whole path is the name, and a trailing slash leaves an empty one: "a/b/c"
  // gives "c", "dir/" gives "".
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
  // U+00E9 narrows to the single byte 0xE9, not to the two bytes of UTF-8.
  EXPECT_EQ(NativeOf(location), "/d/caf\xe9.db");
  CVorUnicode path, name, universal;
  location.getPathName(path);
  location.getName(name);
  location.getUniversalPath(universal);
  // Byte 0xE9 must widen to 0x00E9. Where char is signed, a plain conversion would extend the sign
  // and give 0xFFE9.
  EXPECT_EQ(Units(path), u"/d/caf\u00e9.db");
  EXPECT_EQ(Units(name), u"caf\u00e9.db");
  EXPECT_EQ(Units(universal), u"file:///d/caf\u00e9.db");
  location.setUniversalPath(Wide(u"file:///e/f"));
  EXPECT_EQ(NativeOf(location), "/e/f");
}

TEST(VorFileLocationPaths, PathsThatDoNotFitAreRefusedAndChangeNothing) {
  CVorFileLocation location;
  // A known path is set first, so that the checks after the refusals can tell whether any of them
  // changed it.
  location.setPathName(CVorString("/keep/me"));
  const std::string tooLong(255, 'p');
  const std::string fits(254, 'p');

  // 8-bit native path of 255 characters (written straight into the buffer).
  CVorString longText;
  // The copy takes 256 bytes, 255 characters and the terminator, which makes the path one
  // character longer than the limit of 254.
  std::memcpy(static_cast<char*>(longText), tooLong.c_str(), tooLong.size() + 1);
  VorExpectFails([&] { location.setPathName(longText); }, "File path longer than 254 characters!");
  VorExpectFails([&] { location.setFileSpec(&longText); }, "File path longer than 254 characters!");
  // 16-bit path of 255 units, and one with a unit above 0xFF.
  VorExpectFails([&] { location.setPathName(Wide(std::u16string(255, u'p'))); },
              "File path longer than 254 characters!");
  // Dropping the high byte of U+0141 would leave 0x41 and quietly name another file, "/tmp/Ax".
  VorExpectFails([&] { location.setPathName(Wide(u"/tmp/\u0141x")); },
              "File path has a character above 0xFF!");
  // Here the low byte is zero, so a plain cut would end the path early, at "/tmp/".
  VorExpectFails([&] { location.setUniversalPath(Wide(u"file:///tmp/\u0100")); },
              "File path has a character above 0xFF!");
  // Universal paths without the prefix, or whose native part is too long.
  for (const char* bad : {"/tmp/x", "http://x", "file:/x", "FILE:///x", "file:/"}) {
    // The prefix has to match exactly: another scheme, a single slash, capitals and a text shorter
    // than the prefix are all refused.
    VorExpectFails([&] { location.setUniversalPath(CVorString(bad)); },
                "Universal path does not begin with file://!");
  }
  EXPECT_EQ(NativeOf(location), "/keep/me");
  EXPECT_EQ(UniversalOf(location), "file:///keep/me");

  // 254 characters are accepted; their universal form is too long for the
  // 8-bit buffer and is refused rather than cut.
  location.setPathName(CVorString(fits.c_str()));
  EXPECT_EQ(NativeOf(location), fits);
  // The setter took this path; the refusal comes only when the universal form is asked for, as 7 +
  // 254 = 261 characters exceed the 255 that fit.
  VorExpectFails([&] { UniversalOf(location); }, "Universal path too long for the text buffer!");
  CVorUnicode wide;
  VorExpectFails([&] { location.getUniversalPath(wide); },
              "Universal path too long for the text buffer!");
  // The longest native path that still has a universal form: 7 characters of prefix and 248 of
  // path make exactly 255.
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
  // "/x/y" is the beginning of "/x/yz", so a comparison that stopped at the shorter path would
  // wrongly find them equal.
  EXPECT_FALSE(a == c);

  CVorFileLocation empty1, empty2;
  EXPECT_TRUE(empty1 == empty2);

  // A recorded database ID that differs counts only with matching set.
  a.setTargetDatabaseID(5);
  b.setTargetDatabaseID(6);
  EXPECT_FALSE(a == b);
  // The copy takes over the recorded ID 6 along with the path, so both sides agree while matching
  // is on.
  EXPECT_TRUE(b == CVorFileLocation(b));
  // Clearing the flag on the left side alone is enough, though b still has its own set and the IDs
  // remain 5 and 6.
  a.setMatchDatabaseID(false);
  EXPECT_TRUE(a == b);
  a.setMatchDatabaseID(true);
  // Zero stands for no recorded ID, which mismatches nothing: a equals b again although b still
  // records 6 and matching is back on.
  a.setTargetDatabaseID(0);
  EXPECT_TRUE(a == b);
}

// The two locations differ only in the class ID they answer. Equality must fail from both sides,
// so it can't rest on the other object merely being a kind of file location.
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
  // The cast gives the null pointer a type and so names the overload that is called.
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
  // Removing a file that is already gone is reported as a failure, not passed over.
  VorExpectFails([&] { location.removeContainer(); }, "File delete failed!");
}

TEST_F(VorFileLocationFiles, ADirectoryIsNotAFile) {
  CVorFileLocation location;
  location.setPathName(CVorString(fDir.c_str()));
  // The path is there, but exists() answers true only for something other than a directory.
  EXPECT_FALSE(location.exists());
  VorExpectFails([&] { location.create(0); }, "File create failed!");
  struct stat info;
  EXPECT_EQ(stat(fDir.c_str(), &info), 0);  // untouched
}

// create makes the file alone and none of the directories above it.
TEST_F(VorFileLocationFiles, CreateInAMissingDirectoryFails) {
  CVorFileLocation location;
  location.setPathName(CVorString(path("no/such/db").c_str()));
  VorExpectFails([&] { location.create(0); }, "File create failed!");
}

TEST_F(VorFileLocationFiles, GetStreamMakesAFileStreamTheCallerOwns) {
  CVorFileLocation location;
  // No path has been set: making the stream needs none, and it comes back closed.
  CVorContainerStream* stream = location.getStream(nullptr);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->getClassID(), 0x87000001u);
  EXPECT_FALSE(stream->isOpen());
  delete stream;
}

}  // namespace
