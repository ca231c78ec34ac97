// The test process's environment variables, set and removed the same way on
// every host (POSIX setenv, the C runtime's _putenv_s on Windows), so that
// getenv in the code under test sees the change.
#pragma once

#include <cstdlib>
#include <string>

namespace velmora::testing {

// Sets `name` to `value` (an empty value is kept as set on POSIX; Windows
// has no empty variables and removes it).
inline void SetEnv(const char* name, const std::string& value) {
#ifdef _WIN32
  ::_putenv_s(name, value.c_str());
#else
  ::setenv(name, value.c_str(), 1);
#endif
}

// Removes `name` from the environment.
inline void UnsetEnv(const char* name) {
#ifdef _WIN32
  ::_putenv_s(name, "");
#else
  ::unsetenv(name);
#endif
}

}  // namespace velmora::testing
