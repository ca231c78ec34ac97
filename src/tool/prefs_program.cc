// velmora-prefs: the preference editor over the installation C:\Velmora.
//   velmora-prefs            the preferences (BIN\SETTINGS\prefdict.pkl,
//                            page files in Preferences\Settings\)
//   velmora-prefs --config   the site settings (BIN\SETTINGS\configdict.pkl,
//                            page files beside it)
// Exit status: 0 "Close preferences window", 255 the window's close button,
// 4 or 5 the schema file cannot be opened or decoded, 1 another failure,
// 2 a wrong command line.
#include <exception>
#include <iostream>
#include <string_view>

#include "platform/system.h"
#include "tk/interp.h"
#include "tool/environment.h"
#include "tool/gui/prefs_window.h"
#include "tool/gui/tool_main.h"

namespace {

constexpr std::string_view kUsage = "usage: velmora-prefs [--config]\n";

}  // namespace

int main(int argc, char** argv) {
  using namespace velmora;
  platform::SetUpAllocator();
  tool::PrefsSchemaChoice which = tool::PrefsSchemaChoice::kPreferences;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--config") {
      which = tool::PrefsSchemaChoice::kSite;
    } else if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    } else {
      std::cerr << kUsage;
      return 2;
    }
  }
  try {
    tk::Interp& tcl = tk::Interp::Get();
    tcl.SetRootSize(tool::kMaxW, tool::kMaxH);
    return tool::RunPrefsEditor(".", tool::kInstallationDirectory, which);
  } catch (const std::exception& e) {
    // Tk could not start or failed: there is no window to show this in.
    std::cerr << "velmora-prefs: " << e.what() << "\n";
    return 1;
  }
}
