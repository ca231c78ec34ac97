// An X session of a test's own for programs run as their own processes:
// a private Xvfb server (so that no other test's window can take the
// keyboard focus) and xdotool to find windows and send real pointer and key
// events through the X server. Needs Xvfb and xdotool.
//
//   class DeskTest : public DemoSessionTest {};  // Xvfb, drives, demo installation
//   TEST_F(DeskTest, Quits) {
//     ChildProcess program({BuiltProgram("velmora-clients")});
//     std::string desk = FindWindow("^Velmora clients$");
//     Keys(desk, {"shift+Tab", "space"});
//     EXPECT_EQ(program.Wait(20), 0);
//   }
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "support/cli_run.h"
#include "support/host_env.h"
#include "support/temp_drives.h"

namespace velmora::testing {

// The first visible window whose title matches `pattern`, waiting up to 20 s.
inline std::string FindWindow(const std::string& pattern) {
  std::string out = RunProgram({"timeout", "20", "xdotool", "search", "--sync", "--onlyvisible",
                                "--name", pattern}).out;
  return out.substr(0, out.find('\n'));
}

// Runs xdotool with `args`; a failure fails the test.
inline void Xdo(std::vector<std::string> args) {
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
    testing::SetEnv("DISPLAY", ":" + number);
    ready_ = true;
  }
  ~PrivateDisplay() {
    if (!old_display_.empty()) testing::SetEnv("DISPLAY", old_display_);
  }
  bool ready() const { return ready_; }

 private:
  ChildProcess server_;
  bool ready_ = false;
  std::string old_display_;
};

// Gives `window` the keyboard focus and sends it `keys` (xdotool key names,
// "Tab", "shift+Tab", "ctrl+Home"...), in order.
inline void Keys(const std::string& window, const std::vector<std::string>& keys) {
  std::vector<std::string> args = {"windowfocus", "--sync", window, "key"};
  args.insert(args.end(), keys.begin(), keys.end());
  Xdo(args);
}

// Gives `window` the keyboard focus and types `text` into it.
inline void Type(const std::string& window, const std::string& text) {
  Xdo({"windowfocus", "--sync", window, "type", text});
}

// The opening of an end-to-end test: a private X display, fresh drives with
// the demo installation in C:\Velmora, made by velmora-data; skipped where
// xdotool cannot work (Windows, or not installed).
class DemoSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef _WIN32
    GTEST_SKIP() << "xdotool and Xvfb drive X windows from Linux; the Windows build's programs are run by "
                    "scripts/test-windows.sh";
#else
    if (!OnPath("xdotool") || !OnPath("xwininfo")) GTEST_SKIP() << "xdotool or xwininfo is not installed";
    display_.emplace();
    ASSERT_TRUE(display_->ready()) << "Xvfb did not start";
    drives_.emplace();
    ASSERT_EQ(RunVelmoraData({"demo", "C:\\Velmora"}).status, 0);
#endif
  }
  TempDrives& drives() { return *drives_; }

 private:
  std::optional<PrivateDisplay> display_;
  std::optional<TempDrives> drives_;
};

}  // namespace velmora::testing
