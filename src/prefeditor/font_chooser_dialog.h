// FontChooserDialog: the modal dialog in which the user picks a font family
// from Tk's list, a size and the styles bold, italic, underline and
// overstrike, with a live example.
//
//   FontChooserDialog dlg(".", {.family = "Courier", .size = 10});
//   std::optional<Value> font = dlg.activate();    // ('Courier', 10, 'bold') or nothing
//
// The options are the dialog's state: the controls change them at once,
// "Cancel" does not undo that, and the next activation starts from them.
// The first activation shows the dialog centred horizontally with a third
// of the free height above it; later ones where it was last.
//
// Text in the size field that is not a whole number leaves the option
// `size` at its last whole number and the example unchanged; the field is
// not refused. A family the list does not hold selects no line; the option
// keeps it and the example uses it.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/number_text.h"
#include "common/value.h"
#include "prefeditor/dialog_settings.h"
#include "tk/combo_box.h"
#include "tk/dialog.h"
#include "tk/labelled.h"
#include "tk/notebook.h"
#include "tk/scrolled.h"
#include "tk/self_handle.h"
#include "tk/titled_group.h"
#include "tk/variable.h"

namespace velmora::prefeditor {

struct FontChooserDialogOptions {
  std::string title = "Font Chooser";
  std::vector<std::string> buttons = {"OK", "Cancel"};
  // Position of the button that Return presses; none when out of range.
  int defaultbutton = 0;
  std::string family = "helvetica";
  int64_t size = 12;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool overstrike = false;
  // The window the dialog belongs to.
  std::string parent = ".";
};

// The Tk font description of a font spec (family, size, style words): the
// family mapped to an installed one, the size limited to what a screen can
// show, words that are no style left out; "" when `font_spec` is not a
// sequence starting with a text.
std::string TkFontDescription(const Value& font_spec);

// Sets a flag for its lifetime, then puts back what it was.
class ControlsUpdate {
 public:
  explicit ControlsUpdate(bool& flag);
  ControlsUpdate(const ControlsUpdate&) = delete;
  ControlsUpdate& operator=(const ControlsUpdate&) = delete;
  ~ControlsUpdate();

 private:
  bool& flag_;
  bool before_;
};

class FontChooserDialog {
 public:
  static constexpr std::string_view OK = "OK";
  static constexpr std::string_view CANCEL = "Cancel";
  // The style options in the order in which a font value lists them.
  static constexpr std::array<std::string_view, 4> font_options = {"bold", "italic", "underline",
                                                                   "overstrike"};

  // Builds the dialog, hidden. Throws tk::Error when Tk fails or a button
  // name repeats.
  explicit FontChooserDialog(FontChooserDialogOptions options = {});
  FontChooserDialog(const FontChooserDialog&) = delete;
  FontChooserDialog& operator=(const FontChooserDialog&) = delete;
  virtual ~FontChooserDialog();

  // Sets options; the controls show them at the next activation.
  void configure(const FontChooserSettings& settings);
  // Shows the controls' settings (updateSelected), updates the example and
  // runs the dialog modally. Returns value() when "OK" closed it, nothing for
  // any other button or the window's close control.
  std::optional<Value> activate();
  // The font spec: (family, size) then each style that is on, in the order
  // of font_options.
  Value fontSpec() const;
  // The dialog's value; here the font spec.
  virtual Value value();
  // Brings the controls in line with the options.
  virtual void updateSelected();
  // Gives the example the current value's look.
  virtual void updateExample();

  const FontChooserDialogOptions& options() const { return options_; }

  // Components.
  tk::Dialog& dialog() { return *dialog_; }
  tk::Notebook& notebook() { return *notebook_; }
  tk::ScrolledListBox& family() { return *family_; }
  tk::ComboBox& size() { return *size_; }
  // The check button of a style option.
  const std::string& StyleButton(std::string_view option) const;
  // The Tk text widget of the example.
  const std::string& example() const { return example_->text_widget(); }

  // Members: each style option's check-button variable, and the size
  // field's variable.
  std::map<std::string, std::unique_ptr<tk::BoolVariable>, std::less<>> option_vars;
  tk::IntVariable sizevar;

 protected:
  // Control callbacks: the options follow the controls.
  void familyCB();
  void optionChangedCB();
  void sizeCB();

  FontChooserDialogOptions options_;
  // True while updateSelected sets the controls: their callbacks would read
  // half-set controls back into the options.
  bool updating_controls_ = false;
  tk::SelfHandle<FontChooserDialog> self_{this};

 private:
  void createInterior();
  void ScrollToSelectedFamily();
  void createFontParametersPage();

  std::unique_ptr<tk::Dialog> dialog_;
  std::unique_ptr<tk::Notebook> notebook_;
  std::unique_ptr<tk::TitledGroup> example_group_;
  std::unique_ptr<tk::ScrolledText> example_;
  std::unique_ptr<tk::LabelledWidget> family_row_;
  std::unique_ptr<tk::ScrolledListBox> family_;
  std::unique_ptr<tk::TitledGroup> options_group_;
  std::map<std::string, std::string, std::less<>> style_buttons_;
  std::unique_ptr<tk::LabelledWidget> size_row_;
  std::unique_ptr<tk::ComboBox> size_;
  std::optional<tk::Trace> size_trace_;  // engaged once the widgets exist
};

}  // namespace velmora::prefeditor
