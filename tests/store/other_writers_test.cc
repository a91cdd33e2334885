// Settings files written by other implementations of the compound file
// format read back through the store.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "store/store_test_support.h"
#include "store/value_encoding.h"
#include "support/shared_fixtures.h"
#include "zrsched/config_store.h"

namespace zrsched {
namespace {

using nlohmann::json;
using testing::WriteFileBytes;

// Resolved once, when the program starts; the first test skips when this folder holds no settings
// file, so the suite runs without the shared fixtures.
const std::filesystem::path kFixtures = SharedFixturesDir();

// JSON texts are Unicode; the store's texts are ISO 8859-1 bytes.
std::string Latin1(const json& value) {
  // Assumes each non-ASCII character is a two-byte UTF-8 sequence, that is, a code point below
  // U+0100, so every such character becomes exactly one store byte.
  std::string latin1;
  const std::string utf8 = value.get<std::string>();
  for (size_t i = 0; i < utf8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    if (byte < 0x80) {
      latin1.push_back(static_cast<char>(byte));
    } else {
      // The lead byte's low two bits become the top two bits and the continuation byte gives the
      // other six: "é" as C3 A9 gives (0x03 << 6) | 0x29 = 0xE9. The ++i consumes the continuation
      // byte.
      latin1.push_back(static_cast<char>(((byte & 0x03) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F)));
    }
  }
  return latin1;
}

// Each overload flattens a record in the order the fixture's JSON arrays list it ("Freq", "Hours",
// "Week"), so one comparison checks the whole record and any change of order breaks the match.
std::vector<unsigned> Words(const FREQUENCE& f) {
  return {f.onceFlag, f.startupFlag, f.dayRepeat.days, f.dayRepeat.hours, f.dayRepeat.minutes,
          f.dayRepeat.seconds, f.monthRepeat.months};
}
std::vector<unsigned> Words(const ne_pas_entre& h) {
  return {h.fromHour, h.fromMinute, h.fromSecond, h.toHour, h.toMinute, h.toSecond};
}
std::vector<unsigned> Words(const semaine& w) {
  return {w.monday, w.tuesday, w.wednesday, w.thursday, w.friday, w.saturday, w.sunday};
}

class OtherWritersTest : public testing::StoreTest {};

// Each field is compared with its JSON key streamed after it, so a failure names the field. The
// two lists are fetched first because their getters fill an out-parameter.
void ExpectScheduler(const json& expected, CSchedConfig& read) {
  CString holidays, mail_tasks;
  read.GetHolidayListToString(holidays);
  read.GetMailTaskListToString(mail_tasks);
  const std::pair<const char*, CString> fields[] = {
      {"Icone", read.GetStrIcone()},         {"Delai", read.GetStrDelai()},
      {"Timeout", read.GetStrTimeout()},     {"Holiday", holidays},
      {"DefUser", read.GetDefUser()},        {"DefDom", read.GetDefDom()},
      {"DefPass", read.GetDefPass()},        {"MailServer", read.GetMailServer()},
      {"MailPort", read.GetStrMailPort()},   {"MailAuth", read.GetStrMailAuth()},
      {"MailUser", read.GetMailUser()},      {"MailPass", read.GetMailPass()},
      {"MailTaskType", read.GetStrMailNotificationType()}, {"MailTaskList", mail_tasks},
  };
  for (const auto& [name, value] : fields) EXPECT_EQ(value.Str(), Latin1(expected.at(name))) << name;
}

// callers_holidays is the list the caller put on the task before reading it; it is expected back
// wherever the fixture's "Fetes" is null.
void ExpectTask(const json& expected, CTaskConfig& read, const CString& callers_holidays) {
  const std::pair<const char*, CString> texts[] = {
      {"Name", read.GetName()},         {"Path", read.GetPath()},
      {"ArgLine", read.GetArgLine()},   {"Dir", read.GetDir()},
      {"DateHour", read.GetDateHour()}, {"SpecUserName", read.GetSpecUser()},
      {"SpecUserDom", read.GetSpecDom()}, {"SpecUserPass", read.GetSpecPass()},
      {"ScriptName", read.GetScrName()},
  };
  for (const auto& [name, value] : texts) EXPECT_EQ(value.Str(), Latin1(expected.at(name))) << name;
  const std::pair<const char*, unsigned> numbers[] = {
      {"IsScript", read.GetIsRob()},          {"IsInteractive", read.GetIsInteractive()},
      {"IsActive", read.GetIsActive()},       {"CurrSession", read.GetCurrSession()},
      {"WndMode", read.GetWindMode()},        {"Lance", read.GetLanceTask()},
      {"WaitTime", read.GetWaitFinish()},     {"ScriptRap", read.GetRap()},
      {"ScriptTypeRap", read.GetTypeRap()},   {"ScriptModeRap", read.GetModeRap()},
      {"ScreenSaver", read.GetScreenSaver()}, {"GlobalHolidaysFlag", read.GetGlobalHolidaysFlag()},
      {"FreqType", read.GetFreq().GetFreqType()},
  };
  for (const auto& [name, value] : numbers) EXPECT_EQ(value, expected.at(name).get<unsigned>()) << name;
  EXPECT_EQ(Words(read.GetFreq()), expected.at("Freq").get<std::vector<unsigned>>());
  EXPECT_EQ(Words(read.GetExclus().Hours), expected.at("Hours").get<std::vector<unsigned>>());
  EXPECT_EQ(Words(read.GetExclus().Week), expected.at("Week").get<std::vector<unsigned>>());
  CString holidays;
  read.GetFeteDate(holidays);
  const json& fetes = expected.at("Fetes");
  // A null "Fetes" means the read must leave the task's holiday list as the caller set it;
  // otherwise the stored list must replace it.
  EXPECT_EQ(holidays.Str(), fetes.is_null() ? callers_holidays.Str() : Latin1(fetes));
}

TEST_F(OtherWritersTest, SettingsFileOfAnotherImplementationReadsAsExpected) {
  if (!std::filesystem::exists(kFixtures / "settings" / "ZrSched.par")) {
    GTEST_SKIP() << "no settings file of another implementation in " << kFixtures;
  }
  // copy_file keeps the fixture's mode, and the write bit is added so the copy is writable even
  // when the fixture is read-only.
  std::filesystem::copy_file(kFixtures / "settings" / "ZrSched.par", SettingsPath());
  std::filesystem::permissions(SettingsPath(), std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
  const json expected = json::parse(std::ifstream(kFixtures / "settings" / "ZrSched.expected.json"));

  CSchedConfig scheduler;
  ASSERT_EQ(ConfigReadScheduler(scheduler), 0u);
  ExpectScheduler(expected.at("scheduler"), scheduler);

  LONG* ids = ConfigGetAllTaskIDs();
  ASSERT_NE(ids, nullptr);
  std::vector<LONG> listed;
  // The list ends at a zero id. It is copied out before ConfigRemoveAllIDs releases it, and then
  // compared in stored order.
  for (LONG* id = ids; *id; ++id) listed.push_back(*id);
  ConfigRemoveAllIDs(ids);
  EXPECT_EQ(listed, expected.at("task_ids").get<std::vector<LONG>>());

  // The last byte is above 0x7F, so the comparison also shows whether an 8-bit byte survives
  // untouched.
  const CString callers_holidays = "31/12/1999\xA0";
  // items() gives the task numbers as strings, hence the stoul for ConfigReadTask.
  for (const auto& [number, fields] : expected.at("tasks").items()) {
    SCOPED_TRACE("task " + number);
    CTaskConfig task;
    task.SetFeteDate(callers_holidays);
    ASSERT_EQ(ConfigReadTask(static_cast<unsigned>(std::stoul(number)), task), 0u);
    ExpectTask(fields, task, callers_holidays);
  }
}

// Packing runs the host's gsf program through a POSIX shell.
#ifndef _WIN32
// Lays out a settings tree as folders and files and packs it with libgsf.
class GsfSettingsFile {
 public:
  // Put lays out one file per stream under dir_, creating its folders. Pack then runs gsf from
  // inside dir_ so that Scheduler and Tasks become the top-level storages. It reports success only
  // when the shell exits with status 0, and its output is discarded.
  explicit GsfSettingsFile(std::filesystem::path dir) : dir_(std::move(dir)) {}
  void Put(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories((dir_ / path).parent_path());
    WriteFileBytes(dir_ / path, bytes);
  }
  bool Pack(const std::filesystem::path& target) const {
    const std::string command = "cd '" + dir_.string() + "' && gsf createole '" + target.string() +
                                "' Scheduler Tasks >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
  }

 private:
  std::filesystem::path dir_;
};

// Builds a file with another library: task 4 is read back, then a new insert must take the next
// number after the stored counter.
TEST_F(OtherWritersTest, SettingsFileWrittenByLibgsfReadsAndTakesNewTasks) {
  GsfSettingsFile tree(root_ / "tree");
  tree.Put("Scheduler/Icone", EncodeValue("3"));
  tree.Put("Scheduler/Default_User/MailServer", EncodeValue("mail.example.org"));
  // The counter is written as bare text, unlike the values passed through EncodeValue.
  tree.Put("Tasks/NoCurrentTask", "4");
  tree.Put("Tasks/T4/Name", EncodeValue("from gsf"));
  tree.Put("Tasks/T4/Exclusions/Week", std::string("\x01\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 28));
  ASSERT_TRUE(tree.Pack(SettingsPath()));

  CSchedConfig scheduler;
  ASSERT_EQ(ConfigReadScheduler(scheduler), 0u);
  EXPECT_EQ(scheduler.GetIcone(), 3u);
  EXPECT_EQ(scheduler.GetMailServer(), "mail.example.org");
  CTaskConfig task;
  ASSERT_EQ(ConfigReadTask(4, task), 0u);
  EXPECT_EQ(task.GetName(), "from gsf");
  EXPECT_EQ(Words(task.GetExclus().Week), (std::vector<unsigned>{1, 0, 0, 0, 0, 0, 0}));
  // NoCurrentTask holds 4, the last number used, so the insert gets 5, and reading 5 back shows
  // that the store can add to a file it did not write.
  EXPECT_EQ(ConfigInsertTask(task), 5u);
  CTaskConfig again;
  ASSERT_EQ(ConfigReadTask(5, again), 0u);
  EXPECT_EQ(again.GetName(), "from gsf");
}
#endif

}  // namespace
}  // namespace zrsched
