#pragma once

// A key of the machine registry opened (and created when missing) for
// writing, closed when it goes out of scope. Failures throw OperationFailed
// with the Windows error.

#include <string>

#include "zrsched/registry.h"

namespace zrcli {

class MachineKey {
 public:
  explicit MachineKey(const std::string& path);
  ~MachineKey();
  MachineKey(const MachineKey&) = delete;
  MachineKey& operator=(const MachineKey&) = delete;

  // A REG_SZ value, stored with its terminating NUL.
  void SetText(const char* name, const std::string& text);
  void SetNumber(const char* name, DWORD number);

 private:
  void Set(const char* name, DWORD type, const BYTE* data, DWORD size);

  std::string path_;
  HKEY key_ = nullptr;
};

}  // namespace zrcli
