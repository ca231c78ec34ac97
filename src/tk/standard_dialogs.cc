/*
 * Fills a Dialog's interior with the widgets for a message, a prompt or a selection. Each
 * constructor first hands the dialog options to the base, then packs its content into interior().
 * The prompt and selection dialogs also name the inner widget that takes the initial focus, and a
 * double click in the selection list can be routed to one of the dialog's buttons.
 */
#include "tk/standard_dialogs.h"

namespace velmora::tk {

// Only options.dialog is moved from; the other fields are still whole and are read below.
MessageDialog::MessageDialog(MessageDialogOptions options) : Dialog(std::move(options.dialog)) {
  Interp& tcl = Interp::Get();
  if (!options.icon.empty()) {
    std::string icon = interior() + ".icon";
    tcl.Call({"label", icon, "-bitmap", options.icon});
    tcl.Call({"pack", icon, "-side", "left", "-padx", 10, "-pady", 10});
  }
  label_ = interior() + ".message";
  Words create = {"label", label_, "-text", options.text, "-justify", "left", "-wraplength",
                  options.wrap_length};
  if (!options.font.empty()) {
    create.emplace_back("-font");
    create.emplace_back(options.font);
  }
  tcl.Call(create);
  tcl.Call({"pack", label_, "-side", "left", "-padx", 10, "-pady", 10, "-fill", "both",
            "-expand", 1});
}

void MessageDialog::SetText(std::string_view text) {
  Interp::Get().Call({label_, "configure", "-text", text});
}

PromptDialog::PromptDialog(PromptDialogOptions options) : Dialog(std::move(options.dialog)) {
  Interp& tcl = Interp::Get();
  if (!options.label.empty()) {
    std::string label = interior() + ".label";
    tcl.Call({"label", label, "-text", options.label, "-justify", "left"});
    // The pad is 10 above and 0 below, since the entry brings its own 10 above it.
    tcl.Call({"pack", label, "-side", "top", "-anchor", "w", "-padx", 10, "-pady", Word::List({"10", "0"})});
  }
  entry_ = std::make_unique<ValidatedEntry>(interior(), std::move(options.entry));
  tcl.Call({"pack", entry_->path(), "-side", "top", "-fill", "x", "-expand", 1, "-padx", 10,
            "-pady", 10});
  SetInitialFocus(entry_->path());
}

SelectionDialog::SelectionDialog(SelectionDialogOptions options) : Dialog(std::move(options.dialog)) {
  Interp& tcl = Interp::Get();
  if (!options.label.empty()) {
    std::string label = interior() + ".label";
    tcl.Call({"label", label, "-text", options.label, "-justify", "left"});
    tcl.Call({"pack", label, "-side", "top", "-anchor", "w", "-padx", 10});
  }
  if (options.double_click_button) {
    std::string button = *options.double_click_button;
    buttons().ButtonPath(button);  // throws for an unknown button
    // The handler copies the button's name because options ends with the constructor. It must be
    // set before options.list is moved into the list box.
    options.list.on_double_click = [this, button] { Invoke(button); };
  }
  list_ = std::make_unique<ScrolledListBox>(interior(), std::move(options.list));
  tcl.Call({"pack", list_->path(), "-side", "top", "-fill", "both", "-expand", 1, "-padx", 10,
            "-pady", 10});
  // The focus goes to the Tk listbox itself, not the frame around it, so that keys reach the
  // lines.
  SetInitialFocus(list_->listbox());
}

}  // namespace velmora::tk
