// Runs the built velmora-data as a person or a script would, for the tests of
// its subcommands: the arguments go to the program as they are (no shell in
// between, so any bytes pass), standard output and error are caught whole.
//
//   CliRun run = RunVelmoraData({"guid", "expand", text});
//   EXPECT_EQ(run.status, 0) << run.err;
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmora::testing {

struct CliRun {
  int status = -1;  // the exit status; -1 when the program did not exit normally
  std::string out;
  std::string err;
};

inline std::string SlurpFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs `program` with `args`; its output goes through two files in a fresh
// temporary directory, so neither stream can block the other.
inline CliRun RunProgram(const std::string& program, const std::vector<std::string>& args) {
  std::string dir = (std::filesystem::temp_directory_path() / "velmora-cli-XXXXXX").string();
  if (::mkdtemp(dir.data()) == nullptr) throw std::runtime_error("no temporary directory");
  const std::filesystem::path out = std::filesystem::path(dir) / "out";
  const std::filesystem::path err = std::filesystem::path(dir) / "err";
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (o < 0 || e < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0) ::_exit(126);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  CliRun run;
  int raw = 0;
  while (pid > 0 && ::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
  }
  if (pid > 0 && WIFEXITED(raw)) run.status = WEXITSTATUS(raw);
  run.out = SlurpFile(out);
  run.err = SlurpFile(err);
  std::filesystem::remove_all(dir);
  return run;
}

inline CliRun RunVelmoraData(const std::vector<std::string>& args) {
  return RunProgram(std::string(VELMORA_BIN) + "/velmora-data", args);
}

}  // namespace velmora::testing
