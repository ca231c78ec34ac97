/*
 * Takes path texts apart and joins them by their characters alone, without asking the disk whether
 * anything exists. SplitPathText settles the root first, calling DrivesRoot only for a text that
 * names or implies a drive, then resolves the components against that root. DrivesRoot may ask
 * Fs() for the home directory, so a swapped file system can change where drives lie.
 */
#include "platform/paths.h"

#include <cerrno>
#include <cstdlib>
#include <optional>

#include "common/text.h"
#include "platform/file_error.h"
#include "platform/file_system.h"
#include "platform/internal/host.h"

namespace velmora::platform {

using internal::IsSeparator;

std::string DrivesRoot() {
  if (const char* d = std::getenv("VELMORA_DRIVES"); d != nullptr && *d != '\0') return d;
  std::optional<std::string> home = Fs().HomeDirectory();
  if (!home)
    throw FileError("", 0, "Neither VELMORA_DRIVES nor HOME is set: no place for drive letters");
  return *home + "/.velmora/drives";
}

namespace internal {

// The parts point into the caller's characters, so `text` must outlive the result.
LexicalPath SplitPathText(std::string_view text) {
  const std::string_view given = text;
  if (text.find('\0') != std::string_view::npos)
    throw FileError(std::string(given), EINVAL, "Path holds a NUL byte: " + DisplayText(given));
  if (text.size() >= 2 && IsSeparator(text[0]) && IsSeparator(text[1]))
    throw FileError(std::string(given), EINVAL, "Network paths are not supported: " + DisplayText(given));
  LexicalPath out;
  std::string_view rest = text;
  if (!text.empty() && text[0] == '/') {
    out.root = "/";
  } else if (internal::StartsWithDriveLetter(text)) {
    out.drive = static_cast<char>(text[0] | 0x20);
    // "C:x" and "C:\x" give the same result: both start at the drive's folder.
    rest = text.substr(2);
  } else if (!text.empty() && IsSeparator(text[0])) {
    out.drive = 'c';  // the root of the current drive: C: here
  }
  if (out.drive != 0) out.root = DrivesRoot() + "/" + out.drive;

  out.parts.reserve(16);
  size_t i = 0;
  while (i <= rest.size()) {
    size_t j = i;
    while (j < rest.size() && !IsSeparator(rest[j])) ++j;
    std::string_view part = rest.substr(i, j - i);
    i = j + 1;
    if (part.empty() || part == ".") continue;
    // "a/../../b" becomes "../b", while "/a/../../b" becomes "/b" because a rooted text drops the
    // surplus "..".
    if (part == "..") {
      // Relative texts start from the current directory and may climb above it.
      if (!out.parts.empty() && out.parts.back() != "..") out.parts.pop_back();
      else if (out.relative()) out.parts.push_back(part);
      continue;
    }
    while (!part.empty() && part.back() == '.') part.remove_suffix(1);
    // A part such as "..." trims to nothing and is skipped. "." and ".." must be handled before
    // the trim, which would erase them too.
    if (!part.empty()) out.parts.push_back(part);
  }
  return out;
}

}  // namespace internal

std::string JoinPath(std::string_view dir, std::string_view name) {
  if (dir.empty() || IsSeparator(dir.back())) return std::string(dir) + std::string(name);
  return std::string(dir) + "\\" + std::string(name);
}

std::string BaseName(std::string_view path_text) {
  size_t pos = path_text.find_last_of("\\/");
  return std::string(pos == std::string_view::npos ? path_text : path_text.substr(pos + 1));
}

std::string DirName(std::string_view path_text) {
  size_t pos = path_text.find_last_of("\\/");
  return pos == std::string_view::npos ? std::string() : std::string(path_text.substr(0, pos));
}

}  // namespace velmora::platform
