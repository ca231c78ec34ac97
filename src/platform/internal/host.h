// Shared by the portable part of the platform layer and the host
// implementations (posix/, win/); no other module includes it.
#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace velmora::platform::internal {

// Whether `c` separates the components of a path text.
inline bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Whether a path text starts with a drive letter and its colon ("C:...").
inline bool StartsWithDriveLetter(std::string_view text) {
  return text.size() >= 2 && text[1] == ':' &&
         ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
}

// Throws FileError(path, err) with the message "<what> <path>: <strerror>".
[[noreturn]] void Fail(const std::string& path, const char* what, int err);

// "dir/name", for messages and for a directory reached by path.
std::string Child(const std::string& dir, const std::string& name);

// Whether `name` names an entry of a directory, not a path that leads
// elsewhere ("", ".", "..", and names holding "/", "\\" or NUL do not; on
// Windows neither do names holding ":").
bool IsEntryName(const std::string& name);

// Throws FileError (EINVAL) for `name`, which is no entry name of `dir`.
[[noreturn]] void FailEntryName(const std::string& dir, const std::string& name);

// Throws FileError for `path`, a file that ReadFile refuses: one that is no
// regular file (EINVAL), or one larger than ReadLimit(kind) (EFBIG).
[[noreturn]] void FailNotRegular(const std::string& path);
[[noreturn]] void FailTooLarge(const std::string& path, FileKind kind);

// A path text taken apart without touching the disk: the root ("/", a
// drive's folder, or empty for a relative text), the drive letter when it
// names one, and the components with "." and ".." resolved and trailing
// periods dropped. The components view the text.
struct LexicalPath {
  std::string root;
  char drive = 0;
  std::vector<std::string_view> parts;
  bool relative() const { return root.empty(); }
  std::string Exact() const {
    size_t size = root.size();
    for (std::string_view p : parts) size += p.size() + 1;
    std::string exact;
    exact.reserve(size);
    exact = root;
    for (std::string_view p : parts) {
      if (!exact.empty() && exact.back() != '/') exact += '/';
      exact += p;
    }
    return exact.empty() ? "." : exact;
  }
};

// Takes a path text apart as above; a drive's folder is DrivesRoot()/x.
// Throws FileError for a NUL byte or a network path (\\server\share).
LexicalPath SplitPathText(std::string_view text);

// Supplied by the host implementation: `when` in the local time zone.
std::tm LocalTime(std::time_t when);

}  // namespace velmora::platform::internal
