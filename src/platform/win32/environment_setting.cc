/*
 * Reads an environment variable, treating an empty value like an unset one.
 */
#include "platform/environment_setting.h"

#include <cstdlib>

namespace zrsched {

const char* EnvironmentSetting(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

}  // namespace zrsched
