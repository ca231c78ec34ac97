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

namespace {

bool LExists(const std::string& host) {
  struct stat st;
  return ::lstat(host.c_str(), &st) == 0;
}

// The entry of `dir` whose name equals `name` without regard to ASCII case;
// the first in plain character order wins. Empty when none.
std::string FindFolded(const std::string& dir, const std::string& name) {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return {};
  std::string best;
  while (dirent* e = ::readdir(d)) {
    std::string_view n = e->d_name;
    if (n == "." || n == "..") continue;
    if (AsciiIEquals(n, name) && (best.empty() || n < best)) best = n;
  }
  ::closedir(d);
  return best;
}

}  // namespace

std::string DrivesRoot() {
  if (const char* d = std::getenv("VELMORA_DRIVES"); d != nullptr && *d != '\0') return d;
  std::optional<std::string> home = Fs().HomeDirectory();
  if (!home)
    throw FileError("", 0, "Neither VELMORA_DRIVES nor HOME is set: no place for drive letters");
  return *home + "/.velmora/drives";
}

namespace {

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
  } else if (text.size() >= 2 && text[1] == ':' &&
             ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'))) {
    out.drive = static_cast<char>(text[0] | 0x20);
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
    if (part == "..") {
      // Relative texts start from the current directory and may climb above it.
      if (!out.parts.empty() && out.parts.back() != "..") out.parts.pop_back();
      else if (out.relative()) out.parts.push_back(part);
      continue;
    }
    while (!part.empty() && part.back() == '.') part.remove_suffix(1);
    if (!part.empty()) out.parts.push_back(part);
  }
  return out;
}

}  // namespace

std::string ExactHostPath(std::string_view text) { return SplitPathText(text).Exact(); }

std::string HostPath(std::string_view text) {
  const LexicalPath path = SplitPathText(text);
  if (path.drive != 0) {
    struct stat st;
    if (::stat(path.root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
      throw FileError(std::string(text), ENOENT,
                      "Drive " + std::string(1, static_cast<char>(path.drive - 32)) +
                          ": has no directory " + path.root + " (path " + DisplayText(text) + ")");
  }
  std::string exact = path.Exact();
  if (path.parts.empty() || LExists(exact)) return exact;

  std::string host = path.relative() ? "." : path.root;
  bool missing = false;
  for (std::string_view p : path.parts) {
    std::string candidate = host == "/" ? "/" : host + "/";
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
