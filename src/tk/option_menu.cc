/*
 * Keeps a ttk::menubutton, its drop-down menu and a text variable in step. Every menu entry calls
 * one shared Tcl command with its position; that leads to Invoke, which shows the entry through
 * Select and then runs the caller's command. Fill rebuilds the menu from the item list, so that
 * positions in both agree.
 */
#include "tk/option_menu.h"

namespace velmora::tk {

OptionMenu::OptionMenu(std::string_view parent, OptionMenuOptions options)
    : options_(std::move(options)) {
  Interp& tcl = Interp::Get();
  window_ = OwnedWindow(tcl.NewPath(parent, "optionmenu"));
  menu_ = path() + ".menu";
  tcl.Call({"ttk::menubutton", path(), "-textvariable", shown_.name(), "-menu", menu_,
            "-direction", "flush"});
  tcl.Call({"menu", menu_, "-tearoff", 0});
  WeakSelf<OptionMenu> self = self_.Weak();
  // Holds a weak handle, so a call arriving after the object is gone does nothing.
  choose_command_ = tcl.CreateFunction(
      "choose",
      [self](const Interp::Args& args) {
        if (OptionMenu* alive = self.get()) alive->Invoke(std::stoi(args.at(0)));
        return std::string();
      },
      path());
  // Last, as it needs both the menu and choose_command_.
  Fill();
}

void OptionMenu::SetItems(std::vector<std::string> items) {
  options_.items = std::move(items);
  Fill();
}

void OptionMenu::Fill() {
  Interp& tcl = Interp::Get();
  tcl.Call({menu_, "delete", 0, "end"});
  for (size_t i = 0; i < options_.items.size(); ++i)
    tcl.Call({menu_, "add", "command", "-label", options_.items[i], "-command",
              Word::List({choose_command_, std::to_string(i)})});
  shown_.Set(options_.items.empty() ? "" : options_.items.front());
}

std::string OptionMenu::Selected() const { return shown_.Get(); }

void OptionMenu::Select(int index) {
  if (index < 0 || index >= static_cast<int>(options_.items.size()))
    throw Error("no option menu entry at " + std::to_string(index));
  shown_.Set(options_.items[index]);
}

void OptionMenu::Invoke(int index) {
  // Throws on a bad index, before the command can run.
  Select(index);
  if (options_.command) options_.command(options_.items[index]);
}

int OptionMenu::IndexOf(std::string_view text) const {
  for (size_t i = 0; i < options_.items.size(); ++i)
    if (options_.items[i] == text) return static_cast<int>(i);
  return -1;
}

}  // namespace velmora::tk
