// zrschedd: the scheduler service. Runs in the foreground until SIGTERM or
// SIGINT, starting each task when it is due.

#include <unistd.h>

#include <iostream>
#include <stdexcept>
#include <string>

#include "service_events.h"
#include "service_folders.h"
#include "service_loop.h"
#include "service_status.h"
#include "signal_watch.h"
#include "zrsched/frame.h"
#include "zrsched/shared_ids.h"

namespace {

constexpr const char* kUsage =
    "Usage: zrschedd [--help | --version]\n"
    "The scheduler service: runs in the foreground until SIGTERM or SIGINT and starts\n"
    "each task of the scheduler when it is due. The scheduler must be set up first\n"
    "('zrsched setup --root DIR'). ZRSCHED_STATE_DIR and TZ are read as by zrsched.\n";

// The root directory with '/' separators and its final one.
std::string RootDirectory() {
  std::string root = GetSchedulerRootDir().Str();
  if (root.empty()) throw std::runtime_error("the scheduler is not set up: run 'zrsched setup --root DIR'");
  for (char& ch : root) {
    if (ch == '\\') ch = '/';
  }
  if (root.back() != '/') root += '/';
  return root;
}

void ReportSetAside(const std::string& line) {
  std::cerr << "zrschedd: " << line << "\n";
  zrschedd::LogEntrySetAside(line);
}

// The service's identifier in the shared block is its process id, which
// the other programs may signal and check. A value that is not kept means
// no shared block, and so no queue for the service to wait on.
void PublishIdentity() {
  const LONG pid = static_cast<LONG>(getpid());
  Interface_SetSST_ID(pid);
  if (Interface_GetSST_ID() != pid) throw std::runtime_error("there is no shared block in the state folder");
}

int Serve() {
  // Before anything else, so that no thread takes the signals.
  zrschedd::SignalWatch signals;
  try {
    const std::string root = RootDirectory();
    const zrtools::ServiceFolders folders(ReportSetAside);
    zrtools::StatusFile status(folders);
    PublishIdentity();
    zrschedd::LogServiceStarting();
    std::cerr << "zrschedd: running, root " << root << ", state " << zrtools::ServiceFolder() << "\n";
    zrschedd::ServiceLoop(root, folders, status, signals).Run();
    Interface_ResetSST_ID();
    return 0;
  } catch (const std::exception& e) {
    zrschedd::LogServiceFailed(e.what());
    std::cerr << "zrschedd: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string arg = argc > 1 ? argv[1] : "";
  if (argc > 2 || (argc == 2 && arg != "--help" && arg != "--version")) {
    std::cerr << kUsage;
    return 2;
  }
  if (arg == "--help") std::cout << kUsage;
  if (arg == "--version") std::cout << "zrschedd " << ZRSCHED_VERSION << "\n";
  return arg.empty() ? Serve() : 0;
}
