// The clients found in the ZIP archives of the archives directory (edict's
// ARCHIVES): one archive per client, named <base>.zip, holding the client
// file as the member <base>/client. (or CLIENT., client, CLIENT).
//
// Archives are read through the file layer (platform::Fs()) and opened in
// memory with libzip. An archive that is no ZIP file, is
// truncated or damaged, holds its client member encrypted, or holds no
// client member is left out without stopping the list. A member is read
// only up to kMaxClientMemberBytes: a client file is a few hundred bytes,
// and a larger member (whatever size the archive declares) is no client
// file, so a hostile archive cannot make the list read gigabytes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clients/store.h"
#include "common/config_dict.h"

namespace velmora::clients {

inline constexpr size_t kMaxClientMemberBytes = 1u << 20;
// The member names tried under the archive's base, in this order.
inline constexpr std::string_view kClientMemberNames[] = {"client.", "CLIENT.", "client",
                                                          "CLIENT"};

// One line of the archive list and the client it stands for.
struct ArchiveClient {
  std::string text;      // the archive line as shown
  std::string clientid;  // client.clientid of the archived client file
  std::string archive;   // path text of the archive it came from
  bool operator==(const ArchiveClient&) const = default;
};

// The client text of the archive at path text `path`: the first of
// <base>/client., <base>/CLIENT., <base>/client, <base>/CLIENT that exists
// and is not empty, where <base> is the file name less its last four
// characters. Nothing when the archive cannot be opened or read, the member
// is encrypted or damaged, or longer than kMaxClientMemberBytes, or no
// member exists. Never throws.
std::optional<std::string> ReadArchivedClientText(const std::string& path);

// The archived clients of edict's ARCHIVES directory (the archive chooser's
// list, without its busy window): every *.zip there, in plain
// order of the paths, whose client text parses (LoadConfigString) into a
// dictionary with client.clientid gives the archive line of that code name
// and HIPAA(dictionary, mode). Lines sorted by _igsort, ties in archive
// order. Throws clients::Error when `edict` names no ARCHIVES directory; a
// missing directory gives no lines.
std::vector<ArchiveClient> ArchiveClientLines(const Edict& edict, std::string_view mode);

}  // namespace velmora::clients
