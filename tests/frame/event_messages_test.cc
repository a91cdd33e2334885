// The event viewer shows an entry with the text the library's message table
// gives its id. On Windows that table is a resource of the DLL, made from the
// one the library's sources keep; the DLL must carry every text, as is.

#include <gtest/gtest.h>

#include <string>

#include "frame/message_table.h"
#include "zrsched/win_types.h"

namespace {

// The DLL beside the test programs' folder, as the build lays them out.
std::string LibraryPath() {
  char program[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, program, MAX_PATH);
  std::string path(program, length);
  path.resize(path.rfind('\\'));
  return path.substr(0, path.rfind('\\')) + "\\zrsched.dll";
}

std::string ResourceText(HMODULE library, DWORD id) {
  char* text = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS, library, id,
      MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), reinterpret_cast<LPSTR>(&text), 0, nullptr);
  std::string result(text ? text : "", length);
  LocalFree(text);
  // The message compiler ends every text with a line break.
  while (!result.empty() && (result.back() == '\n' || result.back() == '\r')) result.pop_back();
  return result;
}

TEST(EventMessages, DllCarriesEveryTextOfTheTable) {
  const HMODULE library = LoadLibraryExA(LibraryPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(library, nullptr) << LibraryPath();
  int texts = 0;
  for (DWORD id = 0; id < 1000; ++id) {
    const char* text = zrsched::EventMessageText(id);
    if (!text) continue;
    ++texts;
    EXPECT_EQ(ResourceText(library, id), text) << "id " << id;
  }
  EXPECT_GT(texts, 0);
  EXPECT_EQ(ResourceText(library, 99), "");
  FreeLibrary(library);
}

}  // namespace
