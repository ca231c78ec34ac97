// velmora-prefs as its own process on the demo installation, worked with
// real key events through the X server: a value changed on two tabs, then
// the editor closed with its button. Needs Xvfb and xdotool.
#include <gtest/gtest.h>

#include <string>

#include "support/cli_run.h"
#include "support/x_session.h"

namespace velmora::apps {
namespace {

using testing::ChildProcess;
using testing::FindWindow;
using testing::Keys;
using testing::Type;

class PrefsEndToEndTest : public testing::DemoSessionTest {};

TEST_F(PrefsEndToEndTest, ChangeAValueOnTwoTabsThenClose) {
  ChildProcess program({testing::BuiltProgram("velmora-prefs")});
  ASSERT_TRUE(program.started());
  std::string editor = FindWindow("^Velmora preferences - C:.Velmora$");
  ASSERT_FALSE(editor.empty()) << "the editor did not appear";
  // Tab goes from nothing to the notebook, then on through the page's
  // fields in their order: on Paths the fourth field is the print
  // directory. End leaves the selection Tab made.
  Keys(editor, {"Tab", "Tab", "Tab", "Tab", "Tab", "End"});
  Type(editor, "2");
  // Back to the notebook; Control-Tab three times is the Devices tab (Paths
  // is saved on the way), where the second field is the amplifier's port.
  // Typed at a person's pace: each tab change saves the page left.
  Keys(editor, {"shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab", "ctrl+Tab", "ctrl+Tab", "ctrl+Tab", "Tab", "Tab",
                "End"}, 100);
  Type(editor, "9");
  // Back over the first field and the tabs to "Close preferences window",
  // the last of the buttons.
  Keys(editor, {"shift+Tab", "shift+Tab", "shift+Tab", "space"});
  EXPECT_EQ(program.Wait(20), 0);
  const std::string paths = drives().Read("Velmora/Preferences/Settings/paths.nin");
  EXPECT_NE(paths.find("PrintDir = C:\\Velmora\\Print2\r\n"), std::string::npos) << paths;
  const std::string devices = drives().Read("Velmora/Preferences/Settings/devs.nin");
  EXPECT_NE(devices.find("ProComp = COM19\r\n"), std::string::npos) << devices;
}

}  // namespace
}  // namespace velmora::apps
