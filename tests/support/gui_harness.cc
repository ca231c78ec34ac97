#include "support/gui_harness.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>

#include "support/cli_run.h"
#include "tk/widget.h"

namespace velmora::tk::testing {
namespace {

// Handlers are taken first in, first out. `announcements` also counts windows that found no
// handler, and ResetInterp leaves it alone, so a test should compare it with an earlier reading
// rather than expect it to start at zero.
struct ModalQueue {
  std::deque<std::function<void(const std::string&)>> handlers;
  int announcements = 0;
  bool bound = false;
};

// Built on first use and shared for the life of the process by the Tk binding and the tests.
ModalQueue& Queue() {
  static ModalQueue queue;
  return queue;
}

// Runs inside the event loop, called by the kModalReady binding with the path of the announcing
// window.
void Dispatch(const std::string& window) {
  ModalQueue& q = Queue();
  ++q.announcements;
  Interp& tcl = Interp::Get();
  if (q.handlers.empty()) {
    ADD_FAILURE() << "modal window " << window << " (\"" << tcl.Call({"wm", "title", window})
                  << "\") announced itself with no handler queued; closing it";
    CloseWindow(window);
    return;
  }
  // The handler leaves the queue before it runs, so if it opens a further dialog, that
  // announcement takes the next handler and not this one again. It may also queue new handlers
  // itself.
  auto handler = std::move(q.handlers.front());
  q.handlers.pop_front();
  // HasFailure covers the whole test so far, so only a change from false to true shows that this
  // handler failed.
  bool failed_before = ::testing::Test::HasFailure();
  handler(window);
  // A failure may have left the handler early; never leave the dialog
  // waiting for a person who is not there.
  if (!failed_before && ::testing::Test::HasFailure() && tcl.WindowExists(window)) {
    // The window's own close handler goes first, so that its code can end the dialog normally.
    // That handler may decline, so a window still on screen afterwards is destroyed outright.
    CloseWindow(window);
    if (tcl.WindowExists(window) && tcl.Call({"winfo", "viewable", window}) == "1")
      tcl.Call({"destroy", window});
  }
}

// The "all" tag belongs to no single window, so the binding survives the destruction of the child
// windows between tests and is needed once per process. The flag is set after Bind, so a throw
// there leaves the next call free to try again.
void EnsureModalBinding() {
  ModalQueue& q = Queue();
  if (q.bound) return;
  Bind("all", kModalReady, [](const Interp::Args& f) { Dispatch(f.at(0)); }, {"%W"});
  q.bound = true;
}

// Keysym names of the printable ASCII characters that are not their own name.
std::string KeysymOf(char c) {
  static const std::map<char, std::string> kNames = {
      {' ', "space"},       {'!', "exclam"},      {'"', "quotedbl"},     {'#', "numbersign"},
      {'$', "dollar"},      {'%', "percent"},     {'&', "ampersand"},    {'\'', "apostrophe"},
      {'(', "parenleft"},   {')', "parenright"},  {'*', "asterisk"},     {'+', "plus"},
      {',', "comma"},       {'-', "minus"},       {'.', "period"},       {'/', "slash"},
      {':', "colon"},       {';', "semicolon"},   {'<', "less"},         {'=', "equal"},
      {'>', "greater"},     {'?', "question"},    {'@', "at"},           {'[', "bracketleft"},
      {'\\', "backslash"},  {']', "bracketright"}, {'^', "asciicircum"}, {'_', "underscore"},
      {'`', "grave"},       {'{', "braceleft"},   {'|', "bar"},          {'}', "braceright"},
      {'~', "asciitilde"},
  };
  auto it = kNames.find(c);
  if (it != kNames.end()) return it->second;
  // Letters and digits name themselves: 'A' gives "A". Other characters, such as a newline, a tab
  // or a byte of a multibyte UTF-8 sequence, end in the throw below.
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return std::string(1, c);
  // The cast keeps the reported code positive: byte 0xE9 reads as 233 even where char is signed.
  throw std::invalid_argument(std::string("TypeText: no key for character code ") +
                              std::to_string(static_cast<unsigned char>(c)));
}

std::filesystem::path ScreenshotFolder() {
  // A variable that is set but empty counts as unset.
  if (const char* env = std::getenv("VELMORA_SCREENSHOTS"); env != nullptr && *env != '\0') return env;
#ifdef VELMORA_SCREENSHOT_DIR
  return VELMORA_SCREENSHOT_DIR;
#else
  return std::filesystem::temp_directory_path() / "velmora-screenshots";
#endif
}

}  // namespace

void GuiTest::SetUp() {
  Interp& tcl = Interp::Get();
  EnsureModalBinding();
  // The root stays mapped, small and out of the way: dialogs are its
  // children, and transient windows follow their master's state.
  tcl.Call({"wm", "geometry", ".", "160x40+0+700"});
  tcl.Call({"wm", "deiconify", "."});
  WaitViewable(".");
  // Anything found here was left from outside this test, hence the prefix in the message. The test
  // still runs, on a cleaned interpreter.
  std::string problems = ResetInterp();
  if (!problems.empty()) ADD_FAILURE() << "before the test: " << problems;
}

void GuiTest::TearDown() {
  std::string problems = ResetInterp();
  if (!problems.empty()) ADD_FAILURE() << problems;
}

// Each step runs in its own `attempt`, so an error in one is added to the report and the later
// ones still run.
std::string ResetInterp() {
  Interp& tcl = Interp::Get();
  std::string problems;
  ModalQueue& q = Queue();
  // Handlers often capture a test's locals by reference, so they must not outlive it. They are
  // dropped before any event is handled below.
  if (!q.handlers.empty()) {
    problems += std::to_string(q.handlers.size()) + " queued modal handler(s) never ran; ";
    q.handlers.clear();
  }
  auto attempt = [&](const std::function<void()>& step) {
    try {
      step();
    } catch (const std::exception& e) {
      problems += std::string("kept error: ") + e.what() + "; ";
    }
  };
  attempt([&] { tcl.RethrowPending(); });
  // Scripts are cancelled before the update at the end, which would otherwise run those that are
  // due. The ids are read into a list first, so cancelling does not disturb the loop.
  attempt([&] {
    for (const std::string& id : tcl.CallList({"after", "info"})) tcl.Call({"after", "cancel", id});
  });
  attempt([&] {
    for (const std::string& w : tcl.CallList({"grab", "current"})) tcl.Call({"grab", "release", w});
  });
  // Only the children go: destroying "." would end the Tk application for the tests that follow.
  // Tk ignores a destroy of a window that is already gone.
  attempt([&] {
    for (const std::string& w : tcl.CallList({"winfo", "children", "."})) tcl.Call({"destroy", w});
  });
  // Comes last so that the events caused by the destruction are handled here and not in the next
  // test.
  attempt([&] { tcl.Update(); });
  return problems;
}

void OnNextModal(std::function<void(const std::string& window)> handler) {
  EnsureModalBinding();
  Queue().handlers.push_back(std::move(handler));
}

size_t PendingModalHandlers() { return Queue().handlers.size(); }
int ModalAnnouncements() { return Queue().announcements; }

bool WaitUntil(const std::function<bool()>& condition, int timeout_ms) {
  Interp& tcl = Interp::Get();
  // The timer's callback owns a share of the flag, so it never refers to a dead local, even if
  // `condition` throws and the command stays registered.
  auto expired = std::make_shared<bool>(false);
  std::string alarm = tcl.CreateFunction("wait_deadline", [expired](const Interp::Args&) {
    *expired = true;
    return std::string();
  });
  // The loop below blocks until an event arrives. This timer is itself an event, so it wakes the
  // loop at the deadline even when nothing else happens. The condition is tested before the flag,
  // so one that comes true just at the deadline still counts.
  std::string timer = tcl.Call({"after", timeout_ms, alarm});
  bool held = false;
  while (!(held = condition()) && !*expired) tcl.DoOneEvent(true);
  // Harmless when the timer has already fired, as Tcl ignores an unknown id. Cancelling before
  // deleting the command keeps the timer from calling a name that no longer exists.
  tcl.Call({"after", "cancel", timer});
  tcl.DeleteCommand(alarm);
  return held;
}

void FocusWindow(const std::string& window, int timeout_ms) {
  Interp& tcl = Interp::Get();
  std::string top = tcl.Call({"winfo", "toplevel", window});
  WaitViewable(top);
  // A top-level passes the focus on to its last focus widget, as when a
  // person clicks the window.
  std::string widget = window == top ? tcl.Call({"focus", "-lastfor", top}) : window;
  tcl.Call({"focus", "-force", widget});
  // Another program on the display may hold on to the focus: give up after a
  // while rather than hang the test until ctest kills it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  std::string focus;
  while ((focus = tcl.Call({"focus"})) != widget) {
    if (std::chrono::steady_clock::now() > deadline)
      throw std::runtime_error("the keyboard focus did not come to " + widget + " in " +
                               std::to_string(timeout_ms) + " ms (it is at \"" + focus + "\")");
    if (!tcl.DoOneEvent(false)) {
      // Nothing pending: ask again; Tk answers with FocusIn events, and the
      // timer ends the wait when none comes.
      tcl.Call({"focus", "-force", widget});
      tcl.Call({"after", 100, "list"});
      tcl.DoOneEvent(true);
    }
  }
}

// Key events reach only the application that has the focus; another
// program on the same display (a parallel test) may have taken it.
void KeepFocus(const std::string& widget) {
  if (Interp::Get().Call({"focus"}) != widget) FocusWindow(widget);
}

void TypeText(const std::string& widget, std::string_view text) {
  Interp& tcl = Interp::Get();
  for (char c : text) {
    // Checked before each character, since the focus can be lost in the middle of the text.
    KeepFocus(widget);
    // An unsupported character throws here, after the characters before it have already been
    // typed.
    std::string keysym = KeysymOf(c);
    tcl.Call({"event", "generate", widget, "<KeyPress>", "-keysym", keysym});
    tcl.Call({"event", "generate", widget, "<KeyRelease>", "-keysym", keysym});
  }
}

void PressKey(const std::string& widget, std::string_view key) {
  Interp& tcl = Interp::Get();
  std::string k(key);
  size_t dash = k.rfind('-');
  // "minus" and other keysyms never end in a dash, so the last dash splits
  // the modifiers from the key.
  std::string modifiers = dash == std::string::npos ? "" : k.substr(0, dash + 1);
  std::string keysym = dash == std::string::npos ? k : k.substr(dash + 1);
  KeepFocus(widget);
  // "Control-t" splits into "Control-" and "t" and becomes <Control-KeyPress-t>. "Return" has no
  // modifiers and becomes <KeyPress-Return>.
  tcl.Call({"event", "generate", widget, "<" + modifiers + "KeyPress-" + keysym + ">"});
  tcl.Call({"event", "generate", widget, "<" + modifiers + "KeyRelease-" + keysym + ">"});
}

void DoubleClickLine(const std::string& listbox, int index) {
  Interp& tcl = Interp::Get();
  tcl.Call({listbox, "see", index});
  // Lets the scrolling and any pending layout take effect before the line's box is measured.
  tcl.Call({"update", "idletasks"});
  // The box is x, y, width and height, or an empty list when the line is not on screen.
  std::vector<std::string> box = tcl.CallList({listbox, "bbox", index});
  if (box.size() != 4) {
    ADD_FAILURE() << "line " << index << " of " << listbox << " is not visible";
    return;
  }
  // Aims just inside the left edge and at half the height: a box of 3 20 50 16 gives the point 5,
  // 28.
  int x = std::stoi(box[0]) + 2;
  int y = std::stoi(box[1]) + std::stoi(box[3]) / 2;
  // Tk makes a double click out of two presses close together in place and time, so both pairs use
  // the same point with nothing in between.
  for (int click = 0; click < 2; ++click) {
    tcl.Call({"event", "generate", listbox, "<ButtonPress-1>", "-x", x, "-y", y});
    tcl.Call({"event", "generate", listbox, "<ButtonRelease-1>", "-x", x, "-y", y});
  }
}

std::vector<std::string> FindWidgets(const std::string& window, std::string_view tk_class) {
  Interp& tcl = Interp::Get();
  std::vector<std::string> found;
  // A child is recorded before its own descendants are walked, which gives the depth-first order.
  // `window` itself is not tested. The lambda is held in a std::function so that it can call
  // itself.
  std::function<void(const std::string&)> walk = [&](const std::string& w) {
    for (const std::string& child : tcl.CallList({"winfo", "children", w})) {
      if (tcl.Call({"winfo", "class", child}) == tk_class) found.push_back(child);
      walk(child);
    }
  };
  walk(window);
  return found;
}

std::string FindButton(const std::string& window, std::string_view text) {
  Interp& tcl = Interp::Get();
  // Tk's own dialogs (tk_messageBox) use themed buttons.
  for (const char* tk_class : {"Button", "TButton"})
    for (const std::string& b : FindWidgets(window, tk_class))
      if (tcl.Call({b, "cget", "-text"}) == text) return b;
  return "";
}

namespace {

// The button with text `text` in `window` when a person could press it;
// "" (and a test failure) when there is none or it is hidden or disabled.
std::string PressableButton(const std::string& window, std::string_view text) {
  Interp& tcl = Interp::Get();
  std::string b = FindButton(window, text);
  if (b.empty()) {
    ADD_FAILURE() << "no button \"" << text << "\" in " << window;
    return "";
  }
  // Themed buttons keep "disabled" as a state flag, asked for with `instate`, while classic ones
  // have it as the value of -state.
  bool themed = tcl.Call({"winfo", "class", b}) == "TButton";
  bool disabled = themed ? tcl.Call({b, "instate", "disabled"}) == "1"
                         : tcl.Call({b, "cget", "-state"}) == "disabled";
  // `winfo viewable` also requires the ancestors to be mapped, so a button inside a hidden frame
  // is refused.
  if (tcl.Call({"winfo", "viewable", b}) != "1" || disabled) {
    ADD_FAILURE() << "button \"" << text << "\" in " << window << " cannot be pressed";
    return "";
  }
  return b;
}

// The state bit of mouse button 1 held, which a release carries: Tk takes
// a release without it for one of several buttons held.
constexpr int kButton1Mask = 1 << 8;

}  // namespace

void PressButton(const std::string& window, std::string_view text) {
  std::string b = PressableButton(window, text);
  // `invoke` runs the button's command directly, without pointer events. ClickButton goes through
  // the mouse bindings instead.
  if (!b.empty()) Interp::Get().Call({b, "invoke"});
}

void ClickButton(const std::string& window, std::string_view text) {
  std::string b = PressableButton(window, text);
  if (b.empty()) return;
  Interp& tcl = Interp::Get();
  // The order matters: Tk's bindings run the command on release only if the pointer has entered
  // the button and the press happened there.
  tcl.Call({"event", "generate", b, "<Enter>", "-x", 5, "-y", 5});
  tcl.Call({"event", "generate", b, "<ButtonPress-1>", "-x", 5, "-y", 5});
  tcl.Call({"event", "generate", b, "<ButtonRelease-1>", "-x", 5, "-y", 5, "-state", kButton1Mask});
}

void CloseWindow(const std::string& window) {
  Interp& tcl = Interp::Get();
  std::string handler = tcl.Call({"wm", "protocol", window, "WM_DELETE_WINDOW"});
  // The handler is a script that Tk itself holds, not test data.
  if (handler.empty()) tcl.Call({"destroy", window});
  else tcl.EvalScript(handler);
}

void SetClipboard(const std::string& text) {
  Interp& tcl = Interp::Get();
  tcl.Call({"clipboard", "clear"});
  // The "--" keeps text that starts with a dash from being read as an option.
  tcl.Call({"clipboard", "append", "--", text});
}

std::pair<int, int> FramePlace(const std::string& window) {
  std::string geometry = Interp::Get().Call({"wm", "geometry", window});  // WxH+X+Y
  // For "160x40+0+700" the signs are at 6 and 8. The first stoi reads "+0" and stops at the next
  // sign, and the second reads "+700". If no sign is found, `plus + 1` wraps to 0, which is
  // harmless because the check follows before any use.
  size_t plus = geometry.find_first_of("+-");
  size_t second = geometry.find_first_of("+-", plus + 1);
  if (plus == std::string::npos || second == std::string::npos)
    throw std::runtime_error("no place in the geometry " + geometry);
  return {std::stoi(geometry.substr(plus)), std::stoi(geometry.substr(second))};
}

EntryView ReadEntry(const std::string& entry) {
  Interp& tcl = Interp::Get();
  EntryView v;
  v.text = tcl.Call({entry, "get"});
  v.cursor = std::stoi(tcl.Call({entry, "index", "insert"}));
  // "@0" is the character at pixel column 0, so this shows how far the entry has scrolled.
  v.first_visible = std::stoi(tcl.Call({entry, "index", "@0"}));
  // Asked first because "sel.first" is an error when nothing is selected. "sel.last" is the index
  // just after the last selected character.
  if (tcl.Call({entry, "selection", "present"}) == "1")
    v.selection = std::make_pair(std::stoi(tcl.Call({entry, "index", "sel.first"})),
                                 std::stoi(tcl.Call({entry, "index", "sel.last"})));
  v.background = tcl.Call({entry, "cget", "-background"});
  return v;
}

void SelectEntryRange(const std::string& entry, int first, int last) {
  Interp& tcl = Interp::Get();
  tcl.Call({entry, "selection", "range", first, last});
  tcl.Call({entry, "icursor", last});
}

std::vector<int> Rgb(const std::string& color) {
  std::vector<int> out;
  for (const std::string& part : Interp::Get().CallList({"winfo", "rgb", ".", color}))
    out.push_back(std::stoi(part));
  return out;
}

bool IsPink(const std::string& entry) {
  // Compares numbers and not names, so "#ffc0cb" matches "pink" too.
  return Rgb(Interp::Get().Call({entry, "cget", "-background"})) == Rgb("pink");
}

#ifdef _WIN32

namespace {

// Writes the pixels of `window` (its client area, as GDI holds them) to
// `ppm` as a binary PPM file.
void CaptureWindow(const std::string& window, const std::string& ppm) {
  Interp& tcl = Interp::Get();
  // Tk gives the window id as hexadecimal text such as 0x1a2b, and base 16 accepts the prefix.
  HWND hwnd = reinterpret_cast<HWND>(
      static_cast<uintptr_t>(std::stoull(tcl.Call({"winfo", "id", window}), nullptr, 16)));
  int width = std::stoi(tcl.Call({"winfo", "width", window}));
  int height = std::stoi(tcl.Call({"winfo", "height", window}));
  HDC screen = ::GetDC(hwnd);
  HDC memory = ::CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top row first
  info.bmiHeader.biPlanes = 1;
  // At 32 bits a row needs no padding, so pixel i starts at byte 4 * i across the whole image.
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = ::CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ previous = bitmap != nullptr ? ::SelectObject(memory, bitmap) : nullptr;
  bool copied = bitmap != nullptr && ::BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY);
  std::string data;
  if (copied) {
    data = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    const auto* bgra = static_cast<const unsigned char*>(bits);
    // GDI stores blue, green, red and an unused byte, while PPM wants red, green, blue, hence the
    // offsets 2, 1, 0.
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i)
      data += {static_cast<char>(bgra[4 * i + 2]), static_cast<char>(bgra[4 * i + 1]),
               static_cast<char>(bgra[4 * i])};
  }
  // A bitmap must be deselected before it can be deleted. The failure is thrown only after this
  // cleanup, so the handles are released either way.
  if (previous != nullptr) ::SelectObject(memory, previous);
  if (bitmap != nullptr) ::DeleteObject(bitmap);
  ::DeleteDC(memory);
  ::ReleaseDC(hwnd, screen);
  if (!copied) throw std::runtime_error("screenshot of " + window + " failed: no copy of its pixels");
  velmora::testing::WriteHostFile(ppm, data);
}

}  // namespace

// Windows has no xwd: GDI copies the window's pixels and Tk's photo image
// writes them as PNG.
std::string SaveScreenshot(const std::string& window, const std::string& name) {
  Interp& tcl = Interp::Get();
  WaitViewable(window);
  tcl.Call({"update"});
  std::filesystem::path folder = ScreenshotFolder();
  std::filesystem::create_directories(folder);
  // The process id keeps parallel tests from sharing work files. Only the final rename touches the
  // common name.
  std::string stem = (folder / (name + "." + std::to_string(::GetCurrentProcessId()))).string();
  std::string ppm = stem + ".ppm", partial = stem + ".png";
  std::string png = (folder / (name + ".png")).string();
  CaptureWindow(window, ppm);
  std::string image = tcl.Call({"image", "create", "photo", "-format", "ppm", "-file", ppm});
  try {
    // The image belongs to the interpreter and would outlive this function, so it is deleted on
    // failure as well as on success.
    tcl.Call({image, "write", partial, "-format", "png"});
  } catch (...) {
    tcl.Call({"image", "delete", image});
    std::filesystem::remove(ppm);
    throw;
  }
  tcl.Call({"image", "delete", image});
  std::filesystem::remove(ppm);
  std::filesystem::rename(partial, png);
  return png;
}

#else

std::string SaveScreenshot(const std::string& window, const std::string& name) {
  Interp& tcl = Interp::Get();
  WaitViewable(window);
  tcl.Call({"update"});
  tcl.Call({"winfo", "pointerxy", window});  // a round trip: the server has drawn it all
  std::filesystem::path folder = ScreenshotFolder();
  std::filesystem::create_directories(folder);
  // The id of the frame the window manager put around the window, or of the window itself when
  // there is none, so a drawn title bar is in the picture.
  std::string id = tcl.Call({"wm", "frame", window});
  // Work files of this process only; the PNG appears whole, by a rename.
  std::string stem = (folder / (name + "." + std::to_string(::getpid()))).string();
  std::string xwd = stem + ".xwd", partial = stem + ".png";
  std::string png = (folder / (name + ".png")).string();
  // xwd walks the window tree and fails when another client (a parallel
  // test) destroys a window meanwhile; that race is worth a second try.
  velmora::testing::CliRun run;
  std::string messages;
  // Makes up to five tries and stops at the first success, relying on a fresh CliRun having a
  // non-zero status. Messages from all the tries are kept for the error text.
  for (int attempt = 0; attempt < 5 && run.status != 0; ++attempt) {
    run = velmora::testing::RunProgram({"xwd", "-silent", "-id", id, "-out", xwd});
    messages += run.err;
  }
  if (run.status == 0) {
    run = velmora::testing::RunProgram({"convert", xwd, partial});
    messages += run.err;
  }
  // Removing a file that was never written is not an error, so this also serves when xwd failed.
  std::filesystem::remove(xwd);
  if (run.status != 0) {
    std::filesystem::remove(partial);
    throw std::runtime_error("screenshot of " + window + " failed: " + messages);
  }
  std::filesystem::rename(partial, png);
  return png;
}

#endif

}  // namespace velmora::tk::testing
