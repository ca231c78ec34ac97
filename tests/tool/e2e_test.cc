// The whole program as an operator meets it: velmora-data makes the demo
// installation, velmora-lastset runs as its own process, and xdotool works
// its windows with real pointer and key events through the X server.
// It starts an X server of its own (Xvfb), so that no other test's window
// can take the keyboard focus from it. Needs Xvfb and xdotool.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_drives.h"

extern char** environ;

namespace velmora::tool {
namespace {

// Runs a program to its end; its standard output, and its exit status in
// `status` (-1 when it did not exit normally).
std::string RunProgram(const std::vector<std::string>& argv, int* status = nullptr) {
  std::string command;
  for (const std::string& a : argv) command += "'" + a + "' ";
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buf[256];
  while (size_t n = std::fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
  int raw = ::pclose(pipe);
  if (status != nullptr) *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return out;
}

// The first visible window whose title matches `pattern`, waiting up to 20 s.
std::string FindWindow(const std::string& pattern) {
  std::string out = RunProgram({"timeout", "20", "xdotool", "search", "--sync", "--onlyvisible",
                         "--name", pattern});
  return out.substr(0, out.find('\n'));
}

void Xdo(std::vector<std::string> args) {
  args.insert(args.begin(), "xdotool");
  int status = 0;
  RunProgram(args, &status);
  EXPECT_EQ(status, 0) << args[1];
}

class Program {
 public:
  explicit Program(const std::string& path) {
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    started_ = ::posix_spawn(&pid_, path.c_str(), nullptr, nullptr, argv, environ) == 0;
  }
  ~Program() {
    if (started_ && !waited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  bool started() const { return started_; }
  // The exit status once the program ends within `seconds`; -1 otherwise.
  int Wait(int seconds) {
    for (int i = 0; i < seconds * 10; ++i) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        waited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return -1;
  }

 private:
  pid_t pid_ = 0;
  bool started_ = false;
  bool waited_ = false;
};

// An Xvfb server on a free display, which the programs started after it use.
class PrivateDisplay {
 public:
  PrivateDisplay() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    std::vector<std::string> words = {"Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24",
                                      "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    bool spawned = ::posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    std::string number;
    char c;
    while (spawned && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (!spawned || number.empty()) return;
    const char* old = std::getenv("DISPLAY");
    if (old != nullptr) old_display_ = old;
    ::setenv("DISPLAY", (":" + number).c_str(), 1);
    ready_ = true;
  }
  ~PrivateDisplay() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    if (!old_display_.empty()) ::setenv("DISPLAY", old_display_.c_str(), 1);
  }
  bool ready() const { return ready_; }

 private:
  pid_t pid_ = 0;
  bool ready_ = false;
  std::string old_display_;
};

TEST(EndToEndTest, DemoInstallationChooseEditConfirmThenCancel) {
  if (RunProgram({"sh", "-c", "command -v xdotool && command -v xwininfo"}).empty())
    GTEST_SKIP() << "xdotool or xwininfo is not installed";
  PrivateDisplay display;
  ASSERT_TRUE(display.ready()) << "Xvfb did not start";
  velmora::testing::TempDrives drives;
  int status = 0;
  RunProgram({std::string(VELMORA_BIN) + "/velmora-data", "demo", "C:\\Velmora"}, &status);
  ASSERT_EQ(status, 0);
  const std::string lastset = "Velmora/CLIENTS/abrown/SMR/lastset.14ab";
  std::string before = drives.Read(lastset);
  ASSERT_NE(before.find("threshold = 2.00|4.25|6.50|8.75"), std::string::npos) << before;

  Program program(std::string(VELMORA_BIN) + "/velmora-lastset");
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
  Program second(std::string(VELMORA_BIN) + "/velmora-lastset");
  ASSERT_TRUE(second.started());
  std::string chooser2 = FindWindow("^Select client$");
  ASSERT_FALSE(chooser2.empty()) << "the chooser did not appear";
  std::string stack = RunProgram({"xwininfo", "-root", "-children"});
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
  const std::string data = std::string(VELMORA_BIN) + "/velmora-data";
  int status = 0;
  // No installation yet: env names the schema file it looked for.
  std::string err = RunProgram({"sh", "-c", "'" + data + "' env 2>&1 >/dev/null"}, &status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(err.find("C:\\Velmora\\BIN\\SETTINGS\\prefdict.pkl"), std::string::npos) << err;

  std::string summary = RunProgram({data, "demo", "C:\\Velmora"}, &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(summary.find("12 clients"), std::string::npos) << summary;
  RunProgram({data, "demo", "C:\\Velmora"}, &status);
  EXPECT_EQ(status, 1);  // never over an installation

  std::string env = RunProgram({data, "env"}, &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(env.find("\"DATAPATH\":\"C:\\\\Velmora\\\\CLIENTS\""), std::string::npos) << env;
  EXPECT_NE(env.find("\"FIXFONT\":\"('Lucida Console', 11)\""), std::string::npos) << env;
  EXPECT_NE(env.find("\"HipSelect\",\"First\""), std::string::npos) << env;
}

}  // namespace
}  // namespace velmora::tool
