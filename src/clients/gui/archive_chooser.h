// The archive chooser: lists the clients found in the ZIP archives of the
// archives directory (clients/archive_clients.h) in the client chooser's
// dialog and returns the chosen code name.
#pragma once

#include <optional>
#include <string>

#include "clients/store.h"
#include "common/config_dict.h"

namespace velmora::clients {

// Reads the archives of localedict's ARCHIVES under a busy window ("Busy
// examining client files..."), then shows the chooser dialog ("Select
// client", "OK" and "Cancel", double click as "OK", 80 characters in
// FIXFONT, the chooser's geometry and freeze) over `root`. Returns a new
// dictionary whose one key client.clientid holds the chosen client's code
// name, or nothing for "Cancel", the close control and "OK" without a
// selection. `edict` becomes localedict when given (not null) and gives the
// list font; `protoflag` and `nonew` are without effect. Names are masked as
// HipSelect asks. Throws clients::Error when localedict names no ARCHIVES,
// platform::FileError when that directory cannot be listed, tk::Error.
std::optional<ConfigDict> SelectArchiveClient(const std::string& root, int protoflag = 1,
                                              const Edict& edict = Edict(), int nonew = 1);

}  // namespace velmora::clients
