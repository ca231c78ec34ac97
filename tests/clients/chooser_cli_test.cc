// velmora-data mask and clients lines, run as a program.
#include <gtest/gtest.h>

#include <filesystem>

#include "chooser_fixture.h"
#include "support/cli_run.h"

namespace velmora::clients {
namespace {

using testing_support::ChooserData;
using testing_support::ClientText;

// Runs velmora-data with argument lists and compares its exit status and output with exact texts.
// The status is 0 on success, 1 for a missing data directory and 2 for a wrong command line. Pad
// fills the code name column of the expected lines; the text must not be longer than n, because
// the unsigned subtraction would wrap round.
std::string Pad(const std::string& s, size_t n) { return s + std::string(n - s.size(), ' '); }

class ChooserCommands : public ::testing::Test, public ChooserData {
 protected:
  static testing::CliRun Run(const std::vector<std::string>& words) { return testing::RunVelmoraData(words); }
};

// "First" keeps the first word and masks the others after their first character: Quincy becomes Q
// and five stars. Modes are case-sensitive, and an unknown one such as "all" or "x" masks every
// word. Runs of blanks shrink to one, also at the ends. Stars count characters, not bytes: the
// three letters of the last name give Z**.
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
    testing::CliRun o = Run({"mask", c.mode, c.full, "G-TEXT"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, c.out);
  }
  EXPECT_EQ(Run({"mask", "All", "x"}).status, 2);
}

TEST_F(ChooserCommands, ClientsLinesPrintsTheChoosersLines) {
  Client("jdoe", ClientText("jdoe", "John Quincy Doe", guid1), {"SMR", "AT"});
  // The literal is split because \x01C would be read as one hex escape.
  Client("abc", ClientText("abc", "Ann\tBo\x01" "C", guid1), {"EXP"});
  const std::string dir = (drives.c() / "Data").string();
  testing::CliRun plain = Run({"clients", "lines", dir});
  EXPECT_EQ(plain.status, 0) << plain.err;
  // abc comes first though written second, and control characters are printed as \x09 and \x01.
  EXPECT_EQ(plain.out, Pad("abc", 32) + " Ann\\x09Bo\\x01C\n" + Pad("jdoe", 32) + " John Quincy Doe\n");
  EXPECT_TRUE(std::filesystem::exists(drives.c() / "Data" / "Clients.index"));

  testing::CliRun proto = Run({"clients", "lines", "C:\\Data\\", "--mode", "First", "--proto"});
  EXPECT_EQ(proto.status, 0) << proto.err;
  // The class code fills five columns, and jdoe has one line per class. Masking splits at blanks,
  // so the name with the tab is a single first word and stays whole.
  EXPECT_EQ(proto.out, "EXP  " + Pad("abc", 32) + " Ann\\x09Bo\\x01C\n" +
                           "SMR  " + Pad("jdoe", 32) + " John Q***** D**\n" +
                           "AT   " + Pad("jdoe", 32) + " John Q***** D**\n");
}

TEST_F(ChooserCommands, ClientsLinesErrors) {
  testing::CliRun missing = Run({"clients", "lines", "C:\\Nowhere"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "velmora-data: no data directory C:\\Nowhere: no clients to list\n");
  EXPECT_FALSE(std::filesystem::exists(drives.c() / "Nowhere"));
  // The directory exists, so status 2 comes from the arguments: a missing value, then an unknown
  // option.
  EXPECT_EQ(Run({"clients", "lines", "C:\\Data", "--mode"}).status, 2);
  EXPECT_EQ(Run({"clients", "lines", "C:\\Data", "--sham"}).status, 2);
  EXPECT_EQ(Run({"clients", "lines"}).status, 2);
}

}  // namespace
}  // namespace velmora::clients
