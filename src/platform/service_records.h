#pragma once

// A service's record in the machine registry, under
// "SYSTEM\CurrentControlSet\Services\<name>".

#include <string>

#include "zrsched/win_types.h"

namespace zrsched {

inline constexpr const char* kServicesKey = "SYSTEM\\CurrentControlSet\\Services";

struct ServiceRecord {
  DWORD type = 0;
  DWORD start_type = 0;
  DWORD error_control = 0;
  std::string image_path;
  std::string group;
  std::string dependencies;  // names each ended by a NUL
  std::string account;
  std::string display_name;
};

// ERROR_SUCCESS, ERROR_SERVICE_DOES_NOT_EXIST, or the registry's answer.
DWORD ReadServiceRecord(const std::string& name, ServiceRecord* record);
// Writes every field; with create, makes the service's key (and answers
// ERROR_SERVICE_EXISTS when it is there already).
DWORD WriteServiceRecord(const std::string& name, const ServiceRecord& record, bool create);
DWORD DeleteServiceRecord(const std::string& name);

// Whether the caller may change the machine's service records.
DWORD CheckMayChangeServices();

}  // namespace zrsched
