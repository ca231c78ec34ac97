// The platform layer's error: a file operation that failed, with the path
// text it was given and the system's error number (0 when none applies).
#pragma once

#include <stdexcept>
#include <string>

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

}  // namespace velmora::platform
