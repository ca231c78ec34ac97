// Small window services shared by the composite widgets and their users:
// an owned window that is destroyed with its C++ object, event bindings to
// C++ functions, the input grab, waiting for a window to be viewable, and
// the window-manager helpers the dialogs need (placement, transient, freeze).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tk/interp.h"

namespace velmora::tk {

// A Tk window that the C++ object owns: destroyed (when still there) by the
// destructor. Movable, not copyable. A window destroyed by someone else
// leaves the object valid; Exists() turns false.
class OwnedWindow {
 public:
  OwnedWindow() = default;
  explicit OwnedWindow(std::string path) : path_(std::move(path)) {}
  OwnedWindow(OwnedWindow&& other) noexcept;
  OwnedWindow& operator=(OwnedWindow&& other) noexcept;
  ~OwnedWindow();

  const std::string& path() const { return path_; }
  bool Exists() const;
  // Destroys the window now; nothing when it is gone already.
  void Destroy();

 private:
  std::string path_;
};

// Binds `sequence` (e.g. "<Configure>", "<<ModalReady>>") on `tag` (a window
// path, a class or "all") to `on_event`, which receives the values of the
// %-fields listed in `fields` (e.g. {"%W", "%K"}). Replaces the tag's
// earlier binding for that sequence unless `add`. The command is deleted
// with the window when `tag` is a window path. Returns the command's name.
// Throws Error on a bad sequence.
std::string Bind(std::string_view tag, std::string_view sequence,
                 std::function<void(const Interp::Args& fields)> on_event,
                 std::vector<std::string> fields = {}, bool add = false);

// Runs events until `window` is viewable (mapped with its ancestors), as
// the X server last reported it. Returns false when the window is
// destroyed first.
bool WaitViewable(std::string_view window);

// Takes the application's input grab and the focus for `window` (which
// must be viewable) and gives both back, to whoever held them, when
// destroyed. Nested guards restore in turn. Throws Error when the grab
// cannot be taken.
class GrabGuard {
 public:
  explicit GrabGuard(std::string window, std::string focus = {});
  GrabGuard(const GrabGuard&) = delete;
  GrabGuard& operator=(const GrabGuard&) = delete;
  ~GrabGuard();

 private:
  std::string window_;
  std::string previous_grab_;
  bool previous_global_ = false;
  std::string previous_focus_;
};

// Places the top-level `window` centred horizontally on the screen with a
// third of the free height above it, from its requested size.
void PlaceCentred(std::string_view window);
// Where PlaceCentred would put it, "+X+Y" (after pending layout).
std::string CentredPlace(std::string_view window);
// The window's geometry string ("WxH+X+Y").
std::string Geometry(std::string_view window);
// Makes `window` a transient window of `master`. A shown window stays
// shown even when `master` is withdrawn (Tk alone would withdraw it).
void MakeTransient(std::string_view window, std::string_view master);
// Reads the window's geometry now and, from then on, sets it back whenever a
// <Configure> leaves it different: the window can be neither moved nor
// resized. Call after the window is placed and drawn.
void FreezeGeometry(std::string_view window);

// The virtual event a modal window raises on itself once it is viewable and
// holds the grab; tests drive dialogs from it.
inline constexpr std::string_view kModalReady = "<<ModalReady>>";
// Raises kModalReady on `window` (queued behind pending events). Only for
// windows that wait for an answer (the test harness must answer each one);
// a busy window, which waits for nobody, does not announce itself.
void AnnounceModal(std::string_view window);

}  // namespace velmora::tk
