// PrefSetup: the preference editor. Every page of a preference schema is one
// tab of a notebook packed into a window the caller supplies; raising a tab
// builds a typed store over the page's file and a PrefsNote over it, leaving
// a tab saves its page into its file. A value the store refuses while a tab
// is left keeps an error pending: the change is abandoned, the error is
// shown in a message box (ReportEditorError), and every later page change
// leads back to that page, with the values as entered, until it saves.
//
//   int result = PrefSetup(".", {.deffile = "prefdict.pkl",
//                                .basepath = "C:\\Velmora\\Preferences\\Settings",
//                                .deffilebase = "C:\\Velmora\\BIN\\SETTINGS\\",
//                                .allowextra = 1});
//   // 0: "Close preferences window"; -1: the window's close button;
//   // 4: schema file not readable; 5: schema file not decodable.
//
// The editor runs its own event loop until the user ends it. Tab names are
// shown as text (a tab named "[exit]" is a name, not a command).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/value.h"

namespace velmora::prefeditor {

// PrefSetup's results.
inline constexpr int kClosedWithButton = 0;       // "Close preferences window", page saved
inline constexpr int kClosedWithWindow = -1;      // the window's close button, page saved
inline constexpr int kSchemaNotOpened = 4;        // nothing shown
inline constexpr int kSchemaNotDecoded = 5;       // nothing shown
// Free space left and right of the notebook, in pixels.
inline constexpr int kNotebookPadX = 40;
// The editor's window keeps this much of the screen free (for a title bar
// and a task bar) and is at least this high where the screen allows.
inline constexpr int kScreenMarginX = 16;
inline constexpr int kScreenMarginY = 80;
inline constexpr int kMinEditorHeight = 400;
// Title of the editor's own message boxes.
inline constexpr std::string_view kEditorMessageTitle = "Preferences";

struct PrefSetupArgs {
  std::string deffile{};                     // file name of the schema
  std::string basepath{};                    // the preference directory (page files)
  std::optional<std::string> geom{};         // a Tk geometry for the window; none: unchanged
  Value limitations{};                       // page name -> names shown read-only there
  Value fixedxy{};                           // accepted and not used
  std::optional<std::string> deffilebase{};  // where the schema lies; none or empty: basepath
  int allowextra = 0;                        // non-zero: the pages' extra enum entries appended
};

// Shows the schema's pages in a notebook in the top-level window `root`
// and returns once the user closes the editor (see the results above).
// A schema without pages shows one message box saying so and returns 0.
// Throws, before any window content is made, prefs::SchemaError for a
// schema of the wrong shape (a page description of another length than 5,
// 6 or 7, naming the page) or with two pages of one tab name (naming both
// pages and the name), and prefs::Error for limitations of the wrong shape;
// whatever the first page's store throws when it cannot be read or made
// (the notebook is then taken down again). Errors while the editor runs go
// to a message box and the editor goes on. The window's close handler is
// the editor's while it runs and the former one afterwards.
int PrefSetup(const std::string& root, const PrefSetupArgs& args);

// The message shown for a schema without pages; `schema_path` is the path
// text of the schema file.
std::string NoPagesMessage(const std::string& schema_path);

}  // namespace velmora::prefeditor
