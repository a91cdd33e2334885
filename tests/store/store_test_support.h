#pragma once

// A fresh scheduler root for each test: g_szZEDORIR and g_sLastRunDat point
// into a temporary directory of the test's own, written with "\" separators
// as the library composes them. Helpers reach the settings file's elements
// directly, below the store.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "frame/globals.h"
#include "platform/ansi_text.h"
#include "platform/com_ptr.h"
#include "platform/structured_storage.h"
#include "support/temp_state_dir.h"
#include "zrsched/config_store.h"
#include "zrsched/task_config.h"

namespace zrsched::testing {

inline std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (const int value : values) bytes.push_back(static_cast<char>(value));
  return bytes;
}

inline std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A task with a name, a program and a last run.
inline CTaskConfig SampleTask(const char* name) {
  CTaskConfig task;
  task.SetName(name);
  task.SetPath("C:\\Tools\\run.exe");
  task.LastRunTime = CTime(1700000000);
  task.LastRunValue = 7;
  return task;
}

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = state_dir_.path();
    ASSERT_FALSE(root_.empty());
    std::filesystem::create_directory(root_ / "Config");
    g_szZEDORIR = CString(root_.string()) + "\\Config\\ZrSched.par";
    g_sLastRunDat = CString(root_.string()) + "\\Config\\LastRun.dat";
  }

  // Settings of the scheduler (mail server "mail.example.org") and tasks 1
  // "first" and 2 "second", each with a last run.
  void WriteSampleSettings() const {
    CSchedConfig config;
    config.SetMailServer("mail.example.org");
    ASSERT_EQ(ConfigWriteScheduler(config), 0u);
    for (const char* name : {"first", "second"}) {
      CTaskConfig task = SampleTask(name);
      const unsigned int id = ConfigInsertTask(task);
      ASSERT_LT(id, 0x80000000u);
      ASSERT_EQ(ConfigWriteTaskLRI(id, task), 0u);
    }
  }

  std::filesystem::path SettingsPath() const { return root_ / "Config" / "ZrSched.par"; }
  std::filesystem::path LastRunPath() const { return root_ / "Config" / "LastRun.dat"; }

  // The settings file's root, opened read-write, exclusive.
  ComPtr<IStorage> OpenRoot() const {
    ComPtr<IStorage> root;
    const WideText path = AnsiToWide(g_szZEDORIR);
    EXPECT_EQ(StgOpenStorage(path.c_str(), nullptr, 0x12, nullptr, 0, root.Receive()), S_OK);
    return root;
  }
  // The root when the settings file opens, else none.
  ComPtr<IStorage> TryOpenRoot() const {
    ComPtr<IStorage> root;
    const WideText path = AnsiToWide(g_szZEDORIR);
    if (FAILED(StgOpenStorage(path.c_str(), nullptr, 0x12, nullptr, 0, root.Receive()))) return {};
    return root;
  }
  ComPtr<IStorage> CreateRoot() const {
    ComPtr<IStorage> root;
    const WideText path = AnsiToWide(g_szZEDORIR);
    EXPECT_EQ(StgCreateDocfile(path.c_str(), 0x1012, 0, root.Receive()), S_OK);
    return root;
  }

  // The storages along path (names from the root), created on the way when
  // create is set; none when one is missing. Each stays open while the ones
  // inside it are used, as releasing a storage reverts what is open inside.
  struct StoragePath {
    std::vector<ComPtr<IStorage>> chain;
    explicit operator bool() const { return !chain.empty(); }
    IStorage* Get() const { return chain.back().Get(); }
    IStorage* operator->() const { return Get(); }
  };
  static StoragePath Storage(IStorage* root, const std::vector<std::string>& path, bool create = false) {
    root->AddRef();
    StoragePath storages;
    storages.chain.emplace_back(root);
    for (const std::string& name : path) {
      ComPtr<IStorage> child;
      const WideText wide = AnsiToWide(name.c_str());
      HRESULT hr = storages->OpenStorage(wide.c_str(), nullptr, 0x12, nullptr, 0, child.Receive());
      if (FAILED(hr) && create) hr = storages->CreateStorage(wide.c_str(), 0x1012, 0, 0, child.Receive());
      if (FAILED(hr)) return {};
      storages.chain.push_back(std::move(child));
    }
    return storages;
  }

  // The bytes of the stream at path (storages, then the stream's name), or
  // "<none>" when it is missing.
  std::string StreamBytes(const std::vector<std::string>& path) const {
    ComPtr<IStorage> root = TryOpenRoot();
    if (!root) return "<no file>";
    const StoragePath parent = Storage(root.Get(), {path.begin(), path.end() - 1});
    if (!parent) return "<none>";
    ComPtr<IStream> stream;
    const WideText name = AnsiToWide(path.back().c_str());
    if (FAILED(parent->OpenStream(name.c_str(), nullptr, 0x10, 0, stream.Receive()))) return "<none>";
    std::string bytes;
    char buffer[4096];
    ULONG read = 0;
    while (SUCCEEDED(stream->Read(buffer, sizeof buffer, &read)) && read > 0) bytes.append(buffer, read);
    return bytes;
  }

  // Every element below the storage at path, at any depth, in enumeration
  // order: exact names, kinds and stream bytes; "<none>" without it.
  std::string Listing(const std::vector<std::string>& path) const {
    ComPtr<IStorage> root = OpenRoot();
    const StoragePath storage = Storage(root.Get(), path);
    return storage ? ListingOf(storage.Get(), "") : "<none>";
  }

  // Writes bytes as the whole stream at path, making what is missing.
  void PutStream(const std::vector<std::string>& path, const std::string& bytes) const {
    ComPtr<IStorage> root = TryOpenRoot();
    if (!root) root = CreateRoot();
    const StoragePath parent = Storage(root.Get(), {path.begin(), path.end() - 1}, true);
    ASSERT_TRUE(parent);
    ComPtr<IStream> stream;
    const WideText name = AnsiToWide(path.back().c_str());
    ASSERT_EQ(parent->CreateStream(name.c_str(), 0x1012, 0, 0, stream.Receive()), S_OK);
    if (!bytes.empty()) {
      ASSERT_EQ(stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr), S_OK);
    }
  }

  // The scheduler's root and the platform's state (kernel-object names)
  // share one temporary directory of the test's own.
  TempStateDir state_dir_;
  void RemoveElement(const std::vector<std::string>& path) const {
    ComPtr<IStorage> root = OpenRoot();
    const StoragePath parent = Storage(root.Get(), {path.begin(), path.end() - 1});
    ASSERT_TRUE(parent);
    ASSERT_EQ(parent->DestroyElement(AnsiToWide(path.back().c_str()).c_str()), S_OK);
  }

  std::filesystem::path root_;

 private:
  static std::string ListingOf(IStorage* storage, const std::string& indent) {
    std::string listing;
    ComPtr<IEnumSTATSTG> elements;
    if (FAILED(storage->EnumElements(0, nullptr, 0, elements.Receive()))) return "<unreadable>";
    STATSTG element{};
    while (elements->Next(1, &element, nullptr) == S_OK) {
      const std::string name(WideToAnsi(element.pwcsName).View());
      CoTaskMemFree(element.pwcsName);
      listing += indent + name;
      if (element.type == STGTY_STORAGE) {
        const StoragePath child = Storage(storage, {name});
        listing += "/\n" + (child ? ListingOf(child.Get(), indent + "  ") : indent + "  <unreadable>\n");
      } else {
        ComPtr<IStream> stream;
        const WideText wide = AnsiToWide(name.c_str());
        std::string bytes(static_cast<size_t>(element.cbSize.QuadPart), '\0');
        ULONG read = 0;
        if (FAILED(storage->OpenStream(wide.c_str(), nullptr, 0x10, 0, stream.Receive())) ||
            FAILED(stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read))) {
          bytes = "<unreadable>";
        }
        listing += " = " + ::testing::PrintToString(bytes) + "\n";
      }
    }
    return listing;
  }
};

}  // namespace zrsched::testing
