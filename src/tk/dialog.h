// Dialog: the system's one modal dialog. A top-level window with a title,
// an interior frame for the caller's content and a row (or column) of named
// buttons; optionally one default button that Return presses.
//
// Activate() shows the window where asked, waits until it is viewable, takes
// the input grab and the focus, raises kModalReady on it, and runs Tk events
// until a button (or Deactivate) ends it or the close control is used; it
// then hides the window, gives grab and focus back to whoever held them
// (nested dialogs work) and returns the button's name, or nothing for the
// close control or when the window was destroyed from outside. The program
// has no event loop of its own; this is its wait.
//
//   Dialog dlg({.title = fname, .buttons = {"OK", "Cancel"}});
//   ... build content in dlg.interior() ...
//   std::optional<std::string> pressed = dlg.Activate();   // "OK", "Cancel" or nothing
//
// An exception thrown by a callback during the wait ends the activation
// (window hidden, grab given back) and propagates from Activate().
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tk/button_box.h"
#include "tk/self_handle.h"
#include "tk/widget.h"

namespace velmora::tk {

// Where Activate() puts the window.
struct Placement {
  enum class Kind { kCentredFirst, kCentredAlways, kGeometry, kAsIs };
  Kind kind = Kind::kCentredFirst;
  std::string geometry{};

  // Centred horizontally with a third of the free height above it on the
  // first activation; at its last position on later ones (the default).
  static Placement CentredFirst() { return {Kind::kCentredFirst, {}}; }
  // Centred on every activation.
  static Placement CentredAlways() { return {Kind::kCentredAlways, {}}; }
  // A Tk geometry string ("+0+60", "=800x510+0+25") on the first
  // activation; the last position on later ones.
  static Placement AtGeometry(std::string geometry) { return {Kind::kGeometry, std::move(geometry)}; }
  // Wherever the window manager and the caller put it.
  static Placement AsIs() { return {Kind::kAsIs, {}}; }
};

struct DialogOptions {
  std::string title{};
  std::vector<std::string> buttons{};
  // The button Return presses (and drawn as default); none: Return does nothing.
  std::optional<std::string> default_button{};
  Orientation button_orientation = Orientation::kHorizontal;
  // Tk font description for the buttons; Tk's default when empty.
  std::string button_font{};
  Placement placement = Placement::CentredFirst();
  // The dialog's parent window (its transient master is left to the caller).
  std::string parent = ".";
  // Called with the button's name on every press (Return on the default
  // included). Returns true to end the activation with that name, false to
  // keep the dialog open (a refused OK). Without it every press ends it.
  std::function<bool(const std::string& button)> on_press{};
  // Called once per activation after the window is placed and viewable and
  // before the grab is taken (to make it transient, freeze it, ...).
  std::function<void()> on_shown{};
};

class Dialog {
 public:
  // Builds the dialog, hidden. Throws Error when a button name repeats or
  // the default button is not one of the buttons.
  explicit Dialog(DialogOptions options);
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;
  // Destroys the window. Never destroy a dialog from inside its own
  // activation (a callback); destroying its window there is fine and ends
  // the activation with nothing.
  ~Dialog();

  // The top-level window.
  const std::string& window() const { return window_.path(); }
  // The frame for the caller's content (above the buttons).
  const std::string& interior() const { return interior_; }
  ButtonBox& buttons() { return *buttons_; }

  // Shows the dialog modally; see the banner. Returns the pressed button's
  // name or nothing. Throws Error when the dialog is already active or its
  // window is gone; rethrows a callback's exception.
  std::optional<std::string> Activate();
  // Ends the running activation with `result`; nothing when not active.
  void Deactivate(std::optional<std::string> result);
  // Presses a button as a person would (on_press decides). Throws Error for
  // an unknown name.
  void Invoke(const std::string& button);
  bool active() const { return active_; }

  // The widget that gets the focus on activation (default: the window).
  void SetInitialFocus(std::string widget) { initial_focus_ = std::move(widget); }
  void SetTitle(std::string_view title);

 private:
  void Press(const std::string& button);
  void Place();
  void RunModal();
  void EndActivation();

  DialogOptions options_;
  OwnedWindow window_;
  std::string interior_;
  std::unique_ptr<ButtonBox> buttons_;
  std::string initial_focus_;
  bool active_ = false;
  bool placed_once_ = false;
  std::string last_place_;  // "+X+Y" when the last activation ended
  std::optional<std::string> result_;
  bool done_ = false;
  SelfHandle<Dialog> self_{this};  // callbacks reach the dialog through it
};

}  // namespace velmora::tk
