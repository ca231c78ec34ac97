// velmora-data mask and clients lines, run as a program.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "chooser_fixture.h"

namespace velmora::clients {
namespace {

using testing_support::ChooserData;
using testing_support::ClientText;

struct Outcome {
  int status = -1;
  std::string out, err;
};

std::string Slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs velmora-data with `words` as its arguments (no shell in between, so
// any bytes pass through), stdout and stderr caught in files.
Outcome RunData(const std::vector<std::string>& words, const std::filesystem::path& scratch) {
  const std::string program = std::string(VELMORA_BIN) + "/velmora-data";
  const std::filesystem::path out = scratch / "out", err = scratch / "err";
  pid_t pid = fork();
  if (pid == 0) {
    int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(o, 1);
    dup2(e, 2);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int raw = 0;
  waitpid(pid, &raw, 0);
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(out), Slurp(err)};
}

std::string Pad(const std::string& s, size_t n) { return s + std::string(n - s.size(), ' '); }

class ChooserCommands : public ::testing::Test, public ChooserData {
 protected:
  Outcome Run(const std::vector<std::string>& words) { return RunData(words, drives.root()); }
};

TEST_F(ChooserCommands, MaskPrintsTheDisplayedName) {
  struct Case {
    const char* mode;
    const char* full;
    const char* out;
  } cases[] = {{"All", "John Quincy Doe", "John Quincy Doe\n"},
               {"First", "John Quincy Doe", "John Q***** D**\n"},
               {"Masked", "John Quincy Doe", "J*** Q***** D**\n"},
               {"all", "John Quincy Doe", "J*** Q***** D**\n"},
               {"GUID", "John Quincy Doe", "G-TEXT\n"},
               {"", "John   Doe ", "J*** D** \n"},
               {"F", " John Doe", " J*** D**\n"},
               {"x", "[exit] $x {\\ `id`", "[***** $* {* `***\n"},
               {"x", "Zo\xC3\xAB", "Z**\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " / " + c.full);
    Outcome o = Run({"mask", c.mode, c.full, "G-TEXT"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, c.out);
  }
  EXPECT_EQ(Run({"mask", "All", "x"}).status, 2);
}

TEST_F(ChooserCommands, ClientsLinesPrintsTheChoosersLines) {
  Client("jdoe", ClientText("jdoe", "John Quincy Doe", guid1), {"SMR", "AT"});
  Client("abc", ClientText("abc", "Ann\tBo\x01" "C", guid1), {"EXP"});
  const std::string dir = (drives.c() / "Data").string();
  Outcome plain = Run({"clients", "lines", dir});
  EXPECT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(plain.out, Pad("abc", 32) + " Ann\\x09Bo\\x01C\n" + Pad("jdoe", 32) + " John Quincy Doe\n");
  EXPECT_TRUE(std::filesystem::exists(drives.c() / "Data" / "Clients.index"));

  Outcome proto = Run({"clients", "lines", "C:\\Data\\", "--mode", "First", "--proto"});
  EXPECT_EQ(proto.status, 0) << proto.err;
  EXPECT_EQ(proto.out, "EXP  " + Pad("abc", 32) + " Ann\\x09Bo\\x01C\n" +
                           "SMR  " + Pad("jdoe", 32) + " John Q***** D**\n" +
                           "AT   " + Pad("jdoe", 32) + " John Q***** D**\n");
}

TEST_F(ChooserCommands, ClientsLinesErrors) {
  Outcome missing = Run({"clients", "lines", "C:\\Nowhere"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "velmora-data: no data directory C:\\Nowhere: no clients to list\n");
  EXPECT_FALSE(std::filesystem::exists(drives.c() / "Nowhere"));
  EXPECT_EQ(Run({"clients", "lines", "C:\\Data", "--mode"}).status, 2);
  EXPECT_EQ(Run({"clients", "lines", "C:\\Data", "--sham"}).status, 2);
  EXPECT_EQ(Run({"clients", "lines"}).status, 2);
}

}  // namespace
}  // namespace velmora::clients
