// The platform layer's error: a file operation that failed, with the path
// text it was given and the system's error number (0 when none applies);
// and the one form in which a path appears in any message.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace velmora::platform {

class FileError : public std::runtime_error {
 public:
  FileError(const std::string& path, int error_number, const std::string& what);
  const std::string& path() const { return path_; }
  int error_number() const { return error_number_; }

 private:
  std::string path_;
  int error_number_;
};

// A path as a message shows it: a Windows path text (one that starts with a
// drive letter and colon or with a backslash) with every "/" turned into
// "\", since the system joins some names with "/" ("C:\Velmora\CLIENTS/x"
// becomes "C:\Velmora\CLIENTS\x"); a host path ("/home/...") as it is. The
// bytes are shown as DisplayText shows them. Never fails.
std::string PathForMessage(std::string_view path);

// Why reading `path` failed with `error`, for a message: the system's text
// of a FileError's number ("No such file or directory"), that text for a
// path that does not exist whatever the reader said, else error.what().
std::string WhyNotRead(const std::string& path, const std::exception& error);

}  // namespace velmora::platform
