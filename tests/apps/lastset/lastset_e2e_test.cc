// The whole program as an operator meets it: velmora-data makes the demo
// installation, velmora-lastset runs as its own process, and xdotool works
// its windows with real key events through the X server.
// It starts an X server of its own (Xvfb), so that no other test's window
// can take the keyboard focus from it. Needs Xvfb and xdotool.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/text.h"
#include "support/cli_run.h"
#include "support/host_env.h"
#include "support/temp_drives.h"
#include "support/x_session.h"

namespace velmora::tool {
namespace {

using testing::ChildProcess;
using testing::CliRun;
using testing::FindWindow;
using testing::FocusComesTo;
using testing::KeysToTheFocus;
using testing::Keys;
using testing::RunProgram;
using testing::Type;

class EndToEndTest : public testing::DemoSessionTest {};

TEST_F(EndToEndTest, DemoInstallationChooseEditConfirmThenCancel) {
  const std::string lastset = "Velmora/CLIENTS/abrown/SMR/lastset.14ab";
  std::string before = drives().Read(lastset);
  ASSERT_NE(before.find("threshold = 2.00|4.25|6.50|8.75"), std::string::npos) << before;

  ChildProcess program({testing::BuiltProgram("velmora-lastset")});
  ASSERT_TRUE(program.started());

  // The chooser: its list has the focus; Control-Home selects the first
  // line, "SMR  abrown", and Return is "OK".
  std::string chooser = FindWindow("^Select client$");
  ASSERT_FALSE(chooser.empty()) << "the chooser did not appear";
  Keys(chooser, {"ctrl+Home", "Return"});

  // The grid of that protocol directory's last layout: the first cell has
  // the focus; select it, type a new threshold, go back to OK and press it.
  std::string grid = FindWindow("lastset\\.14ab$");
  ASSERT_FALSE(grid.empty()) << "the grid did not appear";
  Keys(grid, {"ctrl+slash"});
  Type(grid, "9.5");
  Keys(grid, {"shift+Tab", "shift+Tab", "space"});

  // The chooser opens again; Cancel (reached by Tab from the list) ends the program.
  std::string again = FindWindow("^Select client$");
  ASSERT_FALSE(again.empty()) << "the chooser did not open again";
  Keys(again, {"Tab", "Tab", "space"});
  EXPECT_EQ(program.Wait(20), 0);

  // The lastset file: rewritten from its dictionary, four lists in the
  // number text form, other keys kept, no comments, CR LF line ends.
  std::string after = drives().Read(lastset);
  EXPECT_NE(after.find("[settings]\r\n"), std::string::npos) << after;
  EXPECT_NE(after.find("threshold=9.5|4.25|6.5|8.75\r\n"), std::string::npos) << after;
  EXPECT_NE(after.find("scale=10|75|10|75\r\n"), std::string::npos) << after;
  EXPECT_NE(after.find("lowfreq=1.0|4.0|7.0|10.0\r\n"), std::string::npos) << after;
  EXPECT_NE(after.find("highfreq=4.0|10.0|12.0|14.0\r\n"), std::string::npos) << after;
  EXPECT_NE(after.find("volume=0|3|0|3\r\n"), std::string::npos) << after;
  EXPECT_NE(after.find("[display]\r\nsweep=10\r\nfilter=2\r\n"), std::string::npos) << after;
  EXPECT_EQ(after.find(';'), std::string::npos) << after;
  // No temporary or backup file is left.
  EXPECT_TRUE(drives().Read(lastset + "$$").empty());
  EXPECT_TRUE(drives().Read(lastset + "X").empty());

  // Started again, the client index is there and the chooser opens at once.
  // It lies above the root window even with no window manager to keep it
  // there (xwininfo lists the top-most window first); Cancel ends the program.
  ChildProcess second({testing::BuiltProgram("velmora-lastset")});
  ASSERT_TRUE(second.started());
  std::string chooser2 = FindWindow("^Select client$");
  ASSERT_FALSE(chooser2.empty()) << "the chooser did not appear";
  std::string stack = RunProgram({"xwininfo", "-root", "-tree"}).out;
  size_t chooser_at = stack.find("\"Select client\"");
  size_t root_at = stack.find("\"Velmora settings editor\"");
  ASSERT_NE(chooser_at, std::string::npos) << stack;
  ASSERT_NE(root_at, std::string::npos) << stack;
  EXPECT_LT(chooser_at, root_at) << "the root window lies over the chooser:\n" << stack;
  Keys(chooser2, {"Tab", "Tab", "space"});
  EXPECT_EQ(second.Wait(20), 0);
}

// The chooser and the grid take the keyboard focus when they appear, with
// or without a window manager: a person's keys act on them at once.
TEST_F(EndToEndTest, ChooserAndGridTakeTheFocusThemselves) {
  const std::string lastset = "Velmora/CLIENTS/abrown/SMR/lastset.14ab";
  const std::string before = drives().Read(lastset);
  ChildProcess program({testing::BuiltProgram("velmora-lastset")});
  ASSERT_TRUE(program.started());
  std::string chooser = FindWindow("^Select client$");
  ASSERT_FALSE(chooser.empty()) << "the chooser did not appear";
  ASSERT_TRUE(FocusComesTo(chooser)) << "the chooser did not take the focus";
  KeysToTheFocus({"ctrl+Home", "Return"});
  std::string grid = FindWindow("lastset\\.14ab$");
  ASSERT_FALSE(grid.empty()) << "the grid did not appear";
  ASSERT_TRUE(FocusComesTo(grid)) << "the grid did not take the focus";
  KeysToTheFocus({"Escape"});  // Cancel
  std::string again = FindWindow("^Select client$");
  ASSERT_FALSE(again.empty()) << "the chooser did not open again";
  ASSERT_TRUE(FocusComesTo(again)) << "the chooser did not take the focus again";
  KeysToTheFocus({"Escape"});
  EXPECT_EQ(program.Wait(20), 0);
  EXPECT_EQ(drives().Read(lastset), before);
}

TEST(VelmoraDataToolTest, EnvAndDemo) {
  velmora::testing::TempDrives drives;
  const std::string data = testing::BuiltProgram("velmora-data");
  // No installation yet: env names the schema file it looked for.
  CliRun run = RunProgram({data, "env"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("C:\\Velmora\\BIN\\SETTINGS\\prefdict.pkl"), std::string::npos) << run.err;

  run = RunProgram({data, "demo", "C:\\Velmora"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("12 clients"), std::string::npos) << run.out;
  EXPECT_EQ(RunProgram({data, "demo", "C:\\Velmora"}).status, 1);  // never over an installation

  run = RunProgram({data, "env"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("\"DATAPATH\":\"C:\\\\Velmora\\\\CLIENTS\""), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\"FIXFONT\":\"('Lucida Console', 11)\""), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\"HipSelect\",\"First\""), std::string::npos) << run.out;
}

// True when `text` holds a byte a terminal would act on or could not show:
// a control character, or a byte that is not part of valid UTF-8.
bool HasRawBytes(const std::string& text) {
  for (unsigned char c : text)
    if ((c < 0x20 && c != '\n') || c == 0x7F) return true;
  return !IsValidUtf8(text);
}

TEST(VelmoraDataToolTest, GroupHelpUnknownWordsAndErrorsThatQuoteBytes) {
  velmora::testing::TempDrives drives;
  drives.Write("garbage.ini", std::string("garbage \x1b[31m\x01\xff line\r\n"));
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string out_has;  // in stdout
    std::string err_has;  // in stderr
  };
  const Case cases[] = {
      {"clients group help", {"clients", "--help"}, 0, "velmora-data clients scan DATADIR", ""},
      {"ini group help", {"ini", "-h"}, 0, "velmora-data ini replace DICT.json FILE", ""},
      {"guid group help", {"guid", "--help"}, 0, "velmora-data guid expand TEXT", ""},
      {"group alone", {"guid"}, 2, "", "velmora-data: guid: missing subcommand"},
      {"unknown word of a group", {"clients", "rescan"}, 2, "",
       "velmora-data: unknown subcommand \"clients rescan\""},
      {"unknown subcommand", {"frobnicate"}, 2, "", "velmora-data: unknown subcommand \"frobnicate\""},
      {"a subcommand's own help", {"clients", "scan", "--help"}, 0, "Usage: velmora-data clients scan", ""},
      {"garbage file content", {"ini", "read", "C:\\garbage.ini"}, 1, "", "\\x1b[31m\\x01"},
      {"control bytes in a path", {"ini", "read", "C:\\no\x1b]0;title\x07.ini"}, 1, "", "\\x1b]0;title\\x07"},
      {"a path with a forward slash", {"ini", "read", "C:\\none/x.ini"}, 1, "", "C:\\none\\x.ini"},
      {"env without an installation", {"env"}, 1, "",
       "velmora-data: no installation at C:\\Velmora: the preference schema "
       "C:\\Velmora\\BIN\\SETTINGS\\prefdict.pkl is missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CliRun run = testing::RunVelmoraData(c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.out.find(c.out_has), std::string::npos) << run.out;
    EXPECT_NE(run.err.find(c.err_has), std::string::npos) << run.err;
    EXPECT_FALSE(HasRawBytes(run.err)) << run.err;
    if (c.args[0] == "env") {
      EXPECT_EQ(run.err.find("settings editor"), std::string::npos) << run.err;
    }
  }
}

}  // namespace
}  // namespace velmora::tool
