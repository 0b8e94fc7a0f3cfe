// library.cpp: the engine end to end, as an application uses it.
//
// Two persistent classes, a Book and its subclass EBook, each described
// once by its metaclass. The program creates a database file, adds some
// thousands of books, commits, closes, opens the file again, finds books by
// ID (directly and through a selection with an ID key), by year of
// publication through a Long index on the Year member and by author through
// a String index on the Author member (with an exact key, a key that ignores
// case and a wildcard pattern), both of which EBook inherits, walks the Book
// extent with its subclass through an iterator in ID order and in year
// order, removes books, commits, opens the file once more and checks what is
// left. Each step prints what it did and found; any check that fails ends
// the program with exit status 1. (The README's quick start,
// examples/quickstart.cpp, shows the same road in one screen.)
//
//   vor_example [FILE]      (default: library.vor in the working directory)
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <vor/Vor.h>

namespace {

constexpr int kBooks = 3000;
constexpr int kEBooks = 2000;

// A failed check: printed by main, which exits with status 1.
struct Failure {
  std::string what;
};

void Check(bool ok, const std::string& what) {
  if (!ok) throw Failure{what};
}

// A printed book: its year of publication, its author and its title.
class Book : public CVorPersist {
 public:
  static constexpr VorClassID kClassID = 0x00B00C01u;
  static constexpr VorTag kYearTag = 0x5AC00001u;   // Long
  static constexpr VorTag kTitleTag = 0x98C00002u;  // blob string
  static constexpr VorTag kAuthorTag = 0x95C00004u;  // string of kAuthorLength characters
  static constexpr int kAuthorLength = 32;

  Book() : fTitle(this) {}
  VorClassID getClassID() const override { return kClassID; }
  CVorRecordMember** getMembers() const override { return &FMembers; }
  static void New(CVorSwizzler& result) { result = new Book; }

  // Puts Book's members in front of `record` (a subclass's, or null) and
  // hands it on to the persistent base.
  static CVorRecordMember* CreateMetadata(CVorRecordMember* record, VorClassID classID) {
    CVorMember* year = new TVorTypeMember<PVorLongType>(VorFieldOffset(&Book::fYear), kYearTag, "Year");
    CVorMember* title = new CVorBlobStringMember(VorFieldOffset(&Book::fTitle), kTitleTag, "Title");
    year->setNext(title);
    title->setNext(new CVorStringMember(VorFieldOffset(&Book::fAuthor), kAuthorTag, "Author", kAuthorLength));
    return CVorPersist::CreateMetadata(CVorRecordMember::JoinMembers(year, record), classID);
  }

  std::string title() const {
    const char* text = fTitle.getBlob();
    return text == nullptr ? "" : text;
  }
  void setTitle(const std::string& title) { fTitle.setText(title.data(), VorLong(title.size())); }
  // The field holds at most kAuthorLength characters, without a terminator
  // when full.
  std::string author() const { return std::string(fAuthor, strnlen(fAuthor, kAuthorLength)); }
  void setAuthor(const std::string& author) {
    std::memset(fAuthor, 0, sizeof fAuthor);
    std::memcpy(fAuthor, author.data(), std::min(author.size(), sizeof fAuthor));
  }

  VorLong fYear = 0;
  EVorString fTitle;
  char fAuthor[kAuthorLength] = {};
  static CVorRecordMember* FMembers;
};

// A book that is a file: Book's fields and its size.
class EBook : public Book {
 public:
  static constexpr VorClassID kClassID = 0x00B00C02u;
  static constexpr VorTag kSizeTag = 0x5AC00003u;  // Long

  VorClassID getClassID() const override { return kClassID; }
  CVorRecordMember** getMembers() const override { return &FMembers; }
  static void New(CVorSwizzler& result) { result = new EBook; }

  static CVorRecordMember* CreateMetadata(CVorRecordMember* record, VorClassID classID) {
    CVorMember* size = new TVorTypeMember<PVorLongType>(VorFieldOffset(&EBook::fKilobytes), kSizeTag, "Size");
    return Book::CreateMetadata(CVorRecordMember::JoinMembers(size, record), classID);
  }

  VorLong fKilobytes = 0;
  static CVorRecordMember* FMembers;
};

CVorRecordMember* Book::FMembers = nullptr;
CVorRecordMember* EBook::FMembers = nullptr;

// Registers both classes with the engine: once, before any database opens.
void DescribeClasses() {
  // The registry takes each new metaclass and keeps it.
  Book::FMembers = Book::CreateMetadata(nullptr, Book::kClassID);
  new CVorMetaClass(Book::kClassID, kVorPersistID, "Book", Book::FMembers, &Book::New,
                    &CVorPersistBase::KeyManager, /*database=*/nullptr, /*copyName=*/false);
  EBook::FMembers = EBook::CreateMetadata(nullptr, EBook::kClassID);
  new CVorMetaClass(EBook::kClassID, Book::kClassID, "EBook", EBook::FMembers, &EBook::New,
                    &CVorPersistBase::KeyManager, /*database=*/nullptr, /*copyName=*/false);
  // Books are indexed by year: index class 0 takes the index class of the
  // member's type, here a Long index; deep, so that Book keeps it for its
  // subclass too.
  CVorMetaClassBase::AddIndex(Book::kClassID, Book::kYearTag, /*definingClassID=*/Book::kClassID, /*deep=*/true,
                              /*indexClassID=*/0);
  // And by author: a String index on Author, in the order of the texts
  // (bytes compared case-sensitively), then of IDs.
  CVorMetaClassBase::AddIndex(Book::kClassID, Book::kAuthorTag, /*definingClassID=*/Book::kClassID, /*deep=*/true,
                              /*indexClassID=*/0);
  // The index classes chosen: the Long index 0x815A00A0 and the String
  // index 0x819400A0 (a fixed text field has the type code 0x95, which
  // folds to the String index's 0x94).
  const CVorMetaClassBase* book = CVorMetaClassBase::GetMetaClass(Book::kClassID);
  Check(book->getIndex(Book::kYearTag, 0x815A00A0u) != nullptr, "Year has no Long index");
  Check(book->getIndex(Book::kAuthorTag, 0x819400A0u) != nullptr, "Author has no String index");
}

// What the program expects of each book it added, by object ID.
struct Expected {
  VorClassID classID;
  VorLong year;
  std::string author;
  std::string title;
  VorLong kilobytes;
};
using Catalogue = std::map<VorObjectID, Expected>;

std::string TitleOf(int number) { return "Volume " + std::to_string(number) + " of the collected works"; }
// 97 authors, each under two spellings that differ only in case.
std::string AuthorOf(int number) {
  return (number % 2 == 0 ? "Writer " : "WRITER ") + std::to_string(number % 97);
}

TVorSwizzler<CVorDatabase> Open(const std::string& file, bool create) {
  TVorSwizzler<CVorDatabase> db(new CVorDatabase);
  const CVorString path(file.c_str());
  Check(db->open(path, CVorDatabaseBase::kReadWrite, /*create=*/create) == 0, "opening " + file);
  return db;
}

// A commit answers 1, or 0 when it was refused.
void Commit(CVorDatabase* db) {
  Check(db->commit(/*full=*/0, /*flag=*/false, /*transaction=*/nullptr) != 0, "the commit was refused");
}

// Checks the class counts against what the program expects.
void CheckCounts(CVorDatabase* db, const Catalogue& expected, const char* when) {
  long books = 0, ebooks = 0;
  for (const auto& entry : expected) (entry.second.classID == EBook::kClassID ? ebooks : books) += 1;
  const long own = db->getObjectCount(Book::kClassID, /*deep=*/false);
  const long sub = db->getObjectCount(EBook::kClassID, /*deep=*/false);
  const long deep = db->getObjectCount(Book::kClassID, /*deep=*/true);
  std::printf("  %s: %ld books, %ld e-books, %ld in the Book extent with its subclass\n", when, own, sub, deep);
  Check(own == books && sub == ebooks && deep == books + ebooks, std::string("the counts ") + when);
}

// Checks one object found for `id` against what was stored.
void CheckFound(CVorPersistBase* found, VorObjectID id, const Expected& want) {
  auto* book = dynamic_cast<Book*>(found);
  Check(book != nullptr, "object " + std::to_string(id) + " was not found");
  Check(book->getID() == id && book->getClassID() == want.classID, "object " + std::to_string(id) + " has another identity");
  Check(book->fYear == want.year && book->author() == want.author && book->title() == want.title, "object " + std::to_string(id) + " came back changed");
  if (want.classID == EBook::kClassID)
    Check(static_cast<EBook*>(book)->fKilobytes == want.kilobytes, "e-book " + std::to_string(id) + " lost its size");
}

// The walk over the extent: what it met, checked as it goes.
struct Walk {
  long books = 0;
  long ebooks = 0;
  VorObjectID lastBookID = 0;
  VorObjectID lastEBookID = 0;
  bool inOrder = true;
};

// Visits one object of the walk; false when it was not stored so.
bool Visit(Walk& walk, const Catalogue& expected, CVorPersistBase* object) {
  auto* book = dynamic_cast<Book*>(object);
  if (book == nullptr) return false;
  const auto want = expected.find(book->getID());
  if (want == expected.end() || want->second.classID != book->getClassID() || want->second.title != book->title())
    return false;
  // The class's own objects come first, then the subclass's, each class's
  // in rising ID order (so none is met twice).
  if (book->getClassID() == EBook::kClassID) {
    if (book->getID() <= walk.lastEBookID) walk.inOrder = false;
    walk.lastEBookID = book->getID();
    ++walk.ebooks;
  } else {
    if (walk.ebooks != 0 || book->getID() <= walk.lastBookID) walk.inOrder = false;
    walk.lastBookID = book->getID();
    ++walk.books;
  }
  return true;
}

// Walks the Book extent with its subclass through an iterator the database
// hands out for the selection, checking every object against `expected`
// and that each one of `expected` was met.
Walk WalkExtent(CVorDatabase* db, const Catalogue& expected) {
  TVorSwizzler<CVorIterator> iterator;
  db->getIterator(iterator, Book::kClassID, /*deep=*/true, /*key=*/nullptr, /*order=*/nullptr, /*forward=*/true,
                  /*value=*/0, /*addQuery=*/false);
  Check(iterator != nullptr, "the database handed out no iterator");
  Walk walk;
  CVorSwizzler object;
  for (iterator->currentObject(object); object.get() != nullptr; iterator->nextObject(object))
    Check(Visit(walk, expected, dynamic_cast<CVorPersistBase*>(object.get())),
          "the walk met an object that was not stored so");
  Check(walk.inOrder, "the walk left ID order or mixed the classes");
  long ebooks = 0;
  for (const auto& entry : expected) ebooks += entry.second.classID == EBook::kClassID ? 1 : 0;
  Check(walk.ebooks == ebooks && walk.books + walk.ebooks == long(expected.size()), "the walk missed objects");
  return walk;
}

// Walks the Book extent with its subclass in year order (the Long index),
// checking that years never fall, that books of one year come in ID order
// and that every book of `expected` is met once; answers the first year.
VorLong WalkByYear(CVorDatabase* db, const Catalogue& expected) {
  CVorOrder byYear;
  byYear.addTag(Book::kYearTag);
  TVorSwizzler<CVorIterator> iterator;
  db->getIterator(iterator, Book::kClassID, /*deep=*/true, /*key=*/nullptr, &byYear, /*forward=*/true, /*value=*/0,
                  /*addQuery=*/false);
  Check(iterator != nullptr, "the database handed out no iterator in year order");
  VorLong lastYear = -1, firstYear = -1;
  VorObjectID lastID = 0;
  long met = 0;
  CVorSwizzler object;
  for (iterator->currentObject(object); object.get() != nullptr; iterator->nextObject(object)) {
    auto* book = dynamic_cast<Book*>(object.get());
    Check(book != nullptr && expected.count(book->getID()) == 1, "the year walk met an object not stored so");
    Check(book->fYear > lastYear || (book->fYear == lastYear && book->getID() > lastID),
          "the year walk left (year, ID) order");
    if (met++ == 0) firstYear = book->fYear;
    lastYear = book->fYear;
    lastID = book->getID();
  }
  Check(met == long(expected.size()), "the year walk missed books");
  return firstYear;
}

// The books of the Book extent with its subclass that a selection with `key`
// finds, in the order the database hands them out.
std::vector<VorObjectID> Selected(CVorDatabase* db, CVorKey* key) {
  TVorSwizzler<CVorIterator> iterator;
  db->getIterator(iterator, Book::kClassID, /*deep=*/true, key, /*order=*/nullptr, /*forward=*/true, /*value=*/0,
                  /*addQuery=*/false);
  Check(iterator != nullptr, "the database handed out no iterator for a selection");
  std::vector<VorObjectID> ids;
  CVorSwizzler object;
  for (iterator->currentObject(object); object.get() != nullptr; iterator->nextObject(object))
    ids.push_back(dynamic_cast<CVorPersistBase*>(object.get())->getID());
  return ids;
}

// The books of one year, through a selection with a Long key on Year: the
// database chooses the Long index, which positions the search on the year.
std::vector<VorObjectID> BooksOf(CVorDatabase* db, VorLong year) {
  TVorSwizzler<CVorKey> key(new TVorTypeKey<PVorLongType>(Book::kYearTag, year));
  return Selected(db, key.get());
}

// The books of `expected` whose author `matches`, in ID order.
template <class Match>
std::vector<VorObjectID> ScanAuthors(const Catalogue& expected, Match matches) {
  std::vector<VorObjectID> ids;
  for (const auto& entry : expected)
    if (matches(entry.second.author)) ids.push_back(entry.first);
  return ids;
}

std::vector<VorObjectID> Sorted(std::vector<VorObjectID> ids) {
  std::sort(ids.begin(), ids.end());
  return ids;
}

std::string Lower(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Books by author. An exact key positions a search of the String index on
// Author on its text and hands the books out in the index's order (by
// author, then ID: here ID order). A key that ignores case and wildcard
// patterns cannot position it (their matches lie scattered over the
// index's case-sensitive order), so the database tests every book of the
// extent, class by class. Each selection finds the books a scan of the
// catalogue finds.
void FindByAuthor(CVorDatabase* db, const Catalogue& expected) {
  const std::string exact = AuthorOf(42);  // "Writer 42"
  TVorSwizzler<CVorKey> key(VorNewStringKey(kVorStringType, Book::kAuthorTag, exact.c_str()));
  const std::vector<VorObjectID> byExact = Selected(db, key.get());
  Check(!byExact.empty() && byExact == ScanAuthors(expected, [&](const std::string& a) { return a == exact; }),
        "the books by " + exact + " are not those stored");
  CVorSwizzler first;
  db->findObject(first, Book::kClassID, /*deep=*/true, key.get(), /*value=*/-1);
  auto* book = dynamic_cast<Book*>(first.get());
  Check(book != nullptr && book->author() == exact, "finding a book by " + exact + " failed");
  std::printf("  found the %zu books by \"%s\" by a key on Author through its String index; one found alone: \"%s\"\n",
              byExact.size(), exact.c_str(), book->title().c_str());

  TVorSwizzler<CVorKey> anyCase(new CVorStringCaseKey(Book::kAuthorTag, "wRiTeR 42"));
  const std::vector<VorObjectID> byAnyCase = Selected(db, anyCase.get());
  Check(byAnyCase.size() > byExact.size() &&
            Sorted(byAnyCase) == ScanAuthors(expected, [&](const std::string& a) { return Lower(a) == "writer 42"; }),
        "the books by any spelling of writer 42 are not those stored");
  std::printf("  \"wRiTeR 42\" ignoring case finds %zu books (both spellings)\n", byAnyCase.size());

  TVorSwizzler<CVorKey> wild(new CVorWildKey(Book::kAuthorTag, "Writer 4*"));
  const std::vector<VorObjectID> byWild = Selected(db, wild.get());
  Check(!byWild.empty() && Sorted(byWild) == ScanAuthors(expected, [](const std::string& a) { return a.rfind("Writer 4", 0) == 0; }),
        "the books matching Writer 4* are not those stored");
  TVorSwizzler<CVorKey> wildAnyCase(new CVorWildKey(Book::kAuthorTag, "w?ITER 4*"));
  wildAnyCase->setFlag(kVorKeyCaseSensitive, /*on=*/false);
  const std::vector<VorObjectID> byWildAnyCase = Selected(db, wildAnyCase.get());
  Check(byWildAnyCase.size() > byWild.size() &&
            Sorted(byWildAnyCase) == ScanAuthors(expected, [](const std::string& a) { return Lower(a).rfind("writer 4", 0) == 0; }),
        "the books matching w?ITER 4* ignoring case are not those stored");
  std::printf("  the pattern \"Writer 4*\" finds %zu books, \"w?ITER 4*\" ignoring case %zu\n", byWild.size(),
              byWildAnyCase.size());

  TVorSwizzler<CVorKey> none(VorNewStringKey(kVorStringType, Book::kAuthorTag, "Writer 420"));
  CVorSwizzler missing;
  db->findObject(missing, Book::kClassID, /*deep=*/true, none.get(), /*value=*/-1);
  Check(missing.get() == nullptr, "an author without books found one");
}

void Run(const std::string& file) {
  std::remove(file.c_str());
  DescribeClasses();
  std::printf("classes: Book (Year, Title, Author) and its subclass EBook (Size)\n");

  // 1. Create the file and fill it.
  Catalogue expected;
  {
    TVorSwizzler<CVorDatabase> db = Open(file, true);
    for (int i = 0; i < kBooks + kEBooks; ++i) {
      const bool electronic = i % 5 >= 3;  // two of every five
      TVorSwizzler<Book> book(electronic ? new EBook : new Book);
      book->fYear = 1900 + i % 120;
      book->setTitle(TitleOf(i));
      book->setAuthor(AuthorOf(i));
      if (electronic) static_cast<EBook*>(book.get())->fKilobytes = 100 + i;
      db->addObject(book.get(), /*use=*/false, /*destination=*/nullptr);
      Check(book->getID() != 0, "an added book got no ID");
      expected[book->getID()] = {book->getClassID(), book->fYear, book->author(), book->title(),
                                 electronic ? static_cast<EBook*>(book.get())->fKilobytes : 0};
    }
    std::printf("created %s: added %d books and %d e-books\n", file.c_str(), kBooks, kEBooks);
    Commit(db.get());
    CheckCounts(db.get(), expected, "committed");
    db->close(/*quick=*/false);
  }

  // 2. Open it again and find books by ID.
  TVorSwizzler<CVorDatabase> db = Open(file, false);
  std::printf("reopened %s\n", file.c_str());
  CheckCounts(db.get(), expected, "after the reopen");
  long found = 0, seen = 0;
  for (const auto& entry : expected) {
    if (seen++ % 7 != 0) continue;  // every seventh book
    CVorSwizzler slot;
    CVorPersistBase::FindByID(slot, db.get(), Book::kClassID, entry.first, /*deep=*/true, /*limit=*/-1);
    CheckFound(dynamic_cast<CVorPersistBase*>(slot.get()), entry.first, entry.second);
    ++found;
  }
  std::printf("  found %ld books by ID in the Book extent with its subclass, each as stored\n", found);
  {
    // One e-book through a selection with an ID key: found below Book only
    // when the subclasses are searched too.
    const auto ebook = std::find_if(expected.begin(), expected.end(),
                                    [](const Catalogue::value_type& e) { return e.second.classID == EBook::kClassID; });
    TVorSwizzler<CVorKey> key(new CVorIDKey(ebook->first));
    CVorSwizzler deep, shallow;
    db->findObject(deep, Book::kClassID, /*deep=*/true, key.get(), /*value=*/-1);
    db->findObject(shallow, Book::kClassID, /*deep=*/false, key.get(), /*value=*/-1);
    CheckFound(dynamic_cast<CVorPersistBase*>(deep.get()), ebook->first, ebook->second);
    Check(shallow.get() == nullptr, "an e-book was found among the books' own objects");
    auto* book = static_cast<EBook*>(deep.get());
    std::printf("  selected e-book %d by an ID key: \"%s\", %d, %d KiB (not among Book's own objects)\n",
                int(book->getID()), book->title().c_str(), int(book->fYear), int(book->fKilobytes));
    CVorSwizzler missing;
    CVorPersistBase::FindByID(missing, db.get(), Book::kClassID, expected.rbegin()->first + 1000, /*deep=*/true,
                              /*limit=*/-1);
    Check(missing.get() == nullptr, "an ID that was never given out found an object");
    std::printf("  an ID never given out finds nothing\n");
  }
  {
    // Books by year, found by key through the Long index on Year.
    long years = 0, books = 0;
    for (VorLong year : {1900, 1937, 1999, 2019}) {
      std::vector<VorObjectID> want;
      for (const auto& entry : expected)
        if (entry.second.year == year) want.push_back(entry.first);
      const std::vector<VorObjectID> got = BooksOf(db.get(), year);
      Check(got == want, "the books of " + std::to_string(year) + " are not those stored");
      TVorSwizzler<CVorKey> key(new TVorTypeKey<PVorLongType>(Book::kYearTag, year));
      CVorSwizzler first;
      db->findObject(first, Book::kClassID, /*deep=*/true, key.get(), /*value=*/-1);
      auto* book = dynamic_cast<Book*>(first.get());
      Check(book != nullptr && book->fYear == year, "finding a book of " + std::to_string(year) + " failed");
      ++years;
      books += long(got.size());
    }
    TVorSwizzler<CVorKey> none(new TVorTypeKey<PVorLongType>(Book::kYearTag, 1850));
    CVorSwizzler missing;
    db->findObject(missing, Book::kClassID, /*deep=*/true, none.get(), /*value=*/-1);
    Check(missing.get() == nullptr, "a year without books found one");
    std::printf("  found the %ld books of %ld years by a key on Year through its Long index; 1850 finds none\n",
                books, years);
  }
  FindByAuthor(db.get(), expected);

  // 3. Walk the Book extent with its subclass.
  {
    const Walk walk = WalkExtent(db.get(), expected);
    std::printf("walked the Book extent with its subclass: %ld books in ID order, then %ld e-books\n", walk.books,
                walk.ebooks);
    const VorLong first = WalkByYear(db.get(), expected);
    std::printf("walked it in year order through the Long index: %zu books from %d on\n", expected.size(),
                int(first));
  }

  // 4. Remove every book published before 1930, commit, and check the rest.
  long removed = 0;
  for (auto it = expected.begin(); it != expected.end();) {
    if (it->second.year >= 1930) {
      ++it;
      continue;
    }
    CVorSwizzler slot;
    CVorPersistBase::FindByID(slot, db.get(), Book::kClassID, it->first, /*deep=*/true, /*limit=*/-1);
    auto* book = dynamic_cast<CVorPersistBase*>(slot.get());
    Check(book != nullptr, "a book to remove was not found");
    db->removeObject(book, /*use=*/false);
    it = expected.erase(it);
    ++removed;
  }
  Commit(db.get());
  std::printf("removed %ld books published before 1930 and committed\n", removed);
  CheckCounts(db.get(), expected, "after the removal");
  db->close(/*quick=*/false);
  db = nullptr;

  // 5. Open once more: the removed books are gone, the others remain.
  db = Open(file, false);
  std::printf("reopened %s\n", file.c_str());
  CheckCounts(db.get(), expected, "after the second reopen");
  long kept = 0, gone = 0;
  for (VorObjectID id = 1; id <= expected.rbegin()->first; ++id) {
    CVorSwizzler slot;
    CVorPersistBase::FindByID(slot, db.get(), Book::kClassID, id, /*deep=*/true, /*limit=*/-1);
    const auto want = expected.find(id);
    if (want == expected.end()) {
      Check(slot.get() == nullptr, "removed book " + std::to_string(id) + " is still there");
      ++gone;
    } else {
      CheckFound(dynamic_cast<CVorPersistBase*>(slot.get()), id, want->second);
      ++kept;
    }
  }
  std::printf("  every ID looked up: %ld books as stored, %ld IDs without a book\n", kept, gone);
  const Walk walk = WalkExtent(db.get(), expected);
  std::printf("  the walk of the Book extent with its subclass meets the %ld books and %ld e-books left\n", walk.books,
              walk.ebooks);
  const VorLong first = WalkByYear(db.get(), expected);
  Check(first == 1930, "the year walk after the removal starts before 1930");
  Check(BooksOf(db.get(), 1929).empty(), "a removed year still has books in the index");
  std::printf("  the year walk starts at %d; the books of 1929 are gone from the index\n", int(first));
  FindByAuthor(db.get(), expected);
  db->close(/*quick=*/false);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string file = argc > 1 ? argv[1] : "library.vor";
  try {
    Run(file);
  } catch (const Failure& failure) {
    std::printf("FAILED: %s\n", failure.what.c_str());
    return 1;
  } catch (int code) {
    std::printf("FAILED: the engine threw %d\n", code);
    return 1;
  }
  std::printf("all steps checked\n");
  return 0;
}
