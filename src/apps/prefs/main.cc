// velmora-prefs: the preference editor over the installation C:\Velmora.
//   velmora-prefs            the preferences (BIN\SETTINGS\prefdict.pkl,
//                            page files in Preferences\Settings\)
//   velmora-prefs --config   the site settings (BIN\SETTINGS\configdict.pkl,
//                            page files beside it)
// Exit status: 0 "Close preferences window", 255 the window's close button,
// 4 or 5 the schema file cannot be opened or decoded, 1 another failure,
// 2 a wrong command line.
#include "apps/prefs/prefs_window.h"
#include "apps/start/gui_start.h"
#include "tool/environment.h"

namespace {

constexpr std::string_view kConfigFlag = "--config";

const velmora::apps::GuiProgram kProgram = {
    .name = "velmora-prefs",
    .title = velmora::apps::kPrefsWindowTitle,
    .about = "The preference editor: one tab per page of the installation's preference\n"
             "schema (BIN\\SETTINGS\\prefdict.pkl, page files in Preferences\\Settings\\) of\n"
             "C:\\Velmora (off Windows: <drives>/c/Velmora, where <drives> is\n"
             "$VELMORA_DRIVES, else ~/.velmora/drives). Needs a display.\n"
             "Exit status: 0 for \"Close preferences window\", 255 for the window's close\n"
             "button, 4 or 5 when the schema file cannot be opened or decoded, 1 for a\n"
             "schema it cannot use, 2 for a wrong command line.",
    .flags = {{kConfigFlag, "edit the site settings (BIN\\SETTINGS\\configdict.pkl) instead"}},
};

}  // namespace

int main(int argc, char** argv) {
  using namespace velmora;
  return apps::RunGuiProgram(argc, argv, kProgram, [](const apps::Flags& flags) {
    const apps::PrefsSchemaChoice which =
        flags.contains(kConfigFlag) ? apps::PrefsSchemaChoice::kSite : apps::PrefsSchemaChoice::kPreferences;
    return apps::RunPrefsEditor(".", tool::kInstallationDirectory, which);
  });
}
