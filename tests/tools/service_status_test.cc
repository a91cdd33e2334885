// The service's status file: the lock a running service holds tells it
// from a program that only looks.

#include "service_status.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "support/environment_variable.h"
#include "support/temp_folder.h"

namespace zrtools {
namespace {

class ServiceStatusFile : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* before = std::getenv("ZRSCHED_STATE_DIR");
    if (before != nullptr) state_before_ = before;
    ASSERT_FALSE(state_.empty());
    SetEnvironmentValue("ZRSCHED_STATE_DIR", state_.c_str());
  }

  void TearDown() override {
    if (state_before_) {
      SetEnvironmentValue("ZRSCHED_STATE_DIR", state_before_->c_str());
    } else {
      RemoveEnvironmentValue("ZRSCHED_STATE_DIR");
    }
    std::filesystem::remove_all(state_);
  }

  // The status file opened as another process would open it.
  int OpenStatus() const {
    std::filesystem::create_directories(ServiceFolder());
    return open((ServiceFolder() + "/status").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0664);
  }

  std::filesystem::path state_ = MakeTempFolder("zrsched-status-test");
  std::optional<std::string> state_before_;
};

TEST_F(ServiceStatusFile, ARunningServiceIsSeenAndKeepsASecondOneOut) {
  EXPECT_FALSE(ReadRunningStatus()) << "no service yet";
  {
    StatusFile running;
    ASSERT_TRUE(running.Write({4321, 1700000000, 7, 1700000060}));
    const std::optional<ServiceStatus> seen = ReadRunningStatus();
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->pid, 4321);
    EXPECT_EQ(seen->next_task, 7u);
    EXPECT_EQ(seen->next_due, 1700000060);
    try {
      StatusFile second;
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
    StatusFile service;
    EXPECT_TRUE(ReadRunningStatus());
  } catch (const std::runtime_error& e) {
    ADD_FAILURE() << e.what();
  }
  done_reading.join();
}

}  // namespace
}  // namespace zrtools
