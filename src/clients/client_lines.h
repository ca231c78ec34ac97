// The chooser's list lines, for a fixed-pitch font (columns count from 1):
//   client line    "%-32s %s"   code name padded to 32 characters, the
//                                displayed name from column 34
//   protocol line  "%-5s%s"     the class code (first three characters)
//                                padded to 5, then a client line: code name
//                                from column 6, name from column 39
//   archive line   "%-32s  %s"  code name padded to 32, name from column 35
// A longer code name is not cut; it pushes the name to the right.
//
// Lines are display text: each field is shown as UTF-8 when it is valid
// UTF-8 and as Windows-1252 otherwise, and padding counts characters, so the
// columns line up whatever the names hold. A line is never parsed back: the
// list builders return, with each line, the client and class it stands for.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clients/busy.h"

namespace velmora::clients {

// The client line of code name `id` and displayed name `name`.
std::string _makecname(std::string_view id, std::string_view name);
// The protocol line of class `protocol` over the client line `ln`.
std::string _makecline(std::string_view protocol, std::string_view ln);
// The archive line of code name `id` and displayed name `name`.
std::string MakeArchiveLine(std::string_view id, std::string_view name);

// One line of the client list and what it stands for.
struct ClientLine {
  std::string text;   // the line as shown
  std::string id;     // the client's code name (the index record's id)
  std::string pcode;  // the class code in protocol mode, else empty
  bool operator==(const ClientLine&) const = default;
};

// The lines of the client chooser, built over `localedict`:
// 1. the index: a scan of `pathn` (a directory followed by "\*"; sham
//    clients when `shamselect`), a sham scan of the data directory when only
//    `shamselect` is set, else the cached index (built when missing);
//    scans open a busy window through `root` when it is not empty;
// 2. the mode: HipSelect of localedict's settings, "All" when missing;
// 3. code names sorted by _igsort (ties keep the index order);
// 4. per client, in protocol mode one protocol line for each of "SMR", "AT",
//    "EXP" in its plist (none for an empty plist), else one client line.
// Throws what the store throws (clients::Error for a bad pattern or a
// missing DATAPATH, platform::FileError when the index cannot be written).
std::vector<ClientLine> MakeClientLines(const BusyFactory& root, int protoflag,
                                        const std::optional<std::string>& pathn = std::nullopt,
                                        int shamselect = 0);

// The texts of MakeClientLines, in the same order.
std::vector<std::string> makeClist(const BusyFactory& root, int protoflag,
                                   const std::optional<std::string>& pathn = std::nullopt,
                                   int shamselect = 0);

}  // namespace velmora::clients
