/*
 * Turns a preference store into a page of labelled widgets and carries the edited values back. The
 * constructor walks the store's keys; for each one BuildRow looks up a rule, makes a variable from
 * the stored value and lets the builder at the rule's index put a widget over it. Save goes the
 * other way, through ValueToAssign into the store. The page borrows its store, which must outlive
 * it, and learns its notebook from `recall`, filled in after construction. Cancel and Exit can
 * lead to the page's own destruction, so they work from a copy of `recall`, and the buttons hold
 * weak references.
 */
#include "prefeditor/prefs_note.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "common/text.h"
#include "platform/file_error.h"
#include "prefeditor/option_color_button.h"
#include "prefeditor/option_font_button.h"
#include "prefeditor/option_toggle.h"
#include "prefs/converters.h"
#include "prefs/errors.h"
#include "tk/counter.h"
#include "tk/standard_dialogs.h"
#include "tk/option_menu.h"

namespace velmora::prefeditor {

// Members are destroyed in reverse order: the inner widgets first, then the labelled widget around
// them, and last the variable they name or point to. Keep `variable` declared above the widgets.
struct PrefsNote::Row {
  std::string name;
  // A view, not a copy: the text it refers to must outlive the row.
  std::string_view type;  // the allowed-values entry's type
  bool locked = false;
  VariableKind kind = VariableKind::kText;
  // Borrowed from the row table, not owned; Save reads it again through ValueToAssign.
  const RowRule* rule = nullptr;
  std::unique_ptr<tk::Variable> variable;
  // Shared, so that the widget's own class is destroyed (the base has no
  // virtual destructor).
  std::shared_ptr<tk::LabelledWidget> widget;
  // The editing widget inside the row, by type.
  std::unique_ptr<tk::Counter> counter;
  std::unique_ptr<tk::OptionMenu> menu;
  std::unique_ptr<tk::ScrolledText> text;
  std::shared_ptr<Command> om_set;  // the menu's _OMset binder
};

namespace {

// Every row's label stands at its left, text left-justified.
const tk::LabelOptions kRowLabel{.position = tk::LabelPosition::kWest, .justify = tk::Justify::kLeft};

// What a row builder needs besides the row itself.
struct RowSetup {
  std::string inner;    // the scrolled area's inner frame
  std::string comment;  // the row's label
  Value entries;        // an enum row's entries (null when none)
  // Weak, because a menu callback may run when the page is already gone.
  tk::WeakSelf<PrefsNote> page;
};

using RowBuilder = void (*)(const RowSetup&, PrefsNote::Row&);

// A value enters in its text form whatever the kind. A new kind needs a case of its own here:
// without one the pointer is still null when SetText is called on it.
std::unique_ptr<tk::Variable> NewVariable(VariableKind kind, const std::string& text) {
  std::unique_ptr<tk::Variable> variable;
  switch (kind) {
    case VariableKind::kText: variable = std::make_unique<tk::TextVariable>(); break;
    case VariableKind::kInteger: variable = std::make_unique<tk::IntVariable>(); break;
    case VariableKind::kReal: variable = std::make_unique<tk::RealVariable>(); break;
    case VariableKind::kBoolean: variable = std::make_unique<tk::BoolVariable>(); break;
  }
  variable->SetText(text);
  return variable;
}

// With `fill_x` the widget stretches over the row's width; without it, it keeps its natural size
// at the left.
void Pack(const std::string& widget, bool fill_x) {
  tk::Interp::Get().Call(
      {"pack", widget, "-side", "top", "-anchor", "w", "-fill", fill_x ? "x" : "none", "-expand", fill_x ? 1 : 0});
}

// The ridge goes round the whole labelled widget, whose contents stay empty. No widget shows the
// row's variable, yet Save still reads it and gives the store the text it was filled with.
void BuildHeading(const RowSetup& setup, PrefsNote::Row& row) {
  auto label = std::make_shared<LabelWidget>(setup.inner, setup.comment, kRowLabel);
  tk::Interp::Get().Call({label->path(), "configure", "-relief", "ridge", "-borderwidth", 2});
  row.widget = std::move(label);
}

// The label follows the variable, so the text set by show() appears without further work here.
void BuildReadOnly(const RowSetup& setup, PrefsNote::Row& row) {
  auto label = std::make_shared<LabelWidget>(setup.inner, setup.comment, kRowLabel);
  tk::Interp::Get().Call(
      {label->contents(), "configure", "-textvariable", row.variable->name(), "-background", "gray90"});
  row.widget = std::move(label);
}

void BuildToggle(const RowSetup& setup, PrefsNote::Row& row) {
  auto toggle = std::make_shared<OptionToggle>(setup.inner, setup.comment, kRowLabel);
  tk::Interp::Get().Call(
      {toggle->checkbutton(), "configure", "-variable", row.variable->name(), "-anchor", "w"});
  row.widget = std::move(toggle);
}

// The variable is not linked to the menu directly: a choice travels through `om_set` to
// OptionMenuSet, which writes it into the variable that Save reads. Entries that are null or no
// sequence give an empty menu.
void BuildEnum(const RowSetup& setup, PrefsNote::Row& row) {
  row.widget = std::make_shared<tk::LabelledWidget>(setup.inner, setup.comment, kRowLabel);
  std::vector<std::string> items;
  if (setup.entries.IsSequence())
    for (const Value& entry : setup.entries.Items()) items.push_back(prefs::TextForm(entry));
  tk::WeakSelf<PrefsNote> page = setup.page;
  row.om_set = std::make_shared<Command>(
      "_OMset",
      [page](const Command::Args& args, const Command::Keywords&) {
        // The first argument is the row's name, bound below when the command is made; the second
        // is the entry the menu passes when one is chosen.
        if (PrefsNote* alive = page.get())
          alive->OptionMenuSet(std::string(args.at(0).AsString()), std::string(args.at(1).AsString()));
      },
      Command::Args{Value::Text(row.name)});
  // The menu's callback takes its own share of the command, so it does not depend on a reference
  // to the row.
  std::shared_ptr<Command> om_set = row.om_set;
  row.menu = std::make_unique<tk::OptionMenu>(
      row.widget->interior(),
      tk::OptionMenuOptions{.items = std::move(items),
                            .command = [om_set](const std::string& entry) { (*om_set)({Value::Text(entry)}); }});
  Pack(row.menu->path(), false);
}

// The counter works on the variable by name. For a hex counter, Save reads the counter's own text
// instead of the variable.
template <tk::CounterKind kKind>
void BuildCounter(const RowSetup& setup, PrefsNote::Row& row) {
  row.widget = std::make_shared<tk::LabelledWidget>(setup.inner, setup.comment, kRowLabel);
  row.counter = std::make_unique<tk::Counter>(row.widget->interior(),
                                              tk::CounterOptions{.kind = kKind, .variable = row.variable->name()});
  Pack(row.counter->path(), false);
}

// The button gets a plain pointer to the variable, which the row owns and keeps until the button
// is gone.
template <bool kHex>
void BuildColor(const RowSetup& setup, PrefsNote::Row& row) {
  row.widget = std::make_shared<OptionColorButton>(
      setup.inner, OptionColorButtonOptions{.variable = row.variable.get(), .hex = kHex, .label = setup.comment,
                                            .label_options = kRowLabel});
}

// The text area is not linked to the variable. It is filled once, here, with "a|b" shown as the
// two lines "a" and "b"; a later SetText on the variable does not reach it, and Save reads the
// area itself.
void BuildText(const RowSetup& setup, PrefsNote::Row& row) {
  row.widget = std::make_shared<tk::LabelledWidget>(setup.inner, setup.comment, kRowLabel);
  row.text = std::make_unique<tk::ScrolledText>(row.widget->interior(),
                                                tk::TextOptions{.width = 20, .height = 5, .wrap = "word"});
  std::string shown = row.variable->GetText();
  std::replace(shown.begin(), shown.end(), '|', '\n');
  row.text->SetText(shown);
  Pack(row.text->path(), false);
}

void BuildFont(const RowSetup& setup, PrefsNote::Row& row) {
  row.widget = std::make_shared<OptionFontButton>(
      setup.inner,
      OptionFontButtonOptions{.variable = row.variable.get(), .label = setup.comment, .label_options = kRowLabel});
}

// The mask for a "password" row changes only what is displayed: the variable holds the text as
// typed, and that is what Save stores.
void BuildEntry(const RowSetup& setup, PrefsNote::Row& row) {
  row.widget = std::make_shared<tk::LabelledWidget>(setup.inner, setup.comment, kRowLabel);
  tk::Interp& tcl = tk::Interp::Get();
  std::string entry = row.widget->interior() + ".entry";
  tcl.Call({"entry", entry, "-textvariable", row.variable->name(), "-show", row.type == "password" ? "*" : ""});
  Pack(entry, true);
}

// The builder of each widget of the row table, in RowWidget's order.
constexpr RowBuilder kRowBuilders[] = {
    BuildHeading,
    BuildReadOnly,
    BuildToggle,
    BuildEnum,
    BuildCounter<tk::CounterKind::kInteger>,
    BuildCounter<tk::CounterKind::kNumeric>,
    BuildCounter<tk::CounterKind::kReal>,
    BuildColor<false>,
    BuildColor<true>,
    BuildText,
    BuildFont,
    BuildEntry,
};
// Guards the number of builders, not their order: two swapped lines would still compile and give
// rows the wrong widget.
static_assert(std::size(kRowBuilders) == static_cast<size_t>(RowWidget::kEntry) + 1);

// The reference belongs to the store. An unknown name throws instead of giving null, so callers
// need no check.
const prefs::AllowedEntry& EntryOf(const prefs::UserPrefs& store, const std::string& name) {
  const prefs::AllowedEntry* entry = store.Entry(name);
  if (entry == nullptr) throw prefs::LookupError("Unknown preference " + name);
  return *entry;
}

// The enumeration entries of `name`; null when it has none.
Value EnumEntriesOf(const prefs::UserPrefs& store, const std::string& name) {
  // Enumeration values that are no dictionary count as none, and keys that are not strings are
  // passed over.
  if (!store.enumValues().IsDict()) return Value();
  for (const auto& [key, entries] : store.enumValues().Dict().items())
    if (key.IsString() && key.AsString() == name) return entries;
  return Value();
}

// Sets `name` in the store without writing its file.
void HoldOnly(prefs::UserPrefs& store, const std::string& name, Value value) {
  const int store_on_change = store.storeOnChange;
  store.storeOnChange = 0;
  store.Set(name, std::move(value));
  store.storeOnChange = store_on_change;
}

}  // namespace

// The base class must have made the interior before the contents label can be created inside it,
// hence the work in the body. BuildReadOnly later ties that label to a variable through
// contents().
LabelWidget::LabelWidget(std::string_view parent, std::string_view label_text, tk::LabelOptions label)
    : tk::LabelledWidget(parent, label_text, std::move(label)) {
  tk::Interp& tcl = tk::Interp::Get();
  contents_ = interior() + ".contents";
  tcl.Call({"label", contents_, "-anchor", "w", "-justify", "left"});
  tcl.Call({"pack", contents_, "-side", "top", "-fill", "x"});
}

PrefsNote::PrefsNote(std::string_view parent, prefs::UserPrefs& userPrefs, PrefsNoteOptions options)
    : parent_(parent), store_(userPrefs), options_(std::move(options)) {
  tk::Interp& tcl = tk::Interp::Get();
  // The page built at the previous raise of this tab leaves the view.
  for (const std::string& slave : tcl.CallList({"pack", "slaves", parent_})) tcl.Call({"pack", "forget", slave});

  // The buttons are packed before the scrolled area: Tk's packer serves earlier widgets first, so
  // in a short window the rows lose space and the buttons stay visible.
  sbuttons_ = std::make_unique<tk::ButtonBox>(parent_, tk::ButtonBoxOptions{.label_below = std::string(kButtonsNote)});
  tk::WeakSelf<PrefsNote> self = self_.Weak();
  // The closure keeps `name` as a view, so it must be given text that outlives the buttons, as the
  // string literals below do.
  auto action = [self](std::string_view name) {
    return [self, name] {
      if (PrefsNote* alive = self.get()) alive->command(name);
    };
  };
  sbuttons_->Add(std::string(kStoreButton), action("Save"));
  sbuttons_->Add(std::string(kResetButton), action("Cancel"));
  sbuttons_->Add(std::string(kCloseButton), action("Exit"));
  sbuttons_->AlignButtons();
  tcl.Call({"pack", sbuttons_->path(), "-side", "bottom", "-expand", 0, "-fill", "x", "-padx", 10, "-pady", 5});

  scrolledframe_ = std::make_unique<tk::ScrolledFrame>(
      parent_, tk::ScrolledFrameOptions{.horizontal = tk::ScrollMode::kDynamic, .vertical = options_.vertical_scroll});
  for (const std::string& name : store_.keys()) BuildRow(name);
  // Aligning needs the labels of all rows at once, so it waits until the last row is built.
  std::vector<tk::LabelledWidget*> labelled;
  for (const auto& row : rows_) labelled.push_back(row->widget.get());
  tk::AlignLabels(labelled);
  tcl.Call({"pack", scrolledframe_->path(), "-side", "top", "-expand", 1, "-fill", "both"});
  // Tab goes through the fields before the buttons (Tk's order is the
  // stacking order of the page's children), then on to the notebook's tabs.
  tcl.Call({"lower", scrolledframe_->path(), sbuttons_->path()});
}

// Defined here because Row is complete only in this file, and destroying the rows needs the
// complete type.
PrefsNote::~PrefsNote() = default;

// The variable must exist before the builder runs, since builders take its name or address, and
// the builder must set `row->widget`, which is used right after it.
void PrefsNote::BuildRow(const std::string& name) {
  const prefs::AllowedEntry& entry = EntryOf(store_, name);
  const RowRule& rule = RowRuleFor(entry.locked(), entry.type());
  auto row = std::make_unique<Row>();
  row->name = name;
  row->type = entry.type();
  row->locked = entry.locked();
  row->kind = rule.kind;
  row->rule = &rule;
  row->variable = NewVariable(rule.kind, prefs::TextForm(store_.Get(name)));
  RowSetup setup{.inner = scrolledframe_->interior(),
                 .comment = std::string(entry.comment()),
                 .entries = rule.widget == RowWidget::kEnum ? EnumEntriesOf(store_, name) : Value(),
                 .page = self_.Weak()};
  kRowBuilders[static_cast<size_t>(rule.widget)](setup, *row);
  tk::Interp::Get().Call({"pack", row->widget->path(), "-side", "top", "-expand", 1, "-fill", "x", "-pady", 2});
  // These maps hold plain pointers into the row. They stay valid when the row moves into `rows_`,
  // because only the owning pointer moves, not the row itself.
  entry_fields_[name] = row->widget.get();
  variables_[name] = row->variable.get();
  rows_by_name_[name] = row.get();
  rows_.push_back(std::move(row));
}

VariableKind PrefsNote::variable_kind(const std::string& name) const { return rows_by_name_.at(name)->kind; }

// Fills the variables from the store, then brings the enum menus into line. A locked row is
// treated as a "string", so no menu is looked for.
void PrefsNote::show() {
  for (const auto& row : rows_) {
    const Value& value = store_.Get(row->name);
    const std::string_view type = row->locked ? "string" : row->type;
    row->variable->SetText(prefs::TextForm(value));
    if (type != "enum" || !row->menu) continue;
    // With the entries "low", "mid" and "high", the value 2 matches no text and so gives position
    // 2, "high". At -1 the menu is left alone and the variable keeps the value's own text.
    const int index = EnumEntryIndex(value, row->menu->items());
    if (index >= 0) row->menu->Invoke(index);
  }
}

void PrefsNote::OptionMenuSet(const std::string& name, const std::string& value) {
  rows_by_name_.at(name)->variable->SetText(value);
}

// An unknown action does nothing. Cancel and Exit may have destroyed the page by the time they
// return, so no member may be used after the calls.
void PrefsNote::command(std::string_view action) {
  if (action == "Save") Save();
  else if (action == "Cancel") Cancel();
  else if (action == "Exit") Exit();
}

// The order matters: a text area and a hex counter are read from the widget, other fields from the
// variable. Booleans come last because FieldValue must not be given one; the cast relies on
// NewVariable having made a BoolVariable for that kind.
Value PrefsNote::ValueToAssign(const Row& row) const {
  if (row.text) return FieldValue(*row.rule, row.text->Text());
  if (row.counter && row.rule->widget == RowWidget::kHexCounter) return FieldValue(*row.rule, row.counter->Text());
  if (row.kind != VariableKind::kBoolean) return FieldValue(*row.rule, row.variable->GetText());
  try {
    return Value::Bool(static_cast<const tk::BoolVariable&>(*row.variable).Get());
  } catch (const tk::Error&) {
    // A variable whose text cannot be read as a truth value counts as unchecked.
    return Value::Bool(false);
  }
}

// Rows are stored in order and the first failure ends the run. If the second of three is refused,
// the first is already in the store, the third is not tried, and neither the notice nor
// `savecommand` follows.
void PrefsNote::Save() {
  for (const auto& row : rows_) {
    const Value* held = store_.Find(row->name);
    // Copied before Set, which may replace the value `held` points to; afterwards `held` only
    // tells whether there was one.
    Value previous = held != nullptr ? *held : Value();
    try {
      // A number field's text that is no number is refused here, as the
      // store refuses a bad hex text.
      store_.Set(row->name, ValueToAssign(*row));
    } catch (const prefs::ValueError& e) {
      // The refused value leaves the store again: held, it would go into
      // every later write of the file, and make each of them fail, even
      // once the field is corrected. The row keeps the text as typed.
      if (held != nullptr) HoldOnly(store_, row->name, std::move(previous));
      // The store's text stays first; a line after it says which row it was.
      std::string comment(EntryOf(store_, row->name).comment());
      // Line breaks become blanks so that the row's label fits on one line: "Line\nwidth" is
      // reported as "Not stored: Line width".
      std::replace(comment.begin(), comment.end(), '\n', ' ');
      std::string detail = e.detail().empty() ? "" : e.detail() + "\n";
      // Still a ValueError, because SaveLeftPage catches that type to leave the error pending.
      throw prefs::ValueError(e.message(), detail + "Not stored: " + std::string(TrimRight(comment)));
    } catch (const platform::FileError& e) {
      throw PageFileError(store_, e);
    }
  }
  ShowStoredNotice();
  if (options_.savecommand) options_.savecommand(store_);
}

// Discards the entries by having the page built anew: the notebook moves to a neighbouring tab,
// this tab is deleted and inserted again at its old position, and selecting it raises a fresh
// page.
void PrefsNote::Cancel() {
  // The page is deleted on the way: everything needed afterwards is copied.
  const Recall r = recall;
  if (r.nb == nullptr || r.ddict == nullptr) return;
  tk::Notebook& nb = *r.nb;
  EditorState& ddict = *r.ddict;
  // While this is set lowercmd returns at once, so leaving the page does not save the entries
  // being dropped.
  ddict.Cancel = "yes";
  const int position = nb.Index(r.pagename);
  // The neighbour is the tab before, or the one after for position 0; a single tab has none and is
  // deleted where it stands.
  if (position > 0) nb.SelectPage(position - 1);
  else if (nb.PageNames().size() > 1) nb.SelectPage(position + 1);
  nb.Delete(r.pagename);
  nb.Insert(r.pagename, position, kPageWidth, kPageHeight);
  // Raising the neighbour cleared the mark in raisecmd. It is set again so that leaving the
  // neighbour saves nothing either.
  ddict.Cancel = "Again";
  nb.SelectPage(r.pagename);
  ddict.Cancel.reset();
}

// A refused value passes through as a ValueError, so the editor stays open with the entries on the
// page. `recall` is copied because raising the page again may replace this object while its
// callback runs.
void PrefsNote::Exit() {
  const Recall r = recall;
  try {
    Save();
  } catch (const platform::FileError& e) {
    // A page that cannot be written never keeps the person in the editor.
    if (r.ddict == nullptr || !CloseWithoutSaving(e, parent_)) return;
    r.ddict->errorpend.reset();
    // Writing the variable ends PrefSetup's event loop, and the value becomes its result: 0 is
    // kClosedWithButton.
    r.ddict->waitvar.Set(0);
    return;
  }
  if (r.ddict == nullptr) return;
  // A pending error goes before closing: the page is raised again and the wait variable stays
  // untouched, so the editor goes on.
  if (r.ddict->errorpend) {
    if (r.raisecmd && r.nb != nullptr) r.raisecmd(*r.nb, *r.ddict, r.pagename);
  } else {
    r.ddict->waitvar.Set(0);
  }
}

// Does not wait for the notice to go: Tk's timer destroys it later, so the returned path is good
// only until then. Updating idle tasks draws the window at once without handling user input.
std::string ShowStoredNotice() {
  tk::Interp& tcl = tk::Interp::Get();
  const std::string top = tcl.NewPath(".", "stored");
  tcl.Call({"toplevel", top});
  tcl.Call({"wm", "title", top, kStoredNotice});
  tcl.Call({"wm", "geometry", top, kStoredNoticeGeometry});
  const std::string message = top + ".message";
  tcl.Call({"message", message, "-text", kStoredNotice, "-relief", "groove", "-width", 100});
  tcl.Call({"pack", message, "-padx", 10, "-pady", 10});
  tcl.Call({"update", "idletasks"});
  tcl.Call({"after", kStoredNoticeMs, "destroy", top});
  return top;
}

// Returns the error for the caller to throw. The reason is the system's text for the error number,
// such as "No such file or directory" for ENOENT, or the original message when the number is 0.
platform::FileError PageFileError(const prefs::UserPrefs& store, const platform::FileError& error) {
  // Named by the page's file, not by the sibling the write goes through.
  const std::string& file = store.storage_name();
  const std::string why = error.error_number() != 0 ? std::strerror(error.error_number()) : error.what();
  return platform::FileError(file, error.error_number(),
                             "Cannot write the preference file " + platform::PathForMessage(file) + ": " + why);
}

namespace {
constexpr int kReportWrap = 640;
}  // namespace

// True only for the "Close without saving" button; any other answer, including none, means stay.
// The comparison uses the button's text, so the two must be changed together. If `parent` no
// longer exists, the main window "." takes its place.
bool CloseWithoutSaving(const platform::FileError& error, const std::string& parent) {
  tk::Interp& tcl = tk::Interp::Get();
  const std::string top = tcl.WindowExists(parent) ? tcl.Call({"winfo", "toplevel", parent}) : ".";
  tk::MessageDialog ask({.dialog = {.title = "Preferences",
                                    .buttons = {"Close without saving", "Stay"},
                                    .default_button = "Stay",
                                    .parent = top},
                         .text = std::string(error.what()) +
                                 "\n\nThe values on this page are not saved. Close the preferences window "
                                 "without saving them, or stay on the page?",
                         .icon = "warning",
                         .wrap_length = 420});
  return ask.Activate() == std::optional<std::string>("Close without saving");
}

// PrefSetup installs this as the interpreter's error reporter. An exception pointer can be read
// only by rethrowing it, so `error` must not be null; something thrown that is no std::exception
// is shown as "Unknown error".
void ReportEditorError(std::exception_ptr error) {
  std::string message;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    message = e.what();
  } catch (...) {
    message = "Unknown error";
  }
  // Plain text, wrapped wide enough that a path stays whole on its line.
  tk::MessageDialog box({.dialog = {.title = "Error", .buttons = {"OK"}, .default_button = "OK"},
                         .text = message,
                         .icon = "error",
                         .wrap_length = kReportWrap});
  box.Activate();
}

}  // namespace velmora::prefeditor
