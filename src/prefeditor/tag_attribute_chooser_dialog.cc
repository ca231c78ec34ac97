#include "prefeditor/tag_attribute_chooser_dialog.h"

#include <algorithm>

#include "tk/color_chooser.h"

namespace velmora::prefeditor {
namespace {

// Largest border width given to Tk, in pixels.
constexpr int64_t kMaxShownBorder = 50;

}  // namespace

// The match is exact and case-sensitive, so "Flat" and the empty text are both refused.
bool IsReliefName(std::string_view relief) {
  return std::find(RELIEF_OPTIONS.begin(), RELIEF_OPTIONS.end(), relief) != RELIEF_OPTIONS.end();
}

// Members are initialised in declaration order, so the four variables read `options` before
// tag_options_ moves it away; declaring tag_options_ ahead of them would hand them moved-from
// strings. Virtual calls made while the base constructor runs reach only the base versions, so the
// tag styling first appears with the updateExample() call in this body.
TagAttributeChooserDialog::TagAttributeChooserDialog(TagAttributeChooserDialogOptions options)
    : FontChooserDialog(options.font),
      bgvar(options.background),
      fgvar(options.foreground),
      reliefvar(options.relief),
      borderwidthvar(options.borderwidth),
      tag_options_(std::move(options)) {
  createTagParametersPage();
  updateExample();
}

void TagAttributeChooserDialog::createTagParametersPage() {
  tk::Interp& tcl = tk::Interp::Get();
  std::string page = notebook().Add("Text Tag Parameters");
  tk::WeakSelf<FontChooserDialog> self = self_.Weak();
  auto update = [self, this] {
    if (FontChooserDialog* alive = self.get(); alive != nullptr && !updating_controls_)
      alive->updateExample();
  };
  background_ = std::make_unique<OptionColorButton>(
      page, OptionColorButtonOptions{.variable = &bgvar, .command = update, .label = "Background"});
  foreground_ = std::make_unique<OptionColorButton>(
      page, OptionColorButtonOptions{.variable = &fgvar, .command = update, .label = "Foreground"});
  relief_row_ = std::make_unique<tk::LabelledWidget>(page, "Relief");
  std::vector<std::string> reliefs(RELIEF_OPTIONS.begin(), RELIEF_OPTIONS.end());
  relief_ = std::make_unique<tk::ComboBox>(relief_row_->interior(),
                                           tk::ComboBoxOptions{.variable = reliefvar.name(), .width = 10,
                                                               .values = reliefs});
  tcl.Call({"pack", relief_->path(), "-side", "left"});
  borderwidth_row_ = std::make_unique<tk::LabelledWidget>(page, "Border");
  borderwidth_ = std::make_unique<tk::Counter>(
      borderwidth_row_->interior(),
      tk::CounterOptions{.kind = tk::CounterKind::kNumeric, .variable = borderwidthvar.name(), .width = 3});
  tcl.Call({"pack", borderwidth_->path(), "-side", "left"});
  for (tk::LabelledWidget* row : std::vector<tk::LabelledWidget*>{
           background_.get(), foreground_.get(), relief_row_.get(), borderwidth_row_.get()})
    tcl.Call({"pack", row->path(), "-side", "top", "-anchor", "w", "-padx", 8, "-pady", 4});
  tk::AlignLabels({background_.get(), foreground_.get(), relief_row_.get(), borderwidth_row_.get()});
  relief_trace_.emplace(reliefvar.OnWrite(update));
  borderwidth_trace_.emplace(borderwidthvar.OnWrite(update));
  tag_page_built_ = true;
}

// Settings that are not engaged leave their option as it was. updateSelected() has to run before
// the next value() or updateExample(), because both read the controls back over the options stored
// here.
void TagAttributeChooserDialog::configure(const TagAttributeSettings& settings) {
  FontChooserDialog::configure(settings.font);
  // The relief option only ever holds a relief name (Tk knows no other).
  if (settings.relief && IsReliefName(*settings.relief)) tag_options_.relief = *settings.relief;
  if (settings.borderwidth) tag_options_.borderwidth = *settings.borderwidth;
  if (settings.background) tag_options_.background = *settings.background;
  if (settings.foreground) tag_options_.foreground = *settings.foreground;
}

Value TagAttributeChooserDialog::TagOptions() {
  if (tag_page_built_) {
    tag_options_.background = bgvar.Get();
    tag_options_.foreground = fgvar.Get();
    // A field in the middle of an edit keeps the last valid setting.
    if (IsReliefName(reliefvar.Get())) tag_options_.relief = reliefvar.Get();
    if (std::optional<int64_t> width = ParseWholeNumber(borderwidthvar.GetText())) tag_options_.borderwidth = *width;
  }
  Value tags = Value::NewDict();
  tags.DictSet(Value::Text("foreground"), Value::Text(tag_options_.foreground));
  tags.DictSet(Value::Text("relief"), Value::Text(tag_options_.relief));
  tags.DictSet(Value::Text("background"), Value::Text(tag_options_.background));
  tags.DictSet(Value::Text("borderwidth"), Value::Int(tag_options_.borderwidth));
  return tags;
}

Value TagAttributeChooserDialog::value() { return Value::Tuple({fontSpec(), TagOptions()}); }

void TagAttributeChooserDialog::updateExample() {
  FontChooserDialog::updateExample();
  // Called for its side effect: it brings tag_options_ up to date with the controls before they
  // are used below.
  TagOptions();
  // Only the drawing is clamped: a stored width of 120 is shown as 50, while value() still reports
  // 120.
  tk::Words words = {example(), "tag", "configure", "example", "-borderwidth",
                 std::clamp<int64_t>(tag_options_.borderwidth, 0, kMaxShownBorder)};
  if (IsReliefName(tag_options_.relief)) {
    words.emplace_back("-relief");
    words.emplace_back(tag_options_.relief);
  }
  // Tk fails the whole configure command on one bad colour, so an unknown colour is left out and
  // the example keeps the one it had.
  for (auto [option, color] : {std::pair{"-background", tag_options_.background},
                               std::pair{"-foreground", tag_options_.foreground}})
    if (tk::IsKnownColor(color)) {
      words.emplace_back(option);
      words.emplace_back(color);
    }
  tk::Interp::Get().Call(words);
}

void TagAttributeChooserDialog::updateSelected() {
  // Held for the whole function. Otherwise the write to reliefvar would fire its trace, and
  // TagOptions() would read the old border width over the new one before borderwidthvar is set
  // from it.
  ControlsUpdate guard(updating_controls_);
  FontChooserDialog::updateSelected();
  background_->set(tag_options_.background);
  foreground_->set(tag_options_.foreground);
  reliefvar.Set(tag_options_.relief);
  borderwidthvar.Set(tag_options_.borderwidth);
}

}  // namespace velmora::prefeditor
