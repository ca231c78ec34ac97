// Pieces of the client store shared by store.cc and scan.cc.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "clients/busy.h"
#include "clients/client_index.h"
#include "clients/store.h"
#include "common/config_dict.h"
#include "platform/file_error.h"

namespace velmora::clients::internal {

struct ScanResult {
  ClientIndex index;
  // Whether any client file was given a GUID during the scan.
  bool backfilled = false;
  // Why each client directory that could not be read was left out (one
  // message each, in scan order): the index is then incomplete.
  std::vector<std::string> unreadable;
  // The first of those failures, in scan order.
  std::optional<platform::FileError> first_failure;
  // Why each client file that could not be parsed was left out, in scan
  // order: its directory holds no client of the index.
  std::vector<std::string> unparsable;
};

// The scan of makeCDlist over `pattern` (a directory followed by "\*")
// without the index rebuild that a back-fill asks for: the caller decides
// when to rebuild, once. Throws Error for another kind of pattern.
ScanResult Scan(const BusyFactory& root, const std::string& pattern, bool live);

// Stores a new compressed GUID in `client` (read from `path`) and rewrites
// `path` from the dictionary alone. Returns the GUID stored, or nothing when
// the compression gave none (the file is rewritten all the same). Throws
// platform::FileError when the file cannot be replaced (it keeps its old
// content).
std::optional<std::string> WriteNewGuid(ConfigDict& client, const std::string& path);

// The client file's dictionary from its bytes as LoadConfig would give it
// ("__filename" = `path`); nothing when it does not parse or has no
// client.clientid. When it does not parse and `why` is given, *why says so,
// naming the file.
std::optional<ConfigDict> ParseClientFile(const std::string& bytes, const std::string& path,
                                          std::string* why = nullptr);

}  // namespace velmora::clients::internal
