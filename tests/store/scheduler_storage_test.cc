#include "store/scheduler_storage.h"

#include <gtest/gtest.h>

#include "store/store_frame.h"
#include "store/store_test_support.h"
#include "store/value_encoding.h"
#include "zrsched/config_store.h"

namespace zrsched {
namespace {

using testing::Bytes;

// Stored encodes text the way the store encodes a value, so streams planted with PutStream read
// like ones the store wrote.
class SchedulerStorageTest : public testing::StoreTest {
 protected:
  static std::string Stored(const char* text) { return EncodeValue(text); }
};

// Numbers 7, 8, 9, 465, 1 and 3 differ from the defaults read back in the first test (1, 2, 10,
// 25, 0, 0), and each list item ends with the 0xA0 byte.
CSchedConfig AllChanged() {
  CSchedConfig config(7, 8, 9, "user", "dom", "pass", "smtp", 465, 1, "mailer", "secret", 3);
  config.SetHolidayListFromString("01/01/2007\xA0");
  config.SetMailTaskListFromString("4\xA0" "5\xA0");
  return config;
}

// Default text fields are stored as empty streams, not left out, and a read over changed values
// resets every scalar field.
TEST_F(SchedulerStorageTest, DefaultSettingsReadBackOverChangedOnes) {
  ASSERT_EQ(ConfigWriteScheduler(CSchedConfig()), 0u);
  EXPECT_EQ(StreamBytes({"Scheduler", "Icone"}), Bytes({0xB1, 0x31, 0x00}));
  EXPECT_EQ(StreamBytes({"Scheduler", "Default_User", "MailPort"}), Bytes({0xB2, 0x31, 0xB5, 0x31, 0x00}));
  for (const char* text : {"DefUser", "DefDom", "DefPass", "MailServer", "MailUser", "MailPass", "MailTaskList"}) {
    EXPECT_EQ(StreamBytes({"Scheduler", "Default_User", text}), "") << text;
  }
  EXPECT_EQ(StreamBytes({"Scheduler", "Holiday"}), "");

  CSchedConfig read = AllChanged();
  ASSERT_EQ(ConfigReadScheduler(read), 0u);
  EXPECT_EQ(read.GetIcone(), 1u);
  EXPECT_EQ(read.GetDelai(), 2u);
  EXPECT_EQ(read.GetTimeout(), 10u);
  EXPECT_EQ(read.GetMailPort(), 25u);
  EXPECT_EQ(read.GetMailAuth(), 0);
  EXPECT_EQ(read.GetMailNotificationType(), 0u);
  EXPECT_EQ(read.GetDefUser(), "");
  EXPECT_EQ(read.GetDefPass(), "");
  EXPECT_EQ(read.GetMailServer(), "");
  EXPECT_EQ(read.GetMailPass(), "");
  // An empty list text keeps the list the object had.
  EXPECT_EQ(read.GetHolidayList().GetCount(), 1);
  EXPECT_EQ(read.GetMailTaskList().GetSize(), 2);
}

TEST_F(SchedulerStorageTest, EveryFieldRoundTrips) {
  CSchedConfig written = AllChanged();
  // A byte above 0x7F in a password checks that text is stored without loss.
  written.SetDefPass("p\xE9ss");
  ASSERT_EQ(ConfigWriteScheduler(written), 0u);
  CSchedConfig read;
  ASSERT_EQ(ConfigReadScheduler(read), 0u);
  EXPECT_EQ(read.GetIcone(), 7u);
  EXPECT_EQ(read.GetDelai(), 8u);
  EXPECT_EQ(read.GetTimeout(), 9u);
  EXPECT_EQ(read.GetDefUser(), "user");
  EXPECT_EQ(read.GetDefDom(), "dom");
  EXPECT_EQ(read.GetDefPass(), "p\xE9ss");
  EXPECT_EQ(read.GetMailServer(), "smtp");
  EXPECT_EQ(read.GetMailPort(), 465u);
  EXPECT_EQ(read.GetMailAuth(), 1);
  EXPECT_EQ(read.GetMailUser(), "mailer");
  EXPECT_EQ(read.GetMailPass(), "secret");
  EXPECT_EQ(read.GetMailNotificationType(), 3u);
  CString holidays, tasks;
  read.GetHolidayListToString(holidays);
  read.GetMailTaskListToString(tasks);
  EXPECT_EQ(holidays, "01/01/2007\xA0");
  EXPECT_EQ(tasks, "4\xA0" "5\xA0");
}

// Rewriting with an empty server must clear the stream, not keep the bytes of the earlier, longer
// value.
TEST_F(SchedulerStorageTest, EmptiedTextReadsEmptyAfterRewrite) {
  ASSERT_EQ(ConfigWriteScheduler(AllChanged()), 0u);
  CSchedConfig emptied = AllChanged();
  emptied.SetMailServer("");
  ASSERT_EQ(ConfigWriteScheduler(emptied), 0u);
  CSchedConfig read = AllChanged();
  ASSERT_EQ(ConfigReadScheduler(read), 0u);
  EXPECT_EQ(read.GetMailServer(), "");
}

// Without a storage named exactly Scheduler the read still answers 0 and leaves the caller's Icone
// of 7.
TEST_F(SchedulerStorageTest, WithoutSchedulerStorageReadChangesNothing) {
  CreateRoot();
  PutStream({"scheduler", "Icone"}, Stored("5"));  // names compare exactly
  CSchedConfig read = AllChanged();
  EXPECT_EQ(ConfigReadScheduler(read), 0u);
  EXPECT_EQ(read.GetIcone(), 7u);
}

// Twelve scalar values sit directly under Scheduler, not under Default_User, and MailTaskList
// three levels down; each still reads, numbers parse from "42", and the Unknown stream neither
// fails the read nor changes a field.
TEST_F(SchedulerStorageTest, ValuesAreFoundAtAnyDepthAndUnknownNamesIgnored) {
  CreateRoot();
  const char* names[] = {"Icone",    "Delai",    "Timeout",  "DefUser",  "DefDom",      "DefPass",     "MailServer",
                         "MailPort", "MailAuth", "MailUser", "MailPass", "MailTaskType"};
  for (const char* name : names) PutStream({"Scheduler", name}, Stored("42"));
  PutStream({"Scheduler", "Holiday"}, Stored("02/02/2002\xA0"));
  PutStream({"Scheduler", "Deeper", "Still", "MailTaskList"}, Stored("9\xA0"));
  PutStream({"Scheduler", "Unknown"}, Stored("x"));
  CSchedConfig read;
  ASSERT_EQ(ConfigReadScheduler(read), 0u);
  EXPECT_EQ(read.GetIcone(), 42u);
  EXPECT_EQ(read.GetDelai(), 42u);
  EXPECT_EQ(read.GetTimeout(), 42u);
  EXPECT_EQ(read.GetMailPort(), 42u);
  EXPECT_EQ(read.GetMailAuth(), 42);
  EXPECT_EQ(read.GetMailNotificationType(), 42u);
  for (const CString& text : {read.GetDefUser(), read.GetDefDom(), read.GetDefPass(), read.GetMailServer(),
                              read.GetMailUser(), read.GetMailPass()}) {
    EXPECT_EQ(text, "42");
  }
  EXPECT_EQ(read.GetHolidayList().GetCount(), 1);
  ASSERT_EQ(read.GetMailTaskList().GetSize(), 1);
  EXPECT_EQ(read.GetMailTaskList()[0], "9");
}

// The write replaces the whole Scheduler storage, so a stream it does not write is gone
// afterwards.
TEST_F(SchedulerStorageTest, RewriteReplacesTheWholeSchedulerStorage) {
  CreateRoot();
  PutStream({"Scheduler", "Stale"}, Stored("x"));
  ASSERT_EQ(ConfigWriteScheduler(CSchedConfig()), 0u);
  EXPECT_EQ(StreamBytes({"Scheduler", "Stale"}), "<none>");
}

}  // namespace
}  // namespace zrsched
