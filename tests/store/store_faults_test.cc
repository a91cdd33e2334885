// Every store operation, with each of its file calls made to fail in turn:
// whatever the failure, the operation answers truthfully, the settings
// file holds what it held before or what the operation makes of it, and so
// does the last-run file for its next reader (which completes its
// journal); an operation that answers success leaves both files as it
// makes them. Nothing hangs and nothing is set aside.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/boot_identity.h"
#include "platform/posix/files/file_calls.h"
#include "store/last_run/journal.h"
#include "store/last_run/last_run_file.h"
#include "store/store_frame.h"
#include "store/store_test_support.h"
#include "support/datagram_listener.h"
#include "support/environment_variable.h"
#include "zrsched/config_store.h"

namespace zrsched::testing {
namespace {

// The whole tree below storage, every stream with its bytes.
std::string TreeText(IStorage* storage, const std::string& indent = "") {
  ComPtr<IEnumSTATSTG> elements;
  if (FAILED(storage->EnumElements(0, nullptr, 0, elements.Receive()))) return indent + "<unreadable>\n";
  std::string text;
  STATSTG element{};
  while (elements->Next(1, &element, nullptr) == S_OK) {
    const std::u16string name = element.pwcsName;
    CoTaskMemFree(element.pwcsName);
    text += indent + WideToAnsi(name.c_str()).GetString();
    if (element.type == STGTY_STORAGE) {
      ComPtr<IStorage> child;
      if (FAILED(storage->OpenStorage(name.c_str(), nullptr, 0x10, nullptr, 0, child.Receive()))) {
        return text + " <unopenable>\n";
      }
      text += "/\n" + TreeText(child.Get(), indent + "  ");
      continue;
    }
    ComPtr<IStream> stream;
    if (FAILED(storage->OpenStream(name.c_str(), nullptr, 0x10, 0, stream.Receive()))) {
      return text + " <unopenable>\n";
    }
    char bytes[512];
    ULONG read = 0;
    text += " =";
    while (SUCCEEDED(stream->Read(bytes, sizeof bytes, &read)) && read > 0) text.append(bytes, read);
    text += "\n";
  }
  return text;
}

// What the store holds, in its two files.
struct Holdings {
  std::string settings;
  std::string last_runs;
  bool operator==(const Holdings&) const = default;
};

struct Operation {
  const char* name;
  // Runs the operation; true when it answered success.
  std::function<bool()> run;
  // Brings the files to the state the operation starts from, if not as set
  // up.
  std::function<void(const std::filesystem::path& last_runs)> prepare = nullptr;
  // Whether the last-run file is replaced: a replacement whose folder could
  // not be synced is in place, not durable, and answered as a failure.
  bool replaces_last_runs = false;
};

bool WriteLastRun(unsigned int id, time_t time) {
  CTaskConfig t = SampleTask("first");
  t.LastRunTime = CTime(time);
  return ConfigWriteTaskLRI(id, t) == 0u;
}

// A journal whose every slot is taken, so that the next write starts it
// again.
void FillJournal(const std::filesystem::path&) {
  for (size_t i = 0; i < kJournalSlots; ++i) ASSERT_TRUE(WriteLastRun(1, 1600000000 + static_cast<time_t>(i)));
}

// A journal whose last entry is not in the file, as a power cut that lost
// the record's write leaves it, found after the restart.
void LeaveJournalPending(const std::filesystem::path& last_runs) {
  const std::string before = ReadFileBytes(last_runs);
  ASSERT_TRUE(WriteLastRun(2, 1600000000));
  std::fstream file(last_runs, std::ios::binary | std::ios::in | std::ios::out);
  file.write(before.data(), static_cast<std::streamsize>(before.size()));
  PretendRestartForTesting();
}

std::vector<Operation> Operations() {
  return {
      {"insert", [] { CTaskConfig t = SampleTask("third"); return ConfigInsertTask(t) == 3u; }},
      {"modify", [] { CTaskConfig t = SampleTask("renamed"); return ConfigModifyTask(1, t) == 0u; }},
      {"delete", [] { return ConfigDeleteTask(1) == 0u; }, nullptr, true},
      {"write scheduler",
       [] {
         CSchedConfig config;
         config.SetMailServer("smtp.example.org");
         config.SetDelai(45);
         return ConfigWriteScheduler(config) == 0u;
       }},
      {"write last run", [] { return WriteLastRun(2, 1800000000); }},
      {"write a new task's last run", [] { return WriteLastRun(3, 1800000000); }},
      {"write last run into a full journal", [] { return WriteLastRun(2, 1800000000); }, FillJournal},
      {"write last run after a pending journal entry", [] { return WriteLastRun(1, 1800000000); },
       LeaveJournalPending},
      {"read task after a pending journal entry",
       [] {
         CTaskConfig t = SampleTask("caller's");
         return ConfigReadTask(2, t) == 0u && t.LastRunTime.GetTime() == 1600000000;
       },
       LeaveJournalPending},
      {"delete after a pending journal entry", [] { return ConfigDeleteTask(1) == 0u; }, LeaveJournalPending, true},
      {"delete into a full journal", [] { return ConfigDeleteTask(1) == 0u; }, FillJournal, true},
      // A read answers success only with the values stored, and a failing
      // one leaves the caller's values as they were.
      {"read task",
       [] {
         CTaskConfig t = SampleTask("caller's");
         t.LastRunValue = 3;
         if (ConfigReadTask(1, t) == 0u) return t.GetName() == "first" && t.LastRunValue == 7;
         EXPECT_EQ(t.GetName(), "caller's");
         return false;
       }},
      {"read scheduler",
       [] {
         CSchedConfig config;
         config.SetMailServer("caller's");
         if (ConfigReadScheduler(config) == 0u) return config.GetMailServer() == "mail.example.org";
         EXPECT_EQ(config.GetMailServer(), "caller's");
         return false;
       }},
      {"list",
       [] {
         LONG* ids = ConfigGetAllTaskIDs();
         const bool listed = ids && ids[0] == 1 && ids[1] == 2 && ids[2] == 0;
         ConfigRemoveAllIDs(ids);
         return listed;
       }},
  };
}

struct FaultKind {
  const char* name;
  int error;
  bool short_count;
};

constexpr FaultKind kFaultKinds[] = {
    {"EIO", EIO, false},   {"ENOSPC", ENOSPC, false}, {"EACCES", EACCES, false},
    {"EFBIG", EFBIG, false}, {"short count", EIO, true},
};

class StoreFaultsTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    WriteSampleSettings();
    baseline_settings_ = ReadFileBytes(SettingsPath());
    baseline_last_runs_ = ReadFileBytes(LastRunPath());
  }
  void TearDown() override { files::ClearFault(); }

  // Puts both files back as the set-up left them, without a log or a
  // journal, then as op starts from.
  void Restore(const Operation& op) {
    std::filesystem::remove(SettingsPath().string() + "-log");
    std::filesystem::remove(LastRunPath().string() + ".journal");
    WriteFileBytes(SettingsPath(), baseline_settings_);
    WriteFileBytes(LastRunPath(), baseline_last_runs_);
    if (op.prepare) op.prepare(LastRunPath());
  }

  Holdings Hold() const {
    ComPtr<IStorage> root = TryOpenRoot();
    return {root ? TreeText(root.Get()) : "<no file>", ReadFileBytes(LastRunPath())};
  }

  // The last-run file once the next reader has completed its journal.
  std::string LastRunsAfterTheNextRead() const {
    CTaskConfig task;
    EXPECT_EQ(RunStoreOperation([&] {
                ReadTaskLRI(1, task);
                return kStoreSuccess;
              }),
              0u);
    return ReadFileBytes(LastRunPath());
  }

  // Files beside the settings file that hold someone's settings aside.
  int KeptAside() const {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(root_ / "Config")) {
      count += entry.path().filename().string().find(".damaged-") != std::string::npos;
    }
    return count;
  }

  // The holdings after op runs on the restored files without a fault.
  Holdings Outcome(const Operation& op) {
    Restore(op);
    EXPECT_TRUE(op.run()) << op.name;
    return Hold();
  }

  std::string baseline_settings_;
  std::string baseline_last_runs_;
};

TEST_F(StoreFaultsTest, EveryFailingFileCallIsAnsweredTruthfullyAndLosesNothing) {
  for (const Operation& op : Operations()) {
    const Holdings after = Outcome(op);
    Restore(op);
    const std::string last_runs_before = LastRunsAfterTheNextRead();
    Restore(op);
    const Holdings before = Hold();
    for (const FaultKind& kind : kFaultKinds) {
      for (const bool persistent : {false, true}) {
        for (long call = 1;; ++call) {
          Restore(op);
          files::InjectFault({call, kind.error, kind.short_count, persistent});
          const bool answered_success = op.run();
          const bool fired = files::FaultFired();
          files::ClearFault();
          const std::string where = std::string(op.name) + ", " + kind.name + (persistent ? " from" : " at") +
                                    " call " + std::to_string(call);
          const Holdings held = Hold();
          // A failure can leave a record half written, or not written, with
          // the journal that makes it: the next reader sees it whole.
          const std::string last_runs = LastRunsAfterTheNextRead();
          if (answered_success) {
            EXPECT_EQ(held.settings, after.settings) << where << ": answered success";
            EXPECT_EQ(last_runs, after.last_runs) << where << ": answered success";
          } else {
            EXPECT_TRUE(held.settings == before.settings || held.settings == after.settings) << where;
            // A change answered as failed is never made later, unless every
            // call failed from then on, leaving nothing to undo it with.
            const bool may_show = persistent || op.replaces_last_runs;
            EXPECT_TRUE(last_runs == last_runs_before || (may_show && last_runs == after.last_runs)) << where;
          }
          EXPECT_EQ(KeptAside(), 0) << where;
          if (!fired) break;
          ASSERT_LT(call, 1000) << where << ": the operation never ends";
        }
      }
    }
  }
}

// Starting with no settings file, so that the operation makes one: what
// it answered and whether the new file is left, when the call-th file call
// fails (once, or from then on).
struct NewFileOutcome {
  bool answered_success;
  bool file_left;
  bool fired;
};

class NewSettingsFileFaultsTest : public StoreTest {
 protected:
  void TearDown() override { files::ClearFault(); }

  NewFileOutcome WriteSchedulerWithFault(long call, bool persistent) const {
    std::filesystem::remove(SettingsPath());
    std::filesystem::remove(SettingsPath().string() + "-log");
    files::InjectFault({call, EIO, false, persistent});
    CSchedConfig config;
    config.SetMailServer("mail.example.org");
    const bool answered_success = ConfigWriteScheduler(config) == 0u;
    const bool fired = files::FaultFired();
    files::ClearFault();
    return {answered_success, std::filesystem::exists(SettingsPath()), fired};
  }
};

// The new file is on disk before its access is restricted to the
// scheduler's accounts; when the restriction fails, the file is taken away
// again and the operation fails: the next one would otherwise use a file
// open to anyone, passwords and all. So among the calls that fail once,
// after the first one whose failure leaves the new file there comes one
// (the restriction's) whose failure leaves none. When every call fails from
// that one on, the removal fails too: the operation still fails, and the
// file that stays is reported to the event log.
TEST_F(NewSettingsFileFaultsTest, ANewFileWhoseAccessCouldNotBeRestrictedIsRemovedOrReported) {
  long appeared = 0;
  long restriction = 0;
  for (long call = 1; restriction == 0; ++call) {
    const NewFileOutcome outcome = WriteSchedulerWithFault(call, false);
    ASSERT_TRUE(outcome.fired) << "no call after the new file's creation took it away";
    if (outcome.answered_success) continue;
    if (outcome.file_left && appeared == 0) appeared = call;
    if (!outcome.file_left && appeared != 0) restriction = call;
  }

  const std::string log = (root_ / "system-log").string();
  DatagramListener system_log(log);
  ASSERT_TRUE(system_log.bound());
  SetEnvironmentValue("ZRSCHED_SYSLOG_SOCKET", log.c_str());
  const NewFileOutcome outcome = WriteSchedulerWithFault(restriction, true);
  RemoveEnvironmentValue("ZRSCHED_SYSLOG_SOCKET");
  EXPECT_FALSE(outcome.answered_success);
  EXPECT_TRUE(outcome.file_left);
  const std::optional<std::string> entry = system_log.Receive(1000);
  ASSERT_TRUE(entry.has_value());
  EXPECT_NE(entry->find(SettingsPath().string() + " could neither be restricted"), std::string::npos) << *entry;
}

}  // namespace
}  // namespace zrsched::testing
