// The whole program as an operator meets it: velmora-data makes the demo
// installation, velmora-lastset runs as its own process, and xdotool works
// its windows with real pointer and key events through the X server.
// It starts an X server of its own (Xvfb), so that no other test's window
// can take the keyboard focus from it. Needs Xvfb and xdotool.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/cli_run.h"
#include "support/temp_drives.h"

namespace velmora::tool {
namespace {

using testing::ChildProcess;
using testing::CliRun;
using testing::RunProgram;

// The first visible window whose title matches `pattern`, waiting up to 20 s.
std::string FindWindow(const std::string& pattern) {
  std::string out = RunProgram({"timeout", "20", "xdotool", "search", "--sync", "--onlyvisible",
                                "--name", pattern}).out;
  return out.substr(0, out.find('\n'));
}

void Xdo(std::vector<std::string> args) {
  args.insert(args.begin(), "xdotool");
  CliRun run = RunProgram(args);
  EXPECT_EQ(run.status, 0) << args[1] << ": " << run.err;
}

// An Xvfb server on a free display, which the programs started after it use.
class PrivateDisplay {
 public:
  PrivateDisplay()
      : server_({"Xvfb", "-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"},
                ChildProcess::kPipeOutput) {
    std::string number = server_.started() ? server_.ReadLine() : "";
    if (number.empty()) return;
    const char* old = std::getenv("DISPLAY");
    if (old != nullptr) old_display_ = old;
    ::setenv("DISPLAY", (":" + number).c_str(), 1);
    ready_ = true;
  }
  ~PrivateDisplay() {
    if (!old_display_.empty()) ::setenv("DISPLAY", old_display_.c_str(), 1);
  }
  bool ready() const { return ready_; }

 private:
  ChildProcess server_;
  bool ready_ = false;
  std::string old_display_;
};

TEST(EndToEndTest, DemoInstallationChooseEditConfirmThenCancel) {
  if (!testing::OnPath("xdotool") || !testing::OnPath("xwininfo"))
    GTEST_SKIP() << "xdotool or xwininfo is not installed";
  PrivateDisplay display;
  ASSERT_TRUE(display.ready()) << "Xvfb did not start";
  velmora::testing::TempDrives drives;
  ASSERT_EQ(testing::RunVelmoraData({"demo", "C:\\Velmora"}).status, 0);
  const std::string lastset = "Velmora/CLIENTS/abrown/SMR/lastset.14ab";
  std::string before = drives.Read(lastset);
  ASSERT_NE(before.find("threshold = 2.00|4.25|6.50|8.75"), std::string::npos) << before;

  ChildProcess program({testing::BuiltProgram("velmora-lastset")});
  ASSERT_TRUE(program.started());

  // The chooser: a double click on its first line, "SMR  abrown".
  std::string chooser = FindWindow("^Select client$");
  ASSERT_FALSE(chooser.empty()) << "the chooser did not appear";
  Xdo({"mousemove", "--window", chooser, "60", "10", "click", "--repeat", "2", "--delay", "80",
       "1"});

  // The grid of that protocol directory's last layout: the first cell has
  // the focus; select it, type a new threshold, go back to OK and press it.
  std::string grid = FindWindow("lastset\\.14ab$");
  ASSERT_FALSE(grid.empty()) << "the grid did not appear";
  Xdo({"windowfocus", "--sync", grid});
  Xdo({"key", "ctrl+slash"});
  Xdo({"type", "9.5"});
  Xdo({"key", "shift+Tab", "shift+Tab", "space"});

  // The chooser opens again; Cancel (reached by Tab from the list) ends the program.
  std::string again = FindWindow("^Select client$");
  ASSERT_FALSE(again.empty()) << "the chooser did not open again";
  Xdo({"windowfocus", "--sync", again});
  Xdo({"key", "Tab", "Tab", "space"});
  EXPECT_EQ(program.Wait(20), 0);

  // The lastset file: rewritten from its dictionary, four lists in the
  // number text form, other keys kept, no comments, CR LF line ends.
  std::string after = drives.Read(lastset);
  EXPECT_NE(after.find("[settings]\r\n"), std::string::npos) << after;
  EXPECT_NE(after.find("threshold=9.5|4.25|6.5|8.75\r\n"), std::string::npos) << after;
  EXPECT_NE(after.find("scale=10|75|10|75\r\n"), std::string::npos) << after;
  EXPECT_NE(after.find("lowfreq=1.0|4.0|7.0|10.0\r\n"), std::string::npos) << after;
  EXPECT_NE(after.find("highfreq=4.0|10.0|12.0|14.0\r\n"), std::string::npos) << after;
  EXPECT_NE(after.find("volume=0|3|0|3\r\n"), std::string::npos) << after;
  EXPECT_NE(after.find("[display]\r\nsweep=10\r\nfilter=2\r\n"), std::string::npos) << after;
  EXPECT_EQ(after.find(';'), std::string::npos) << after;
  // No temporary or backup file is left.
  EXPECT_TRUE(drives.Read(lastset + "$$").empty());
  EXPECT_TRUE(drives.Read(lastset + "X").empty());

  // Started again, the client index is there and the chooser opens at once.
  // It lies above the root window even with no window manager to keep it
  // there (xwininfo lists the top-most window first); Cancel ends the program.
  ChildProcess second({testing::BuiltProgram("velmora-lastset")});
  ASSERT_TRUE(second.started());
  std::string chooser2 = FindWindow("^Select client$");
  ASSERT_FALSE(chooser2.empty()) << "the chooser did not appear";
  std::string stack = RunProgram({"xwininfo", "-root", "-children"}).out;
  size_t chooser_at = stack.find("\"Select client\"");
  size_t root_at = stack.find("\"Velmora settings editor\"");
  ASSERT_NE(chooser_at, std::string::npos) << stack;
  ASSERT_NE(root_at, std::string::npos) << stack;
  EXPECT_LT(chooser_at, root_at) << "the root window lies over the chooser:\n" << stack;
  Xdo({"windowfocus", "--sync", chooser2});
  Xdo({"key", "Tab", "Tab", "space"});
  EXPECT_EQ(second.Wait(20), 0);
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

}  // namespace
}  // namespace velmora::tool
