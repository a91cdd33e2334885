// "zrsched setup": what the scheduler's installation does on a machine.

#include <dlfcn.h>

#include <filesystem>
#include <iostream>
#include <system_error>

#include "command.h"
#include "exit_status.h"
#include "machine_key.h"
#include "zrsched/directories.h"
#include "zrsched/last_error.h"
#include "zrsched/service_manager.h"

namespace zrcli {
namespace {

constexpr const char* kRootDirKey = "Software\\Quillmor\\Vardeko\\1.0";
constexpr const char* kServiceName = "ZIRivurirez";
// Where the installation puts the service's program, in the root directory.
constexpr const char* kServiceProgram = "ZIRivurirez";
constexpr const char* kEventSourceKey = "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\ZIRivurirez";
// The library reads "AppDir" into a buffer of 260 bytes, its NUL included.
constexpr size_t kLongestRoot = 259;
// Error, warning and information entries.
constexpr DWORD kEventTypesSupported = 7;

// The root as "AppDir" holds it: absolute, with a final separator.
std::string RootDirValue(const std::string& typed) {
  if (typed.empty()) throw UsageError("--root needs a directory");
  if (typed.find('\\') != std::string::npos) {
    throw UsageError("the root directory '" + typed + "' holds a backslash, which the library reads as a separator");
  }
  std::string root = std::filesystem::absolute(typed).lexically_normal().string();
  if (root.back() != '/') root += '/';
  if (root.size() > kLongestRoot) {
    throw UsageError("the root directory '" + root + "' is longer than " + std::to_string(kLongestRoot) +
                     " characters");
  }
  return root;
}

// Makes each missing folder of `path`, from the top, for the owner and the
// scheduler group only; folders already there are left as they are.
void CreateSchedulerFolders(const std::filesystem::path& path) {
  std::filesystem::path made;
  for (const std::filesystem::path& level : path) {
    made /= level;
    std::error_code error;
    if (std::filesystem::is_directory(made, error)) continue;
    if (!CreateDirectoryA(made.c_str(), nullptr)) {
      throw OperationFailed("cannot create " + made.string() + " (error " + std::to_string(GetLastError()) + ")");
    }
  }
}

// The file that carries the event source's message table: the library.
std::string LibraryPath() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&RegCloseKey), &info) == 0 || info.dli_fname == nullptr) return "libzrsched.so";
  return std::filesystem::absolute(info.dli_fname).string();
}

// A handle of the service manager, closed when it goes out of scope.
class ServiceHandle {
 public:
  explicit ServiceHandle(SC_HANDLE handle) : handle_(handle) {}
  ~ServiceHandle() {
    if (handle_ != nullptr) CloseServiceHandle(handle_);
  }
  ServiceHandle(const ServiceHandle&) = delete;
  ServiceHandle& operator=(const ServiceHandle&) = delete;

  SC_HANDLE get() const { return handle_; }

 private:
  SC_HANDLE handle_;
};

// Registers the service to start on demand under the built-in account;
// false when it was registered already (its record is then left alone).
bool RegisterService(const std::string& root) {
  ServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  if (manager.get() == nullptr) {
    throw OperationFailed("cannot open the service manager: this account may not change the machine's services");
  }
  if (ServiceHandle(OpenServiceA(manager.get(), kServiceName, SERVICE_QUERY_CONFIG)).get() != nullptr) return false;
  std::string program = root + kServiceProgram;
  ServiceHandle created(CreateServiceA(manager.get(), kServiceName, kServiceName, SERVICE_QUERY_CONFIG,
                                       SERVICE_WIN32_OWN_PROCESS | SERVICE_INTERACTIVE_PROCESS, SERVICE_DEMAND_START,
                                       SERVICE_ERROR_NORMAL, program.c_str(), nullptr, nullptr, nullptr, "LocalSystem",
                                       ""));
  if (created.get() == nullptr) throw OperationFailed("the service manager refused to register \"ZIRivurirez\"");
  return true;
}

int RunSetup(const ParsedArgs& args) {
  std::string root = RootDirValue(args.Required("root"));
  // Opening the key first finds a caller who may not change the machine
  // registry before anything is made.
  MachineKey root_key(kRootDirKey);
  CreateSchedulerFolders(root + "Config");
  root_key.SetText("AppDir", root);
  std::cout << "root directory " << root << " (\"AppDir\"), settings in " << root << "Config\n";
  bool registered = RegisterService(root);
  std::cout << "service \"ZIRivurirez\" "
            << (registered ? "registered (start on demand, LocalSystem)" : "registered already, left as it is") << "\n";
  MachineKey event_source(kEventSourceKey);
  event_source.SetText("EventMessageFile", LibraryPath());
  event_source.SetNumber("TypesSupported", kEventTypesSupported);
  std::cout << "event source \"ZIRivurirez\" registered\n";
  return kExitOk;
}

}  // namespace

std::vector<Command> SetupCommands() {
  return {{{"setup"},
           "--root DIR",
           0,
           0,
           "install the scheduler on this machine: root directory, service, event source",
           "Writes the root directory DIR (made absolute, with a final separator) as the\n"
           "machine registry value \"AppDir\", creates DIR and DIR/Config when missing\n"
           "(mode 2770, group ZRSCHED_GROUP, else zrsched), registers the service\n"
           "\"ZIRivurirez\" (start on demand, built-in account) and the event source.\n"
           "Running it again changes nothing more (an existing service record is left as\n"
           "it is). Programs started afterwards find their files under DIR; those already\n"
           "running keep the paths they started with.",
           {{"root", OptionKind::kValue, "DIR", "root directory of the scheduler (required)"}},
           false,
           RunSetup}};
}

}  // namespace zrcli
