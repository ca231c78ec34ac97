#include "clients/gui/busy_box.h"

#include <chrono>
#include <memory>
#include <thread>

#include "tk/font.h"
#include "tk/interp.h"

namespace velmora::clients {

namespace {

constexpr int kDefaultMaxWidth = 800;  // when the root window carries no maxw
constexpr int kNoWrapAspect = 100000;  // 1000:1, see the small form
// How long the window may take to be exposed (a window manager maps it in
// its own time); a deadline, not a delay.
constexpr auto kExposeDeadline = std::chrono::seconds(2);

// A flag that turns true once `widget` has been exposed (set up before the
// window is mapped, or the first Expose would be missed).
std::shared_ptr<bool> WatchExpose(const std::string& widget) {
  auto exposed = std::make_shared<bool>(false);
  tk::Bind(widget, "<Expose>", [exposed](const tk::Interp::Args&) { *exposed = true; });
  return exposed;
}

// Handles events until `exposed` turns true, then draws. Being viewable is
// not enough: under a window manager the Expose event that makes Tk draw
// the message can come after every pending event has been handled, and the
// scan that follows handles none, which left a blank window for its length.
void WaitUntilDrawn(const std::string& widget, const std::shared_ptr<bool>& exposed) {
  tk::Interp& tcl = tk::Interp::Get();
  auto deadline = std::chrono::steady_clock::now() + kExposeDeadline;
  while (!*exposed && tcl.WindowExists(widget) && std::chrono::steady_clock::now() < deadline) {
    if (!tcl.DoOneEvent(false)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  tcl.Update();  // the redraw the Expose asked for
}

}  // namespace

BusyBox::BusyBox(const std::string& root, const std::string& text, std::function<void()> abort,
                 bool small) {
  tk::Interp& tcl = tk::Interp::Get();
  // The top-level window and its title; withdrawn until it is built.
  top_ = tk::OwnedWindow(tcl.NewPath(root, "busy"));
  tcl.Call({"toplevel", top()});
  tcl.Call({"wm", "withdraw", top()});
  tcl.Call({"wm", "title", top(), kTitle});

  // The form: small (600x300, Helvetica 20) or large (the root's geometry,
  // Helvetica 32).
  message_ = top() + ".message";
  if (small) {
    tcl.Call({"wm", "geometry", top(), "600x300"});
    // No wrap width: a message widget without -width still wraps its text
    // to a width:height ratio of -aspect (1.5 by default, which breaks
    // "Scanning..." in two); a high ratio keeps each line whole.
    tcl.Call({"message", message_, "-text", text, "-font", tk::FontDescription("Helvetica", 20),
              "-aspect", kNoWrapAspect});
  } else {
    int maxw = tcl.maxw().value_or(kDefaultMaxWidth);
    tcl.Call({"message", message_, "-text", text, "-font", tk::FontDescription("Helvetica", 32),
              "-width", maxw - 200});
  }

  // The empty status line at the bottom, the button above it (which
  // leaves closing to the owner), and the message with its padding. The
  // packer gives space in packing order, so the message is packed last: a
  // long message in the small form is then cut short, never the button.
  lbl_ = top() + ".lbl";
  tcl.Call({"label", lbl_, "-text", ""});
  tcl.Call({"pack", lbl_, "-side", "bottom"});
  if (abort) {
    but_ = top() + ".but";
    std::string press = tcl.CreateFunction(
        "busyquit",
        [abort](const tk::Interp::Args&) {
          abort();
          return std::string();
        },
        top());
    tcl.Call({"button", but_, "-text", kQuitText, "-command", press});
    tcl.Call({"pack", but_, "-side", "bottom"});
  }
  tcl.Call({"pack", message_, "-padx", 100, "-pady", 100, "-expand", 1, "-fill", "x"});
  std::shared_ptr<bool> exposed = WatchExpose(message_);

  // The close request: the abort action, or closing the window.
  std::string path = top();
  std::string on_close = tcl.CreateFunction(
      "busyclose",
      [abort, path](const tk::Interp::Args&) {
        if (abort) abort();
        else if (tk::Interp::Get().WindowExists(path)) tk::Interp::Get().Call({"destroy", path});
        return std::string();
      },
      top());
  tcl.Call({"wm", "protocol", top(), "WM_DELETE_WINDOW", on_close});

  // Shown, in the large form at the root window's geometry: that is the one
  // asked for only once Tk has mapped the root, at an idle moment (now,
  // when it is not mapped yet, so that the two come up together).
  if (!small) {
    tcl.UpdateIdleTasks();
    try {
      tcl.Call({"wm", "geometry", top(), tcl.Call({"wm", "geometry", root})});
    } catch (const tk::Error&) {
      // The root window's geometry is a nicety; the window opens all the same.
    }
  }
  tcl.Call({"wm", "deiconify", top()});
  tcl.Call({"raise", top()});  // over the root, which may be newer
  // The grab needs a viewable window; then the message is drawn before the
  // caller's work begins, which handles no events until it ends.
  if (tk::WaitViewable(top())) grab_ = std::make_unique<tk::GrabGuard>(top());
  WaitUntilDrawn(message_, exposed);
}

BusyBox::~BusyBox() {
  try {
    destroy();
  } catch (...) {
    // Closing is best effort here; the window may be gone with the interpreter.
  }
}

void BusyBox::ConfigureText(const std::string& widget, const std::string& text) {
  tk::Interp& tcl = tk::Interp::Get();
  if (!tcl.WindowExists(widget)) return;
  tcl.Call({widget, "configure", "-text", text});
  tcl.Update();
}

void BusyBox::newmessage(const std::string& newtext) { ConfigureText(message_, newtext); }

void BusyBox::newstatus(const std::string& newstatus) { ConfigureText(lbl_, newstatus); }

void BusyBox::update() { tk::Interp::Get().Update(); }

void BusyBox::destroy() {
  grab_.reset();
  top_.Destroy();
}

BusyFactory TkBusyFactory(std::string root) {
  return [root](const std::string& text, std::function<void()> abort, bool small) {
    return std::unique_ptr<BusyWindow>(new BusyBox(root, text, std::move(abort), small));
  };
}

}  // namespace velmora::clients
