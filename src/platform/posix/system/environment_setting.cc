/*
 * Reads an environment variable through secure_getenv, treating an empty value as unset.
 */
#include "platform/environment_setting.h"

#include <stdlib.h>

namespace zrsched {

const char* EnvironmentSetting(const char* name) {
  const char* value = secure_getenv(name);
  return value && *value ? value : nullptr;
}

}  // namespace zrsched
