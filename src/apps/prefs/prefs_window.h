// The preference editor as a program (velmora-prefs): the notebook of the
// installation's preference schema, or of its site schema, in the root
// window, titled with the installation.
//
//   int status = RunPrefsEditor(".", "C:\\Velmora", PrefsSchemaChoice::kPreferences);
//
// The preferences: BIN\SETTINGS\prefdict.pkl with the page files in
// Preferences\Settings\. The site settings: BIN\SETTINGS\configdict.pkl with
// its page files beside it. Extra enumeration entries are allowed, as the
// settings editor reads them.
#pragma once

#include <string>
#include <string_view>

namespace velmora::apps {

// The window titles; " - <installation>" follows.
inline constexpr std::string_view kPrefsWindowTitle = "Velmora preferences";
inline constexpr std::string_view kSiteWindowTitle = "Velmora site settings";

enum class PrefsSchemaChoice { kPreferences, kSite };

// Runs the editor in the top-level `root` and returns the exit status: the
// editor's result (0 "Close preferences window", -1 the window's close
// button, 4 schema file not readable, 5 schema file not decodable), or 1
// when the schema or a page file cannot be used. For every result but 0 and
// -1, one message box says what is wrong and what to do (OK closes it), and
// the same text goes to stderr. Throws tk::Error when the display fails.
int RunPrefsEditor(const std::string& root, std::string_view progpath, PrefsSchemaChoice which);

// The schema file of `which` in the installation `progpath`.
std::string PrefsSchemaPath(std::string_view progpath, PrefsSchemaChoice which);

// The message for the editor's result 4 or 5 over `schema_path`.
std::string SchemaProblemMessage(const std::string& schema_path, int result);

}  // namespace velmora::apps
