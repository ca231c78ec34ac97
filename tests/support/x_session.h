// An X session of a test's own for programs run as their own processes:
// a private Xvfb server (so that no other test's window can take the
// keyboard focus) and xdotool to find windows and send real pointer and key
// events through the X server. Needs Xvfb and xdotool.
//
//   PrivateDisplay display;                      // DISPLAY set while it lives
//   ChildProcess program({BuiltProgram("velmora-clients")});
//   std::string desk = FindWindow("^Velmora clients$");
//   Xdo({"mousemove", "--window", desk, "80", "80", "click", "1"});
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/cli_run.h"
#include "support/host_env.h"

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

}  // namespace velmora::testing
