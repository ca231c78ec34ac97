// The environment dictionary (`edict`) of the settings editor: the
// installation's directories, moved by six settings, the merged settings
// dictionary of the installation's preferences, and the list font. Built
// once at start and handed to every client-registry call.
//
//   EnvHooks hooks{.show_message = [](const std::string& text) { ... }};
//   clients::Edict edict = ReadSomeEnvSettings("C:\\Velmora", hooks);
//   clients::EdictText(edict, "DATAPATH");   // "C:\Velmora\CLIENTS" or the setting
//
// No windows here: the one message of the start goes through a hook, which
// the program fills with a modal message dialog and velmora-data with stderr.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "clients/store.h"

namespace velmora::tool {

inline constexpr std::string_view kInstallationDirectory = "C:\\Velmora";
// Schema files in the schema directory (installation + "\BIN\SETTINGS\").
inline constexpr std::string_view kPrefSchemaFile = "prefdict.pkl";
inline constexpr std::string_view kConfigSchemaFile = "configdict.pkl";
inline constexpr std::string_view kInvalidDatapathsMessage =
    "Error: Some user datapaths invalid and set to local directories";
// The list font: family and size in points.
inline constexpr std::string_view kFixFontFamily = "Lucida Console";
inline constexpr int kFixFontSize = 11;

// installation + "\BIN\SETTINGS\" and installation + "\Preferences\Settings\".
std::string SchemaDirectory(std::string_view progpath);
std::string PreferenceDirectory(std::string_view progpath);

struct EnvHooks {
  // Shows `text` and returns once it is dismissed. Empty: nothing is shown.
  std::function<void(const std::string& text)> show_message;
  // When the settings dictionary cannot be built (the schema file is missing
  // or does not decode), receives why; the result then has no SETTINGS.
  std::string* why_no_settings = nullptr;
};

// Builds the environment dictionary for the installation `progpath`:
//  1. PROGRAMPATH, DATAPATH, RAWPATH, ARCHIVES, EXPORTPATH, PRINTPATH,
//     RESULTSPATH and IDPATH at their defaults under `progpath`;
//  2. SETTINGS from PrefsDict of "prefdict.pkl" (preference directory,
//     schema directory, extras allowed);
//  3. the entries of "configdict.pkl" (schema directory as both) merged over
//     it when that file exists and gives a non-empty dictionary;
//  4. Client_info, Client_raw_data, Client_archives, PrintDir, ExportDir and
//     ResultsDir, in that order, replace DATAPATH, RAWPATH, ARCHIVES,
//     PRINTPATH, EXPORTPATH and RESULTSPATH when they name an existing
//     directory (one trailing backslash dropped: "C:\" becomes "C:"); a
//     setting that names none keeps the default and, once all six are
//     tested, kInvalidDatapathsMessage is shown once through the hook;
//  5. FIXFONT, the tuple ("Lucida Console", 11).
// Without a settings dictionary, the configdict.pkl merge and the directory
// settings are skipped (see EnvHooks).
// Throws what PrefsDict throws for a schema or page file it cannot use
// (prefs::Error and its kinds, platform::FileError).
clients::Edict ReadSomeEnvSettings(std::string_view progpath = kInstallationDirectory,
                                   const EnvHooks& hooks = {});

// The text that tells an operator why the tool cannot start without its
// settings: names the schema file looked for and the reason.
std::string MissingSettingsMessage(std::string_view progpath, const std::string& why);

}  // namespace velmora::tool
