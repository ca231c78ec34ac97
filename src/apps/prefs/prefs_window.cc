/*
 * Runs the preference editor in a given root window and turns its outcome into an exit status.
 * RunPrefsEditor titles the window, picks the schema and page directories for the chosen variant
 * and hands over to PrefSetup. Schema results and ordinary exceptions are told to the user through
 * Tell, on stderr and in a box, while display errors pass on to the caller.
 */
#include "apps/prefs/prefs_window.h"

#include <exception>
#include <iostream>

#include "common/text.h"
#include "platform/paths.h"
#include "prefeditor/pref_setup.h"
#include "prefs/gui/config_error_box.h"
#include "tk/interp.h"
#include "tk/standard_dialogs.h"
#include "tool/environment.h"

namespace velmora::apps {
namespace {

// Width at which message texts wrap, in pixels.
constexpr int kMessageWrap = 480;

// One message box over `root` and the same text on stderr.
void Tell(const std::string& root, std::string_view title, const std::string& text) {
  // Written before the box is built, so the text is not lost if the dialog fails.
  std::cerr << "velmora-prefs: " << text << "\n";
  tk::MessageDialog dialog({.dialog = {.title = std::string(title), .buttons = {"OK"}, .default_button = "OK", .parent = root},
                            .text = text,
                            .wrap_length = kMessageWrap});
  dialog.Activate();
}

}  // namespace

std::string PrefsSchemaPath(std::string_view progpath, PrefsSchemaChoice which) {
  return platform::JoinPath(tool::SchemaDirectory(progpath),
                            which == PrefsSchemaChoice::kSite ? tool::kConfigSchemaFile : tool::kPrefSchemaFile);
}

std::string SchemaProblemMessage(const std::string& schema_path, int result) {
  // Any result other than kSchemaNotOpened gets the decoding text, so call this only for the two
  // schema failures.
  const char* what = result == prefeditor::kSchemaNotOpened ? "cannot be opened (it is missing or not readable)"
                                                            : "cannot be decoded (it is damaged or not a schema)";
  return "The preference editor cannot start: the schema file " + DisplayText(schema_path) + " " + what +
         ".\nRun the suite's installer again, or ask support to restore that file.";
}

int RunPrefsEditor(const std::string& root, std::string_view progpath, PrefsSchemaChoice which) {
  const bool site = which == PrefsSchemaChoice::kSite;
  const std::string_view title = site ? kSiteWindowTitle : kPrefsWindowTitle;
  tk::Interp& tcl = tk::Interp::Get();
  tcl.Call({"wm", "title", root, std::string(title) + " - " + std::string(progpath)});
  prefs::UseConfigurationErrorBox();
  const std::string schema_dir = tool::SchemaDirectory(progpath);
  int result = 0;
  try {
    // The schema comes from schema_dir in both cases; only the page files differ, lying beside it
    // for the site settings and in the preference directory otherwise.
    result = prefeditor::PrefSetup(
        root, {.deffile = std::string(site ? tool::kConfigSchemaFile : tool::kPrefSchemaFile),
               .basepath = site ? schema_dir : tool::PreferenceDirectory(progpath),
               .deffilebase = schema_dir,
               .allowextra = 1});
  } catch (const tk::Error&) {
    throw;  // the display itself failed: no message can be shown
  } catch (const std::exception& e) {
    Tell(root, title, std::string("The preference editor cannot show these preferences:\n") + e.what());
    return 1;
  }
  // Other results, such as a normal close, are returned without a message.
  if (result == prefeditor::kSchemaNotOpened || result == prefeditor::kSchemaNotDecoded)
    Tell(root, title, SchemaProblemMessage(PrefsSchemaPath(progpath, which), result));
  return result;
}

}  // namespace velmora::apps
