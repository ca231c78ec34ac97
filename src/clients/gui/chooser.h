// The client chooser: a modal dialog listing one line per client (or, in
// protocol mode, per client and protocol class that it uses), with names
// masked as the setting HipSelect asks, that returns the chosen client's
// file. Built over the toolkit layer; the lists come from
// clients/client_lines.h.
//
//   std::optional<ConfigDict> client = SelectClient(".", 1, edict);
//   // client->Get("__filename"): C:\Velmora\Clients\jdoe\CLIENT.
//   // client->Get("pcode"):      "AT"
#pragma once

#include <optional>
#include <string>

#include "clients/store.h"
#include "common/config_dict.h"

namespace velmora::clients {

inline constexpr std::string_view kSelectClientTitle = "Select client";

// Shows the chooser over the root window `root` and returns the chosen
// client's dictionary (LoadConfig of its client file), or nothing for
// "Cancel", the close control, "OK" without a selection, and a chosen
// client whose file is missing, unreadable or without client.clientid.
//  - protoflag: protocol mode when non-zero; the result then holds "pcode".
//  - edict: becomes `localedict` when given (not null); the list font
//    (FIXFONT) and the GUID back-fill use it (localedict when null).
//  - nonew, freeze: accepted, without effect.
//  - prevclient / prevproto: the protocol line of this client and class is
//    preselected when the list holds it exactly.
//  - pathn: a directory followed by "\*" to scan instead of the index;
//    shamselect: list sham clients.
// "__filename" is the base path (pathn less its "*", or DATAPATH and "\"),
// then in protocol mode the code name and "\CLIENT.", otherwise "\", the
// code name and "\CLIENT." (two backslashes after the base, which Windows
// reads as one). A chosen client without client.xguid gets one first
// (UpdateClientGUIDEntry, which rebuilds the index); a back-fill that cannot
// write leaves the client without one. A code name that CheckCodeName
// refuses (from an index written by other means) gives nothing: it could
// name a file outside the client's directory. The line chosen is matched to
// its client by position, so code names holding blanks work.
// Throws what building the list throws (clients::Error, platform::FileError
// when the index must be built and cannot be written) and tk::Error.
std::optional<ConfigDict> SelectClient(
    const std::string& root, int protoflag, const Edict& edict = Edict(), int nonew = 0,
    const std::string& title = std::string(kSelectClientTitle),
    const std::optional<ConfigDict>& prevclient = std::nullopt, const std::string& prevproto = "",
    const std::optional<std::string>& pathn = std::nullopt, int shamselect = 0, int freeze = 0);

}  // namespace velmora::clients
