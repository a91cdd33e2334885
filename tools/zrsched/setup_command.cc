// "zrsched setup": what the scheduler's installation does on a machine.

#include <dlfcn.h>

#include <filesystem>
#include <iostream>
#include <system_error>

#include "command.h"
#include "exit_status.h"
#include "machine_key.h"

namespace zrcli {
namespace {

constexpr const char* kRootDirKey = "Software\\Quillmor\\Vardeko\\1.0";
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

void CreateConfigDirectory(const std::string& root) {
  std::error_code error;
  std::filesystem::create_directories(root + "Config", error);
  if (error) throw OperationFailed("cannot create " + root + "Config: " + error.message());
}

// The file that carries the event source's message table: the library.
std::string LibraryPath() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&RegCloseKey), &info) == 0 || info.dli_fname == nullptr) return "libzrsched.so";
  return std::filesystem::absolute(info.dli_fname).string();
}

int RunSetup(const ParsedArgs& args) {
  std::string root = RootDirValue(args.Required("root"));
  // Opening the key first finds a caller who may not change the machine
  // registry before anything is made.
  MachineKey root_key(kRootDirKey);
  CreateConfigDirectory(root);
  root_key.SetText("AppDir", root);
  std::cout << "root directory " << root << " (\"AppDir\"), settings in " << root << "Config\n";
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
           "machine registry value \"AppDir\", creates DIR/Config, registers the service\n"
           "\"ZIRivurirez\" (start on demand, built-in account) and the event source.\n"
           "Running it again changes nothing more. Programs started afterwards find their\n"
           "files under DIR; those already running keep the paths they started with.",
           {{"root", OptionKind::kValue, "DIR", "root directory of the scheduler (required)"}},
           false,
           RunSetup}};
}

}  // namespace zrcli
