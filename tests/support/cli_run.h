// Runs programs for tests as a person or a script would: the arguments go to
// the program as they are (no shell in between, so any bytes pass, and a
// build path with blanks in it stays one argument); standard output and
// error are caught whole. A program named without a slash is looked up on
// PATH.
//
//   CliRun run = RunVelmoraData({"guid", "expand", text});
//   EXPECT_EQ(run.status, 0) << run.err;
//   if (!OnPath("xdotool")) GTEST_SKIP();
//   ChildProcess display({"Xvfb", "-displayfd", "1"}, ChildProcess::kPipeOutput);
//   std::string number = display.ReadLine();
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/host_files.h"

#ifndef _WIN32
extern char** environ;
#endif

namespace velmora::testing {

struct CliRun {
  int status = -1;  // the exit status; -1 when the program did not exit normally or could not start
  std::string out;
  std::string err;
};

#ifndef _WIN32

// argv as posix_spawn wants it; the strings must outlive the result.
inline std::vector<char*> SpawnArgv(const std::vector<std::string>& argv) {
  if (argv.empty()) throw std::invalid_argument("no program to run");
  std::vector<char*> result;
  for (const std::string& a : argv) result.push_back(const_cast<char*>(a.c_str()));
  result.push_back(nullptr);
  return result;
}

// The status of a process that ended, as CliRun::status has it.
inline int ExitStatusOf(int raw) { return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1; }

// True when `name` is an executable file in one of PATH's folders.
inline bool OnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string_view rest = path != nullptr ? path : "";
  while (!rest.empty()) {
    size_t colon = rest.find(':');
    std::string dir(rest.substr(0, colon));
    rest = colon == std::string_view::npos ? "" : rest.substr(colon + 1);
    if (!dir.empty() && ::access((dir + "/" + name).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// Runs argv[0] with the rest of argv to its end. Its output goes through two
// files in a fresh temporary folder, so neither stream can block the other.
// posix_spawn, unlike fork, is safe in a test process that runs threads (Tk's).
inline CliRun RunProgram(const std::vector<std::string>& argv) {
  std::vector<char*> args = SpawnArgv(argv);
  const std::filesystem::path dir = MakeTempFolder("velmora-run");
  const std::filesystem::path out = dir / "out";
  const std::filesystem::path err = dir / "err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  const int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  CliRun run;
  if (spawned == 0) {
    int raw = 0;
    while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
    }
    run.status = ExitStatusOf(raw);
    run.out = ReadHostFile(out);
    run.err = ReadHostFile(err);
  } else {
    run.err = argv[0] + ": cannot run: " + std::strerror(spawned);
  }
  std::filesystem::remove_all(dir);
  return run;
}

#endif

}  // namespace velmora::testing

#ifdef _WIN32
#include "support/internal/cli_run_win.h"
#endif

namespace velmora::testing {

#ifdef VELMORA_BIN
// The built program `name` ("velmora-data", "velmora-bench", ...).
inline std::string BuiltProgram(const std::string& name) { return std::string(VELMORA_BIN) + "/" + name; }

// Runs the built program `name` with `args`.
inline CliRun RunBuilt(const std::string& name, const std::vector<std::string>& args) {
  std::vector<std::string> argv{BuiltProgram(name)};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProgram(argv);
}

inline CliRun RunVelmoraData(const std::vector<std::string>& args) { return RunBuilt("velmora-data", args); }
#endif

#ifndef _WIN32
// A program that runs beside the test (an X server, the program under test);
// when the object goes, the program is ended with SIGTERM if it still runs,
// and reaped.
class ChildProcess {
 public:
  enum Output { kInheritOutput, kPipeOutput };

  // Starts argv[0] with the rest of argv; with kPipeOutput its standard
  // output is a pipe that ReadLine reads. started() says whether it started.
  explicit ChildProcess(const std::vector<std::string>& argv, Output output = kInheritOutput) {
    std::vector<char*> args = SpawnArgv(argv);
    int fds[2] = {-1, -1};
    if (output == kPipeOutput && ::pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output == kPipeOutput) {
      posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
      posix_spawn_file_actions_addclose(&actions, fds[0]);
    }
    started_ = ::posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (output == kPipeOutput) {
      ::close(fds[1]);
      output_ = fds[0];
    }
  }
  ~ChildProcess() {
    if (started_ && !ended_) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    if (output_ >= 0) ::close(output_);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return started_; }

  // The next line of the program's piped output, without its line feed;
  // what there is when the output ends first.
  std::string ReadLine() {
    std::string line;
    char c;
    while (output_ >= 0 && ::read(output_, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }

  // The exit status once the program ends within `seconds`; -1 when it does
  // not (it keeps running) or when it ended by a signal.
  int Wait(int seconds) {
    if (!started_ || ended_) return -1;
    for (int i = 0; i < seconds * 10; ++i) {
      int raw = 0;
      if (::waitpid(pid_, &raw, WNOHANG) == pid_) {
        ended_ = true;
        return ExitStatusOf(raw);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return -1;
  }

  // Whether the program is still running (without waiting).
  bool Running() {
    if (!started_ || ended_) return false;
    int raw = 0;
    if (::waitpid(pid_, &raw, WNOHANG) == pid_) ended_ = true;
    return !ended_;
  }

 private:
  pid_t pid_ = 0;
  bool started_ = false;
  bool ended_ = false;
  int output_ = -1;
};

#endif

}  // namespace velmora::testing
