// The prompts that create and edit clients: the code-name prompt over the
// list of existing clients, then the full name, the date of birth and the
// biological sex. The checks behind them are in clients/creation.h.
//
//   std::optional<ConfigDict> made = CreateNewClient(".", edict);
//   if (made) show(made->Get("client.clientid"), made->Get("client.xguid"));
//   EditClient(".", edict);   // choose a client, change the three values
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "clients/creation.h"
#include "clients/store.h"
#include "common/config_dict.h"

namespace velmora::clients {

inline constexpr std::string_view kCodeNameHelp =
    "Enter codename of new client, 1 to 31 characters\n"
    " Must start with alphabetic character, no embedded spaces or punctuation\n"
    "\n"
    "Pink background means invalid name (or matches existing name)";
inline constexpr std::string_view kCodeNameGeometry = "+0+60";
inline constexpr std::string_view kFullNameTitle = "Entering full name for client ID ";
inline constexpr std::string_view kDobTitle = "Entering Client Date of Birth (MM/DD/YYYY) for ";
inline constexpr std::string_view kSexTitle = "Entering Client Biological Sex for ";
inline constexpr std::string_view kCurrentSetting = "Current setting is ";

// The three values of _getfulldob.
struct FullDob {
  std::string fullname;     // at most 63 characters, not trimmed
  std::string dateofbirth;  // as typed (a valid date, blanks around it kept)
  std::string bsex;         // "M", "F" or "U"
};

// Registers a new client: makes `edict` localedict, shows the code-name
// prompt (title `title`, at "+0+60" over the client lines of the index,
// which is built first when missing), then _getfulldob, then writes the
// client (CreateNewClientEntry) and drops the index. `oldclient`'s
// client.dateofbirth and client.biologicalsex, when given, start the
// second and third prompts. "OK" on a code name whose directory exists
// already (a sham client, a client missing from a stale index) shows a
// message naming that directory and keeps the prompt open. Returns the
// dictionary written, or nothing when a prompt was cancelled (nothing is
// written then). Throws what the listing and CreateNewClientEntry throw
// (clients::Error, platform::FileError) and tk::Error.
std::optional<ConfigDict> CreateNewClient(const std::string& root, const Edict& edict,
                                          const std::string& title = std::string(kCreateClientTitle),
                                          const std::optional<ConfigDict>& oldclient = std::nullopt);

// The full-name prompt, the date-of-birth prompt and the biological-sex
// dialog for `clientid`, started with the old values where given. Nothing
// when any of them is cancelled or closed. Throws tk::Error.
std::optional<FullDob> _getfulldob(const std::string& root, const std::string& clientid,
                                   const std::optional<std::string>& oldfull = std::nullopt,
                                   const std::optional<std::string>& olddob = std::nullopt,
                                   const std::optional<std::string>& oldbsex = std::nullopt);

// Changes a client: the chooser (client lines, no classes), _getfulldob over
// the client's values, the client file rewritten from the dictionary
// (WriteClientFile), and the index rebuilt under the busy window. Nothing
// changes when the chooser or a prompt is cancelled. Throws what
// SelectClient, WriteClientFile and NewClientIndexNeeded throw.
void EditClient(const std::string& root, const Edict& edict);

}  // namespace velmora::clients
