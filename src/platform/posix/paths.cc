// Path texts on POSIX hosts: the drive map and the case-insensitive look-up
// that paths.h describes.
#include "platform/paths.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <vector>

#include "common/text.h"
#include "platform/file_error.h"
#include "platform/file_system.h"
#include "platform/internal/host.h"

namespace velmora::platform {

using internal::IsSeparator;
using internal::LexicalPath;
using internal::SplitPathText;

namespace {

// Uses lstat, so a symbolic link counts as present even when its target is gone. Every failure, a
// denied search permission included, reads as absent.
bool LExists(const std::string& host) {
  struct stat st;
  return ::lstat(host.c_str(), &st) == 0;
}

// The entry of `dir` whose name equals `name` without regard to ASCII case;
// the first in plain character order wins. Empty when none.
std::string FindFolded(const std::string& dir, const std::string& name) {
  DIR* d = ::opendir(dir.c_str());
  // A directory that cannot be opened gives the same empty result as one without a match, and
  // HostPath then keeps the spelling it was given.
  if (d == nullptr) return {};
  std::string best;
  while (dirent* e = ::readdir(d)) {
    std::string_view n = e->d_name;
    if (n == "." || n == "..") continue;
    // readdir promises no order, so the scan runs to the end and keeps the smallest match: for
    // "readme", "README" beats "ReadMe" because 'E' sorts before 'e'.
    if (AsciiIEquals(n, name) && (best.empty() || n < best)) best = n;
  }
  ::closedir(d);
  return best;
}

// Whether `rest` is a separator followed by names only: no empty, "." or
// ".." component, none that ends in a period, no NUL.
bool IsPlainRest(std::string_view rest) {
  if (rest.empty() || !IsSeparator(rest[0])) return false;
  for (size_t i = 0; i < rest.size(); ++i) {
    const char c = rest[i];
    const bool part_ends = i + 1 == rest.size() || IsSeparator(rest[i + 1]);
    if (c == '\0' || (part_ends && (c == '.' || IsSeparator(c)))) return false;
  }
  return true;
}

}  // namespace

std::string ExactHostPath(std::string_view text) {
  // Most texts, every file a program opens among them, are a host path or a
  // drive letter and then plain names: the host path is then the root and
  // the rest with slashes, and taking the text apart (a vector, a join)
  // would cost more than the rest of the look-up.
  std::string host;
  std::string_view rest = text;
  const bool drive = internal::StartsWithDriveLetter(text);
  if (drive) rest.remove_prefix(2);
  if ((!drive && (text.empty() || text[0] != '/')) || !IsPlainRest(rest)) return SplitPathText(text).Exact();
  if (drive) host = DrivesRoot() + "/" + static_cast<char>(text[0] | 0x20);
  const size_t root_size = host.size();
  host += rest;
  std::replace(host.begin() + static_cast<std::ptrdiff_t>(root_size), host.end(), '\\', '/');
  return host;
}

std::string HostPath(std::string_view text) {
  const LexicalPath path = SplitPathText(text);
  if (path.drive != 0) {
    struct stat st;
    // stat follows links here, so a drive root may be a link to a directory. In the message,
    // subtracting 32 makes a lower-case ASCII letter upper case ('c', 99, gives 'C', 67).
    if (::stat(path.root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
      throw FileError(std::string(text), ENOENT,
                      "Drive " + std::string(1, static_cast<char>(path.drive - 32)) +
                          ": has no directory " + path.root + " (path " + DisplayText(text) + ")");
  }
  std::string exact = path.Exact();
  // An exact hit avoids reading directories at all and wins over names that differ only in case.
  if (path.parts.empty() || LExists(exact)) return exact;

  std::string host = path.relative() ? "." : path.root;
  bool missing = false;
  for (std::string_view p : path.parts) {
    std::string candidate = host == "/" ? "/" : host + "/";
    // With "/srv" holding "data", the parts "Data" and "new.txt" become "/srv/data/new.txt". After
    // the first part without a match nothing below can exist, so the rest is appended as written.
    if (!missing && p != ".." && !LExists(candidate + std::string(p))) {
      std::string folded = FindFolded(host, std::string(p));
      if (!folded.empty()) candidate += folded;
      else {
        candidate += p;
        missing = true;
      }
    } else {
      candidate += p;
    }
    host = std::move(candidate);
  }
  if (path.relative() && host.starts_with("./")) host.erase(0, 2);
  return host;
}

}  // namespace velmora::platform
