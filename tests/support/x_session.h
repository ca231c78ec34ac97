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

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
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
// Under tests/support/under_twm.sh (VELMORA_TEST_TWMRC names its twm
// configuration) twm manages that display too, as a window manager would
// on a person's screen.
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
    const char* twmrc = std::getenv("VELMORA_TEST_TWMRC");
    if (twmrc != nullptr && *twmrc != '\0' && !StartTwm(twmrc)) return;
    ready_ = true;
  }
  ~PrivateDisplay() {
    if (!old_display_.empty()) testing::SetEnv("DISPLAY", old_display_);
  }
  bool ready() const { return ready_; }

 private:
  // twm manages the display once its icon manager exists (it takes over the
  // root window before it makes that window); its font warnings are dropped.
  // A twm started the moment the server named its display may find it not
  // yet open to clients: it ends at once and is started again.
  bool StartTwm(const std::string& twmrc) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      twm_.emplace(std::vector<std::string>{"sh", "-c", "exec twm -f \"$0\" >/dev/null 2>&1", twmrc});
      if (!twm_->started()) return false;
      for (int tries = 0; tries < 100 && twm_->Running(); ++tries) {
        if (RunProgram({"xwininfo", "-root", "-tree"}).out.find("\"TWM Icon Manager\"") != std::string::npos)
          return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    }
    return false;
  }

  ChildProcess server_;
  std::optional<ChildProcess> twm_;  // after server_: ends before it
  bool ready_ = false;
  std::string old_display_;
};

// Gives `window` the keyboard focus and sends it `keys` (xdotool key names,
// "Tab", "shift+Tab", "ctrl+Home"...), in order, `delay_ms` apart (xdotool's
// 12 ms unless told; a person types a key every 100 ms or more).
inline void Keys(const std::string& window, const std::vector<std::string>& keys, int delay_ms = 12) {
  std::vector<std::string> args = {"windowfocus", "--sync", window, "key", "--delay", std::to_string(delay_ms)};
  args.insert(args.end(), keys.begin(), keys.end());
  Xdo(args);
}

// Gives `window` the keyboard focus and types `text` into it.
inline void Type(const std::string& window, const std::string& text) {
  Xdo({"windowfocus", "--sync", window, "type", text});
}

// Waits up to 10 s until the window that holds the keyboard focus is
// `window` (xdotool names the top-level a widget's focus lies in), without
// giving it the focus: for the windows that must take it themselves.
inline bool FocusComesTo(const std::string& window) {
  for (int tries = 0; tries < 100; ++tries) {
    std::string out = RunProgram({"xdotool", "getwindowfocus"}).out;
    if (out.substr(0, out.find('\n')) == window) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// Sends `keys` (xdotool key names) to whatever window holds the keyboard
// focus, as a person's typing goes: no focus is given first.
inline void KeysToTheFocus(const std::vector<std::string>& keys) {
  std::vector<std::string> args = {"key"};
  args.insert(args.end(), keys.begin(), keys.end());
  Xdo(args);
}

// Types `text` into whatever window holds the keyboard focus.
inline void TypeToTheFocus(const std::string& text) { Xdo({"type", text}); }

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
    ASSERT_TRUE(display_->ready()) << "Xvfb (or twm, under under_twm.sh) did not start";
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
