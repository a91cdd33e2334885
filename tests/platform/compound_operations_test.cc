// The operations and their failures: modes, names, element kinds, opens
// held twice, destruction of subtrees and the order of enumeration.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "compound_test_support.h"

namespace {

using namespace compound_test;

// Each test starts from a freshly written file whose root holds the stream Top and the storage
// Store with its one stream Value; later tests rely on that content, e.g. a root listing of Top
// then Store.
class CompoundOperations : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("ZRSCHED_NO_FSYNC", "1", 1);
    path_ = dir_.File("file.cfb");
    // A std::nullopt value makes a storage and a slash path puts a stream inside it, so this tree
    // reads back as three entries.
    ASSERT_EQ(WriteTree(path_, {{"Store", std::nullopt}, {"Store/Value", "v"}, {"Top", "t"}}), S_OK);
  }

  TempDir dir_;
  std::string path_;
};

// The mode 0x10 opens read-only and 0x12 for writing, as ReadOnlyOpenRefusesEveryChange shows. Any
// other bits, such as the replace bit of 0x1012 or STGM_TRANSACTED, are refused with
// STG_E_INVALIDFLAG even on a good file.
TEST_F(CompoundOperations, OpeningTheFileFailsWithTheWindowsResults) {
  WriteFileBytes(dir_.File("text.par"), "just some text, not a compound file at all....");
  // Keeps the opening bytes of a real file and pads far past them, so the file starts right and is
  // long enough, yet reads as STG_E_INVALIDHEADER. Cut to 100 bytes, the same file reads as no
  // compound file at all.
  WriteFileBytes(dir_.File("bad-header.par"), ReadFileBytes(path_).substr(0, 0x1A) + std::string(600, '\x07'));
  WriteFileBytes(dir_.File("short.par"), ReadFileBytes(path_).substr(0, 100));
  // A directory under the name gives STG_E_ACCESSDENIED rather than a not-found or header result.
  mkdir(dir_.File("directory.par").c_str(), 0700);
  struct Case {
    std::string path;
    DWORD mode;
    HRESULT expected;
  } cases[] = {
      {dir_.File("missing.par"), 0x12, STG_E_FILENOTFOUND},
      {dir_.File("no/such/dir/file.par"), 0x12, STG_E_PATHNOTFOUND},
      {dir_.File("text.par"), 0x12, STG_E_FILEALREADYEXISTS},
      {dir_.File("short.par"), 0x10, STG_E_FILEALREADYEXISTS},
      {dir_.File("bad-header.par"), 0x12, STG_E_INVALIDHEADER},
      {dir_.File("directory.par"), 0x12, STG_E_ACCESSDENIED},
      {path_, 0x1012, STG_E_INVALIDFLAG},
      {path_, 0x12 | STGM_TRANSACTED, STG_E_INVALIDFLAG},
      {path_, 0x02, STG_E_INVALIDFLAG},
      {path_, 0x10, S_OK},
      {path_, 0x12, S_OK},
  };
  for (const Case& c : cases) {
    ComPtr<IStorage> root;
    EXPECT_EQ(Open(c.path, c.mode, &root), c.expected) << c.path << " mode " << c.mode;
    // A failing open must leave the out pointer null, and only S_OK may hand back a root.
    EXPECT_EQ(static_cast<bool>(root), c.expected == S_OK);
  }
  ComPtr<IStorage> root;
  // A null name or a null out pointer is STG_E_INVALIDPOINTER, with no file touched.
  EXPECT_EQ(StgOpenStorage(nullptr, nullptr, 0x12, nullptr, 0, root.Receive()), STG_E_INVALIDPOINTER);
  EXPECT_EQ(StgOpenStorage(Wide(path_).c_str(), nullptr, 0x12, nullptr, 0, nullptr), STG_E_INVALIDPOINTER);
}

TEST_F(CompoundOperations, HeldFileRefusesEveryOtherOpenAndCreateAtOnce) {
  // The file is refused while it is held in either mode. It is held even for reading, so two
  // readers cannot share it.
  for (DWORD held_mode : {DWORD{0x10}, DWORD{0x12}}) {
    ComPtr<IStorage> held;
    ASSERT_EQ(Open(path_, held_mode, &held), S_OK);
    ComPtr<IStorage> other;
    EXPECT_EQ(Open(path_, 0x10, &other), STG_E_SHAREVIOLATION);
    EXPECT_EQ(Open(path_, 0x12, &other), STG_E_SHAREVIOLATION);
    EXPECT_EQ(Create(path_, 0x1012, &other), STG_E_SHAREVIOLATION);
  }
  Tree read;
  ASSERT_EQ(ReadTree(path_, &read), S_OK);
  // The three entries are Store, Store/Value and Top.
  EXPECT_EQ(read.size(), 3u) << "a refused create must leave the file as it was";
}

// Without the replace bit, Create on an existing file fails. With it, any file is replaced, even
// one that is not a compound file.
TEST_F(CompoundOperations, CreateReplacesAnyFileAndCreateWithoutReplaceRefusesIt) {
  ComPtr<IStorage> root;
  EXPECT_EQ(Create(path_, 0x12, &root), STG_E_FILEALREADYEXISTS);
  ASSERT_EQ(Create(path_, 0x1012, &root), S_OK);
  EXPECT_TRUE(ChildNames(root.Get()).empty());
  // Releasing the root closes the file; a still-held file would refuse the next Create and
  // ReadTree.
  root.Reset();
  WriteFileBytes(dir_.File("text.par"), std::string(100000, 'x'));
  ASSERT_EQ(Create(dir_.File("text.par"), 0x1012, &root), S_OK);
  root.Reset();
  Tree read;
  EXPECT_EQ(ReadTree(dir_.File("text.par"), &read), S_OK);
  EXPECT_TRUE(read.empty());
  // The new file is shorter than the 100000 bytes that were there, so the old content is cut away,
  // not just written over at the start.
  EXPECT_LT(ReadFileBytes(dir_.File("text.par")).size(), 100000u);
}

TEST_F(CompoundOperations, NewFilesAreForOwnerAndGroupOnly) {
  struct stat st;
  ASSERT_EQ(stat(path_.c_str(), &st), 0);
  // Files made by WriteTree in SetUp get 0660.
  EXPECT_EQ(st.st_mode & 0777, 0660u);
}

TEST_F(CompoundOperations, ElementOperationsFailWithTheWindowsResults) {
  ComPtr<IStorage> root;
  ASSERT_EQ(Open(path_, 0x12, &root), S_OK);
  ComPtr<IStream> stream;
  ComPtr<IStorage> storage;
  const std::u16string too_long(32, u'x');
  EXPECT_EQ(root->OpenStream(u"Missing", nullptr, 0x12, 0, stream.Receive()), STG_E_FILENOTFOUND);
  // Opening a storage as a stream, or a stream as a storage, reads as not found rather than as a
  // kind mismatch.
  EXPECT_EQ(root->OpenStream(u"Store", nullptr, 0x12, 0, stream.Receive()), STG_E_FILENOTFOUND);
  EXPECT_EQ(root->OpenStorage(u"Top", nullptr, 0x12, nullptr, 0, storage.Receive()), STG_E_FILENOTFOUND);
  // Names of 32 characters are refused here, while 31 is accepted below, so 31 is the longest
  // valid name. Empty names and names containing '/' are also invalid.
  EXPECT_EQ(root->OpenStream(too_long.c_str(), nullptr, 0x12, 0, stream.Receive()), STG_E_INVALIDNAME);
  EXPECT_EQ(root->CreateStream(too_long.c_str(), 0x1012, 0, 0, stream.Receive()), STG_E_INVALIDNAME);
  EXPECT_EQ(root->CreateStream(u"", 0x1012, 0, 0, stream.Receive()), STG_E_INVALIDNAME);
  EXPECT_EQ(root->CreateStream(u"a/b", 0x1012, 0, 0, stream.Receive()), STG_E_INVALIDNAME);
  EXPECT_EQ(root->CreateStream(nullptr, 0x1012, 0, 0, stream.Receive()), STG_E_INVALIDPOINTER);
  // CreateStream without the replace bit refuses an existing name, and OpenStream takes no replace
  // bit at all.
  EXPECT_EQ(root->CreateStream(u"Top", 0x12, 0, 0, stream.Receive()), STG_E_FILEALREADYEXISTS);
  EXPECT_EQ(root->OpenStream(u"Top", nullptr, 0x1012, 0, stream.Receive()), STG_E_INVALIDFLAG);
  EXPECT_EQ(root->OpenStream(u"Top", nullptr, 0x02, 0, stream.Receive()), STG_E_INVALIDFLAG);
  EXPECT_EQ(root->DestroyElement(u"Missing"), STG_E_FILENOTFOUND);
  const std::u16string longest(31, u'y');
  EXPECT_EQ(root->CreateStream(longest.c_str(), 0x1012, 0, 0, stream.Receive()), S_OK);
}

TEST_F(CompoundOperations, OpenElementIsHeldExclusively) {
  ComPtr<IStorage> root;
  ASSERT_EQ(Open(path_, 0x12, &root), S_OK);
  ComPtr<IStream> stream, again;
  ASSERT_EQ(root->OpenStream(u"Top", nullptr, 0x12, 0, stream.Receive()), S_OK);
  // While Top is open, opening it again, creating over it and destroying it are all refused with
  // STG_E_ACCESSDENIED, whatever the mode.
  EXPECT_EQ(root->OpenStream(u"Top", nullptr, 0x10, 0, again.Receive()), STG_E_ACCESSDENIED);
  EXPECT_EQ(root->CreateStream(u"Top", 0x1012, 0, 0, again.Receive()), STG_E_ACCESSDENIED);
  EXPECT_EQ(root->DestroyElement(u"Top"), STG_E_ACCESSDENIED);
  ComPtr<IStorage> store, inner;
  ASSERT_EQ(root->OpenStorage(u"Store", nullptr, 0x12, nullptr, 0, store.Receive()), S_OK);
  ASSERT_EQ(store->OpenStream(u"Value", nullptr, 0x12, 0, again.Receive()), S_OK);
  // Releasing Store leaves Value open through again, so Store still has an open element below it.
  store.Reset();
  EXPECT_EQ(root->DestroyElement(u"Store"), STG_E_ACCESSDENIED) << "an element below is open";
  again.Reset();
  EXPECT_EQ(root->DestroyElement(u"Store"), S_OK);
  // Top is released before it can be destroyed; the empty listing shows both destroys took effect.
  stream.Reset();
  EXPECT_EQ(root->DestroyElement(u"Top"), S_OK);
  EXPECT_TRUE(ChildNames(root.Get()).empty());
}

TEST_F(CompoundOperations, ReadOnlyOpenRefusesEveryChange) {
  ComPtr<IStorage> root;
  ASSERT_EQ(Open(path_, 0x10, &root), S_OK);
  ComPtr<IStream> stream;
  ComPtr<IStorage> storage;
  EXPECT_EQ(root->CreateStream(u"New", 0x1012, 0, 0, stream.Receive()), STG_E_ACCESSDENIED);
  EXPECT_EQ(root->CreateStorage(u"New", 0x1012, 0, 0, storage.Receive()), STG_E_ACCESSDENIED);
  EXPECT_EQ(root->DestroyElement(u"Top"), STG_E_ACCESSDENIED);
  EXPECT_EQ(root->OpenStream(u"Top", nullptr, 0x12, 0, stream.Receive()), STG_E_ACCESSDENIED);
  ASSERT_EQ(root->OpenStream(u"Top", nullptr, 0x10, 0, stream.Receive()), S_OK);
  // written starts at 5 so the check shows that a refused Write sets it to 0.
  ULONG written = 5;
  EXPECT_EQ(stream->Write("x", 1, &written), STG_E_ACCESSDENIED);
  EXPECT_EQ(written, 0u);
}

TEST_F(CompoundOperations, WriteGrowsAndNeverShortens) {
  ComPtr<IStorage> root;
  ASSERT_EQ(Open(path_, 0x12, &root), S_OK);
  ASSERT_EQ(PutStream(root.Get(), "Value", "0123456789"), S_OK);
  {
    ComPtr<IStream> stream;
    ASSERT_EQ(root->OpenStream(u"Value", nullptr, 0x12, 0, stream.Receive()), S_OK);
    LARGE_INTEGER start{0};
    ASSERT_EQ(stream->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
    // Writing at position 0 overwrites the first three bytes and keeps the length at 10.
    ASSERT_EQ(stream->Write("abc", 3, nullptr), S_OK);
    LARGE_INTEGER beyond{20};
    ULARGE_INTEGER position{};
    ASSERT_EQ(stream->Seek(beyond, STREAM_SEEK_SET, &position), S_OK);
    EXPECT_EQ(position.QuadPart, 20u);
    // Position 20 is past the length of 10: writing there fills 10..19 with zero bytes, giving a
    // length of 21.
    ASSERT_EQ(stream->Write("Z", 1, nullptr), S_OK);
    LARGE_INTEGER back{-100};
    // A seek to before the start fails rather than clamping to 0.
    EXPECT_EQ(stream->Seek(back, STREAM_SEEK_CUR, nullptr), STG_E_INVALIDFUNCTION);
  }
  EXPECT_EQ(GetStream(root.Get(), "Value"), std::string("abc3456789") + std::string(10, '\0') + "Z");
}

TEST_F(CompoundOperations, EnumerationFollowsTheFormatsNameOrder) {
  ComPtr<IStorage> root;
  ASSERT_EQ(Create(path_, 0x1012, &root), S_OK);
  for (const char* name : {"T12", "T3", "Tasks", "T10", "b", "A", "T100", "Scheduler", "T1"}) {
    ASSERT_EQ(PutStream(root.Get(), name, "x"), S_OK);
  }
  // Shorter names sort first, and names of equal length compare without regard to case. So T3 (2
  // characters) comes before T10 (3) though '3' > '1', and A comes before b.
  std::vector<std::string> expected{"A", "b", "T1", "T3", "T10", "T12", "T100", "Tasks", "Scheduler"};
  EXPECT_EQ(ChildNames(root.Get()), expected);
  ComPtr<IStream> stream;
  EXPECT_EQ(root->OpenStream(u"tasks", nullptr, 0x10, 0, stream.Receive()), S_OK) << "names match in any case";
}

// A storage listed once is searched by its listing; every change of its
// children after that must show in the names found.
TEST_F(CompoundOperations, NamesFoundAfterAListingFollowLaterChanges) {
  ComPtr<IStorage> root;
  ASSERT_EQ(Open(path_, 0x12, &root), S_OK);
  const auto opens = [&](const char16_t* name) {
    ComPtr<IStream> stream;
    return root->OpenStream(name, nullptr, 0x10, 0, stream.Receive());
  };
  // Top (3 characters) is listed before Store (5), per the name order.
  ASSERT_EQ(ChildNames(root.Get()), (std::vector<std::string>{"Top", "Store"}));
  EXPECT_EQ(opens(u"tOP"), S_OK) << "names match in any case";
  EXPECT_EQ(opens(u"Absent"), STG_E_FILENOTFOUND);

  ASSERT_EQ(PutStream(root.Get(), "Added", "a"), S_OK);
  EXPECT_EQ(opens(u"Added"), S_OK);
  // Added and Store are both 5 characters long, so case-blind order puts Added first.
  ASSERT_EQ(ChildNames(root.Get()), (std::vector<std::string>{"Top", "Added", "Store"}));
  ASSERT_EQ(root->DestroyElement(u"Top"), S_OK);
  EXPECT_EQ(opens(u"Top"), STG_E_FILENOTFOUND);

  // A storage destroyed after its listing; new elements take the entries
  // it and its stream leave.
  ComPtr<IStorage> store;
  ASSERT_EQ(root->OpenStorage(u"Store", nullptr, 0x12, nullptr, 0, store.Receive()), S_OK);
  ASSERT_EQ(ChildNames(store.Get()), (std::vector<std::string>{"Value"}));
  store.Reset();
  ASSERT_EQ(root->DestroyElement(u"Store"), S_OK);
  ASSERT_EQ(root->CreateStorage(u"Again", 0x1012, 0, 0, store.Receive()), S_OK);
  ASSERT_EQ(PutStream(root.Get(), "Other", "o"), S_OK);
  ComPtr<IStream> stream;
  // Value was found in Store's earlier listing. Through the new storage Again it must be missing,
  // and Again must list nothing.
  EXPECT_EQ(store->OpenStream(u"Value", nullptr, 0x10, 0, stream.Receive()), STG_E_FILENOTFOUND);
  EXPECT_TRUE(ChildNames(store.Get()).empty());
}

TEST_F(CompoundOperations, EnumeratorHandsOutNamesTheTaskAllocatorFrees) {
  ComPtr<IStorage> root;
  ASSERT_EQ(Open(path_, 0x10, &root), S_OK);
  ComPtr<IMalloc> allocator;
  // The allocator from CoGetMalloc frees the enumerated names, as CoTaskMemFree does in Walk.
  ASSERT_EQ(CoGetMalloc(1, allocator.Receive()), S_OK);
  ComPtr<IEnumSTATSTG> elements;
  ASSERT_EQ(root->EnumElements(0, nullptr, 0, elements.Receive()), S_OK);
  STATSTG stat[3];
  ULONG fetched = 0;
  // Asking for 3 elements when there are 2 returns S_FALSE, fills 2 and reports that count.
  EXPECT_EQ(elements->Next(3, stat, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 2u);
  EXPECT_EQ(std::u16string(stat[0].pwcsName), u"Top");
  EXPECT_EQ(stat[0].type, STGTY_STREAM);
  // Top's size is 1, the one byte written for it in SetUp.
  EXPECT_EQ(stat[0].cbSize.QuadPart, 1u);
  EXPECT_EQ(std::u16string(stat[1].pwcsName), u"Store");
  EXPECT_EQ(stat[1].type, STGTY_STORAGE);
  for (ULONG i = 0; i < fetched; ++i) allocator->Free(stat[i].pwcsName);
  // Once the listing is exhausted, Next keeps returning S_FALSE.
  EXPECT_EQ(elements->Next(1, stat, nullptr), S_FALSE);
}

TEST_F(CompoundOperations, CreateStorageReplacesAnElementOfThatName) {
  ComPtr<IStorage> root;
  ASSERT_EQ(Open(path_, 0x12, &root), S_OK);
  ComPtr<IStorage> storage;
  // Creating over the storage Store gives a new, empty storage.
  ASSERT_EQ(root->CreateStorage(u"Store", 0x1012, 0, 0, storage.Receive()), S_OK);
  EXPECT_TRUE(ChildNames(storage.Get()).empty());
  // Creating a storage over the stream Top replaces the stream with a storage under the same name.
  ASSERT_EQ(root->CreateStorage(u"Top", 0x1012, 0, 0, storage.Receive()), S_OK);
  STATSTG stat;
  ASSERT_EQ(storage->Stat(&stat, STATFLAG_DEFAULT), S_OK);
  EXPECT_EQ(stat.type, STGTY_STORAGE);
  EXPECT_EQ(std::u16string(stat.pwcsName), u"Top");
  CoTaskMemFree(stat.pwcsName);
}

TEST_F(CompoundOperations, ObjectsHeldPastTheRootAreReverted) {
  ComPtr<IStorage> root;
  ASSERT_EQ(Open(path_, 0x12, &root), S_OK);
  ComPtr<IStream> stream;
  ASSERT_EQ(root->OpenStream(u"Top", nullptr, 0x12, 0, stream.Receive()), S_OK);
  // Releasing the root while a stream is still held reverts the stream, so its Read reports
  // STG_E_REVERTED.
  root.Reset();
  char byte;
  ULONG got;
  EXPECT_EQ(stream->Read(&byte, 1, &got), STG_E_REVERTED);
  ComPtr<IStorage> again;
  // The file is closed, even though the stream object still exists, so a new exclusive open
  // succeeds.
  EXPECT_EQ(Open(path_, 0x12, &again), S_OK) << "releasing the root closes the file";
}

}  // namespace
