// Shared by the portable part of the platform layer and the host
// implementations (posix/, win/); no other module includes it.
#pragma once

#include <ctime>
#include <string>

namespace velmora::platform::internal {

// Whether `c` separates the components of a path text.
inline bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Throws FileError(path, err) with the message "<what> <path>: <strerror>".
[[noreturn]] void Fail(const std::string& path, const char* what, int err);

// "dir/name", for messages and for a directory reached by path.
std::string Child(const std::string& dir, const std::string& name);

// Whether `name` names an entry of a directory, not a path that leads
// elsewhere ("", ".", "..", and names holding "/" or NUL do not).
bool IsEntryName(const std::string& name);

// Throws FileError (EINVAL) for `name`, which is no entry name of `dir`.
[[noreturn]] void FailEntryName(const std::string& dir, const std::string& name);

// Supplied by the host implementation: `when` in the local time zone.
std::tm LocalTime(std::time_t when);

}  // namespace velmora::platform::internal
