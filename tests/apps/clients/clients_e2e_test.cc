// velmora-clients as its own process on the demo installation, worked with
// real key events through the X server: a client registered at the desk,
// then the desk quit. Needs Xvfb and xdotool.
#include <gtest/gtest.h>

#include <string>

#include "support/cli_run.h"
#include "support/temp_drives.h"
#include "support/x_session.h"

namespace velmora::apps {
namespace {

using testing::ChildProcess;
using testing::FindWindow;
using testing::PrivateDisplay;
using testing::Xdo;

// Gives `window` the focus and types `keys` (xdotool key names or text).
void Keys(const std::string& window, const std::vector<std::string>& keys, bool text = false) {
  Xdo({"windowfocus", "--sync", window});
  for (const std::string& k : keys) Xdo({text ? "type" : "key", k});
}

TEST(ClientsEndToEndTest, RegisterAClientAtTheDeskThenQuit) {
#ifdef _WIN32
  GTEST_SKIP() << "xdotool and Xvfb drive X windows from Linux";
#endif
  if (!testing::OnPath("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  PrivateDisplay display;
  ASSERT_TRUE(display.ready()) << "Xvfb did not start";
  velmora::testing::TempDrives drives;
  ASSERT_EQ(testing::RunVelmoraData({"demo", "C:\\Velmora"}).status, 0);

  ChildProcess program({testing::BuiltProgram("velmora-clients")});
  ASSERT_TRUE(program.started());
  std::string desk = FindWindow("^Velmora clients$");
  ASSERT_FALSE(desk.empty()) << "the desk did not appear";
  // Tab reaches the first button, "New client...".
  Keys(desk, {"Tab", "space"});

  std::string prompt = FindWindow("^Creating a new client\\.\\.\\.$");
  ASSERT_FALSE(prompt.empty()) << "the code-name prompt did not appear";
  Keys(prompt, {"zed"}, true);
  Keys(prompt, {"Tab", "space"});  // from the field to "OK"
  std::string full = FindWindow("^Entering full name for client ID zed$");
  ASSERT_FALSE(full.empty()) << "the full-name prompt did not appear";
  Keys(full, {"Zed [exit] Moss"}, true);
  Keys(full, {"Tab", "space"});
  std::string dob = FindWindow("^Entering Client Date of Birth .MM/DD/YYYY. for zed$");
  ASSERT_FALSE(dob.empty()) << "the date prompt did not appear";
  Keys(dob, {"1/2/85"}, true);
  Keys(dob, {"Tab", "space"});
  std::string sex = FindWindow("^Entering Client Biological Sex for zed$");
  ASSERT_FALSE(sex.empty()) << "the biological-sex dialog did not appear";
  Keys(sex, {"Return"});  // the default, "Unspecified"

  // Back at the desk: Shift+Tab from "New client..." wraps to "Quit".
  Keys(desk, {"shift+Tab", "space"});
  EXPECT_EQ(program.Wait(20), 0);
  std::string file = drives.Read("Velmora/CLIENTS/zed/CLIENT");
  EXPECT_NE(file.find("fullname=Zed [exit] Moss\r\n"), std::string::npos) << file;
  EXPECT_NE(file.find("dateofbirth=1/2/85\r\n"), std::string::npos) << file;
  EXPECT_NE(file.find("biologicalsex=U\r\n"), std::string::npos) << file;
  EXPECT_TRUE(drives.Read("Velmora/CLIENTS/Clients.index").empty());
}

}  // namespace
}  // namespace velmora::apps
