// The service's status file: the lock a running service holds tells it
// from a program that only looks.

#include "service_status.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "support/temp_state_dir.h"

namespace zrtools {
namespace {

class ServiceStatusFile : public ::testing::Test {
 protected:
  // The status file opened as another process would open it.
  static int OpenStatus() { return open((ServiceFolder() + "/status").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0640); }

  TempStateDir state_;
  const ServiceFolders folders_{[](const std::string&) {}};
};

TEST_F(ServiceStatusFile, ARunningServiceIsSeenAndKeepsASecondOneOut) {
  EXPECT_FALSE(ReadRunningStatus()) << "no service yet";
  {
    StatusFile running(folders_);
    ASSERT_TRUE(running.Write({4321, 1700000000, 7, 1700000060}));
    const std::optional<ServiceStatus> seen = ReadRunningStatus();
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->pid, 4321);
    EXPECT_EQ(seen->next_task, 7u);
    EXPECT_EQ(seen->next_due, 1700000060);
    try {
      StatusFile second(folders_);
      ADD_FAILURE() << "a second service took the file";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("another zrschedd runs"), std::string::npos) << e.what();
    }
  }
  EXPECT_FALSE(ReadRunningStatus()) << "the service ended";
}

// A program that asks for the status holds a shared lock for a moment: a
// service starting in that moment waits for it instead of taking it for
// another service.
TEST_F(ServiceStatusFile, AServiceStartsWhileAReaderBrieflyHoldsTheFile) {
  const int reader = OpenStatus();
  ASSERT_GE(reader, 0);
  ASSERT_EQ(flock(reader, LOCK_SH | LOCK_NB), 0);
  std::thread done_reading([reader] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    close(reader);
  });
  try {
    StatusFile service(folders_);
    EXPECT_TRUE(ReadRunningStatus());
  } catch (const std::runtime_error& e) {
    ADD_FAILURE() << e.what();
  }
  done_reading.join();
}

}  // namespace
}  // namespace zrtools
