/*
 * Exercises the task half of the settings file through the public Config calls, checking both the
 * stream bytes they leave and what reads give back. Each task is a storage "T<n>" under "Tasks",
 * beside a "NoCurrentTask" counter stream of plain digits from which insert takes the next number.
 * The StoreTest helpers reach these elements directly, to plant odd content before a call or to
 * inspect it after one. The cases cover numbering, the byte form of records, reads over short or
 * missing streams, and modify rewriting a storage in place to match a fresh write.
 */
#include "store/task_storage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "store/store_test_support.h"
#include "store/task_records.h"
#include "store/value_encoding.h"
#include "zrsched/config_store.h"

namespace zrsched {
namespace {

using testing::Bytes;

// Lays out each word as four bytes, least significant first: Words({1, 2}) gives 01 00 00 00 02 00
// 00 00, the form in which record streams are compared.
std::string Words(std::initializer_list<uint32_t> words) {
  std::string bytes;
  for (const uint32_t word : words) {
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>(word >> shift));
  }
  return bytes;
}

std::string AsString(const RecordBytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A task with distinct values in its fields, 8-bit text in the name and password, and two
// holidays, so a field lost or swapped in a round trip shows.
CTaskConfig SampleTask() {
  strListDate holidays;
  holidays.AddTail("25/12/2006");
  holidays.AddTail("01/01/2007");
  return CTaskConfig("Backup \xE9t\xE9", 1, "/usr/bin/rsync", "-a /home", "/tmp", 1, 0, "05/03/2006 14:30:00",
                     FREQUENCE(0, 1, repeter_jour(1, 2, 3, 4), repeter_mois(5)), "svc", "DOM", "p\xE0ss", 2, 3, 4,
                     5, 6, 7, 8, "script.vbs",
                     EXCLUSIONS(ne_pas_entre(22, 0, 1, 6, 30, 59), semaine(1, 0, 1, 0, 1, 0, 1), holidays), 0, 1);
}

class TaskStorageTest : public testing::StoreTest {
 protected:
  std::string Counter() { return StreamBytes({"Tasks", "NoCurrentTask"}); }
  // The bytes the library itself writes for a text, so expectations need not spell out the
  // encoding.
  static std::string Stored(const char* text) { return EncodeValue(text); }
  // Sorted task numbers, or {-1} when the list call gives null, which keeps a null list apart from
  // an empty one.
  std::vector<LONG> AllIds() {
    LONG* ids = ConfigGetAllTaskIDs();
    if (!ids) return {-1};
    std::vector<LONG> list;
    for (LONG* id = ids; *id; ++id) list.push_back(*id);
    ConfigRemoveAllIDs(ids);
    std::sort(list.begin(), list.end());
    return list;
  }
};

// The counter holds the last number given out, as decimal digits with nothing after them.
TEST_F(TaskStorageTest, FirstInsertsNumberFromOneAndCounterIsPlainDigits) {
  CTaskConfig task;
  EXPECT_EQ(ConfigInsertTask(task), 1u);
  EXPECT_EQ(Counter(), "1");
  EXPECT_EQ(ConfigInsertTask(task), 2u);
  EXPECT_EQ(Counter(), "2");
  EXPECT_NE(StreamBytes({"Tasks", "T1", "Name"}), "<none>");
  EXPECT_NE(StreamBytes({"Tasks", "T2", "Name"}), "<none>");
}

TEST_F(TaskStorageTest, CounterGrowsFromNineToTen) {
  PutStream({"Tasks", "NoCurrentTask"}, "9");
  CTaskConfig task;
  EXPECT_EQ(ConfigInsertTask(task), 10u);
  EXPECT_EQ(Counter(), "10");
}

// The encoded text does not begin with a digit, so the counter reads as zero and insert gives 1.
TEST_F(TaskStorageTest, CounterWithoutLeadingDigitsCountsAsZero) {
  PutStream({"Tasks", "NoCurrentTask"}, Stored("5"));
  CTaskConfig task;
  EXPECT_EQ(ConfigInsertTask(task), 1u);
  // The new digit is written over the start; the old bytes stay after it.
  EXPECT_EQ(Counter(), Bytes({'1', 0x31, 0x00}));
}

// Pins the stored bytes of several streams, then reads the task back getter by getter; records are
// compared through their record bytes.
TEST_F(TaskStorageTest, TaskRoundTripsWithItsByteForms) {
  CTaskConfig written = SampleTask();
  ASSERT_EQ(ConfigInsertTask(written), 1u);
  EXPECT_EQ(StreamBytes({"Tasks", "T1", "IsScript"}), Bytes({0xB1, 0x31, 0x00}));
  // FREQUENCE(0, 1, repeter_jour(1, 2, 3, 4), repeter_mois(5)) is stored as its seven values in
  // that order, one word each.
  EXPECT_EQ(StreamBytes({"Tasks", "T1", "Freq"}), Words({0, 1, 1, 2, 3, 4, 5}));
  EXPECT_EQ(StreamBytes({"Tasks", "T1", "Exclusions", "Hours"}), Words({22, 0, 1, 6, 30, 59}));
  EXPECT_EQ(StreamBytes({"Tasks", "T1", "Exclusions", "Week"}), Words({1, 0, 1, 0, 1, 0, 1}));
  // The holidays become one text, each date followed by the byte 0xA0, which is then encoded like
  // any other text.
  EXPECT_EQ(StreamBytes({"Tasks", "T1", "Exclusions", "Fetes"}), Stored("25/12/2006\xA0" "01/01/2007\xA0"));
  EXPECT_EQ(StreamBytes({"Tasks", "T1", "Spec_User", "SpecUserPass"}), Stored("p\xE0ss"));
  EXPECT_EQ(StreamBytes({"Tasks", "T1", "Script", "ScriptName"}), Stored("script.vbs"));

  CTaskConfig read;
  ASSERT_EQ(ConfigReadTask(1, read), 0u);
  EXPECT_EQ(read.GetName(), "Backup \xE9t\xE9");
  EXPECT_EQ(read.GetIsRob(), 1u);
  EXPECT_EQ(read.GetPath(), "/usr/bin/rsync");
  EXPECT_EQ(read.GetArgLine(), "-a /home");
  EXPECT_EQ(read.GetDir(), "/tmp");
  EXPECT_EQ(read.GetIsInteractive(), 1u);
  EXPECT_EQ(read.GetIsActive(), 0u);
  EXPECT_EQ(read.GetDateHour(), "05/03/2006 14:30:00");
  EXPECT_EQ(FreqRecordBytes(read.GetFreq()), FreqRecordBytes(written.GetFreq()));
  EXPECT_EQ(HoursRecordBytes(read.GetExclus().Hours), HoursRecordBytes(written.GetExclus().Hours));
  EXPECT_EQ(WeekRecordBytes(read.GetExclus().Week), WeekRecordBytes(written.GetExclus().Week));
  EXPECT_EQ(read.GetExclus().Fetes.GetCount(), 2);
  EXPECT_EQ(read.GetSpecUser(), "svc");
  EXPECT_EQ(read.GetSpecDom(), "DOM");
  EXPECT_EQ(read.GetSpecPass(), "p\xE0ss");
  EXPECT_EQ(read.GetCurrSession(), 2u);
  EXPECT_EQ(read.GetWindMode(), 3u);
  EXPECT_EQ(read.GetLanceTask(), 4u);
  EXPECT_EQ(read.GetWaitFinish(), 5u);
  EXPECT_EQ(read.GetRap(), 6u);
  EXPECT_EQ(read.GetTypeRap(), 7u);
  EXPECT_EQ(read.GetModeRap(), 8u);
  EXPECT_EQ(read.GetScrName(), "script.vbs");
  EXPECT_EQ(read.GetScreenSaver(), 0u);
  EXPECT_EQ(read.GetGlobalHolidaysFlag(), 1u);
}

// An empty name gives a stream of zero bytes, and such a stream reads back as an empty name.
TEST_F(TaskStorageTest, EmptyNameIsAnEmptyStreamAndReadsEmpty) {
  CTaskConfig written;
  written.SetName("");
  ASSERT_EQ(ConfigInsertTask(written), 1u);
  EXPECT_EQ(StreamBytes({"Tasks", "T1", "Name"}), "");
  CTaskConfig read;
  ASSERT_EQ(ConfigReadTask(1, read), 0u);
  EXPECT_EQ(read.GetName(), "");
}

// Zero-length holiday and flag streams leave the caller's two holidays and flag as they were,
// while a stream that holds something overwrites, as the default name "TASK" replacing the
// sample's shows.
TEST_F(TaskStorageTest, EmptyHolidaysAndFlagLeaveTheCallersValues) {
  CTaskConfig written;
  ASSERT_EQ(ConfigInsertTask(written), 1u);
  PutStream({"Tasks", "T1", "Exclusions", "UseGlobalHolidaysFlag"}, "");
  CTaskConfig read = SampleTask();
  ASSERT_EQ(ConfigReadTask(1, read), 0u);
  EXPECT_EQ(read.GetExclus().Fetes.GetCount(), 2);
  EXPECT_EQ(read.GetGlobalHolidaysFlag(), 1u);
  EXPECT_EQ(read.GetName(), "TASK");
}

// One stream to plant, and the Freq, Hours and Week record bytes expected after the read; an empty
// expectation goes unchecked.
struct RecordCase {
  const char* what;
  std::vector<std::string> path;  // of the stream, below the task storage
  std::string bytes;
  std::string freq, hours, week;  // expected record bytes after the read
};

// A short stream is read over the start of the reader's record and leaves the rest; a long one is
// cut at the record size. For example, a Week of the single word 1 over the default gives 1, 0, 0,
// 0, 0, 1, 1. An empty Freq leaves the default record 1, 0, 0, 0, 0, 0, 0.
TEST_F(TaskStorageTest, RecordStreamsReadOverTheShortStreamRecord) {
  PutStream({"Tasks", "NoCurrentTask"}, "1");
  const RecordCase cases[] = {
      {"short Freq", {"Freq"}, Words({0}), Words({0, 0, 0, 0, 0, 0, 0}), "", ""},
      {"long Freq", {"Freq"}, Words({0, 1, 2, 3, 4, 5, 6, 7, 8}), Words({0, 1, 2, 3, 4, 5, 6}), "", ""},
      {"empty Freq", {"Freq"}, "", Words({1, 0, 0, 0, 0, 0, 0}), "", ""},
      {"Monday-only Week", {"Exclusions", "Week"}, Words({1, 0, 0, 0, 0, 0, 0}), "", "",
       Words({1, 0, 0, 0, 0, 0, 0})},
      {"short Week", {"Exclusions", "Week"}, Words({1}), "", "", Words({1, 0, 0, 0, 0, 1, 1})},
      {"short Hours", {"Exclusions", "Hours"}, Words({8, 9}), "", Words({8, 9, 0, 0, 0, 0}), ""},
      {"Hours in the task storage itself", {"Hours"}, Words({1, 2, 3, 4, 5, 6}), "", Words({1, 2, 3, 4, 5, 6}), ""},
  };
  for (const RecordCase& c : cases) {
    SCOPED_TRACE(c.what);
    CTaskConfig written;
    ASSERT_EQ(ConfigModifyTask(1, written), 0u);
    std::vector<std::string> path = {"Tasks", "T1"};
    path.insert(path.end(), c.path.begin(), c.path.end());
    PutStream(path, c.bytes);
    // That "Hours" is then the task's only one.
    if (c.path == std::vector<std::string>{"Hours"}) RemoveElement({"Tasks", "T1", "Exclusions", "Hours"});
    CTaskConfig read;
    ASSERT_EQ(ConfigReadTask(1, read), 0u);
    if (!c.freq.empty()) {
      EXPECT_EQ(AsString(FreqRecordBytes(read.GetFreq())), c.freq);
    }
    if (!c.hours.empty()) {
      EXPECT_EQ(AsString(HoursRecordBytes(read.GetExclus().Hours)), c.hours);
    }
    if (!c.week.empty()) {
      EXPECT_EQ(AsString(WeekRecordBytes(read.GetExclus().Week)), c.week);
    }
  }
}

// Values are matched by exact name at any depth below the task storage: the Path three storages
// down is read, "Comment" and lower-case "name" are passed over, and the name stays "TASK".
TEST_F(TaskStorageTest, ValuesAreFoundAtAnyDepthAndUnknownNamesIgnored) {
  PutStream({"Tasks", "NoCurrentTask"}, "5");
  PutStream({"Tasks", "T5", "Extra", "Deeper", "Path"}, Stored("/deep"));
  PutStream({"Tasks", "T5", "Comment"}, Stored("ignored"));
  PutStream({"Tasks", "T5", "name"}, Stored("lower case is another name"));
  CTaskConfig read;
  ASSERT_EQ(ConfigReadTask(5, read), 0u);
  EXPECT_EQ(read.GetName(), "TASK");
  EXPECT_EQ(read.GetPath(), "/deep");
}

// Modify changes the task storage in place; whatever the storage held
// before, it ends exactly as a fresh write of the task leaves it: values
// that get longer, shorter or stay, and elements that are stale, missing,
// of the other kind or named in another case.
TEST_F(TaskStorageTest, ModifyLeavesTheStorageAsAFreshWriteWould) {
  // new_task differs in name length, path, empty arguments, activity and frequency, so values
  // grow, shrink, empty and stay.
  CTaskConfig old_task = SampleTask();
  CTaskConfig new_task = SampleTask();
  new_task.SetName("Backup \xE9t\xE9, renamed to a longer name");
  new_task.SetPath("/bin/cp");
  new_task.SetArgLine("");
  new_task.SetIsActive(0);
  FREQUENCE freq(1, 0, repeter_jour(0, 0, 0, 0), repeter_mois(0));
  new_task.SetFreq(&freq);
  ASSERT_EQ(ConfigInsertTask(new_task), 1u);
  // The listing left by insert is the reference that every modified storage must match exactly,
  // enumeration order included.
  const std::string fresh = Listing({"Tasks", "T1"});

  // Damage planted in task 2 after it holds the old task: elements are removed first, then streams
  // are put, with paths taken below T2.
  struct Case {
    const char* what;
    std::vector<std::vector<std::string>> removed;
    std::vector<std::pair<std::vector<std::string>, std::string>> put;
  };
  const Case cases[] = {
      {"values only", {}, {}},
      {"stale streams", {}, {{{"Stale"}, Stored("x")}, {{"Exclusions", "Stale"}, ""}}},
      {"a stale storage", {}, {{{"Extra", "Deeper", "Path"}, Stored("/deep")}}},
      {"a name in another case", {{"Name"}}, {{{"NAME"}, Stored("upper")}}},
      {"the other kind", {{"Path"}, {"Exclusions"}}, {{{"Path", "Inner"}, ""}, {{"Exclusions"}, "x"}}},
      {"missing elements", {{"Dir"}, {"Script"}}, {}},
      {"longer values", {}, {{{"Name"}, Stored(std::string(300, 'n').c_str())}, {{"Freq"}, std::string(40, 'f')}}},
  };
  const auto in_task_2 = [](const std::vector<std::string>& path) {
    std::vector<std::string> full = {"Tasks", "T2"};
    full.insert(full.end(), path.begin(), path.end());
    return full;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Only task 1 exists, so this first modify of 2 creates the storage; the counter stays at 1,
    // as checked after the loop.
    ASSERT_EQ(ConfigModifyTask(2, old_task), 0u);
    for (const auto& path : c.removed) RemoveElement(in_task_2(path));
    for (const auto& [path, bytes] : c.put) PutStream(in_task_2(path), bytes);
    ASSERT_EQ(ConfigModifyTask(2, new_task), 0u);
    EXPECT_EQ(Listing({"Tasks", "T2"}), fresh);
    // A second modify with equal values must end identically.
    ASSERT_EQ(ConfigModifyTask(2, new_task), 0u);
    EXPECT_EQ(Listing({"Tasks", "T2"}), fresh) << "modified to the same values";
  }
  EXPECT_EQ(Counter(), "1");

  // A value that grows past the small-stream size, then shrinks back.
  CTaskConfig long_task = new_task;
  long_task.SetName(CString(std::string(3000, 'L').c_str()));
  // Insert gives task 3 the long name as the reference that task 2 must match after modify grows
  // it; shrinking it back must then match the first reference again.
  ASSERT_EQ(ConfigInsertTask(long_task), 3u);
  ASSERT_EQ(ConfigModifyTask(2, long_task), 0u);
  EXPECT_EQ(Listing({"Tasks", "T2"}), Listing({"Tasks", "T3"}));
  ASSERT_EQ(ConfigModifyTask(2, new_task), 0u);
  EXPECT_EQ(Listing({"Tasks", "T2"}), fresh);
}

// A stale element whose name 8-bit text cannot give is still removed: the
// storage is then written afresh.
TEST_F(TaskStorageTest, ModifyRemovesAnElementNamedBeyondLatin1) {
  CTaskConfig task = SampleTask();
  ASSERT_EQ(ConfigInsertTask(task), 1u);
  const std::string fresh = Listing({"Tasks", "T1"});
  // The stream named with the single character U+03A9, which 8-bit text cannot give, is planted
  // first in T1 itself and then in its Script storage.
  for (const std::vector<std::string>& where : {std::vector<std::string>{}, std::vector<std::string>{"Script"}}) {
    {
      // The root is held only inside this block, because another opener makes store calls fail.
      ComPtr<IStorage> root = OpenRoot();
      std::vector<std::string> path = {"Tasks", "T1"};
      path.insert(path.end(), where.begin(), where.end());
      const StoragePath storage = Storage(root.Get(), path);
      ASSERT_TRUE(storage);
      const WCHAR omega[] = {0x03A9, 0};
      ComPtr<IStream> stream;
      ASSERT_EQ(storage->CreateStream(omega, 0x1012, 0, 0, stream.Receive()), S_OK);
      // The stream is released and the root committed, so the planted element is in the file
      // before modify opens it.
      stream.Reset();
      ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    }
    ASSERT_NE(Listing({"Tasks", "T1"}), fresh);
    ASSERT_EQ(ConfigModifyTask(1, task), 0u);
    EXPECT_EQ(Listing({"Tasks", "T1"}), fresh);
  }
}

// A storage "t3" differs from "T3" only in case; after modify of 3 no "t3" remains, 3 is listed
// once, and the read gives the new task.
TEST_F(TaskStorageTest, ModifyOfAStorageNamedInAnotherCaseGivesItsOwnName) {
  PutStream({"Tasks", "NoCurrentTask"}, "3");
  PutStream({"Tasks", "t3", "Name"}, Stored("lower case"));
  CTaskConfig task = SampleTask();
  ASSERT_EQ(ConfigModifyTask(3, task), 0u);
  EXPECT_EQ(Listing({"Tasks"}).find("t3"), std::string::npos) << Listing({"Tasks"});
  EXPECT_EQ(AllIds(), (std::vector<LONG>{3}));
  CTaskConfig read;
  ASSERT_EQ(ConfigReadTask(3, read), 0u);
  EXPECT_EQ(read.GetName(), task.GetName());
}

// Modify of a number with no storage creates it but leaves the counter, so the counter can fall
// below numbers in use.
TEST_F(TaskStorageTest, ModifyOfAMissingNumberCreatesItWithoutTouchingTheCounter) {
  CTaskConfig task;
  ASSERT_EQ(ConfigInsertTask(task), 1u);
  EXPECT_EQ(ConfigModifyTask(7, task), 0u);
  EXPECT_EQ(Counter(), "1");
  EXPECT_EQ(AllIds(), (std::vector<LONG>{1, 7}));
}

// Number 0 works as insert: the counter moves to 2, yet the answer is 0, the success code, rather
// than the new number.
TEST_F(TaskStorageTest, ModifyWithNumberZeroInsertsUnderTheNextNumberAndAnswersZero) {
  CTaskConfig task;
  ASSERT_EQ(ConfigInsertTask(task), 1u);
  EXPECT_EQ(ConfigModifyTask(0, task), 0u);
  EXPECT_EQ(Counter(), "2");
  EXPECT_EQ(AllIds(), (std::vector<LONG>{1, 2}));
}

// With the counter at 1 and task 2 made by modify, insert skips 2, gives 3, and task 2 keeps its
// name.
TEST_F(TaskStorageTest, ModifyAboveCounterIsNeverReplacedByInsert) {
  CTaskConfig task;
  ASSERT_EQ(ConfigInsertTask(task), 1u);
  CTaskConfig kept;
  kept.SetName("made by modify");
  ASSERT_EQ(ConfigModifyTask(2, kept), 0u);
  EXPECT_EQ(ConfigInsertTask(task), 3u);
  EXPECT_EQ(Counter(), "3");
  CTaskConfig read;
  ASSERT_EQ(ConfigReadTask(2, read), 0u);
  EXPECT_EQ(read.GetName(), "made by modify");
}

// Delete leaves the counter alone, so after deleting 2 the next insert gives 3.
TEST_F(TaskStorageTest, DeletedNumbersAreNotHandedOutAgain) {
  CTaskConfig task;
  ASSERT_EQ(ConfigInsertTask(task), 1u);
  ASSERT_EQ(ConfigInsertTask(task), 2u);
  EXPECT_EQ(ConfigDeleteTask(2), 0u);
  EXPECT_EQ(AllIds(), (std::vector<LONG>{1}));
  EXPECT_EQ(ConfigInsertTask(task), 3u);
}

// With only the counter under Tasks the list is null; once task storages exist, their numbers come
// from the names after "T", and the counter stream is left out.
TEST_F(TaskStorageTest, ListGivesEveryTaskStorageAndSkipsTheCounter) {
  CreateRoot();
  PutStream({"Tasks", "NoCurrentTask"}, "12");
  EXPECT_EQ(ConfigGetAllTaskIDs(), nullptr);
  PutStream({"Tasks", "T3", "Name"}, "");
  PutStream({"Tasks", "T12", "Name"}, "");
  EXPECT_EQ(AllIds(), (std::vector<LONG>{3, 12}));
}

// A storage whose name reads as zero after the T is left out, yet the list is an array ended by 0
// rather than null; removal also accepts null.
TEST_F(TaskStorageTest, ListOfStoragesThatAllGiveZeroIsEmptyNotNull) {
  PutStream({"Tasks", "NoCurrentTask"}, "0");
  PutStream({"Tasks", "Tx", "Name"}, "");
  LONG* ids = ConfigGetAllTaskIDs();
  ASSERT_NE(ids, nullptr);
  EXPECT_EQ(ids[0], 0);
  ConfigRemoveAllIDs(ids);
  ConfigRemoveAllIDs(nullptr);
}

// In a file with no "Tasks" storage, read, delete and modify fail with 1 and list gives null, none
// of them creating it; only insert creates it.
TEST_F(TaskStorageTest, WithoutTasksOnlyInsertCreatesIt) {
  CreateRoot();
  CTaskConfig task;
  EXPECT_EQ(ConfigReadTask(1, task), 1u);
  EXPECT_EQ(ConfigDeleteTask(1), 1u);
  EXPECT_EQ(ConfigModifyTask(1, task), 1u);
  EXPECT_EQ(ConfigGetAllTaskIDs(), nullptr);
  EXPECT_EQ(StreamBytes({"Tasks", "NoCurrentTask"}), "<none>");
  EXPECT_EQ(ConfigInsertTask(task), 1u);
}

// Where "Tasks" is a stream, insert fails with 1 and leaves the stream's bytes as they were.
TEST_F(TaskStorageTest, TasksThatCannotBeOpenedIsNeverMadeAfresh) {
  PutStream({"Tasks"}, "not a storage");
  CTaskConfig task;
  EXPECT_EQ(ConfigInsertTask(task), 1u);
  EXPECT_EQ(StreamBytes({"Tasks"}), "not a storage");
}

// A "Tasks" storage without its counter makes insert fail before writing, so task 5 remains the
// only one.
TEST_F(TaskStorageTest, TasksWithoutCounterFailsInsertBeforeWriting) {
  PutStream({"Tasks", "T5", "Name"}, "");
  CTaskConfig task;
  EXPECT_EQ(ConfigInsertTask(task), 1u);
  EXPECT_EQ(AllIds(), (std::vector<LONG>{5}));
}

// A failed read leaves the caller's task untouched, the last-run value included.
TEST_F(TaskStorageTest, ReadOfAMissingTaskFailsAndChangesNothing) {
  CTaskConfig task;
  ASSERT_EQ(ConfigInsertTask(task), 1u);
  CTaskConfig read = SampleTask();
  read.LastRunValue = 77;
  EXPECT_EQ(ConfigReadTask(2, read), 1u);
  EXPECT_EQ(read.GetName(), SampleTask().GetName());
  EXPECT_EQ(read.LastRunValue, 77);
}

// Delete of a number with no storage answers success and removes nothing.
TEST_F(TaskStorageTest, DeleteOfAMissingTaskSucceeds) {
  CTaskConfig task;
  ASSERT_EQ(ConfigInsertTask(task), 1u);
  EXPECT_EQ(ConfigDeleteTask(9), 0u);
  EXPECT_EQ(AllIds(), (std::vector<LONG>{1}));
}

}  // namespace
}  // namespace zrsched
