// velmora-prefs as its own process on the demo installation, worked with
// real pointer and key events through the X server: a value changed on two
// tabs, then the editor closed with its button. Needs Xvfb and xdotool.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/cli_run.h"
#include "support/temp_drives.h"
#include "support/x_session.h"

namespace velmora::apps {
namespace {

using testing::ChildProcess;
using testing::FindWindow;
using testing::PrivateDisplay;
using testing::Xdo;

// A click at (x, y) of `window`, then a pause for the program to build what
// the click asks for (the next event goes to whatever window is there).
void ClickAt(const std::string& window, int x, int y) {
  Xdo({"mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", "1"});
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
}

TEST(PrefsEndToEndTest, ChangeAValueOnTwoTabsThenClose) {
#ifdef _WIN32
  GTEST_SKIP() << "xdotool and Xvfb drive X windows from Linux";
#endif
  if (!testing::OnPath("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  PrivateDisplay display;
  ASSERT_TRUE(display.ready()) << "Xvfb did not start";
  velmora::testing::TempDrives drives;
  ASSERT_EQ(testing::RunVelmoraData({"demo", "C:\\Velmora"}).status, 0);

  ChildProcess program({testing::BuiltProgram("velmora-prefs")});
  ASSERT_TRUE(program.started());
  std::string editor = FindWindow("^Velmora preferences - C:.Velmora$");
  ASSERT_FALSE(editor.empty()) << "the editor did not appear";
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  // The places are those of the editor's layout with the demo's pages
  // (no window manager: the window stands at 0,0).
  ClickAt(editor, 400, 134);  // Paths: the print directory's field
  Xdo({"key", "End"});
  Xdo({"type", "2"});
  ClickAt(editor, 250, 12);  // the Devices tab: Paths is saved
  ClickAt(editor, 470, 68);  // Devices: the amplifier's port
  Xdo({"key", "End"});
  Xdo({"type", "9"});
  ClickAt(editor, 630, 467);  // "Close preferences window"
  EXPECT_EQ(program.Wait(20), 0);
  const std::string paths = drives.Read("Velmora/Preferences/Settings/paths.nin");
  EXPECT_NE(paths.find("PrintDir = C:\\Velmora\\Print2\r\n"), std::string::npos) << paths;
  const std::string devices = drives.Read("Velmora/Preferences/Settings/devs.nin");
  EXPECT_NE(devices.find("ProComp = COM19\r\n"), std::string::npos) << devices;
}

}  // namespace
}  // namespace velmora::apps
