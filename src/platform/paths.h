// Windows path texts on the host.
//
// The system forms every path as a Windows path text joined with backslashes
// (C:\Velmora\CLIENTS\jdoe\CLIENT.); only this module turns one into a host
// path. Off Windows, drive X: maps to <drives>/x, where <drives> is
// $VELMORA_DRIVES when set, else $HOME/.velmora/drives. A text that begins
// with "/" is a host path already. "\" and "/" both separate. Each component
// matches without regard to ASCII case when the exact name does not exist
// (the first match in plain character order wins), and a trailing period of
// a component is dropped, as Windows does. ".." never climbs above the root.
//
//   HostPath("C:\\Velmora\\CLIENTS\\jdoe\\CLIENT.")
//     -> "/home/u/.velmora/drives/c/Velmora/Clients/jdoe/client"  (as on disk)
#pragma once

#include <string>
#include <string_view>

namespace velmora::platform {

// The folder that holds one directory per drive letter. Throws FileError when
// neither $VELMORA_DRIVES nor $HOME is set.
std::string DrivesRoot();

// The host path for a path text, matching existing components as above;
// components that do not exist yet keep the spelling given (less a trailing
// period), so the result also names a file or directory to be created.
// Throws FileError for a NUL byte, a UNC path, or a drive with no directory.
std::string HostPath(std::string_view path_text);

// The host path for a path text spelt exactly as given, without looking at
// the disk (no case matching, and a missing drive's folder is not noticed).
// What it names exists under that spelling or the disk must be asked with
// HostPath; reading a file, which usually exists as named, tries this first.
// Throws FileError as HostPath does, short of the drive check.
std::string ExactHostPath(std::string_view path_text);

// Joins two path texts with one backslash (none added when `dir` is empty or
// already ends in a separator): the one way a directory and a name become a
// path text. JoinPath("C:\\Velmora", "BIN") is "C:\\Velmora\\BIN".
std::string JoinPath(std::string_view dir, std::string_view name);
// Joins further names the same way, one after the other:
// JoinPath("D:\\DATA", "jdoe", "CLIENT.") is "D:\\DATA\\jdoe\\CLIENT.".
template <typename... Names>
std::string JoinPath(std::string_view dir, std::string_view name, std::string_view next,
                     const Names&... more) {
  return JoinPath(JoinPath(dir, name), next, more...);
}

// The last component of a path text (after the last "\" or "/").
std::string BaseName(std::string_view path_text);
// Everything before the last separator ("" when there is none).
std::string DirName(std::string_view path_text);

}  // namespace velmora::platform
