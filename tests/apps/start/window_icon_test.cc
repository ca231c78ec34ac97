// The suite's icon built into the GUI programs: each picture decodes as a
// square PNG of its size, and the root window and later toplevels take it.
#include "apps/start/window_icon.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/gui_harness.h"
#include "tk/error.h"
#include "tk/interp.h"
#include "tk/window_icon.h"

namespace velmora {
namespace {

class WindowIconTest : public tk::testing::GuiTest {};

TEST_F(WindowIconTest, EachBuiltInPictureIsASquarePngOfItsSize) {
  const std::vector<std::string_view>& pngs = apps::WindowIconPngs();
  ASSERT_EQ(pngs.size(), 5u);
  tk::Interp& tcl = tk::Interp::Get();
  int previous = 0;
  for (std::string_view png : pngs) {
    const std::string image =
        tcl.Call({"image", "create", "photo", "-format", "png", "-data", tk::Word::Bytes(png)});
    const int width = std::stoi(tcl.Call({"image", "width", image}));
    SCOPED_TRACE(width);
    EXPECT_EQ(tcl.Call({"image", "height", image}), std::to_string(width));
    EXPECT_GT(width, previous);  // smallest first
    previous = width;
    // Not a blank picture: the middle is drawn, opaque.
    EXPECT_EQ(tcl.Call({image, "transparency", "get", width / 2, width / 2}), "0");
    tcl.Call({"image", "delete", image});
  }
  EXPECT_EQ(previous, 64);
}

// The window manager is told: the icon property of the root window and of a
// toplevel made afterwards holds every size (xprop draws each one).
TEST_F(WindowIconTest, TheRootAndLaterToplevelsCarryIt) {
#ifdef _WIN32
  GTEST_SKIP() << "X11 window properties only";
#else
  tk::SetWindowIcon(apps::WindowIconPngs());
  tk::Interp& tcl = tk::Interp::Get();
  tcl.Call({"toplevel", ".later"});
  for (const std::string window : {".", ".later"}) {
    SCOPED_TRACE(window);
    tcl.Call({"wm", "deiconify", window});
    for (int i = 0; i < 100 && tcl.Call({"winfo", "viewable", window}) != "1"; ++i) tcl.Call({"update"});
    // The property sits on Tk's wrapper window, which carries the title.
    const std::string title = "window icon test " + window;
    tcl.Call({"wm", "title", window, title});
    tcl.Call({"update"});
    std::string out;
    FILE* xprop = popen(("xprop -name '" + title + "' _NET_WM_ICON").c_str(), "r");
    ASSERT_NE(xprop, nullptr);
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, xprop)) > 0;) out.append(buffer, n);
    pclose(xprop);
    for (const std::string size : {"16 x 16", "24 x 24", "32 x 32", "48 x 48", "64 x 64"})
      EXPECT_NE(out.find("Icon (" + size + ")"), std::string::npos) << size << "\n" << out.substr(0, 200);
  }
  tcl.Call({"destroy", ".later"});
#endif
}

TEST_F(WindowIconTest, BytesThatAreNoPngAreAnError) {
  EXPECT_THROW(tk::SetWindowIcon({std::string_view("not a picture")}), tk::Error);
}

}  // namespace
}  // namespace velmora
