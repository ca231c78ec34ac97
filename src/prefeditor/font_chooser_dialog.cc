/*
 * Keeps the chosen font in options_ and has the controls write into it. Each control callback
 * copies its setting there and calls updateExample(), which turns fontSpec() into a Tk font for
 * the example text. In the other direction, configure() changes options_ alone, and
 * updateSelected() carries them to the controls when activate() runs. The constructor has a fixed
 * order: the notebook and example come first, then the page that sits in the notebook, and the
 * size trace last. Callbacks hold a weak handle, so one that fires after the dialog is gone does
 * nothing.
 */
#include "prefeditor/font_chooser_dialog.h"

#include <algorithm>
#include <charconv>

#include "common/text.h"
#include "tk/font.h"

namespace velmora::prefeditor {
namespace {

// Largest point size given to Tk: a literal may ask for any size, but a
// glyph bigger than the screen shows nothing and costs the X server dearly.
constexpr int64_t kMaxShownSize = 500;

const char* const kExampleText =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ\nabcdefghijklmnopqrstuvwxyz\n0123456789\n!@#$%^&*()-_=+[]{}\\|,.<>/?";

// Turns an option name into its button label, "bold" into "Bold". The empty check comes first
// because an empty word has no character to replace.
std::string Capitalised(std::string_view word) {
  std::string out(word);
  if (!out.empty()) out[0] = AsciiUpper(out.substr(0, 1))[0];
  return out;
}

}  // namespace

// The old value is saved in the initialiser list, before the body sets the flag. Nested guards
// therefore work: an inner one finds true and puts true back, and only the outermost returns the
// flag to false.
ControlsUpdate::ControlsUpdate(bool& flag) : flag_(flag), before_(flag) { flag_ = true; }
ControlsUpdate::~ControlsUpdate() { flag_ = before_; }

// sizevar is declared before options_ in the class, so it reads options.size before the move.
// Later code must read options_, as the parameter has been moved from.
FontChooserDialog::FontChooserDialog(FontChooserDialogOptions options)
    : sizevar(options.size), options_(std::move(options)) {
  for (std::string_view option : font_options)
    option_vars.emplace(std::string(option), std::make_unique<tk::BoolVariable>());
  std::optional<std::string> default_button;
  // The cast makes the comparison signed. With the buttons OK and Cancel, 0 gives "OK", while -1
  // or 2 leaves default_button empty.
  if (options_.defaultbutton >= 0 && options_.defaultbutton < static_cast<int>(options_.buttons.size()))
    default_button = options_.buttons[options_.defaultbutton];
  tk::WeakSelf<FontChooserDialog> self = self_.Weak();
  dialog_ = std::make_unique<tk::Dialog>(tk::DialogOptions{
      .title = options_.title,
      .buttons = options_.buttons,
      .default_button = default_button,
      .parent = options_.parent,
      // A list box scrolled before it has its size forgets the scroll.
      .on_shown = [self] {
        if (FontChooserDialog* alive = self.get()) alive->ScrollToSelectedFamily();
      }});
  createInterior();
  // During construction a virtual call runs this class's version, even when a derived dialog is
  // being built. It needs the example widget, so createInterior() has to come first.
  updateExample();
  createFontParametersPage();
}

FontChooserDialog::~FontChooserDialog() = default;

void FontChooserDialog::createInterior() {
  tk::Interp& tcl = tk::Interp::Get();
  notebook_ = std::make_unique<tk::Notebook>(dialog_->interior());
  tcl.Call({"pack", notebook_->path(), "-side", "top", "-fill", "both", "-expand", 1, "-padx", 4, "-pady", 4});
  example_group_ = std::make_unique<tk::TitledGroup>(dialog_->interior(), "Example");
  tcl.Call({"pack", example_group_->path(), "-side", "top", "-fill", "both", "-expand", 1, "-padx", 4,
            "-pady", 4});
  example_ = std::make_unique<tk::ScrolledText>(example_group_->interior(),
                                                tk::TextOptions{.width = 5, .height = 5, .wrap = "none",
                                                                .read_only = true});
  example_->SetText(kExampleText);
  // The tag covers the whole text, so updateExample() changes the look by configuring the tag's
  // font and leaves the text alone.
  tcl.Call({example(), "tag", "add", "example", "1.0", "end"});
  tcl.Call({example(), "tag", "configure", "example", "-lmargin1", 5, "-lmargin2", 5});
  tcl.Call({"pack", example_->path(), "-fill", "both", "-expand", 1});
}

void FontChooserDialog::createFontParametersPage() {
  tk::Interp& tcl = tk::Interp::Get();
  std::string page = notebook_->Add("Font Parameters");
  tk::WeakSelf<FontChooserDialog> self = self_.Weak();

  family_row_ = std::make_unique<tk::LabelledWidget>(page, "Family",
                                                     tk::LabelOptions{.position = tk::LabelPosition::kNorthWest});
  family_ = std::make_unique<tk::ScrolledListBox>(family_row_->interior(),
                                                  tk::ListBoxOptions{.width = 24, .height = 5});
  family_->SetItems(tk::FontFamilies());
  tcl.Call({"pack", family_->path(), "-fill", "both", "-expand", 1});
  tcl.Call({"pack", family_row_->path(), "-side", "left", "-fill", "both", "-expand", 1, "-padx", 4,
            "-pady", 4});
  tk::Bind(family_->listbox(), "<<ListboxSelect>>", [self](const tk::Interp::Args&) {
    if (FontChooserDialog* alive = self.get()) alive->familyCB();
  });

  options_group_ = std::make_unique<tk::TitledGroup>(page, "Options");
  tcl.Call({"pack", options_group_->path(), "-side", "left", "-fill", "y", "-expand", 0, "-anchor", "n",
            "-padx", 4, "-pady", 4});
  // One Tcl command serves all four check buttons. It isn't told which was pressed, so
  // optionChangedCB() reads every style again.
  std::string changed = tcl.CreateFunction(
      "style",
      [self](const tk::Interp::Args&) {
        if (FontChooserDialog* alive = self.get()) alive->optionChangedCB();
        return std::string();
      },
      options_group_->path());
  // Listed in the order of font_options, because the loop pairs the two by index. A new style
  // needs a place in both, and in the matching list in fontSpec().
  const bool initial[] = {options_.bold, options_.italic, options_.underline, options_.overstrike};
  for (size_t i = 0; i < font_options.size(); ++i) {
    const std::string option(font_options[i]);
    std::string button = options_group_->interior() + "." + option;
    // The variable gets its value before the button is tied to it, so the button starts out in the
    // right state.
    option_vars.at(option)->Set(initial[i]);
    tcl.Call({"checkbutton", button, "-text", Capitalised(option), "-variable", option_vars.at(option)->name(),
              "-onvalue", 1, "-offvalue", 0, "-command", changed});
    tcl.Call({"pack", button, "-side", "top", "-anchor", "w"});
    style_buttons_.emplace(option, button);
  }
  size_row_ = std::make_unique<tk::LabelledWidget>(options_group_->interior(), "Size:");
  std::vector<std::string> sizes;
  // These are only suggestions: sizeCB() takes any whole number from the field, and the example's
  // size is limited separately in TkFontDescription().
  for (int s = 1; s <= 50; ++s) sizes.push_back(std::to_string(s));
  size_ = std::make_unique<tk::ComboBox>(size_row_->interior(),
                                         tk::ComboBoxOptions{.variable = sizevar.name(), .width = 3, .values = sizes});
  tcl.Call({"pack", size_->path(), "-side", "left"});
  tcl.Call({"pack", size_row_->path(), "-side", "top", "-anchor", "w", "-pady", 4});
  // Attached last, so that nothing written to sizevar while the widgets are being built reaches
  // sizeCB().
  size_trace_.emplace(sizevar.OnWrite([self] {
    if (FontChooserDialog* alive = self.get()) alive->sizeCB();
  }));
}

const std::string& FontChooserDialog::StyleButton(std::string_view option) const {
  auto it = style_buttons_.find(option);
  if (it == style_buttons_.end()) throw tk::Error("no style option " + std::string(option));
  return it->second;
}

// Only engaged settings overwrite an option, so an explicit false switches a style off while an
// empty one keeps it. Neither the controls nor the example change here; activate() refreshes both.
void FontChooserDialog::configure(const FontChooserSettings& settings) {
  if (settings.family) options_.family = *settings.family;
  if (settings.size) options_.size = *settings.size;
  if (settings.bold) options_.bold = *settings.bold;
  if (settings.italic) options_.italic = *settings.italic;
  if (settings.underline) options_.underline = *settings.underline;
  if (settings.overstrike) options_.overstrike = *settings.overstrike;
}

void FontChooserDialog::familyCB() {
  std::vector<std::string> selected = family_->SelectedItems();
  // With nothing selected the last family stands, and front() is not called on an empty list.
  if (selected.empty()) return;
  options_.family = selected.front();
  updateExample();
}

void FontChooserDialog::optionChangedCB() {
  options_.bold = option_vars.at("bold")->Get();
  options_.italic = option_vars.at("italic")->Get();
  options_.underline = option_vars.at("underline")->Get();
  options_.overstrike = option_vars.at("overstrike")->Get();
  updateExample();
}

void FontChooserDialog::sizeCB() {
  // updateSelected() writes sizevar itself, which fires this trace. The value comes from options_
  // then, so there is nothing to read back.
  if (updating_controls_) return;
  std::optional<int64_t> size = ParseWholeNumber(sizevar.GetText());
  if (!size) return;  // still being typed: the last whole number stands
  options_.size = *size;
  updateExample();
}

Value FontChooserDialog::fontSpec() const {
  ValueVector items = {Value::Text(options_.family), Value::Int(options_.size)};
  // Must keep the order of font_options, as the index selects the word. Courier at 10 with bold
  // and underline on gives ('Courier', 10, 'bold', 'underline').
  const bool on[] = {options_.bold, options_.italic, options_.underline, options_.overstrike};
  for (size_t i = 0; i < font_options.size(); ++i)
    if (on[i]) items.push_back(Value::Text(std::string(font_options[i])));
  return Value::Tuple(std::move(items));
}

// activate() returns this rather than fontSpec(), so a derived dialog can hand out a richer value
// by overriding it.
Value FontChooserDialog::value() { return fontSpec(); }

std::string TkFontDescription(const Value& font_spec) {
  if (!font_spec.IsSequence() || font_spec.Items().empty() || !font_spec.Items()[0].IsString()) return "";
  const std::span<const Value> items = font_spec.Items();
  int size = 0;  // Tk's default size
  std::vector<std::string> styles;
  for (size_t i = 1; i < items.size(); ++i) {
    const Value& item = items[i];
    // Only the second item can be the size. The big-integer test comes before AsInt(), and such a
    // number is skipped, leaving size 0. Clamping turns 100000 into 500 and -2000 into -500; the
    // negative range is kept because Tk reads negative sizes as pixels. It also makes the cast to
    // int fit.
    if (i == 1 && item.IsInt() && !item.IsBigInt()) {
      size = static_cast<int>(std::clamp<int64_t>(item.AsInt(), -kMaxShownSize, kMaxShownSize));
      continue;
    }
    // Later numbers are skipped, and a text in second place counts as a style word: ('Courier',
    // 'Bold') gives bold at the default size. Words are lowered first because font_options is in
    // lower case.
    if (!item.IsString()) continue;
    std::string word = AsciiLower(item.AsString());
    if (std::find(FontChooserDialog::font_options.begin(), FontChooserDialog::font_options.end(), word) !=
        FontChooserDialog::font_options.end())
      styles.push_back(word);
  }
  return tk::FontDescription(items[0].AsString(), size, styles);
}

void FontChooserDialog::updateExample() {
  tk::Interp::Get().Call({example(), "tag", "configure", "example", "-font", TkFontDescription(fontSpec())});
}

void FontChooserDialog::updateSelected() {
  std::vector<std::string> families = family_->Items();
  // Cleared first, so a family missing from the list leaves no earlier line selected. Case is
  // ignored in the search, and the first match wins.
  family_->ClearSelection();
  for (size_t i = 0; i < families.size(); ++i)
    if (AsciiIEquals(families[i], options_.family)) {
      family_->Select(static_cast<int>(i));
      break;
    }
  ScrollToSelectedFamily();
  option_vars.at("bold")->Set(options_.bold);
  option_vars.at("italic")->Set(options_.italic);
  option_vars.at("underline")->Set(options_.underline);
  option_vars.at("overstrike")->Set(options_.overstrike);
  // The guard covers only the size, whose write trace runs sizeCB(). In Tk a check button's
  // command runs when the button is invoked, not when its variable is written. The guard lasts to
  // the end of the function, so it is still active during Set().
  ControlsUpdate guard(updating_controls_);
  sizevar.Set(options_.size);
}

void FontChooserDialog::ScrollToSelectedFamily() {
  std::vector<int> selected = family_->Selection();
  if (!selected.empty()) family_->ScrollToTop(selected.front());
}

std::optional<Value> FontChooserDialog::activate() {
  // Controls first, then the example: the guarded write to sizevar does not refresh the example,
  // so it needs its own call.
  updateSelected();
  updateExample();
  std::optional<std::string> pressed = dialog_->Activate();
  // An empty result also differs from OK, so closing the window counts as no choice. The
  // comparison is with the text "OK"; a dialog whose buttons lack that name returns no value.
  if (pressed != OK) return std::nullopt;
  return value();
}

}  // namespace velmora::prefeditor
