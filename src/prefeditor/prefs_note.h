// PrefsNote: one page of the preference editor's notebook. It shows the
// preferences of one typed store (prefs/user_prefs.h), one labelled row per
// preference in the store's order, each edited with a widget chosen by the
// preference's type, inside a scrolled area; below them the buttons
// "STORE settings", "Reset to stored" and "Close preferences window".
//
//   PrefsNote page(frame, store, {.savecommand = [](prefs::UserPrefs& s) { ... }});
//   page.show();               // the store's values into the rows
//   page.command("Save");      // every row assigned to the store, "Data STORED" shown
//
// Row widgets by type (the first matching rule wins): a locked "title" is a
// heading; any other locked preference a read-only text on gray90;
// "boolean" a check box; "enum" an option menu; "integer", "hex" and
// "float" counters; "color" and "hexcolor" colour buttons; "text" a text
// area; "font" a font button; every other type an entry ("password" shows
// "*"). Values reach Tk only as variable contents and option words, so a
// value such as "[exit]" is shown, never run.
//
// "Reset to stored" and "Close preferences window" work through `recall`,
// which the notebook sets after building the page; without it they do
// nothing beyond what the page itself can do (Exit still saves).
#pragma once

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/command.h"
#include "platform/file_error.h"
#include "prefeditor/page_rows.h"
#include "prefs/user_prefs.h"
#include "tk/button_box.h"
#include "tk/labelled.h"
#include "tk/notebook.h"
#include "tk/scrolled.h"
#include "tk/self_handle.h"
#include "tk/variable.h"

namespace velmora::prefeditor {

// The texts the page shows.
inline constexpr std::string_view kStoreButton = "STORE settings";
inline constexpr std::string_view kResetButton = "Reset to stored";
inline constexpr std::string_view kCloseButton = "Close preferences window";
inline constexpr std::string_view kButtonsNote = "Values are only saved if the STORE button is pressed";
inline constexpr std::string_view kStoredNotice = "Data STORED";
// Where the notice stands on the screen and how long it stays.
inline constexpr std::string_view kStoredNoticeGeometry = "200x150+200+200";
inline constexpr int kStoredNoticeMs = 2000;
// The size of a page's frame in the notebook.
inline constexpr int kPageWidth = 600;
inline constexpr int kPageHeight = 500;

// LabelWidget: a labelled, read-only row: its content is one text label
// (component `contents`) at the top of the content area, filling it
// horizontally. Used for locked preferences and headings.
class LabelWidget : public tk::LabelledWidget {
 public:
  // Throws tk::Error when Tk fails.
  LabelWidget(std::string_view parent, std::string_view label_text, tk::LabelOptions label = {});
  const std::string& contents() const { return contents_; }

 private:
  std::string contents_;
};

// The part of the editor's shared state (the notebook's `ddict`) that a page
// reads and writes; the notebook keeps its other entries beside it.
struct EditorState {
  // The reset flag: "yes" while a reset moves away from the page, "Again"
  // while it comes back; only its presence matters.
  std::optional<std::string> Cancel{};
  // While an error is pending: the page whose values its store refused,
  // and that store.
  std::optional<std::pair<std::string, std::shared_ptr<prefs::UserPrefs>>> errorpend{};
  // The editor's result; writing it ends the editor's event loop.
  tk::IntVariable waitvar{1};
};

// How a page calls back into its notebook.
struct Recall {
  std::function<void(tk::Notebook& nb, EditorState& ddict, const std::string& pagename)> raisecmd{};
  tk::Notebook* nb = nullptr;
  EditorState* ddict = nullptr;
  std::string pagename{};
};

struct PrefsNoteOptions {
  // Called with the store after every successful "Save".
  std::function<void(prefs::UserPrefs&)> savecommand{};
  // The scrolled area's vertical scroll bar (the notebook shows it always).
  tk::ScrollMode vertical_scroll = tk::ScrollMode::kDynamic;
};

class PrefsNote {
 public:
  // Builds the page into `parent` (a notebook page's frame), taking every
  // widget packed there before off it. The store must outlive the page.
  // Throws tk::Error when Tk fails and prefs::Error for a preference of
  // `keys()` without an allowed-values entry.
  PrefsNote(std::string_view parent, prefs::UserPrefs& userPrefs, PrefsNoteOptions options = {});
  ~PrefsNote();
  PrefsNote(const PrefsNote&) = delete;
  PrefsNote& operator=(const PrefsNote&) = delete;

  // Puts the store's current values into the rows' variables (an enum row
  // shows the entry the value names). Throws prefs::LookupError for a
  // preference the store does not hold.
  void show();

  // Carries out "Save", "Cancel" or "Exit"; any other action does nothing.
  // Save: assigns every row's value to the store in order (the store writes
  // its file at each), shows the "Data STORED" notice and calls
  // `savecommand`. A value the store refuses (prefs::ValueError) ends Save
  // at that preference and passes on, its message as the store gave it and
  // a last detail line "Not stored: <comment>"; a file that cannot be written passes
  // on as platform::FileError naming the page's file. Either way the rows
  // keep what the user entered. Exit saves first and passes the same errors.
  void command(std::string_view action);

  // The option menu's set operation (_OMset, the Tcl command that an enum
  // row's menu entries call): sets the variable the page attached to the
  // menu of preference `name` to `value`, the entry chosen.
  void OptionMenuSet(const std::string& name, const std::string& value);

  // Preference name to its row (the component of that name).
  const std::map<std::string, tk::LabelledWidget*>& _entry_fields() const { return entry_fields_; }
  // Preference name to the row's value variable.
  const std::map<std::string, tk::Variable*>& _variables() const { return variables_; }
  // The kind of the value variable of `name`'s row. Throws std::out_of_range
  // for a name without a row.
  VariableKind variable_kind(const std::string& name) const;

  // Components.
  tk::ButtonBox& sbuttons() { return *sbuttons_; }
  tk::ScrolledFrame& scrolledframe() { return *scrolledframe_; }
  // The row of `name`. Throws std::out_of_range for a name without a row.
  tk::LabelledWidget& component(const std::string& name) const { return *entry_fields_.at(name); }

  const std::string& parent() const { return parent_; }
  prefs::UserPrefs& store() { return store_; }

  // Set by the notebook once the page is built.
  Recall recall{};

  struct Row;  // one preference's row and its widgets

 private:
  void Save();
  void Cancel();
  void Exit();
  void BuildRow(const std::string& name);
  Value ValueToAssign(const Row& row) const;

  std::string parent_;
  prefs::UserPrefs& store_;
  PrefsNoteOptions options_;
  std::unique_ptr<tk::ButtonBox> sbuttons_;
  std::unique_ptr<tk::ScrolledFrame> scrolledframe_;
  std::vector<std::unique_ptr<Row>> rows_;  // in the store's order
  std::map<std::string, Row*> rows_by_name_;
  std::map<std::string, tk::LabelledWidget*> entry_fields_;
  std::map<std::string, tk::Variable*> variables_;
  tk::SelfHandle<PrefsNote> self_{this};  // cleared first on destruction, for late callbacks
};

// Shows the "Data STORED" notice: a window of its own at 200,200 on the
// screen that destroys itself after two seconds. Returns its path.
std::string ShowStoredNotice();

// A failed write of `store`'s file (perhaps through its sibling) as the
// editor reports it: naming the page's file and why it could not be written.
platform::FileError PageFileError(const prefs::UserPrefs& store, const platform::FileError& error);

// Asked when a page's file cannot be written as the editor closes: the
// message names the file and why; "Close without saving" (true) or "Stay"
// (false, also Escape and the close control). Over `parent`'s window.
bool CloseWithoutSaving(const platform::FileError& error, const std::string& parent);

// The editor's report of an error raised in an event handler (installed
// with tk::Interp::SetErrorReporter): one error message box holding the
// error's message (a refused value's text, or the file that could not be
// written and why), never a Tcl trace.
void ReportEditorError(std::exception_ptr error);

}  // namespace velmora::prefeditor
