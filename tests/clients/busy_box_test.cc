// The busy window under Xvfb: both forms, the button and the close request,
// the grab, drawing before the caller's work, and screenshots to look at.
#include "clients/gui/busy_box.h"

#include <gtest/gtest.h>

#include <iostream>
#include <stdexcept>

#include "clients/store.h"
#include "platform/file_system.h"
#include "support/forwarding_file_system.h"
#include "support/gui_harness.h"
#include "support/temp_drives.h"
#include "tk/interp.h"

namespace velmora::clients {
namespace {

// Opens BusyBox windows over the main window "." and reads their state back from Tk with commands
// such as cget, wm and grab current. SetUp fixes the root size and the main window's geometry,
// from which the expected sizes follow. The interpreter is shared through tk::Interp::Get(), so a
// window or grab left behind would still be there for later checks. The scan test swaps in a file
// system that looks at the busy window from inside the scan.
class BusyBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The main window (700x500) differs from the root size (800x600), so a check can tell which of
    // the two a value came from. Update lets Tk apply the geometry before it is read.
    tk::Interp& tcl = tk::Interp::Get();
    tcl.SetRootSize(800, 600);
    tcl.Call({"wm", "geometry", ".", "700x500+40+30"});
    tcl.Update();
  }
  static std::string Cget(const std::string& widget, const char* option) {
    return tk::Interp::Get().Call({widget, "cget", option});
  }
  static std::string Wm(const char* what, const std::string& window) {
    return tk::Interp::Get().Call({"wm", what, window});
  }
  // Asks "font actual", so the answer is the font Tk really uses after any substitution, not the
  // one requested.
  static std::string FontOf(const std::string& widget, const char* what) {
    return tk::Interp::Get().Call({"font", "actual", Cget(widget, "-font"), what});
  }
  static std::string GrabHolder() {
    std::vector<std::string> grabs = tk::Interp::Get().CallList({"grab", "current"});
    return grabs.empty() ? "" : grabs.front();
  }
  // Saves a PNG of the window (with its frame) for a person to look at.
  static void Screenshot(const std::string& window, const std::string& name) {
    try {
      std::cout << "screenshot: " << tk::testing::SaveScreenshot(window, name) << "\n";
    } catch (const std::runtime_error& e) {
      // GTEST_SKIP returns from this helper alone: the calling test runs on with its remaining
      // checks and is reported as skipped if none fails.
      GTEST_SKIP() << e.what();
    }
  }
};

TEST_F(BusyBoxTest, LargeFormTakesTheRootGeometryAndWrapsAtMaxwLess200) {
  BusyBox busy(".", "Busy examining client files...");
  EXPECT_EQ(Wm("title", busy.top()), "Busy...");
  // 700x500+40+30 from SetUp, the main window's geometry and not the root's 800x600.
  EXPECT_EQ(Wm("geometry", busy.top()), Wm("geometry", "."));
  EXPECT_EQ(tk::Interp::Get().Call({"winfo", "viewable", busy.top()}), "1");
  EXPECT_EQ(Cget(busy.Message(), "-text"), "Busy examining client files...");
  // 800 - 200 = 600, counted from the root width; the main window's 700 would give 500.
  EXPECT_EQ(Cget(busy.Message(), "-width"), "600");
  EXPECT_EQ(FontOf(busy.Message(), "-size"), "32");
  EXPECT_EQ(FontOf(busy.Message(), "-family"), "DejaVu Sans");
  EXPECT_EQ(Cget(busy.lbl(), "-text"), "");
  // No abort function was given, so there is no button and its path is empty.
  EXPECT_TRUE(busy.but().empty());
  EXPECT_EQ(GrabHolder(), busy.top());
  busy.newstatus("12 of 40 clients");
  Screenshot(busy.top(), "busy_large");
  EXPECT_EQ(Cget(busy.lbl(), "-text"), "12 of 40 clients");
}

TEST_F(BusyBoxTest, SmallFormIs600By300WithHelvetica20AndTheQuitButton) {
  {
    BusyBox plain(".", "Reading archives...", {}, true);
    plain.newstatus("3 of 7");
    Screenshot(plain.top(), "busy_small");
  }
  // Declared before the box whose callback refers to it, so it outlives that box.
  int aborts = 0;
  BusyBox busy(".", "Scanning...", [&] { ++aborts; }, true);
  // Compares the size and the first "+" (eight characters) and leaves the position open.
  EXPECT_EQ(Wm("geometry", busy.top()).substr(0, 8), "600x300+");
  EXPECT_EQ(FontOf(busy.Message(), "-size"), "20");
  EXPECT_EQ(Cget(busy.Message(), "-width"), "0");
  // Not wrapped: the message is one line high.
  EXPECT_LT(std::stoi(tk::Interp::Get().Call({"winfo", "reqheight", busy.Message()})),
            2 * std::stoi(tk::Interp::Get().Call({"font", "metrics", Cget(busy.Message(), "-font"), "-linespace"})));
  EXPECT_EQ(Cget(busy.but(), "-text"), "Quit process");
  busy.newstatus("3 of 7");
  Screenshot(busy.top(), "busy_small_quit");
  EXPECT_EQ(Cget(busy.lbl(), "-text"), "3 of 7");
  // A message of several lines does not push the button out of the window.
  busy.newmessage("Reading jdoe.zip, the seventh of seven archives");
  EXPECT_EQ(Cget(busy.Message(), "-text"), "Reading jdoe.zip, the seventh of seven archives");
  tk::Interp& tk_interp = tk::Interp::Get();
  EXPECT_EQ(tk_interp.Call({"winfo", "ismapped", busy.but()}), "1");
  // The button's lower edge within the window. It must stay above the status label's height, taken
  // off the 300 pixels at the bottom.
  int bottom = std::stoi(tk_interp.Call({"winfo", "y", busy.but()})) +
               std::stoi(tk_interp.Call({"winfo", "height", busy.but()}));
  EXPECT_LE(bottom, 300 - std::stoi(tk_interp.Call({"winfo", "height", busy.lbl()})));
  // A button squeezed to almost nothing would still be mapped and end high enough, so its height
  // is checked too.
  EXPECT_GT(std::stoi(tk_interp.Call({"winfo", "height", busy.but()})), 10);
  // The button and the close request call abort; the window stays open.
  tk::Interp& tcl = tk::Interp::Get();
  tcl.Call({busy.but(), "invoke"});
  // "wm protocol" without a command returns the registered handler. It is then called as a single
  // word, so it has to be a command name without arguments.
  tcl.Call({tcl.Call({"wm", "protocol", busy.top(), "WM_DELETE_WINDOW"})});
  EXPECT_EQ(aborts, 2);
  EXPECT_TRUE(busy.IsOpen());
  busy.destroy();
  EXPECT_FALSE(busy.IsOpen());
}

TEST_F(BusyBoxTest, CloseRequestWithoutAbortClosesAndLaterCallsDoNothing) {
  tk::Interp& tcl = tk::Interp::Get();
  BusyBox busy(".", "Working");
  tcl.Call({tcl.Call({"wm", "protocol", busy.top(), "WM_DELETE_WINDOW"})});
  EXPECT_FALSE(busy.IsOpen());
  // With the window gone these calls must neither throw nor bring it back, and destroy may be
  // repeated; the destructor still runs after them.
  busy.newmessage("after the close");
  busy.newstatus("after the close");
  busy.update();
  busy.destroy();
  busy.destroy();
  EXPECT_EQ(GrabHolder(), "");
}

TEST_F(BusyBoxTest, GrabGoesBackToTheWindowThatHeldIt) {
  tk::Interp& tcl = tk::Interp::Get();
  std::string holder = tcl.NewPath(".", "holder");
  tcl.Call({"toplevel", holder});
  // Tk refuses a grab on a window that is not viewable, so the wait comes first.
  tk::WaitViewable(holder);
  tcl.Call({"grab", "set", holder});
  {
    BusyBox busy(".", "Nested");
    EXPECT_EQ(GrabHolder(), busy.top());
  }
  EXPECT_EQ(GrabHolder(), holder);
  // The holder is a plain Tk window that no destructor cleans up, and the interpreter lives on
  // after this test.
  tcl.Call({"grab", "release", holder});
  tcl.Call({"destroy", holder});
}

// Records, at the scan's first listing, whether a busy window was drawn and
// held the grab.
class Watching : public testing::ForwardingFileSystem {
 public:
  // Empty means nothing recorded yet; both outcomes below store a non-empty text, so later
  // listings leave it alone.
  std::string seen;
  std::vector<platform::DirEntry> ListDirectory(const std::string& p) override {
    if (seen.empty()) {
      tk::Interp& tcl = tk::Interp::Get();
      std::vector<std::string> grabs = tcl.CallList({"grab", "current"});
      seen = grabs.empty() ? "no grab"
                           : tcl.Call({"wm", "title", grabs.front()}) + " viewable " +
                                 tcl.Call({"winfo", "viewable", grabs.front()});
    }
    // The real listing is passed on, so the scan finds the client as usual.
    return ForwardingFileSystem::ListDirectory(p);
  }
};

TEST_F(BusyBoxTest, ScanShowsTheBusyWindowBeforeItsWorkAndClosesIt) {
  testing::TempDrives drives;
  drives.Write("Data/jdoe/CLIENT", "[client]\r\nclientid=jdoe\r\nxguid=" + std::string(26, '0') + "\r\n");
  Edict edict = Value::NewDict();
  edict.DictSet(Value::Text("DATAPATH"), Value::Text("C:\\Data"));
  Watching watching;
  // Declared after the file system it installs, so it is undone before that object goes away.
  platform::ScopedFileSystem use(watching);
  ClientIndex index = makeCDlist(TkBusyFactory("."), edict);
  EXPECT_EQ(index.size(), 1u);
  EXPECT_EQ(watching.seen, "Busy... viewable 1");
  // The scan has returned: the grab is free and no child window of "." is left.
  EXPECT_EQ(GrabHolder(), "");
  EXPECT_EQ(tk::Interp::Get().CallList({"winfo", "children", "."}).size(), 0u);
}

}  // namespace
}  // namespace velmora::clients
