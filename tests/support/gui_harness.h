// GUI test harness over the toolkit layer, for every module's GUI tests.
//
// One interpreter per test binary, cleaned between tests by GuiTest (child
// windows destroyed, pending `after` scripts cancelled, grabs released,
// kept errors and queued dialog handlers checked). Dialogs are driven from
// the kModalReady event they raise once viewable and grabbed, never from a
// delay:
//
//   class GridTest : public velmora::tk::testing::GuiTest {};
//   TEST_F(GridTest, TypesIntoACell) {
//     OnNextModal([&](const std::string& dialog) {
//       std::string cell = FindWidget(dialog, "Entry");     // first entry
//       FocusWindow(cell);
//       TypeText(cell, "5");
//       PressButton(dialog, "OK");
//     });
//     auto result = Edit(...);                               // runs the dialog
//   }
//
// Key events are real X events (`event generate` on a mapped window that
// has the focus), so Tk's own class bindings do the editing. Run GUI tests
// under `xvfb-run -a -s "-screen 0 1024x768x24"`.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tk/interp.h"

namespace velmora::tk::testing {

// Fixture for GUI tests: the shared interpreter, clean before and after
// each test. A test fails when it leaves a kept error or an unused handler.
class GuiTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  Interp& tcl() { return Interp::Get(); }
};

// Destroys every child of ".", cancels `after` scripts, releases grabs,
// drops queued modal handlers and handles pending events. Returns problems
// found (kept errors, unused handlers) as text; empty when clean.
std::string ResetInterp();

// ---- Driving modal windows

// Queues `handler` for the next modal window that announces itself
// (kModalReady); handlers run one per announcement, in queue order. The
// handler receives the window's path and normally ends the dialog. When a
// window announces itself with no handler queued, the harness records a
// test failure and closes it, so a test never hangs on a dialog.
void OnNextModal(std::function<void(const std::string& window)> handler);
size_t PendingModalHandlers();
// Number of modal announcements so far in this binary.
int ModalAnnouncements();

// Handles events until `condition` holds; false when it still does not
// after `timeout_ms` (a deadline for a broken test, not a delay: it returns
// as soon as the condition holds). For effects that need the X server's
// answer, such as a window's new place.
bool WaitUntil(const std::function<bool()>& condition, int timeout_ms = 10000);

// ---- Input

// Gives `window` the keyboard focus (forcing it for the application) and
// handles events until Tk reports it focused. For a top-level, the focus
// goes to the widget that last had it there (the entry of a prompt), as
// when a person clicks the window. Key events need it: call it before
// TypeText/PressKey. Throws std::runtime_error when the focus has not come
// within `timeout_ms`.
void FocusWindow(const std::string& window, int timeout_ms = 10000);
// Types `text` into the focused `widget` as KeyPress/KeyRelease events,
// one key per character (ASCII letters, digits, space and punctuation).
void TypeText(const std::string& widget, std::string_view text);
// Presses one key with modifiers, e.g. "BackSpace", "Delete", "Home",
// "Control-t", "Control-v", "Control-x", "Shift-End", "Return".
void PressKey(const std::string& widget, std::string_view key);
// Double-clicks line `index` of a Tk listbox with mouse events.
void DoubleClickLine(const std::string& listbox, int index);

// ---- Windows and widgets

// Presses the button whose text is `text` inside the top-level `window`
// (searching all descendants) as a click would; fails the test when there
// is no such viewable, enabled button.
void PressButton(const std::string& window, std::string_view text);
// Clicks that button with the mouse: the pointer enters it, button 1 goes
// down and comes up over it, as the X server sends them, so Tk's own class
// bindings run its command. Fails the test as PressButton does.
void ClickButton(const std::string& window, std::string_view text);
// The path of the button with text `text` in `window`; "" when none.
std::string FindButton(const std::string& window, std::string_view text);
// Paths of all descendants of `window` whose Tk class is `tk_class`
// ("Entry", "Listbox", "Button", ...), in creation order, depth first.
std::vector<std::string> FindWidgets(const std::string& window, std::string_view tk_class);
// Uses the close control: runs the window's WM_DELETE_WINDOW handler as the
// window manager would (or destroys the window when it has none).
void CloseWindow(const std::string& window);
// Puts `text` on the clipboard (for Control-v).
void SetClipboard(const std::string& text);

// Where the top-level `window` is placed: the +X+Y of its `wm geometry`.
// That is the corner of its frame where a window manager draws one (always
// on Windows), while `winfo rootx`/`rooty` give the corner of its inside.
std::pair<int, int> FramePlace(const std::string& window);

// What a person sees of an entry.
struct EntryView {
  std::string text;
  int cursor = 0;
  int first_visible = 0;
  std::optional<std::pair<int, int>> selection{};
  std::string background{};
  bool operator==(const EntryView&) const = default;
};
EntryView ReadEntry(const std::string& entry);
// Selects characters [first, last) of an entry and puts the cursor at `last`.
void SelectEntryRange(const std::string& entry, int first, int last);
// The colour `color` as Tk reports its RGB ("pink" -> {65535, 49344, 52171}).
std::vector<int> Rgb(const std::string& color);
// True when the entry's background is the partial-text pink.
bool IsPink(const std::string& entry);

// ---- Windows' own dialogs

// On Windows, tk_messageBox and tk_chooseColor are the system's own
// dialogs, and a posted menu is the system's own menu: each runs its own
// modal loop outside Tk, raises no kModalReady and has no Tk widgets to
// press or type into, so a test that must answer one cannot run there.
// The reasons such tests give for skipping.
inline constexpr const char* kNativeDialogReason =
    "on Windows this dialog is the system's own, which Tk cannot reach to answer";
inline constexpr const char* kNativeMenuReason =
    "on Windows a posted menu is the system's own, which takes no keys sent through Tk";
#ifdef _WIN32
#define VELMORA_SKIP_ON_WINDOWS(reason) GTEST_SKIP() << (reason)
#else
#define VELMORA_SKIP_ON_WINDOWS(reason) static_cast<void>(0)
#endif
#define VELMORA_SKIP_WHERE_DIALOGS_ARE_NATIVE() \
  VELMORA_SKIP_ON_WINDOWS(::velmora::tk::testing::kNativeDialogReason)
#define VELMORA_SKIP_WHERE_MENUS_ARE_NATIVE() \
  VELMORA_SKIP_ON_WINDOWS(::velmora::tk::testing::kNativeMenuReason)

// ---- Screenshots

// Draws everything, then saves a PNG of the top-level `window` as
// <folder>/<name>.png and returns its path. The folder is
// $VELMORA_SCREENSHOTS, else the build's tests/screenshots. Throws
// std::runtime_error when xwd or convert fails (on Windows: GDI's copy of
// the window, written by Tk's photo image).
std::string SaveScreenshot(const std::string& window, const std::string& name);

}  // namespace velmora::tk::testing
