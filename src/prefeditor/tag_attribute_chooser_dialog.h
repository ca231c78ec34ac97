// TagAttributeChooserDialog: the font chooser extended to a whole text
// style: background and foreground colours, relief and border width, on a
// second page "Text Tag Parameters". Its value is the pair (font spec, tag
// options), the tag options a dictionary in the order foreground, relief,
// background, borderwidth (the order the font literal prints them in).
//
//   TagAttributeChooserDialog dlg;
//   std::optional<Value> style = dlg.activate();
//   // (('helvetica', 12), {'foreground': 'black', 'relief': 'flat',
//   //                      'background': 'lightgrey', 'borderwidth': 1})
//
// Text in the border field that is not a whole number, and text in the
// relief field that is not a relief name, leave the option at its last
// valid setting and the example unchanged; the fields are not refused. A
// colour that Tk does not know is kept as the option and left out of the
// example.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "prefeditor/font_chooser_dialog.h"
#include "prefeditor/option_color_button.h"
#include "tk/counter.h"

namespace velmora::prefeditor {

// Tk's relief names, in the order the relief list offers them.
inline constexpr std::array<std::string_view, 6> RELIEF_OPTIONS = {"flat",   "raised", "sunken",
                                                                   "ridge", "groove", "solid"};

struct TagAttributeChooserDialogOptions {
  FontChooserDialogOptions font{};
  std::string relief = "flat";
  int64_t borderwidth = 1;
  std::string background = "lightgrey";
  std::string foreground = "black";
};

class TagAttributeChooserDialog : public FontChooserDialog {
 public:
  // Builds the dialog, hidden. Throws tk::Error when Tk fails.
  explicit TagAttributeChooserDialog(TagAttributeChooserDialogOptions options = {});

  // Sets options; the controls show them at the next activation. A relief
  // that is no relief name is ignored.
  void configure(const TagAttributeSettings& settings);
  // The pair (font spec, tag options); the options follow the controls.
  Value value() override;
  void updateSelected() override;
  void updateExample() override;

  const TagAttributeChooserDialogOptions& tag_options() const { return tag_options_; }

  // Components of the page "Text Tag Parameters".
  OptionColorButton& background() { return *background_; }
  OptionColorButton& foreground() { return *foreground_; }
  tk::ComboBox& relief() { return *relief_; }
  tk::Counter& borderwidth() { return *borderwidth_; }

  // Members: the variables of the colour buttons and the two fields.
  tk::TextVariable bgvar;
  tk::TextVariable fgvar;
  tk::TextVariable reliefvar;
  tk::IntVariable borderwidthvar;

 private:
  void createTagParametersPage();
  // The tag options read from the controls (from the options before the
  // page exists); the options are set to them.
  Value TagOptions();

  TagAttributeChooserDialogOptions tag_options_;
  bool tag_page_built_ = false;
  std::unique_ptr<OptionColorButton> background_;
  std::unique_ptr<OptionColorButton> foreground_;
  std::unique_ptr<tk::LabelledWidget> relief_row_;
  std::unique_ptr<tk::ComboBox> relief_;
  std::unique_ptr<tk::LabelledWidget> borderwidth_row_;
  std::unique_ptr<tk::Counter> borderwidth_;
  std::optional<tk::Trace> relief_trace_;  // engaged once the widgets exist
  std::optional<tk::Trace> borderwidth_trace_;  // engaged once the widgets exist
};

// True when `relief` is one of RELIEF_OPTIONS.
bool IsReliefName(std::string_view relief);

}  // namespace velmora::prefeditor
