// "zrsched dump": the whole tree of the settings file as text.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>

#include "access_problem.h"
#include "command.h"
#include "dump_view.h"
#include "exit_status.h"
#include "store_access.h"
#include "zrsched/config_store.h"
#include "zrsched/message_box.h"

namespace zrcli {
namespace {

constexpr const char* kDumpFile = "DumpTree.txt";

// The library writes its dump into the current directory; the dump runs in
// a directory of its own so that no file of the caller's is replaced.
class DumpDirectory {
 public:
  DumpDirectory() : previous_(std::filesystem::current_path()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "zrsched-dump.XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw OperationFailed("cannot make a directory for the dump");
    path_ = pattern;
    std::filesystem::current_path(path_);
  }
  ~DumpDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  DumpDirectory(const DumpDirectory&) = delete;
  DumpDirectory& operator=(const DumpDirectory&) = delete;

  std::filesystem::path File() const { return std::filesystem::path(path_) / kDumpFile; }

 private:
  std::filesystem::path previous_;
  std::string path_;
};

std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::string text(std::istreambuf_iterator<char>(file), {});
  if (file.bad()) throw OperationFailed("cannot read the dump the library wrote");
  return text;
}

// The dump shows every setting but the passwords: as the library's own
// dump, it is for its owner and group only, whatever the umask.
constexpr mode_t kDumpMode = 0640;

// Opens path for the dump: a new file gets kDumpMode, and an existing
// regular file loses any right beyond it (a device such as /dev/null keeps
// its own).
std::FILE* OpenDumpFile(const std::string& path) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kDumpMode);
  if (fd < 0) return nullptr;
  struct stat status;
  if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && (status.st_mode & ~kDumpMode & 07777) != 0) {
    (void)fchmod(fd, status.st_mode & kDumpMode);
  }
  std::FILE* file = fdopen(fd, "wb");
  if (file == nullptr) close(fd);
  return file;
}

// Writes text to path, checking every step: a folder, a full disk or a
// device that refuses it is reported by its own cause.
void WriteWholeFile(const std::string& path, const std::string& text) {
  std::FILE* file = OpenDumpFile(path);
  bool written =
      file != nullptr && std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fflush(file) == 0;
  int error = errno;
  if (file != nullptr && std::fclose(file) != 0 && written) {
    written = false;
    error = errno;
  }
  if (!written) throw OperationFailed("cannot write " + path + ": " + std::strerror(error));
}

// The library writes no dump when it cannot open the settings file, and
// does not say why: the program finds out, and throws the cause.
[[noreturn]] void ExplainMissingDump() {
  if (std::optional<std::string> problem = SettingsFileProblem()) throw OperationFailed("cannot dump: " + *problem);
  if (!std::filesystem::exists(SettingsFilePath())) {
    throw OperationFailed("there is no settings file yet (" + SettingsFilePath() +
                          "): the first change of a task or of the scheduler settings makes it");
  }
  // A read opens the file as every other command does: it tells a damaged
  // file (which the library then sets aside) from one that is held.
  ProbeSettingsFile("reading the settings file");
  throw OperationFailed("the settings file could not be opened: another opener held it; try again");
}

// The library ends a dump with a message box; the program says itself how
// the dump went, so the box is answered without showing it.
int AnswerSilently(const char*, unsigned int) { return IDOK; }

int Dump(const ParsedArgs& args) {
  RequireSetUp();
  SetMessageBoxHandler(AnswerSilently);
  std::string out_path;
  if (auto v = args.Value("out")) out_path = std::filesystem::absolute(*v).string();
  DumpDirectory directory;
  unsigned result = DumpTree();
  if (!std::filesystem::exists(directory.File())) ExplainMissingDump();
  if (result != 0) {
    throw OperationFailed("the settings file " + SettingsFilePath() +
                          " is damaged: the dump stopped part-way on an element it could not read");
  }
  std::string dump = ReadWholeFile(directory.File());
  if (args.Has("readable")) dump = ReadableDump(dump);
  if (out_path.empty()) {
    std::cout << dump;
    return kExitOk;
  }
  WriteWholeFile(out_path, dump);
  std::cout << "settings file dumped to " << out_path << "\n";
  return kExitOk;
}

}  // namespace

std::vector<Command> DumpCommands() {
  return {{{"dump"},
           "",
           0,
           0,
           "print the whole tree of the settings file",
           "One line per storage and stream and one per value, indented by tabs, lines ended\n"
           "by CR LF; passwords are masked. --readable indents by spaces, escapes control\n"
           "characters, shows the list separator as \\xa0 and decodes a task's records.\n"
           "Prints to standard output, or writes FILE with --out.",
           {{"out", OptionKind::kValue, "FILE", "write the dump into FILE"},
            {"readable", OptionKind::kFlag, "", "the readable view described above"}},
           false,
           Dump}};
}

}  // namespace zrcli
