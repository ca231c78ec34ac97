#include "tk/dialog.h"

#include <algorithm>

namespace velmora::tk {
namespace {

// "WxH+X+Y" -> "+X+Y" (the place without the size).
std::string PlaceOf(const std::string& geometry) {
  // An offset may start with either sign: "300x200-5+40" gives "-5+40".
  size_t plus = geometry.find_first_of("+-");
  return plus == std::string::npos ? std::string() : geometry.substr(plus);
}

}  // namespace

Dialog::Dialog(DialogOptions options)
    : options_(std::move(options)) {
  Interp& tcl = Interp::Get();
  window_ = OwnedWindow(tcl.NewPath(options_.parent, "dialog"));
  tcl.Call({"toplevel", window()});
  tcl.Call({"wm", "withdraw", window()});
  tcl.Call({"wm", "title", window(), options_.title});
  WeakSelf<Dialog> self = self_.Weak();
  std::string close = tcl.CreateFunction(
      "dialog_close",
      [self](const Interp::Args&) {
        if (Dialog* d = self.get()) d->Deactivate(std::nullopt);
        return std::string();
      },
      window());
  tcl.Call({"wm", "protocol", window(), "WM_DELETE_WINDOW", close});

  buttons_ = std::make_unique<ButtonBox>(
      window(), ButtonBoxOptions{.orientation = options_.button_orientation,
                                 .button_font = options_.button_font});
  for (const std::string& name : options_.buttons) {
    buttons_->Add(name, [self, name] {
      if (Dialog* d = self.get()) d->Press(name);
    });
  }
  if (options_.default_button) buttons_->SetDefault(options_.default_button);
  tcl.Call({"pack", buttons_->path(), "-side", "bottom", "-fill", "x"});
  interior_ = window() + ".interior";
  tcl.Call({"frame", interior_});
  tcl.Call({"pack", interior_, "-side", "top", "-fill", "both", "-expand", 1});

  // Return presses the focused button, else the default button; without
  // one it does nothing.
  Bind(window(), "<Return>", [self](const Interp::Args&) {
    Dialog* d = self.get();
    if (d == nullptr) return;
    Dialog& dialog = *d;
    if (!dialog.active_) return;
    if (std::optional<std::string> focused = dialog.buttons_->NameOf(Interp::Get().Call({"focus"}))) {
      dialog.buttons_->Invoke(*focused);
      return;
    }
    if (dialog.buttons_->default_button()) dialog.buttons_->Invoke(*dialog.buttons_->default_button());
  });
  // Escape is Cancel, or the close control where there is no Cancel.
  Bind(window(), "<Escape>", [self](const Interp::Args&) {
    Dialog* d = self.get();
    if (d == nullptr) return;
    Dialog& dialog = *d;
    if (!dialog.active_) return;
    const std::vector<std::string> names = dialog.buttons_->names();
    if (std::find(names.begin(), names.end(), "Cancel") != names.end()) dialog.buttons_->Invoke("Cancel");
    else dialog.Deactivate(std::nullopt);
  });
}

Dialog::~Dialog() = default;

void Dialog::SetTitle(std::string_view title) {
  options_.title = std::string(title);
  Interp::Get().Call({"wm", "title", window(), title});
}

void Dialog::Press(const std::string& button) {
  bool end = options_.on_press ? options_.on_press(button) : true;
  if (end) Deactivate(button);
}

void Dialog::Deactivate(std::optional<std::string> result) {
  // The first result wins: a second press before the loop wakes changes nothing.
  if (!active_ || done_) return;
  result_ = std::move(result);
  done_ = true;
}

void Dialog::Invoke(const std::string& button) { buttons_->Invoke(button); }

void Dialog::Place() {
  Interp& tcl = Interp::Get();
  // last_place_ stays empty until an activation ends with the window still there, so until then
  // the normal placement is repeated.
  if (placed_once_ && !last_place_.empty() && options_.placement.kind != Placement::Kind::kCentredAlways &&
      options_.placement.kind != Placement::Kind::kAsIs) {
    tcl.Call({"wm", "geometry", window(), last_place_});
    return;
  }
  switch (options_.placement.kind) {
    case Placement::Kind::kCentredFirst:
    case Placement::Kind::kCentredAlways:
      PlaceCentred(window());
      break;
    case Placement::Kind::kGeometry:
      tcl.Call({"wm", "geometry", window(), options_.placement.geometry});
      break;
    case Placement::Kind::kAsIs:
      break;
  }
  placed_once_ = true;
}

std::optional<std::string> Dialog::Activate() {
  if (active_) throw Error("dialog \"" + options_.title + "\" is already shown");
  if (!window_.Exists()) throw Error("dialog \"" + options_.title + "\": its window is gone");
  active_ = true;
  done_ = false;
  result_.reset();
  try {
    RunModal();
  } catch (...) {
    try {
      // RunModal's grab guard has already been unwound here; hiding the window may itself fail if
      // Tk is in trouble.
      EndActivation();
    } catch (...) {
      // The first error is the one to report.
    }
    active_ = false;
    throw;
  }
  EndActivation();
  active_ = false;
  if (!done_) result_.reset();  // closed by destroying the window from outside
  return result_;
}

void Dialog::RunModal() {
  Interp& tcl = Interp::Get();
  Place();
  tcl.Call({"wm", "deiconify", window()});
  tcl.Call({"raise", window()});
  // Children are mapped at idle time once their top-level is: focus and
  // announce a dialog that is all there (Tk defers the focus of an
  // unmapped window, and a person sees the whole dialog).
  auto shown = [&] {
    if (!WaitViewable(window())) return false;
    tcl.UpdateIdleTasks();
    return true;
  };
  if (!shown()) return;
  if (options_.on_shown) {
    options_.on_shown();
    // The hook may have changed the window (transient, geometry).
    if (!shown()) return;
  }
  // The guard lives until RunModal returns or throws, so the grab is given up before EndActivation
  // hides the window.
  GrabGuard grab(window(), initial_focus_);
  // If on_shown or an answer to this announcement has already called Deactivate, the loop below is
  // not entered.
  AnnounceModal(window());
  while (!done_ && tcl.WindowExists(window())) tcl.DoOneEvent(true);
}

void Dialog::EndActivation() {
  Interp& tcl = Interp::Get();
  // A destroyed window has no geometry to read; the earlier last_place_ is kept.
  if (!tcl.WindowExists(window())) return;
  last_place_ = PlaceOf(Geometry(window()));
  tcl.Call({"wm", "withdraw", window()});
}

}  // namespace velmora::tk
