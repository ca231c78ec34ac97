// velmora-clients as its own process on the demo installation, worked with
// real key events through the X server: a client registered at the desk,
// then the desk quit. Needs Xvfb and xdotool.
#include <gtest/gtest.h>

#include <string>

#include "support/cli_run.h"
#include "support/x_session.h"

namespace velmora::apps {
namespace {

using testing::ChildProcess;
using testing::FindWindow;
using testing::Keys;
using testing::FocusComesTo;
using testing::KeysToTheFocus;
using testing::Type;
using testing::TypeToTheFocus;

class ClientsEndToEndTest : public testing::DemoSessionTest {};

TEST_F(ClientsEndToEndTest, RegisterAClientAtTheDeskThenQuit) {
  ChildProcess program({testing::BuiltProgram("velmora-clients")});
  ASSERT_TRUE(program.started());
  std::string desk = FindWindow("^Velmora clients$");
  ASSERT_FALSE(desk.empty()) << "the desk did not appear";
  // Tab reaches the first button, "New client...".
  Keys(desk, {"Tab", "space"});

  std::string prompt = FindWindow("^Creating a new client\\.\\.\\.$");
  ASSERT_FALSE(prompt.empty()) << "the code-name prompt did not appear";
  Type(prompt, "zed");
  Keys(prompt, {"Tab", "space"});  // from the field to "OK"
  std::string full = FindWindow("^Entering full name for client ID zed$");
  ASSERT_FALSE(full.empty()) << "the full-name prompt did not appear";
  Type(full, "Zed [exit] Moss");
  Keys(full, {"Tab", "space"});
  std::string dob = FindWindow("^Entering Client Date of Birth .MM/DD/YYYY. for zed$");
  ASSERT_FALSE(dob.empty()) << "the date prompt did not appear";
  Type(dob, "1/2/85");
  Keys(dob, {"Tab", "space"});
  std::string sex = FindWindow("^Entering Client Biological Sex for zed$");
  ASSERT_FALSE(sex.empty()) << "the biological-sex dialog did not appear";
  Keys(sex, {"Return"});  // the default, "Unspecified"

  // Back at the desk: Shift+Tab from "New client..." wraps to "Quit".
  Keys(desk, {"shift+Tab", "space"});
  EXPECT_EQ(program.Wait(20), 0);
  std::string file = drives().Read("Velmora/CLIENTS/zed/CLIENT");
  EXPECT_NE(file.find("fullname=Zed [exit] Moss\r\n"), std::string::npos) << file;
  EXPECT_NE(file.find("dateofbirth=1/2/85\r\n"), std::string::npos) << file;
  EXPECT_NE(file.find("biologicalsex=U\r\n"), std::string::npos) << file;
  EXPECT_TRUE(drives().Read("Velmora/CLIENTS/Clients.index").empty());
}

// Each prompt takes the keyboard focus when it appears, with or without a
// window manager: what a person types goes into it, Escape cancels it.
TEST_F(ClientsEndToEndTest, EachPromptTakesTheFocusItselfAndEscapeCancels) {
  ChildProcess program({testing::BuiltProgram("velmora-clients")});
  ASSERT_TRUE(program.started());
  std::string desk = FindWindow("^Velmora clients$");
  ASSERT_FALSE(desk.empty()) << "the desk did not appear";
  // The pointer rests on the desk: where the window manager's focus follows
  // the pointer (twm), the focus goes back to the desk after each prompt.
  testing::Xdo({"mousemove", "--window", desk, "5", "5"});
  Keys(desk, {"Tab", "space"});

  std::string prompt = FindWindow("^Creating a new client\\.\\.\\.$");
  ASSERT_FALSE(prompt.empty()) << "the code-name prompt did not appear";
  ASSERT_TRUE(FocusComesTo(prompt)) << "the code-name prompt did not take the focus";
  TypeToTheFocus("zed");
  KeysToTheFocus({"Tab", "space"});
  std::string full = FindWindow("^Entering full name for client ID zed$");
  ASSERT_FALSE(full.empty()) << "the full-name prompt did not appear";
  ASSERT_TRUE(FocusComesTo(full)) << "the full-name prompt did not take the focus";
  KeysToTheFocus({"Escape"});

  // Back at the desk with nothing written; Shift+Tab wraps to "Quit".
  ASSERT_TRUE(FocusComesTo(desk)) << "the focus did not come back to the desk: it is at "
                                  << testing::RunProgram({"xdotool", "getwindowfocus", "getwindowname"}).out;
  KeysToTheFocus({"shift+Tab", "space"});
  EXPECT_EQ(program.Wait(20), 0);
  EXPECT_TRUE(drives().Read("Velmora/CLIENTS/zed/CLIENT").empty());
}

}  // namespace
}  // namespace velmora::apps
