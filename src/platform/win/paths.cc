// Path texts on Windows: a path text is a Windows path already, so it goes
// to the system as it is; Windows itself ignores case, drops trailing
// periods and never lets ".." climb above a drive's root.
//
// The one exception is $VELMORA_DRIVES: when set, drive X: maps to
// <drives>\x as it does off Windows (paths.h), so that tests and trial runs
// work in a folder of their own instead of on the real drives. A text that
// already lies under that folder is a host path and is left alone.
#include "platform/paths.h"

#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "common/text.h"
#include "platform/file_error.h"
#include "platform/internal/host.h"
#include "platform/internal/utf16.h"

namespace velmora::platform {

namespace {

using internal::IsSeparator;

// The drives folder when a drive map is asked for; empty otherwise.
std::string MappedDrivesRoot() {
  const char* d = std::getenv("VELMORA_DRIVES");
  return d != nullptr ? d : "";
}

// Whether `text` lies under `root` (ASCII case ignored, "\" and "/" alike).
bool UnderRoot(std::string_view text, std::string_view root) {
  while (!root.empty() && IsSeparator(root.back())) root.remove_suffix(1);
  if (text.size() <= root.size() || !IsSeparator(text[root.size()])) return false;
  for (size_t i = 0; i < root.size(); ++i) {
    const char a = text[i], b = root[i];
    if (IsSeparator(a) && IsSeparator(b)) continue;
    if (!AsciiIEquals(std::string_view(&a, 1), std::string_view(&b, 1))) return false;
  }
  return true;
}

std::string HostPathOf(std::string_view text, bool check_drive) {
  if (text.find('\0') != std::string_view::npos)
    throw FileError(std::string(text), EINVAL, "Path holds a NUL byte: " + DisplayText(text));
  const std::string root = MappedDrivesRoot();
  if (root.empty() || UnderRoot(text, root)) return std::string(text);
  const internal::LexicalPath path = internal::SplitPathText(text);
  if (check_drive && path.drive != 0) {
    const std::u16string wide = internal::Utf16FromUtf8(path.root);
    const DWORD attributes = GetFileAttributesW(reinterpret_cast<const wchar_t*>(wide.c_str()));
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
      throw FileError(std::string(text), ENOENT,
                      "Drive " + std::string(1, static_cast<char>(path.drive - 32)) +
                          ": has no directory " + path.root + " (path " + DisplayText(text) + ")");
  }
  return path.Exact();
}

}  // namespace

std::string ExactHostPath(std::string_view text) { return HostPathOf(text, false); }

std::string HostPath(std::string_view text) { return HostPathOf(text, true); }

}  // namespace velmora::platform
