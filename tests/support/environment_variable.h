#pragma once

// Setting and removing a variable of this process's environment, which the
// library reads and the helper programs it starts inherit.

#include <stdlib.h>

inline void SetEnvironmentValue(const char* name, const char* value) {
#ifdef _WIN32
  _putenv_s(name, value);
#else
  setenv(name, value, 1);
#endif
}

inline void RemoveEnvironmentValue(const char* name) {
#ifdef _WIN32
  _putenv_s(name, "");  // an empty value removes the variable there
#else
  unsetenv(name);
#endif
}
