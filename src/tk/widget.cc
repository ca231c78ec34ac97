#include "tk/widget.h"

#include <algorithm>

namespace velmora::tk {

OwnedWindow::OwnedWindow(OwnedWindow&& other) noexcept : path_(std::exchange(other.path_, {})) {}

OwnedWindow& OwnedWindow::operator=(OwnedWindow&& other) noexcept {
  if (this != &other) {
    Destroy();
    path_ = std::exchange(other.path_, {});
  }
  return *this;
}

OwnedWindow::~OwnedWindow() { Destroy(); }

bool OwnedWindow::Exists() const {
  return !path_.empty() && Interp::Started() && Interp::Get().WindowExists(path_);
}

void OwnedWindow::Destroy() {
  if (!Exists()) return;
  try {
    Interp::Get().Call({"destroy", path_});
  } catch (...) {
    // A destructor never throws; a failing <Destroy> binding is not ours to report.
  }
}

std::string Bind(std::string_view tag, std::string_view sequence,
                 std::function<void(const Interp::Args& fields)> on_event,
                 std::vector<std::string> fields, bool add) {
  Interp& tcl = Interp::Get();
  bool is_window = !tag.empty() && tag.front() == '.' && tcl.WindowExists(tag);
  std::string name = tcl.CreateFunction(
      "bind",
      [on_event = std::move(on_event)](const Interp::Args& args) {
        on_event(args);
        return std::string();
      },
      is_window ? tag : std::string_view());
  // The script is the command name and %-fields only; Tk quotes what it
  // substitutes for them, so event data never becomes script text.
  Words list_words = {"list", name};
  for (const std::string& field : fields) list_words.emplace_back(field);
  std::string script = tcl.Call(list_words);
  try {
    tcl.Call({"bind", tag, sequence, add ? "+" + script : script});
  } catch (...) {
    tcl.DeleteCommand(name);
    throw;
  }
  return name;
}

bool WaitViewable(std::string_view window) {
  Interp& tcl = Interp::Get();
  while (tcl.WindowExists(window)) {
    // A round trip to the server first: a withdraw and map just asked for
    // (wm transient, deiconify) must be answered before "viewable" means it.
    tcl.Call({"winfo", "pointerxy", window});
    tcl.Update();
    if (!tcl.WindowExists(window)) break;
    if (tcl.Call({"winfo", "viewable", window}) == "1") return true;
    tcl.DoOneEvent(true);
  }
  return false;
}

GrabGuard::GrabGuard(std::string window, std::string focus) : window_(std::move(window)) {
  Interp& tcl = Interp::Get();
  std::vector<std::string> grabs = tcl.CallList({"grab", "current"});
  if (!grabs.empty()) {
    previous_grab_ = grabs.front();
    previous_global_ = tcl.Call({"grab", "status", previous_grab_}) == "global";
  }
  previous_focus_ = tcl.Call({"focus"});
  tcl.Call({"grab", "set", window_});
  // Forced: where no window manager hands the focus over, the keys would
  // still go to the window underneath.
  tcl.Call({"focus", "-force", focus.empty() ? window_ : focus});
}

GrabGuard::~GrabGuard() {
  try {
    Interp& tcl = Interp::Get();
    if (tcl.WindowExists(window_)) tcl.Call({"grab", "release", window_});
    if (!previous_grab_.empty() && tcl.WindowExists(previous_grab_) &&
        tcl.Call({"winfo", "viewable", previous_grab_}) == "1") {
      if (previous_global_) tcl.Call({"grab", "set", "-global", previous_grab_});
      else tcl.Call({"grab", "set", previous_grab_});
    }
    if (!previous_focus_.empty() && tcl.WindowExists(previous_focus_)) tcl.Call({"focus", previous_focus_});
  } catch (...) {
    // Giving back is best effort; a window may have gone meanwhile.
  }
}

std::string CentredPlace(std::string_view window) {
  Interp& tcl = Interp::Get();
  tcl.Call({"update", "idletasks"});
  auto number = [&](std::string_view what) { return tcl.CallInt({"winfo", what, window}); };
  int x = std::max(0, (number("screenwidth") - number("reqwidth")) / 2);
  int y = std::max(0, (number("screenheight") - number("reqheight")) / 3);
  return "+" + std::to_string(x) + "+" + std::to_string(y);
}

void PlaceCentred(std::string_view window) {
  Interp::Get().Call({"wm", "geometry", window, CentredPlace(window)});
}

std::string Geometry(std::string_view window) { return Interp::Get().Call({"wm", "geometry", window}); }

void MakeTransient(std::string_view window, std::string_view master) {
  Interp& tcl = Interp::Get();
  std::string state = tcl.Call({"wm", "state", window});
  tcl.Call({"wm", "transient", window, master});
  // Tk withdraws a window made transient to a withdrawn master (the tool's
  // root window may be one); a shown window stays shown.
  if (state == "normal" && tcl.Call({"wm", "state", window}) != "normal")
    tcl.Call({"wm", "deiconify", window});
}

void FreezeGeometry(std::string_view window) {
  std::string path(window);
  std::string frozen = Geometry(window);
  Bind(
      path, "<Configure>",
      [path, frozen](const Interp::Args& fields) {
        Interp& tcl = Interp::Get();
        if (fields.empty() || fields[0] != path || !tcl.WindowExists(path)) return;
        if (Geometry(path) == frozen) return;
        // A geometry set while Tk handles this window's own <Configure> is
        // recorded but never applied (the window stays where it was moved),
        // so the reset runs once the event is done; `catch` covers a window
        // destroyed meanwhile.
        std::string reset = tcl.Call({"list", "wm", "geometry", path, frozen});
        tcl.Call({"after", "idle", tcl.Call({"list", "catch", reset})});
      },
      {"%W"}, true);
}

void AnnounceModal(std::string_view window) {
  Interp::Get().Call({"event", "generate", window, kModalReady, "-when", "tail"});
}

}  // namespace velmora::tk
