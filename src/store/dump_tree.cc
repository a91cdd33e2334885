#include <algorithm>

#include "frame/globals.h"
#include "platform/ansi_text.h"
#include "platform/group_access.h"
#include "platform/message_box.h"
#include "platform/stdio_file.h"
#include "store/settings_file.h"
#include "store/storage_elements.h"
#include "store/store_frame.h"
#include "store/value_encoding.h"
#include "zrsched/config_store.h"

// The indentation that a dump line at depth 2 or more starts with.
const CString g_sDumpIndent = " ";

namespace zrsched {
namespace {

const CString kDumpFile = ".\\DumpTree.txt";
const char kDumpFinished[] = "Lecture termin\xE9" "e";
const char kDumpFileError[] = "Fichier stockage inexistant ou illisible !";
constexpr ULONG kDumpReadLimit = 1000;

// Nesting level of the element being dumped; the root's elements are at 1.
int g_nDumpDepth = 0;

bool IsRecordStream(const CString& name) { return name == "Freq" || name == "Week" || name == "Hours"; }

// The dump file is readable by the scheduler's accounts, but passwords are
// not shown in it.
bool IsSecretStream(const CString& name) {
  return name == "DefPass" || name == "MailPass" || name == "SpecUserPass";
}

// The line of a text at the current depth: up to (depth x 4) - 4
// characters of the indentation, then one tab per level of depth
// (extra_tabs more for a value).
void WriteLine(CStdioFile& out, const CString& text, int extra_tabs = 0) {
  const int indent = std::max(g_nDumpDepth * 4 - 4, 0);
  CString line = g_sDumpIndent.Left(indent);
  line += CString('\t', g_nDumpDepth + extra_tabs);
  line += text;
  line += '\n';
  out.WriteString(line);
}

CString StreamValueText(IStream* stream, const CString& name) {
  char bytes[kDumpReadLimit + 1];
  const ULONG read = ReadStreamBytes(stream, bytes, kDumpReadLimit);
  bytes[read] = '\0';
  if (IsRecordStream(name)) return CString(bytes);
  const CString value = read > 0 ? DecodeValue(bytes, read) : CString(bytes);
  if (IsSecretStream(name) && !value.IsEmpty()) return "********";
  return value;
}

void DumpStorage(IStorage* storage, CStdioFile& out) {
  ++g_nDumpDepth;
  ForEachElement(storage, [&](const CString& name, DWORD type) {
    if (type == STGTY_STORAGE) {
      ComPtr<IStorage> child;
      if (FAILED(storage->OpenStorage(AnsiToWide(name).c_str(), nullptr, kOpenReadOnly, nullptr, 0,
                                      child.Receive()))) {
        ThrowGeneralFailure();
      }
      WriteLine(out, name);
      DumpStorage(child.Get(), out);
      --g_nDumpDepth;
    } else if (type == STGTY_STREAM) {
      ComPtr<IStream> child;
      if (FAILED(storage->OpenStream(AnsiToWide(name).c_str(), nullptr, kOpenReadOnly, 0, child.Receive()))) {
        ThrowGeneralFailure();
      }
      WriteLine(out, name);
      WriteLine(out, StreamValueText(child.Get(), name), 1);
    }
    return true;
  });
}

// Writes the tree below root into the dump file. Throws CFileException for
// a file error, anything else for a failure of the settings file.
void WriteDumpFile(IStorage* root) {
  CStdioFile out(kDumpFile, CStdioFile::modeCreate | CStdioFile::modeWrite | CStdioFile::typeText,
                 kSchedulerReadOnly);
  DumpStorage(root, out);
  out.Close();
}

}  // namespace
}  // namespace zrsched

unsigned int DumpTree() {
  using namespace zrsched;
  g_nDumpDepth = 0;
  ComPtr<IStorage> root;
  // The dump takes no lock; its exclusive open keeps every other opener out
  // while it runs.
  if (SUCCEEDED(StgOpenStorage(AnsiToWide(g_szZEDORIR).c_str(), nullptr, kOpenReadOnly, nullptr, 0,
                               root.Receive()))) {
    try {
      WriteDumpFile(root.Get());
    } catch (const CFileException&) {
      root.Reset();
      AfxMessageBox(kDumpFileError);
      return 1;
    } catch (...) {
      return 1;
    }
    // Released before the box, which waits for the user.
    root.Reset();
  }
  AfxMessageBox(kDumpFinished);
  return 0;
}
