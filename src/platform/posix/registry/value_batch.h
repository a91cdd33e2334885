#pragma once

// Several values of one key read, or read and changed, as one registry
// transaction: another reader sees all of them as they stood before the
// change or all as they stand after it, and two changes of the same values
// run one after the other, the second seeing what the first wrote. A change
// interrupted by a crash leaves every value as it was.

#include <functional>
#include <string>
#include <string_view>

#include "platform/registry.h"

namespace zrsched {

struct HiveKey;

class ValueBatch {
 public:
  explicit ValueBatch(HiveKey& key) : key_(key) {}

  // The value's type and bytes; ERROR_FILE_NOT_FOUND when it is missing.
  LONG Query(std::string_view name, DWORD* type, std::string* data);
  LONG Set(std::string_view name, DWORD type, std::string_view data);

 private:
  HiveKey& key_;
};

// Runs work on the values of the open key `handle` (which needs
// KEY_QUERY_VALUE) inside one read transaction.
LONG ReadValuesTogether(HKEY handle, const std::function<LONG(ValueBatch&)>& work);

// Runs work inside one write transaction (the key needs KEY_QUERY_VALUE and
// KEY_SET_VALUE), kept only when work answers ERROR_SUCCESS.
LONG ChangeValuesTogether(HKEY handle, const std::function<LONG(ValueBatch&)>& work);

}  // namespace zrsched
