#pragma once

// A service's record in the machine registry, under
// "SYSTEM\CurrentControlSet\Services\<name>".

#include <functional>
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

// Every field of the record as one registry transaction: ERROR_SUCCESS,
// ERROR_SERVICE_DOES_NOT_EXIST, or the registry's answer.
DWORD ReadServiceRecord(const std::string& name, ServiceRecord* record);
// Reads the record, lets change amend it and writes it back, all in one
// registry transaction: concurrent changes follow one another, and readers
// see the old record or the new one. A result of change other than
// ERROR_SUCCESS leaves the record as it was and is answered.
DWORD ChangeServiceRecord(const std::string& name, const std::function<DWORD(ServiceRecord*)>& change);
// Makes the service's key and writes the record; ERROR_SERVICE_EXISTS when
// a record is there already.
DWORD CreateServiceRecord(const std::string& name, const ServiceRecord& record);
DWORD DeleteServiceRecord(const std::string& name);

// Whether the caller may change the machine's service records.
DWORD CheckMayChangeServices();

}  // namespace zrsched
