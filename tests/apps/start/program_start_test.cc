// Every program answers --help and --version on stdout without a display
// (Tk is not started for them), and refuses a word it does not know.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/version.h"
#include "support/cli_run.h"
#include "support/host_env.h"

namespace velmora {
namespace {

using testing::CliRun;
using testing::RunBuilt;

const std::vector<std::string> kPrograms = {"velmora-lastset", "velmora-clients", "velmora-prefs",
                                            "velmora-data", "velmora-bench"};
const std::vector<std::string> kGuiPrograms = {"velmora-lastset", "velmora-clients", "velmora-prefs"};

// No display: a program that started Tk for these would fail.
class ProgramStartTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::UnsetEnv("DISPLAY"); }
};

TEST_F(ProgramStartTest, VersionIsTheProjectsOnStdout) {
  for (const std::string& program : kPrograms) {
    SCOPED_TRACE(program);
    CliRun run = RunBuilt(program, {"--version"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, program + " " + std::string(kVersion) + "\n");
    EXPECT_EQ(run.err, "");
  }
}

TEST_F(ProgramStartTest, HelpSaysHowToRunIt) {
  for (const std::string& program : kPrograms) {
    for (const std::string flag : {"--help", "-h"}) {
      SCOPED_TRACE(program + " " + flag);
      CliRun run = RunBuilt(program, {flag});
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.out.rfind("Usage: " + program, 0), 0u) << run.out;
      EXPECT_EQ(run.err, "");
    }
  }
  EXPECT_NE(RunBuilt("velmora-prefs", {"--help"}).out.find("--config"), std::string::npos);
  for (const std::string& program : kGuiPrograms) {
    SCOPED_TRACE(program);
    EXPECT_NE(RunBuilt(program, {"--help"}).out.find("--version"), std::string::npos);
  }
}

TEST_F(ProgramStartTest, AWordAProgramDoesNotKnowIsAUsageError) {
  for (const std::string& program : kGuiPrograms) {
    SCOPED_TRACE(program);
    CliRun run = RunBuilt(program, {"--frobnicate"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("unknown argument \"--frobnicate\""), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Usage: " + program), std::string::npos) << run.err;
  }
  // velmora-prefs knows --config, the others do not.
  EXPECT_EQ(RunBuilt("velmora-lastset", {"--config"}).status, 2);
}

TEST_F(ProgramStartTest, WithoutADisplayAGuiProgramSaysSoAndFails) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows always has a display";
#endif
  for (const std::string& program : kGuiPrograms) {
    SCOPED_TRACE(program);
    CliRun run = RunBuilt(program, {});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind(program + ": ", 0), 0u) << run.err;
  }
}

}  // namespace
}  // namespace velmora
