/*
 * Ties a button's look to a font literal held in a variable. Each write of the variable runs
 * variable_trace(), which parses the text, restyles the button and passes the settings to the
 * dialog, or collects them in pending_ while no dialog exists. command() closes the loop: it
 * writes the dialog's result to the variable, and the trace then restyles the button.
 */
#include "prefeditor/option_font_button.h"

#include <algorithm>
#include <array>
#include <iostream>

#include "common/text.h"
#include "prefeditor/font_button_look.h"
#include "prefs/errors.h"
#include "prefs/font_literal.h"
#include "tk/color_chooser.h"

namespace velmora::prefeditor {
namespace {

// Limits only the button's own border; the dialog gets the number as written.
constexpr int64_t kMaxShownBorder = 50;

// A literal's text for a message: its start only (it may be a megabyte).
std::string Excerpt(const std::string& text) {
  return text.size() <= 60 ? text : text.substr(0, 60) + "...";
}

}  // namespace

OptionFontButton::OptionFontButton(std::string_view parent, OptionFontButtonOptions options)
    : tk::LabelledWidget(parent, options.label, options.label_options),
      options_(std::move(options)) {
  tk::Interp& tcl = tk::Interp::Get();
  if (options_.variable == nullptr) own_variable_ = std::make_unique<tk::TextVariable>();
  // From here on variable_ points to the caller's variable or the widget's own, so the other
  // methods use it without a null check.
  variable_ = own_variable_ ? own_variable_.get() : options_.variable;
  button_ = interior() + ".button";
  tcl.Call({"button", button_, "-text", options_.title, "-relief", "flat"});
  tk::WeakSelf<OptionFontButton> self = self_.Weak();
  std::string press = tcl.CreateFunction(
      "press",
      [self](const tk::Interp::Args&) {
        if (OptionFontButton* alive = self.get()) alive->command();
        return std::string();
      },
      button_);
  tcl.Call({button_, "configure", "-command", press});
  tcl.Call({"pack", button_, "-side", "left", "-fill", "x"});
  follow_.emplace(variable_->OnWrite([self] {
    if (OptionFontButton* alive = self.get()) alive->variable_trace();
  }));
  // The trace reports later writes only, so the text already in the variable is taken in by hand.
  variable_trace();
}

void OptionFontButton::variable_trace() {
  const std::string text = variable_->GetText();
  // An empty variable means no style yet: the button keeps its look, and no message is written.
  if (text.empty()) return;
  FontButtonLook shown;
  try {
    // Parsing comes before any change, so a refused literal leaves the button, the dialog and
    // pending_ untouched.
    shown = FontButtonLookOf(text);
  } catch (const prefs::ValueError& e) {
    std::cerr << "font button: not a font literal: " << Excerpt(text) << " (" << e.what() << ")\n";
    return;
  }
  const std::string font = TkFontDescription(shown.spec);
  tk::Interp& tcl = tk::Interp::Get();
  // The options are gathered and applied in one configure call. Colours and reliefs are checked
  // before they are added, since Tk rejects a configure call that holds a bad value.
  tk::Words look = {button_, "configure", "-font", font};
  const TagAttributeSettings& settings = shown.settings;
  // The style shows under the pointer too (a Tk button takes its active
  // colours there).
  for (auto [options, color] : {std::pair{std::array{"-background", "-activebackground"}, settings.background},
                                std::pair{std::array{"-foreground", "-activeforeground"}, settings.foreground}})
    if (color && tk::IsKnownColor(*color))
      for (const char* option : options) {
        look.emplace_back(option);
        look.emplace_back(*color);
      }
  if (settings.relief && IsReliefName(*settings.relief)) {
    look.emplace_back("-relief");
    look.emplace_back(*settings.relief);
  }
  if (settings.borderwidth) {
    look.emplace_back("-borderwidth");
    // A width of 200 shows as 50 and -3 as 0.
    look.emplace_back(std::clamp<int64_t>(*settings.borderwidth, 0, kMaxShownBorder));
  }
  tcl.Call(look);
  // An existing dialog keeps its own state, so the settings go straight to it and pending_ is no
  // longer needed.
  if (dlg_) {
    dlg_->configure(settings);
    return;
  }
  // What configure() would keep of these settings, over those before.
  TagAttributeSettings& p = pending_;
  // Empty settings leave earlier ones in place. If one write sets only a background and the next
  // only a foreground, pending_ holds both.
  for (auto [into, from] : {std::pair{&p.font.bold, settings.font.bold}, {&p.font.italic, settings.font.italic},
                            {&p.font.underline, settings.font.underline},
                            {&p.font.overstrike, settings.font.overstrike}})
    if (from) *into = from;
  if (settings.font.family) p.font.family = settings.font.family;
  if (settings.font.size) p.font.size = settings.font.size;
  if (settings.relief && IsReliefName(*settings.relief)) p.relief = settings.relief;
  if (settings.borderwidth) p.borderwidth = settings.borderwidth;
  if (settings.background) p.background = settings.background;
  if (settings.foreground) p.foreground = settings.foreground;
}

TagAttributeChooserDialog& OptionFontButton::dlg() {
  if (!dlg_) {
    dlg_ = std::make_unique<TagAttributeChooserDialog>(
        TagAttributeChooserDialogOptions{.font = {.parent = interior()}});
    // Hands over in one go what the writes have gathered so far. Later writes find dlg_ set and
    // configure it directly.
    dlg_->configure(pending_);
  }
  return *dlg_;
}

void OptionFontButton::command() {
  std::optional<Value> chosen = dlg().activate();
  if (!chosen) return;
  // This write fires the trace, so the button is restyled by variable_trace() and needs no update
  // here.
  variable_->SetText(prefs::FontLiteralText(*chosen));
}

}  // namespace velmora::prefeditor
