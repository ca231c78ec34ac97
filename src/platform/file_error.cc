/*
 * Builds the platform layer's error and the texts with which messages show a path and the reason a
 * read failed.
 */
#include "platform/file_error.h"

#include <cerrno>
#include <cstring>

#include "common/text.h"
#include "platform/file_system.h"
#include "platform/internal/host.h"

namespace velmora::platform {

FileError::FileError(const std::string& path, int error_number, const std::string& what)
    : std::runtime_error(what), path_(path), error_number_(error_number) {}

std::string PathForMessage(std::string_view path) {
  // Judged by the text alone, not by the host; the empty test guards path[0].
  bool windows_text = internal::StartsWithDriveLetter(path) || (!path.empty() && path[0] == '\\');
  std::string shown(path);
  if (windows_text)
    for (char& c : shown)
      if (c == '/') c = '\\';
  return DisplayText(shown);
}

std::string WhyNotRead(const std::string& path, const std::exception& error) {
  // Number 0 carries no reason, so such an error falls through to the existence test, as does any
  // other exception type.
  if (const auto* file = dynamic_cast<const FileError*>(&error); file && file->error_number() != 0)
    return std::strerror(file->error_number());
  if (!Fs().Exists(path)) return std::strerror(ENOENT);
  return error.what();
}

}  // namespace velmora::platform
