// velmora-data layouts list, code, title and buttons, run as a program.
#include <gtest/gtest.h>

#include "support/cli_run.h"
#include "support/temp_drives.h"

namespace velmora::clients {
namespace {

using testing::CliRun;
using testing::RunVelmoraData;

// Each test gets its own temporary drives, with catalogue files for --ldict, and runs the program
// on them; checks look only at exit status, output and error text.
class LayoutCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // The keys are deliberately out of catalogue order, so the expected "8, 5r, x1" shows that the
    // program sorts them.
    drives_.Write("ldict.json", R"({"x1": "Test", "5r": "Reward_only", "8": "Eight"})");
    drives_.Write("odd.json", R"({"8z": "8-trace_4_zcomp", "t": "[exit]_$y"})");
    // The unquoted key makes this invalid JSON, whereas the next file is valid JSON whose value is
    // a number instead of a text.
    drives_.Write("not-json.json", "{8: Eight");
    drives_.Write("not-texts.json", R"({"8": 8})");
    ldict_ = (drives_.c() / "ldict.json").string();
    odd_ = (drives_.c() / "odd.json").string();
  }
  void Install(const std::string& relative) { drives_.Write("Velmora/Preferences/" + relative, "x\r\n"); }

  testing::TempDrives drives_;
  std::string ldict_;
  std::string odd_;
};

TEST_F(LayoutCommands, ListCodeAndTitleOverTheDefaultsOrAnLdictFile) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  // Positions count from 0, so 3 is the fourth default code, "8", and -1 the last, "10r". A
  // position outside the list gives the first code, "5", even when the number is too long for 64
  // bits. The title cases place options before and after the code, since both orders must work.
  const Case cases[] = {
      {{"layouts", "list", "--ldict", ldict_},
       "8 Eight\n5r Reward only\nx1 Test\n--\nstages.8\nstages.5r\nstages.x1\n"},
      {{"layouts", "code", "ALL", "--ldict", ldict_}, "8\n5r\nx1\n"},
      {{"layouts", "code", "3"}, "8\n"},
      {{"layouts", "code", "25"}, "5\n"},
      {{"layouts", "code", "-1"}, "10r\n"},
      {{"layouts", "code", "+2"}, "6r\n"},
      {{"layouts", "code", "-1", "--ldict", ldict_}, "x1\n"},
      {{"layouts", "code", "-99999999999999999999999"}, "5\n"},
      {{"layouts", "title", "14ab"}, "2-chan,screen (14ab)\n"},
      {{"layouts", "title", "14ab", "--entire"}, "(14ab) 2-chan,screen\n"},
      {{"layouts", "title", "nope"}, "5???\n"},
      {{"layouts", "title", "--ldict", odd_, "8z"}, "8-trace (8z)\n"},
      {{"layouts", "title", "8z", "--entire", "--ldict", odd_}, "(8z) 8-trace 4 zcomp\n"},
  };
  for (const Case& c : cases) {
    // Needs at least three arguments in each case, or the index runs past the end.
    SCOPED_TRACE(c.args[1] + " " + c.args[2]);
    CliRun run = RunVelmoraData(c.args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, c.out);
  }
  CliRun all = RunVelmoraData({"layouts", "code", "ALL"});
  EXPECT_EQ(all.out, "5\n6i\n6r\n8\n14\n14m\n7\n14a\n14ab\n14b\n5r\n8x\n6m\n7m\n8z\n8p\n8q\n10c\n10r\n");
  CliRun list = RunVelmoraData({"layouts", "list"});
  EXPECT_TRUE(list.out.starts_with("5 5-trace\n6i 6-trace,inhibit\n")) << list.out;
  // Checks the seam between the two lists: the last title, the "--" line, then the stage files
  // from the top again.
  EXPECT_NE(list.out.find("10r 10-trace,ratios\n--\nstages.5\nstages.6i\n"), std::string::npos);
}

TEST_F(LayoutCommands, ButtonsOfAnInstallation) {
  Install("SMR/stages.5");
  Install("SMR/STAGES.6I");
  Install("AT/stages.8z");
  Install("AT/stages.t");
  // A plain file beside the class directories, which must not show up as a layout.
  Install("x");
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  // The installation may be given as a drive path or as a host path. With nothing installed for
  // the class, the output is "none: " and the first code of the catalogue in use: 5 by default, 8
  // with the ldict file. The last case names the existing SMR directory by way of "..", and still
  // finds nothing.
  const Case cases[] = {
      {{"layouts", "buttons", "C:\\Velmora", "SMR"},
       "(  5) 5-trace                \n( 6i) 6-trace,inhibit        \n"},
      {{"layouts", "buttons", (drives_.c() / "Velmora").string(), "SMR"},
       "(  5) 5-trace                \n( 6i) 6-trace,inhibit        \n"},
      {{"layouts", "buttons", "C:\\Velmora", "EXP"}, "none: 5\n"},
      {{"layouts", "buttons", "C:\\Velmora", "EXP", "--ldict", ldict_}, "none: 8\n"},
      {{"layouts", "buttons", "C:\\Velmora", "AT", "--ldict", odd_},
       "( 8z) 8-trace                4 zcomp  \n(  t) [exit]                 $y       \n"},
      {{"layouts", "buttons", "C:\\Velmora", "..\\Preferences\\SMR"}, "none: 5\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[2] + " " + c.args[3]);
    CliRun run = RunVelmoraData(c.args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, c.out);
  }
}

TEST_F(LayoutCommands, BadArgumentsAndFiles) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err_part;
  };
  // Status 2 stands for a wrong command line, status 1 for a well-formed command whose file or
  // directory cannot be used.
  const Case cases[] = {
      {{"layouts", "code", "x"}, 2, "POS must be ALL or a whole number"},
      {{"layouts", "code", "1.5"}, 2, "POS must be ALL or a whole number"},
      {{"layouts", "code", "-"}, 2, "POS must be ALL or a whole number"},
      {{"layouts", "code"}, 2, "missing argument"},
      {{"layouts", "list", "extra"}, 2, "too many arguments"},
      {{"layouts", "list", "--entire"}, 2, "unknown option --entire"},
      {{"layouts", "title", "5", "--ldict"}, 2, "--ldict needs a file"},
      {{"layouts", "list", "--ldict", (drives_.c() / "missing.json").string()}, 1, "missing.json"},
      {{"layouts", "list", "--ldict", (drives_.c() / "not-json.json").string()}, 1, "not JSON"},
      {{"layouts", "list", "--ldict", (drives_.c() / "not-texts.json").string()}, 1, "not-texts.json"},
      {{"layouts", "buttons", "C:\\Nowhere", "SMR"}, 1, "no installation directory C:\\Nowhere"},
  };
  for (const Case& c : cases) {
    // The last argument labels the case because one of them has only two arguments.
    SCOPED_TRACE(c.args.back());
    CliRun run = RunVelmoraData(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.err.find(c.err_part), std::string::npos) << run.err;
    // A failing command must leave standard output empty, so that a caller reading it never takes
    // a partial list for a result.
    EXPECT_EQ(run.out, "");
  }
}

}  // namespace
}  // namespace velmora::clients
