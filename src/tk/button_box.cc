#include "tk/button_box.h"

namespace velmora::tk {

ButtonBox::ButtonBox(std::string_view parent, ButtonBoxOptions options)
    : options_(std::move(options)) {
  Interp& tcl = Interp::Get();
  window_ = OwnedWindow(tcl.NewPath(parent, "buttonbox"));
  tcl.Call({"frame", path()});
  buttons_frame_ = path() + ".buttons";
  tcl.Call({"frame", buttons_frame_});
  tcl.Call({"pack", buttons_frame_, "-side", "top"});
  if (!options_.label_below.empty()) {
    tcl.Call({"label", path() + ".label", "-text", options_.label_below});
    tcl.Call({"pack", path() + ".label", "-side", "top", "-pady", Word(options_.pady / 2)});
  }
}

// The pointer aims into buttons_, so it is good only until the next Add, which may reallocate the
// vector.
const ButtonBox::Entry* ButtonBox::Find(const std::string& name) const {
  for (const Entry& e : buttons_)
    if (e.name == name) return &e;
  return nullptr;
}

std::string ButtonBox::Add(const std::string& name, std::function<void()> on_press) {
  if (Find(name) != nullptr) throw Error("button box: a button \"" + name + "\" exists already");
  Interp& tcl = Interp::Get();
  std::string button = tcl.NewPath(buttons_frame_, "button");
  tcl.Call({"button", button, "-text", name});
  std::string command = tcl.CreateFunction(
      "press",
      [on_press = std::move(on_press)](const Interp::Args&) {
        if (on_press) on_press();
        return std::string();
      },
      button);
  Words configure = {button, "configure", "-command", command};
  if (!options_.button_font.empty()) {
    configure.emplace_back("-font");
    configure.emplace_back(options_.button_font);
  }
  // Once a default is set, a later button gets the same "normal" state that SetDefault gave the
  // other non-default ones.
  if (default_) {
    configure.emplace_back("-default");
    configure.emplace_back("normal");
  }
  tcl.Call(configure);
  // Taken before the push_back, so it is the new button's own position: the third button gets 2,
  // meaning column 2 of row 0, or row 2 of column 0 when vertical.
  int index = static_cast<int>(buttons_.size());
  bool row = options_.orientation == Orientation::kHorizontal;
  // Grid pads both sides, so a vertical box halves pady: with 8, neighbours are 4 + 4 = 8 pixels
  // apart. The "ew" stickiness stretches a button to its column's width, which AlignButtons relies
  // on.
  tcl.Call({"grid", button, "-row", row ? 0 : index, "-column", row ? index : 0, "-padx",
            options_.padx, "-pady", row ? options_.pady : options_.pady / 2, "-sticky", "ew"});
  buttons_.push_back({name, button});
  return button;
}

std::vector<std::string> ButtonBox::names() const {
  std::vector<std::string> out;
  for (const Entry& e : buttons_) out.push_back(e.name);
  return out;
}

std::optional<std::string> ButtonBox::NameOf(const std::string& path) const {
  for (const Entry& e : buttons_)
    if (e.path == path) return e.name;
  return std::nullopt;
}

std::string ButtonBox::ButtonPath(const std::string& name) const {
  const Entry* e = Find(name);
  if (e == nullptr) throw Error("button box: no button \"" + name + "\"");
  return e->path;
}

void ButtonBox::SetDefault(std::optional<std::string> name) {
  // Checked before the loop, so an unknown name leaves the rings and default_ as they were.
  if (name) ButtonPath(*name);  // throws for an unknown name
  Interp& tcl = Interp::Get();
  for (const Entry& e : buttons_) {
    std::string ring = !name ? "disabled" : (e.name == *name ? "active" : "normal");
    tcl.Call({e.path, "configure", "-default", ring});
  }
  default_ = std::move(name);
}

void ButtonBox::Invoke(const std::string& name) { Interp::Get().Call({ButtonPath(name), "invoke"}); }

void ButtonBox::AlignButtons() {
  Interp& tcl = Interp::Get();
  // Grid's uniform columns size every button's column to the widest one;
  // in a column of buttons the shared column does the same.
  if (options_.orientation == Orientation::kHorizontal) {
    // Covers only the columns present now; a button added later joins the uniform group at the
    // next call.
    for (size_t i = 0; i < buttons_.size(); ++i)
      tcl.Call({"grid", "columnconfigure", buttons_frame_, static_cast<int>(i), "-uniform", "buttons"});
  }
}

}  // namespace velmora::tk
