/*
 * Tests the registry calls against hives kept as files under a temporary state directory, covering
 * value types, name case, access masks, malformed paths, deletion, enumeration order, file modes,
 * damaged hives, concurrent or killed writers and the published copy that outsiders read. Key owns
 * one handle and closes it at scope end, and Create, Open, Set and Query wrap the Reg* calls so
 * each check is one line. RegistryTest holds the TempStateDir the hives land in. The root-only
 * tests act as nobody, either through RunAsNobody or through Outsider, a forked child that takes
 * its turns over two pipes.
 */
#include "platform/registry.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/as_other_user.h"
#include "support/datagram_listener.h"
#include "support/temp_state_dir.h"

namespace {

using Bytes = std::string;

// An open key, closed at the end of the scope.
class Key {
 public:
  Key() = default;
  // Closes only a non-null handle, so a Key whose open or create failed and left handle_ null, as
  // MissingHiveKeyOrValueIsNotFound checks, makes no close call.
  ~Key() {
    if (handle_) RegCloseKey(handle_);
  }
  // Copying is deleted so two Keys never close one handle; a second close answers
  // ERROR_INVALID_HANDLE, as ClosedOrUnknownHandlesAreRefused shows.
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  // Hands out the slot itself so the Reg* call writes the handle straight in; a Key that already
  // holds a handle loses it without a close, which is why DamagedHiveFileIsReportedNotFollowed
  // closes first and then clears the slot through here.
  HKEY* Receive() { return &handle_; }
  HKEY get() const { return handle_; }

 private:
  HKEY handle_ = nullptr;
};

// Passes an empty class, no security attributes and non-volatile storage; disposition stays
// optional and is written only when given.
LONG Create(HKEY root, const char* path, Key* key, REGSAM access = KEY_ALL_ACCESS, DWORD* disposition = nullptr) {
  return RegCreateKeyExA(root, path, 0, "", REG_OPTION_NON_VOLATILE, access, nullptr, key->Receive(), disposition);
}

LONG Open(HKEY root, const char* path, Key* key, REGSAM access) {
  return RegOpenKeyExA(root, path, 0, access, key->Receive());
}

LONG Set(HKEY key, const char* name, DWORD type, const Bytes& data) {
  return RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(data.data()),
                        static_cast<DWORD>(data.size()));
}

// Two calls: the first, with no buffer, only learns the size; the second reads into a buffer of
// exactly that size. A 2001-byte value gives size 2001 and a 2001-byte string, with no terminator
// added or stripped.
LONG Query(HKEY key, const char* name, Bytes* data, DWORD* type = nullptr) {
  DWORD size = 0;
  LONG result = RegQueryValueExA(key, name, nullptr, type, nullptr, &size);
  if (result != ERROR_SUCCESS) return result;
  data->assign(size, '\0');
  return RegQueryValueExA(key, name, nullptr, type, reinterpret_cast<BYTE*>(data->data()), &size);
}

// The DWORD's own four bytes in machine order, so a little-endian machine turns 7 into 07 00 00
// 00; compared byte for byte with what Query returns.
Bytes Dword(DWORD value) { return Bytes(reinterpret_cast<const char*>(&value), sizeof value); }

class RegistryTest : public ::testing::Test {
 protected:
  // The file the HKEY_LOCAL_MACHINE calls write; tests stat it, damage it or try to open it
  // directly.
  std::string MachineHive() const { return state_.path() + "/registry/machine.db"; }
  TempStateDir state_;
};

TEST_F(RegistryTest, EveryTypeReadsBackAsWritten) {
  struct Case {
    const char* name;
    DWORD type;
    Bytes data;
  };
  // Each case is written as raw bytes: the text carries its 20 characters plus one terminator, the
  // blob and list keep embedded zero bytes, and the default value has the empty name.
  const std::vector<Case> cases = {
      {"Text", REG_SZ, Bytes("C:\\Program Files\\Zr\\", 21)},
      {"Number", REG_DWORD, Dword(0x00040044)},
      {"Blob", REG_BINARY, Bytes("\x00\x01\xFF\x00", 4)},
      {"Empty", REG_BINARY, Bytes()},
      {"List", REG_MULTI_SZ, Bytes("a\0bc\0\0", 6)},
      {"Wide", REG_QWORD, Bytes("\x01\x02\x03\x04\x05\x06\x07\x08", 8)},
      {"", REG_SZ, Bytes("default\0", 8)},
  };
  Key key;
  ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, "Software\\Quillmor\\Vardeko\\1.0", &key), ERROR_SUCCESS);
  for (const Case& c : cases) ASSERT_EQ(Set(key.get(), c.name, c.type, c.data), ERROR_SUCCESS) << c.name;
  for (const Case& c : cases) {
    Bytes read;
    // Starts at a value no type has, so a query that never writes the type fails the check.
    DWORD type = 0xDEAD;
    EXPECT_EQ(Query(key.get(), c.name, &read, &type), ERROR_SUCCESS) << c.name;
    EXPECT_EQ(read, c.data) << c.name;
    EXPECT_EQ(type, c.type) << c.name;
  }
}

TEST_F(RegistryTest, NamesIgnoreCaseAndKeepTheirFirstSpelling) {
  Key created;
  ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, "Software\\Quillmor", &created), ERROR_SUCCESS);
  ASSERT_EQ(Set(created.get(), "AppDir", REG_SZ, Bytes("one", 4)), ERROR_SUCCESS);
  // The second Set differs from the first only by case, so it overwrites the same value instead of
  // adding one.
  ASSERT_EQ(Set(created.get(), "APPDIR", REG_SZ, Bytes("two", 4)), ERROR_SUCCESS);

  Key opened;
  ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, "SOFTWARE\\quillmor", &opened, KEY_QUERY_VALUE), ERROR_SUCCESS);
  Bytes read;
  EXPECT_EQ(Query(opened.get(), "appdir", &read), ERROR_SUCCESS);
  EXPECT_EQ(read, Bytes("two", 4));

  char name[16];
  DWORD name_size = sizeof name;
  // Index 0 answers the first spelling, and index 1 must be ERROR_NO_MORE_ITEMS, proving the key
  // holds a single value.
  EXPECT_EQ(RegEnumValueA(opened.get(), 0, name, &name_size, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_STREQ(name, "AppDir");
  name_size = sizeof name;
  EXPECT_EQ(RegEnumValueA(opened.get(), 1, name, &name_size, nullptr, nullptr, nullptr, nullptr),
            ERROR_NO_MORE_ITEMS);
}

TEST_F(RegistryTest, SmallBufferGetsMoreDataWithTheSizeNeeded) {
  Key key;
  ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, "K", &key), ERROR_SUCCESS);
  const Bytes text(2001, 'x');
  ASSERT_EQ(Set(key.get(), "Long", REG_SZ, text), ERROR_SUCCESS);

  char buffer[1025] = {};
  // 1024 bytes is short of the 2001 stored, so the call fails with ERROR_MORE_DATA and rewrites
  // size with what it needs.
  DWORD size = 1024;
  EXPECT_EQ(RegQueryValueExA(key.get(), "Long", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size),
            ERROR_MORE_DATA);
  EXPECT_EQ(size, 2001u);

  std::vector<BYTE> exact(2001);
  size = 2001;
  EXPECT_EQ(RegQueryValueExA(key.get(), "Long", nullptr, nullptr, exact.data(), &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 2001u);
}

TEST_F(RegistryTest, MissingHiveKeyOrValueIsNotFound) {
  struct Case {
    const char* path;
    REGSAM access;
  };
  // Before any Create the hive file does not exist; opening for reading or for all access must
  // report not found rather than make the hive.
  for (const Case& c : {Case{"Software", KEY_QUERY_VALUE}, Case{"Software", KEY_ALL_ACCESS}}) {
    Key key;
    EXPECT_EQ(Open(HKEY_LOCAL_MACHINE, c.path, &key, c.access), ERROR_FILE_NOT_FOUND) << "no hive yet";
  }
  Key made;
  ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, "Software\\A", &made), ERROR_SUCCESS);
  // A missing sibling and a missing child of an existing key; the failed open leaves the handle
  // null.
  for (const Case& c : {Case{"Software\\B", KEY_QUERY_VALUE}, Case{"Software\\A\\B", KEY_ALL_ACCESS}}) {
    Key key;
    EXPECT_EQ(Open(HKEY_LOCAL_MACHINE, c.path, &key, c.access), ERROR_FILE_NOT_FOUND) << c.path;
    EXPECT_EQ(key.get(), nullptr);
  }
  Bytes read;
  EXPECT_EQ(Query(made.get(), "Absent", &read), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteValueA(made.get(), "Absent"), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, HandleOnlyDoesWhatItWasOpenedFor) {
  Key made;
  ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, "K", &made), ERROR_SUCCESS);
  ASSERT_EQ(Set(made.get(), "V", REG_DWORD, Dword(7)), ERROR_SUCCESS);

  Key reader;
  ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, "K", &reader, KEY_QUERY_VALUE), ERROR_SUCCESS);
  // A handle opened only for querying refuses setting, deleting and making a subkey; the SET_VALUE
  // handle below refuses querying, and the full handle still reads 7, so the refused Set changed
  // nothing.
  EXPECT_EQ(Set(reader.get(), "V", REG_DWORD, Dword(8)), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteValueA(reader.get(), "V"), ERROR_ACCESS_DENIED);
  Key child;
  EXPECT_EQ(Create(reader.get(), "Child", &child), ERROR_ACCESS_DENIED);

  Key writer;
  ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, "K", &writer, KEY_SET_VALUE), ERROR_SUCCESS);
  Bytes read;
  EXPECT_EQ(Query(writer.get(), "V", &read), ERROR_ACCESS_DENIED);
  EXPECT_EQ(Query(made.get(), "V", &read), ERROR_SUCCESS);
  EXPECT_EQ(read, Dword(7));
}

TEST_F(RegistryTest, CreateMakesParentsAndTellsWhetherTheKeyWasNew) {
  DWORD disposition = 0;
  Key first;
  // A trailing backslash is accepted; reopening the first two parts in lower case then reports an
  // existing key, showing the parents were made along the way.
  ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\", &first, KEY_ALL_ACCESS,
                   &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  Key again;
  ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, "system\\currentcontrolset", &again, KEY_ALL_ACCESS, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);

  Key relative;
  // A key made relative to an open handle is reachable through the full path from the root.
  ASSERT_EQ(Create(first.get(), "ZIRivurirez", &relative, KEY_ALL_ACCESS, &disposition), ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  Key through_root;
  EXPECT_EQ(Open(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\ZIRivurirez", &through_root,
                 KEY_QUERY_VALUE),
            ERROR_SUCCESS);
}

TEST_F(RegistryTest, MalformedPathsAreRefused) {
  struct Case {
    const char* path;
    LONG expected;
  };
  const std::string too_long(256, 'k');
  // A leading backslash and an empty part are bad paths; a single 256-character part is an invalid
  // parameter instead.
  for (const Case& c : {Case{"\\Software", ERROR_BAD_PATHNAME}, Case{"Software\\\\Zr", ERROR_BAD_PATHNAME},
                        Case{too_long.c_str(), ERROR_INVALID_PARAMETER}}) {
    Key key;
    EXPECT_EQ(Create(HKEY_LOCAL_MACHINE, c.path, &key), c.expected) << c.path;
  }
}

TEST_F(RegistryTest, DeletingKeysAndValues) {
  Key parent;
  Key leaf;
  ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, "A\\B", &leaf), ERROR_SUCCESS);
  ASSERT_EQ(Set(leaf.get(), "V", REG_DWORD, Dword(1)), ERROR_SUCCESS);
  ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, "A", &parent, KEY_ALL_ACCESS), ERROR_SUCCESS);

  // A key that still has subkeys cannot be deleted; its child can, through the parent handle,
  // once.
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "A"), ERROR_ACCESS_DENIED) << "a key with subkeys stays";
  EXPECT_EQ(RegDeleteKeyA(parent.get(), "B"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyA(parent.get(), "B"), ERROR_FILE_NOT_FOUND);
  Bytes read;
  // The leaf handle stays open after its key is gone and answers ERROR_KEY_DELETED to reads and
  // writes.
  EXPECT_EQ(Query(leaf.get(), "V", &read), ERROR_KEY_DELETED);
  EXPECT_EQ(Set(leaf.get(), "V", REG_DWORD, Dword(2)), ERROR_KEY_DELETED);

  Key recreated;
  ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, "A\\B", &recreated), ERROR_SUCCESS);
  // Recreating the same path gives an empty key: the old values do not come back.
  EXPECT_EQ(Query(recreated.get(), "V", &read), ERROR_FILE_NOT_FOUND) << "values went with their key";
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "A\\B"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "A"), ERROR_SUCCESS);
}

TEST_F(RegistryTest, ValuesEnumerateInTheOrderFirstSet) {
  Key key;
  ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, "K", &key), ERROR_SUCCESS);
  for (const char* name : {"Zeta", "Alpha", "Mid"}) ASSERT_EQ(Set(key.get(), name, REG_DWORD, Dword(1)), ERROR_SUCCESS);
  // Setting Zeta again changes its data but not its place in the enumeration.
  ASSERT_EQ(Set(key.get(), "Zeta", REG_DWORD, Dword(2)), ERROR_SUCCESS);

  std::vector<std::string> names;
  // Eight bytes fit the longest name, Alpha, with its terminator; both sizes are reset before
  // every call because the enumeration writes back the lengths it used.
  char name[8];
  DWORD name_size = sizeof name;
  DWORD type = 0;
  BYTE data[4];
  DWORD data_size = sizeof data;
  for (DWORD i = 0; RegEnumValueA(key.get(), i, name, &name_size, nullptr, &type, data, &data_size) ==
                    ERROR_SUCCESS;
       ++i) {
    // The returned name size excludes the terminator, so only the name's characters are copied.
    names.emplace_back(name, name_size);
    name_size = sizeof name;
    data_size = sizeof data;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Zeta", "Alpha", "Mid"}));

  char small[4];
  // Four bytes cannot hold Zeta and its terminator, so index 0 answers ERROR_MORE_DATA.
  name_size = sizeof small;
  EXPECT_EQ(RegEnumValueA(key.get(), 0, small, &name_size, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
}

TEST_F(RegistryTest, ClosedOrUnknownHandlesAreRefused) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "K", 0, "", 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  // A closed handle is refused on close and on query; closing the predefined root is accepted.
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
  Bytes read;
  EXPECT_EQ(Query(key, "V", &read), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
}

TEST_F(RegistryTest, MachineAndUserHivesAreSeparateFilesWithTheirOwnModes) {
  Key machine;
  Key user;
  ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, "Software\\S", &machine), ERROR_SUCCESS);
  ASSERT_EQ(Create(HKEY_CURRENT_USER, "Software\\S", &user), ERROR_SUCCESS);
  ASSERT_EQ(Set(user.get(), "ViewIcon", REG_DWORD, Dword(0)), ERROR_SUCCESS);
  Bytes read;
  // The value set through the user hive is not visible through the machine hive with the same
  // path.
  EXPECT_EQ(Query(machine.get(), "ViewIcon", &read), ERROR_FILE_NOT_FOUND);

  struct Case {
    std::string path;
    mode_t mode;
  };
  const std::string user_dir = state_.path() + "/registry/users/" + std::to_string(geteuid());
  for (const Case& c : {Case{MachineHive(), 0660}, Case{state_.path() + "/registry/machine.public.db", 0644},
                        Case{state_.path() + "/registry", 02775},
                        Case{user_dir + "/user.db", 0600}, Case{user_dir, 0700},
                        Case{state_.path() + "/registry/users", 01777}}) {
    struct stat info;
    ASSERT_EQ(stat(c.path.c_str(), &info), 0) << c.path;
    // Masking with 07777 keeps the setgid and sticky bits, so the registry folder must be 02775
    // and the users folder 01777 exactly.
    EXPECT_EQ(info.st_mode & 07777, c.mode) << c.path;
  }
}

TEST_F(RegistryTest, DamagedHiveFileIsReportedNotFollowed) {
  Key made;
  ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, "K", &made), ERROR_SUCCESS);
  // Closed by hand and the slot cleared so the Key's destructor makes no second close.
  RegCloseKey(made.get());
  *made.Receive() = nullptr;
  // The hive is its file and the log of changes not yet copied into it.
  for (const std::string& file : {MachineHive(), MachineHive() + "-wal"}) {
    // Both files are overwritten with 4096 bytes of one letter; opening for reading or for writing
    // must then answer ERROR_BADDB.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << std::string(4096, 'Z');
  }
  for (REGSAM access : {KEY_QUERY_VALUE, KEY_ALL_ACCESS}) {
    Key key;
    EXPECT_EQ(Open(HKEY_LOCAL_MACHINE, "K", &key, access), ERROR_BADDB);
  }
}

// Run as root only: the unprivileged account must find the machine hive
// readable and unwritable, and its own user hive private.
class UnprivilegedRegistryTest : public RegistryTest {
 protected:
  void SetUp() override {
    // Skips unless the test can act as another account; otherwise root writes AppDir, terminator
    // included, before each test so nobody has something to read.
    if (!CanSwitchUser()) GTEST_SKIP() << "needs root to act as another account";
    state_.OpenToEveryone();
    Key key;
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, "Software\\Quillmor\\Vardeko\\1.0", &key), ERROR_SUCCESS);
    ASSERT_EQ(Set(key.get(), "AppDir", REG_SZ, Bytes("/opt/zr/", 9)), ERROR_SUCCESS);
  }
};

TEST_F(UnprivilegedRegistryTest, ReadsTheMachineHiveButMayNotChangeIt) {
  // Each step that answers wrongly returns its own code from 1 to 4, so a failure names the step.
  int answer = RunAsNobody([] {
    Key reader;
    Bytes read;
    if (Open(HKEY_LOCAL_MACHINE, "Software\\Quillmor\\Vardeko\\1.0", &reader, KEY_QUERY_VALUE) != ERROR_SUCCESS ||
        Query(reader.get(), "AppDir", &read) != ERROR_SUCCESS || read != Bytes("/opt/zr/", 9)) {
      return 1;
    }
    Key writer;
    if (Open(HKEY_LOCAL_MACHINE, "Software\\Quillmor\\Vardeko\\1.0", &writer, KEY_ALL_ACCESS) !=
        ERROR_ACCESS_DENIED) {
      return 2;
    }
    Key created;
    if (Create(HKEY_LOCAL_MACHINE, "Software\\Other", &created) != ERROR_ACCESS_DENIED) return 3;
    if (RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Quillmor\\Vardeko\\1.0") != ERROR_ACCESS_DENIED) return 4;
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

TEST_F(UnprivilegedRegistryTest, KeepsItsOwnUserHive) {
  int answer = RunAsNobody([] {
    Key key;
    // nobody's first use of its own hive makes a folder under users named by its uid and owned by
    // it.
    if (Create(HKEY_CURRENT_USER, "Software\\S", &key) != ERROR_SUCCESS) return 1;
    return Set(key.get(), "ViewIcon", REG_DWORD, Dword(0)) == ERROR_SUCCESS ? 0 : 2;
  });
  EXPECT_EQ(answer, 0);
  struct stat info;
  const std::string dir = state_.path() + "/registry/users/" + std::to_string(getpwnam("nobody")->pw_uid);
  ASSERT_EQ(stat(dir.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, getpwnam("nobody")->pw_uid);
}

TEST_F(UnprivilegedRegistryTest, AUserHiveFolderThatAnotherAccountTookIsPassedOver) {
  const std::string dir = state_.path() + "/registry/users/" + std::to_string(getpwnam("nobody")->pw_uid);
  Key own;
  // Root's own user hive is made first so that the users folder exists before root takes nobody's
  // names.
  ASSERT_EQ(Create(HKEY_CURRENT_USER, "Software", &own), ERROR_SUCCESS);  // makes users/
  ASSERT_EQ(mkdir(dir.c_str(), 0777), 0);
  // chmod repeats the mode because mkdir's mode is cut down by the umask.
  chmod(dir.c_str(), 0777);
  ASSERT_EQ(mkdir((dir + ".1").c_str(), 0700), 0);  // the next name, taken too
  // The user's processes all find the same folder, the first free name.
  for (int process = 0; process < 2; ++process) {
    int answer = RunAsNobody([] {
      Key key;
      return Create(HKEY_CURRENT_USER, "Software\\S", &key) == ERROR_SUCCESS ? 0 : 1;
    });
    EXPECT_EQ(answer, 0);
  }
  struct stat info;
  ASSERT_EQ(stat((dir + ".2/user.db").c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, getpwnam("nobody")->pw_uid);
  EXPECT_EQ(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()) << "left as it was";
}

TEST_F(RegistryTest, ConcurrentWritersInSeveralProcessesLoseNothing) {
  // Four children each write 30 distinct names under one shared key, 120 values in all, reopening
  // the key for every value.
  constexpr int kWriters = 4;
  constexpr int kValuesEach = 30;
  std::vector<pid_t> writers;
  for (int w = 0; w < kWriters; ++w) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      int failures = 0;
      for (int i = 0; i < kValuesEach; ++i) {
        Key key;
        const std::string name = "W" + std::to_string(w) + "_" + std::to_string(i);
        failures += Create(HKEY_LOCAL_MACHINE, "Shared\\Key", &key) != ERROR_SUCCESS ||
                    Set(key.get(), name.c_str(), REG_DWORD, Dword(static_cast<DWORD>(i))) != ERROR_SUCCESS;
      }
      // _exit so the child runs no test-framework or exit handlers; 1 on any failed create or set.
      _exit(failures ? 1 : 0);
    }
    writers.push_back(child);
  }
  for (pid_t child : writers) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  Key key;
  ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, "Shared\\Key", &key, KEY_QUERY_VALUE), ERROR_SUCCESS);
  for (int w = 0; w < kWriters; ++w) {
    for (int i = 0; i < kValuesEach; ++i) {
      const std::string name = "W" + std::to_string(w) + "_" + std::to_string(i);
      Bytes read;
      EXPECT_EQ(Query(key.get(), name.c_str(), &read), ERROR_SUCCESS) << name;
      EXPECT_EQ(read, Dword(static_cast<DWORD>(i))) << name;
    }
  }
}

TEST_F(RegistryTest, WriterKilledMidWriteLeavesAWholeValue) {
  // 256 KiB, so each write takes long enough to be killed part way through.
  constexpr size_t kSize = 256 * 1024;
  {
    // The block closes this handle before any child is forked.
    Key key;
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, "K", &key), ERROR_SUCCESS);
    ASSERT_EQ(Set(key.get(), "Big", REG_BINARY, Bytes(kSize, 'a')), ERROR_SUCCESS);
  }
  for (int round = 0; round < 5; ++round) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      Key key;
      if (Open(HKEY_LOCAL_MACHINE, "K", &key, KEY_ALL_ACCESS) != ERROR_SUCCESS) _exit(1);
      // Rewrites the whole value with a fill letter that runs from b to z and wraps back to a,
      // until the parent kills it.
      for (char fill = 'b';; fill = fill == 'z' ? 'a' : static_cast<char>(fill + 1)) {
        Set(key.get(), "Big", REG_BINARY, Bytes(kSize, fill));
      }
    }
    // The child is killed after 20, 37, 54, 71 and 88 ms in the five rounds.
    std::this_thread::sleep_for(std::chrono::milliseconds(20 + 17 * round));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);

    // Readers come first in every other round: they too must see the old
    // value, not the half-written one.
    Key key;
    ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, "K", &key, round % 2 ? KEY_QUERY_VALUE : KEY_ALL_ACCESS), ERROR_SUCCESS);
    Bytes read;
    ASSERT_EQ(Query(key.get(), "Big", &read), ERROR_SUCCESS);
    ASSERT_EQ(read.size(), kSize);
    // Whatever the fill, the value must be 256 KiB of one letter; a mix means a half-written value
    // was read.
    EXPECT_EQ(read, Bytes(kSize, read[0])) << "round " << round;
  }
}

// An account outside the scheduler group, running alongside the test: a
// forked child that has dropped to "nobody" and takes its turns through two
// pipes.
class Outsider {
 public:
  // first runs at once and answers whether the child may go on to hold its
  // ground; then runs when Release() is called.
  Outsider(const std::function<bool()>& first, const std::function<int()>& then) {
    // If either pipe cannot be made, no child is forked and pid_ stays -1, so Ready answers false
    // and the destructor does nothing.
    if (pipe(ready_) != 0 || pipe(release_) != 0) return;
    const passwd* nobody = getpwnam("nobody");
    pid_ = fork();
    if (pid_ != 0) {
      // The parent closes the ends it never uses, so its reads see end of file once the child
      // exits.
      close(ready_[1]);
      close(release_[0]);
      return;
    }
    // Supplementary groups and the group id must be dropped while still root; setuid comes last
    // because afterwards neither call is allowed.
    if (setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0) _exit(100);
    const char answer = first() ? 'y' : 'n';
    if (write(ready_[1], &answer, 1) != 1) _exit(101);
    char go = 0;
    if (read(release_[0], &go, 1) != 1) _exit(102);
    // then()'s result becomes the exit status that Release reads; codes 100 to 102 mean the child
    // failed before then() ran.
    _exit(then());
  }
  ~Outsider() {
    // Kills and reaps a child that Release did not already reap.
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  // Whether first() answered true.
  bool Ready() {
    char answer = 0;
    // Blocks until the child answers; a child that died first gives end of file, so the answer is
    // false.
    return read(ready_[0], &answer, 1) == 1 && answer == 'y';
  }
  // Lets then() run and answers its result.
  int Release() {
    const char go = 'g';
    if (write(release_[1], &go, 1) != 1) return -1;
    int status = 0;
    const pid_t ended = waitpid(pid_, &status, 0);
    // Cleared so the destructor does not kill a process that has already been reaped.
    pid_ = -1;
    return ended > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int ready_[2] = {-1, -1};
  int release_[2] = {-1, -1};
};

// The bytes as read, terminator included; "<unreadable>" never equals the paths the tests compare
// it with.
std::string AppDir() {
  Key key;
  Bytes read;
  if (Open(HKEY_LOCAL_MACHINE, "Software\\Quillmor\\Vardeko\\1.0", &key, KEY_QUERY_VALUE) != ERROR_SUCCESS ||
      Query(key.get(), "AppDir", &read) != ERROR_SUCCESS) {
    return "<unreadable>";
  }
  return read;
}

TEST_F(UnprivilegedRegistryTest, OutsiderReadsWhatIsPublishedAndNothingElse) {
  Key settings;
  // Vardeko 1.0 with a space is a different key from Vardeko\\1.0, so this value lies outside the
  // key that AppDir comes from.
  ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, "Software\\Quillmor\\Vardeko 1.0\\Plovisen", &settings), ERROR_SUCCESS);
  ASSERT_EQ(Set(settings.get(), "MailPass", REG_SZ, Bytes("scrambled-secret", 17)), ERROR_SUCCESS);
  const std::string hive = MachineHive();
  int answer = RunAsNobody([&] {
    for (const std::string& file : {hive, hive + "-wal", hive + "-shm"}) {
      const int fd = open(file.c_str(), O_RDONLY);
      // Only EACCES passes: all three files must exist and be closed to nobody, since a missing
      // file would give ENOENT.
      if (fd >= 0 || errno != EACCES) return 1;
    }
    Key key;
    // For the outsider the secret key must be not found, not merely denied.
    if (Open(HKEY_LOCAL_MACHINE, "Software\\Quillmor\\Vardeko 1.0\\Plovisen", &key, KEY_QUERY_VALUE) !=
        ERROR_FILE_NOT_FOUND) {
      return 2;
    }
    // AppDir still reads through, although nobody can open none of the hive files;
    // PublishedCopyFollowsThePublishedKeyOnly shows AppDir in machine.public.db.
    return AppDir() == Bytes("/opt/zr/", 9) ? 0 : 3;
  });
  EXPECT_EQ(answer, 0);
}

TEST_F(UnprivilegedRegistryTest, OutsiderHoldingThePublishedCopyHoldsUpNoWriter) {
  const std::string published = state_.path() + "/registry/machine.public.db";
  sqlite3* held = nullptr;
  Outsider outsider(
      [&] {
        // Every lock an account may take on what it can open: a read
        // transaction, a whole-file lock and a byte-range lock.
        if (sqlite3_open_v2(published.c_str(), &held, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
            sqlite3_exec(held, "BEGIN; SELECT count(*) FROM vals;", nullptr, nullptr, nullptr) != SQLITE_OK) {
          return false;
        }
        const int fd = open(published.c_str(), O_RDONLY);
        // A zeroed flock struct means start 0, length 0 from the file's start, which covers the
        // whole file.
        struct flock range = {};
        range.l_type = F_RDLCK;
        return fd >= 0 && flock(fd, LOCK_EX) == 0 && fcntl(fd, F_SETLK, &range) == 0;
      },
      [] { return AppDir() == Bytes("/srv/zr/19/", 12) ? 0 : 1; });
  // Writes start only once every lock is in place.
  ASSERT_TRUE(outsider.Ready());

  // A stalled writer would wait out the minute-long busy timeout; each of
  // these must be done long before.
  Key key;
  ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, "Software\\Quillmor\\Vardeko\\1.0", &key), ERROR_SUCCESS);
  for (int i = 0; i < 20; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const std::string root = "/srv/zr/" + std::to_string(i) + "/";
    // Each root ends with its terminator, so round 19 leaves the 12 bytes "/srv/zr/19/" plus zero.
    ASSERT_EQ(Set(key.get(), "AppDir", REG_SZ, Bytes(root.c_str(), root.size() + 1)), ERROR_SUCCESS);
    ASSERT_EQ(Set(key.get(), "Other", REG_DWORD, Dword(static_cast<DWORD>(i))), ERROR_SUCCESS);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << "write " << i;
  }
  const pid_t loader = fork();
  // A separate process reads AppDir for itself, and its exit status answers whether it found the
  // last value.
  if (loader == 0) _exit(AppDir() == Bytes("/srv/zr/19/", 12) ? 0 : 1);
  int status = -1;
  ASSERT_EQ(waitpid(loader, &status, 0), loader);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a root reader finds the last root directory";
  EXPECT_EQ(outsider.Release(), 0) << "the outsider finds it too, in the copy published after its lock";
}

// The values of the published copy, read as an outsider's connection reads
// them; -1 when the copy cannot be read.
int PublishedValueCount(const std::string& copy, const char* name) {
  sqlite3* db = nullptr;
  int count = -1;
  sqlite3_stmt* query = nullptr;
  // Any failing step leaves the count at -1; finalizing and closing a null statement or connection
  // do nothing in SQLite.
  if (sqlite3_open_v2(copy.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
      sqlite3_prepare_v2(db, "SELECT count(*) FROM vals WHERE name = ?1", -1, &query, nullptr) == SQLITE_OK &&
      sqlite3_bind_text(query, 1, name, -1, SQLITE_STATIC) == SQLITE_OK && sqlite3_step(query) == SQLITE_ROW) {
    count = sqlite3_column_int(query, 0);
  }
  sqlite3_finalize(query);
  sqlite3_close(db);
  return count;
}

TEST_F(RegistryTest, PublishedCopyFollowsThePublishedKeyOnly) {
  const std::string copy = state_.path() + "/registry/machine.public.db";
  Key root_key;
  Key settings;
  ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, "Software\\Quillmor\\Vardeko\\1.0", &root_key), ERROR_SUCCESS);
  ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, "Software\\Quillmor\\Vardeko 1.0\\Plovisen", &settings), ERROR_SUCCESS);
  // A copy that a writer killed while writing it left behind.
  const std::string abandoned = state_.path() + "/registry/.machine.public.Abc123";
  std::ofstream(abandoned) << "half a copy";

  ASSERT_EQ(Set(root_key.get(), "AppDir", REG_SZ, Bytes("/opt/zr/", 9)), ERROR_SUCCESS);
  ASSERT_EQ(Set(settings.get(), "MailPass", REG_SZ, Bytes("secret", 7)), ERROR_SUCCESS);
  EXPECT_EQ(PublishedValueCount(copy, "AppDir"), 1);
  EXPECT_EQ(PublishedValueCount(copy, "MailPass"), 0);
  // By the time the two Sets have returned, the leftover temporary copy is gone.
  EXPECT_FALSE(std::filesystem::exists(abandoned));

  ASSERT_EQ(RegDeleteValueA(root_key.get(), "AppDir"), ERROR_SUCCESS);
  // Deleting the value, and below deleting its whole key, both take AppDir out of the copy.
  EXPECT_EQ(PublishedValueCount(copy, "AppDir"), 0);
  ASSERT_EQ(Set(root_key.get(), "AppDir", REG_SZ, Bytes("/opt/zr/", 9)), ERROR_SUCCESS);
  ASSERT_EQ(PublishedValueCount(copy, "AppDir"), 1);
  ASSERT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Quillmor\\Vardeko\\1.0"), ERROR_SUCCESS);
  EXPECT_EQ(PublishedValueCount(copy, "AppDir"), 0);
}

TEST(RegistryStateFoldersTest, FoldersAndFilesThatAnotherAccountControlsAreRefused) {
  if (!CanSwitchUser()) GTEST_SKIP() << "needs root to hand files to another account";
  const passwd* nobody = getpwnam("nobody");
  const auto hand_to_nobody = [&](const std::string& path, mode_t mode) {
    ASSERT_EQ(chown(path.c_str(), nobody->pw_uid, nobody->pw_gid), 0) << path;
    ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
  };
  struct Case {
    const char* what;
    std::function<void(const std::string& registry)> prepare;
  };
  // Three ways another account can control the registry folder: owning the folder, owning the hive
  // file, or a hive name that is a symbolic link.
  const Case cases[] = {
      {"registry folder of another account",
       [&](const std::string& registry) {
         ASSERT_EQ(mkdir(registry.c_str(), 0700), 0);
         hand_to_nobody(registry, 0777);
       }},
      {"hive file of another account",
       [&](const std::string& registry) {
         ASSERT_EQ(mkdir(registry.c_str(), 0775), 0);
         std::ofstream(registry + "/machine.db").flush();
         hand_to_nobody(registry + "/machine.db", 0666);
       }},
      {"hive file linked elsewhere",
       [&](const std::string& registry) {
         ASSERT_EQ(mkdir(registry.c_str(), 0775), 0);
         std::ofstream(registry + "/elsewhere.db").flush();
         ASSERT_EQ(symlink((registry + "/elsewhere.db").c_str(), (registry + "/machine.db").c_str()), 0);
       }},
  };
  for (const Case& c : cases) {
    // A fresh state directory for each case, so what one case planted does not carry into the
    // next.
    TempStateDir state;
    c.prepare(state.path() + "/registry");
    DatagramListener system_log(state.path() + "/log");
    // Set after the listener exists, so the refusal logged by the calls below lands on its socket.
    setenv("ZRSCHED_SYSLOG_SOCKET", (state.path() + "/log").c_str(), 1);
    for (REGSAM access : {KEY_QUERY_VALUE, KEY_ALL_ACCESS}) {
      Key key;
      // Create must be refused outright; Open only needs to fail, whatever it answers.
      EXPECT_EQ(Create(HKEY_LOCAL_MACHINE, "Software", &key, access), ERROR_ACCESS_DENIED) << c.what;
      Key opened;
      EXPECT_NE(Open(HKEY_LOCAL_MACHINE, "Software", &opened, access), ERROR_SUCCESS) << c.what;
    }
    unsetenv("ZRSCHED_SYSLOG_SOCKET");
    // Waits up to a second for the first log line, which must name the registry folder of this
    // case's state directory.
    const std::optional<std::string> entry = system_log.Receive(1000);
    ASSERT_TRUE(entry.has_value()) << c.what;
    EXPECT_NE(entry->find("refused state path " + state.path() + "/registry"), std::string::npos) << *entry;
  }
}

}  // namespace
