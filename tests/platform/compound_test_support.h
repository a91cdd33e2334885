#pragma once

// Helpers of the compound file tests (header-only, shared by the test
// program and its helper processes): temporary directories, a whole tree
// of storages and streams as a value, written and read through the
// structured-storage calls, and the peers' views of a file.

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/com_ptr.h"
#include "platform/structured_storage.h"

namespace compound_test {

// A temporary directory removed with everything in it at the end; in
// memory (/dev/shm) when asked and available, for tests that write a lot.
class TempDir {
 public:
  explicit TempDir(bool in_memory = false) {
    std::filesystem::path base = std::filesystem::temp_directory_path();
    if (in_memory && std::filesystem::is_directory("/dev/shm")) base = "/dev/shm";
    std::string pattern = (base / "zrcfb.XXXXXX").string();
    path_ = mkdtemp(pattern.data()) ? pattern : std::string();
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline std::u16string Wide(const std::string& text) {
  std::u16string wide;
  for (char c : text) wide.push_back(static_cast<unsigned char>(c));
  return wide;
}

inline std::string Narrow(const std::u16string& text) {
  std::string narrow;
  for (char16_t c : text) narrow.push_back(c < 0x100 ? static_cast<char>(c) : '?');
  return narrow;
}

// Path ("a/b/c") to content: nullopt for a storage, the bytes for a stream.
using Tree = std::map<std::string, std::optional<std::string>>;

// Bytes that differ from one position to the next, seeded.
inline std::string Pattern(size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  uint32_t state = seed * 2654435761u + 1;
  for (auto& b : bytes) {
    state = state * 1103515245u + 12345u;
    b = static_cast<char>(state >> 23);
  }
  return bytes;
}

inline HRESULT Open(const std::string& path, DWORD mode, ComPtr<IStorage>* root) {
  return StgOpenStorage(Wide(path).c_str(), nullptr, mode, nullptr, 0, root->Receive());
}

inline HRESULT Create(const std::string& path, DWORD mode, ComPtr<IStorage>* root) {
  return StgCreateDocfile(Wide(path).c_str(), mode, 0, root->Receive());
}

inline HRESULT PutStream(IStorage* storage, const std::string& name, const std::string& bytes) {
  ComPtr<IStream> stream;
  HRESULT result = storage->CreateStream(Wide(name).c_str(), 0x1012, 0, 0, stream.Receive());
  if (FAILED(result)) return result;
  ULONG written = 0;
  return bytes.empty() ? S_OK : stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
}

// The whole content of a stream; empty when it cannot be read.
inline std::string GetStream(IStorage* storage, const std::string& name) {
  ComPtr<IStream> stream;
  if (FAILED(storage->OpenStream(Wide(name).c_str(), nullptr, 0x10, 0, stream.Receive()))) return {};
  std::string bytes;
  char buffer[65536];
  ULONG got = 0;
  while (SUCCEEDED(stream->Read(buffer, sizeof buffer, &got)) && got > 0) bytes.append(buffer, got);
  return bytes;
}

// The names of a storage's children in enumeration order.
inline std::vector<std::string> ChildNames(IStorage* storage) {
  std::vector<std::string> names;
  ComPtr<IEnumSTATSTG> elements;
  if (FAILED(storage->EnumElements(0, nullptr, 0, elements.Receive()))) return names;
  STATSTG stat;
  while (elements->Next(1, &stat, nullptr) == S_OK) {
    names.push_back(Narrow(stat.pwcsName));
    CoTaskMemFree(stat.pwcsName);
  }
  return names;
}

// Writes the tree's elements; a parent storage precedes its children in a
// map ordered by path.
inline HRESULT WriteTree(IStorage* root, const Tree& tree) {
  std::map<std::string, ComPtr<IStorage>> storages;
  for (const auto& [path, content] : tree) {
    size_t slash = path.rfind('/');
    IStorage* parent = slash == std::string::npos ? root : storages.at(path.substr(0, slash)).Get();
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    HRESULT result;
    if (content) {
      result = PutStream(parent, name, *content);
    } else {
      result = parent->CreateStorage(Wide(name).c_str(), 0x1012, 0, 0, storages[path].Receive());
    }
    if (FAILED(result)) return result;
  }
  return S_OK;
}

inline HRESULT WriteTree(const std::string& path, const Tree& tree) {
  ComPtr<IStorage> root;
  HRESULT result = Create(path, 0x1012, &root);
  return FAILED(result) ? result : WriteTree(root.Get(), tree);
}

inline HRESULT ReadStorage(IStorage* storage, const std::string& prefix, Tree* tree) {
  ComPtr<IEnumSTATSTG> elements;
  HRESULT result = storage->EnumElements(0, nullptr, 0, elements.Receive());
  if (FAILED(result)) return result;
  STATSTG stat;
  while ((result = elements->Next(1, &stat, nullptr)) == S_OK) {
    std::string name = Narrow(stat.pwcsName);
    CoTaskMemFree(stat.pwcsName);
    std::string path = prefix + name;
    if (stat.type == STGTY_STORAGE) {
      (*tree)[path] = std::nullopt;
      ComPtr<IStorage> child;
      result = storage->OpenStorage(Wide(name).c_str(), nullptr, 0x10, nullptr, 0, child.Receive());
      if (FAILED(result)) return result;
      result = ReadStorage(child.Get(), path + "/", tree);
      if (FAILED(result)) return result;
    } else {
      ComPtr<IStream> stream;
      result = storage->OpenStream(Wide(name).c_str(), nullptr, 0x10, 0, stream.Receive());
      if (FAILED(result)) return result;
      std::string bytes;
      char buffer[65536];
      ULONG got = 0;
      while ((result = stream->Read(buffer, sizeof buffer, &got)) == S_OK && got > 0) bytes.append(buffer, got);
      if (FAILED(result)) return result;
      if (bytes.size() != stat.cbSize.QuadPart) return E_FAIL;
      (*tree)[path] = bytes;
    }
  }
  return FAILED(result) ? result : S_OK;
}

inline HRESULT ReadTree(IStorage* root, Tree* tree) {
  tree->clear();
  return ReadStorage(root, "", tree);
}

inline HRESULT ReadTree(const std::string& path, Tree* tree) {
  ComPtr<IStorage> root;
  HRESULT result = Open(path, 0x10, &root);
  return FAILED(result) ? result : ReadTree(root.Get(), tree);
}

inline std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Output (standard output only) and exit status of a shell command.
struct CommandResult {
  int status;
  std::string output;
};

inline CommandResult RunCommand(const std::string& command) {
  CommandResult result{-1, {}};
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return result;
  char buffer[65536];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, got);
  int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

inline std::string Unhex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

#ifdef ZRSCHED_SOURCE_DIR  // not in helper processes
inline Tree TreeByScript(const std::string& arguments, std::string* error) {
  Tree tree;
  CommandResult run =
      RunCommand("/usr/bin/python3 " + Quote(ZRSCHED_SOURCE_DIR "/tests/platform/olefile_tree.py") + " " + arguments + " 2>&1");
  if (run.status != 0) *error = run.output;
  std::istringstream lines(run.output);
  std::string kind, element, hex;
  while (lines >> kind >> element) {
    if (kind == "S") {
      tree[element] = std::nullopt;
    } else {
      std::getline(lines, hex);
      tree[element] = Unhex(hex.empty() ? hex : hex.substr(1));
    }
  }
  return tree;
}

// The tree as Python's olefile reads it.
inline Tree TreeByOlefile(const std::string& path, std::string* error) { return TreeByScript(Quote(path), error); }

// The tree that a fixture's .json file describes.
inline Tree TreeFromJson(const std::string& path, std::string* error) {
  return TreeByScript("--json " + Quote(path), error);
}


#endif

// The tree as libgsf's gsf tool lists it, each stream's bytes by gsf cat.
inline Tree TreeByGsf(const std::string& path, std::string* error) {
  Tree tree;
  CommandResult run = RunCommand("gsf list " + Quote(path) + " 2>&1");
  if (run.status != 0) *error = run.output;
  std::istringstream lines(run.output);
  std::string line;
  std::getline(lines, line);  // the archive's name
  while (std::getline(lines, line)) {
    if (line.empty()) continue;
    std::string element = line.substr(line.rfind(' ') + 1);
    if (line[0] == 'd') {
      if (element != "*root*") tree[element] = std::nullopt;
    } else {
      CommandResult cat = RunCommand("gsf cat " + Quote(path) + " " + Quote(element));
      if (cat.status != 0) *error += "gsf cat " + element + " failed\n";
      tree[element] = cat.output;
    }
  }
  return tree;
}

inline std::string Describe(const Tree& tree) {
  std::string text;
  for (const auto& [path, content] : tree) {
    text += path + (content ? " (" + std::to_string(content->size()) + " bytes)\n" : " (storage)\n");
  }
  return text;
}

inline std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace compound_test
