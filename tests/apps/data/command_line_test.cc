// velmora-data's options: every subcommand's flags read by the one parser,
// with the same messages for the same faults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/cli_run.h"

namespace velmora::data {
namespace {

// Runs velmora-data with faulty or unusual command lines and checks its exit status and both
// output streams. The first test walks a table of option faults, which end with status 2 and a
// usage text; the second shows that subcommands without options take dashed words as plain
// arguments.
struct Case {
  std::vector<std::string> args;
  std::string message;  // the error line after "velmora-data: "
};

TEST(DataCommandLine, OptionFaultsAreUsageErrorsNamingTheOption) {
  // Each row starts with two subcommand words, because the expected usage line is built from
  // args[0] and args[1]. Giving "--drop" twice draws the same message as giving both options of
  // the pair.
  const Case cases[] = {
      {{"clients", "lines", "D:\\DATA", "--mode"}, "--mode needs a value"},
      {{"clients", "lines", "D:\\DATA", "--sham"}, "unknown option --sham"},
      {{"clients", "scan", "D:\\DATA", "--proto"}, "unknown option --proto"},
      {{"clients", "index", "D:\\DATA", "--rebuild", "--drop"}, "give at most one of --rebuild and --drop"},
      {{"clients", "index", "D:\\DATA", "--drop", "--drop"}, "give at most one of --rebuild and --drop"},
      {{"clients", "new", "D:\\DATA", "kim", "--full", "Kim", "--dob", "1/2/85"}, "missing --sex"},
      {{"clients", "new", "D:\\DATA", "kim", "--full"}, "--full needs a value"},
      {{"clients", "new", "D:\\DATA", "--full", "Kim", "--dob", "1/2/85", "--sex", "F"}, "missing argument"},
      {{"ini", "write", "d.json", "--sort"}, "--sort needs a value"},
      {{"ini", "replace", "d.json", "C:\\x.ini", "--old", "C:\\y.ini"}, "unknown option --old"},
      {{"ini", "replace", "d.json"}, "missing argument"},
      {{"layouts", "code", "0", "--entire"}, "unknown option --entire"},
      {{"layouts", "buttons", "C:\\Velmora", "--ldict"}, "--ldict needs a file"},
      {{"prefs", "dict", "s.pkl", "C:\\P", "--mergeold", "1x"}, "--mergeold takes an integer, not 1x"},
      {{"prefs", "dict", "s.pkl", "C:\\P", "--bridge"}, "unknown option --bridge"},
      {{"prefs", "dict", "s.pkl", "--allowextra"}, "missing argument"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += " " + a;
    SCOPED_TRACE(shown);
    velmora::testing::CliRun run = velmora::testing::RunVelmoraData(c.args);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(run.out, "");
    // For "ini replace d.json" this gives "velmora-data: missing argument", then "Usage:
    // velmora-data ini replace" on the next line.
    const std::string first = "velmora-data: " + c.message + "\nUsage: velmora-data " + c.args[0] + " " + c.args[1];
    // Only the beginning is compared, so the rest of the usage text can change freely. A shorter
    // output fails the comparison, as substr stops at its end.
    EXPECT_EQ(run.err.substr(0, first.size()), first) << run.err;
  }
}

TEST(DataCommandLine, SubcommandsWithoutOptionsTakeEveryWordAsItIs) {
  // "--5" is the text to read, not an option: the number check refuses it.
  velmora::testing::CliRun number = velmora::testing::RunVelmoraData({"number", "--5"});
  // Status 1, not the 2 of a usage error, shows that the word got past the option handling.
  EXPECT_EQ(number.status, 1) << number.err;
  EXPECT_EQ(number.err.find("unknown option"), std::string::npos) << number.err;
  velmora::testing::CliRun mask = velmora::testing::RunVelmoraData({"mask", "All", "--Kim--", "guid"});
  EXPECT_EQ(mask.status, 0) << mask.err;
  // The dashed word comes back whole, so it was neither refused nor stripped.
  EXPECT_EQ(mask.out, "--Kim--\n");
}

}  // namespace
}  // namespace velmora::data
