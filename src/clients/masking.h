// Name masking: how a client's full name is shown where onlookers may see it.
// The first character of a mode text picks the rule, letter case counting:
//   "A..."  the full name exactly as stored
//   "G..."  the GUID text passed in
//   "F..."  the first word as it is, every further word masked
//   other   (also "a", "g", "f" and the empty text) every word masked
// A masked word is its first character and one "*" per further character.
// Characters are UTF-8 code points when the name is valid UTF-8; otherwise
// every byte is one character (a Windows-1252 name). Only the space
// separates words; runs of spaces count as one, and a leading or trailing
// space gives an empty first or last word.
//
//   HIPAAstring("John Quincy Doe", guid, "F")     -> "John Q***** D**"
//   HIPAAstring("John   Doe ", guid, "x")         -> "J*** D** "
//
// The modes come from the settings dictionary (edict's SETTINGS): HipSelect
// for chooser lists, HipTitle for HIPAAstring without a mode.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "clients/store.h"
#include "common/config_dict.h"

namespace velmora::clients {

inline constexpr std::string_view kDefaultMode = "All";
// The settings that hold the modes.
inline constexpr std::string_view kListModeSetting = "HipSelect";
inline constexpr std::string_view kTitleModeSetting = "HipTitle";
// The GUID text HIPAA shows for a client without client.xguid.
inline constexpr std::string_view kUnknownGuidText = "UnknownGuid";

// The text of setting `name` in edict's SETTINGS dictionary, or "All" when
// `edict`, its SETTINGS or the setting is missing or is not a text. Never
// throws.
std::string SettingsMode(const Edict& edict, std::string_view name);

// The displayed name of `full` under `modestring` (rules in the banner).
// Without a mode, HipTitle of `localedict` is used ("All" when missing).
// Never throws; any bytes are accepted.
std::string HIPAAstring(std::string_view full, std::string_view guid,
                        const std::optional<std::string>& modestring = std::nullopt);

// HIPAAstring of the client dictionary's client.fullname and client.xguid
// ("UnknownGuid" when missing); the empty text when there is no full name.
std::string HIPAA(const ConfigDict& cl, const std::optional<std::string>& modestring = std::nullopt);

}  // namespace velmora::clients
