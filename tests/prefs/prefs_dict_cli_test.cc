// velmora-data prefs dict, run as a program.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "support/cli_run.h"
#include "support/host_files.h"
#include "support/temp_drives.h"

namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

using Outcome = velmora::testing::CliRun;

Outcome RunData(const std::vector<std::string>& words) { return velmora::testing::RunVelmoraData(words); }

// Gives each test a temporary C: drive with an empty settings directory and the main schema in the
// defaults directory. Tests write page files there, call Run, and then look at the exit status,
// the two output streams and the files left behind.
class PrefsDictCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(drives_.c() / "Velmora/Preferences/Settings");
    Install("main.p2.pkl");
  }
  // The fixture is stored under one fixed name, so a test can swap the schema and keep the same
  // command line. A second call replaces the first schema.
  void Install(const std::string& fixture) {
    drives_.Write("Velmora/BIN/SETTINGS/prefdict.pkl", velmora::testing::ReadTestData("prefs/" + fixture));
  }
  Outcome Run(std::vector<std::string> extra = {}) {
    // The schema is passed as a bare file name and is found through --deffilebase. Page files come
    // from the settings directory instead.
    std::vector<std::string> words = {"prefs", "dict", "prefdict.pkl", "C:\\Velmora\\Preferences\\Settings",
                                      "--deffilebase", "C:\\Velmora\\BIN\\SETTINGS\\"};
    words.insert(words.end(), extra.begin(), extra.end());
    return RunData(words);
  }
  velmora::testing::TempDrives drives_;
};

// Invalid values do not fail the command: Level falls back to 3 and Mode to fast, the status stays
// 0, and the complaints go to stderr so that stdout remains one parseable line. In the output,
// integers and floats are wrapped with their digits as text, and tuples are tagged, while texts
// stand bare.
TEST_F(PrefsDictCommandTest, PrintsTheSettingsAndReportsInvalidValuesOnStderr) {
  drives_.Write("Velmora/Preferences/Settings/general.nin", "Level = x7\r\nMode = turbo\r\n");
  Outcome o = Run();
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out,
            "{\"dict\":[[\"Shared\",\"from general\"],[\"Font\",{\"tuple\":[\"Helvetica\",{\"int\":\"10\"}]}],"
            "[\"Colour\",\"#FF0000\"],[\"Client_info\",\"C:\\\\Velmora\\\\CLIENTS\"],[\"Mode\",\"fast\"],"
            "[\"Level\",{\"int\":\"3\"}],[\"Archive_path\",\"C:\\\\Velmora\\\\ARCHIVES\"],"
            "[\"Hidden_rate\",{\"float\":\"2.5\"}],[\"Game_comm\",{\"int\":\"1\"}],[\"ProComp\",{\"int\":\"0\"}],"
            "[\"ProCompProtocol\",\"v2\"],[\"Input_Source\",\"EEG\"],[\"DisplayMode\",{\"int\":\"0\"}],"
            "[\"Amp\",\"A1\"]]}\n");
  EXPECT_EQ(o.err,
            "Error in configuration / x7 is invalid for Starting level / Please fix\n"
            "Error in configuration / turbo is invalid for Training mode / Please fix\n");
}

TEST_F(PrefsDictCommandTest, OptionsReachPrefsDict) {
  drives_.Write("Velmora/Preferences/Settings/general.nin", "Mode = turbo\r\n");
  drives_.Write("Velmora/Preferences/Settings/devs.nin", "DisplayMode = 3\r\n");
  drives_.Write("Velmora/Preferences/Settings/devs.ninx", "DisplayMode = 5\r\n");
  // Each option leaves its own trace: a key with a space for --no-bridge, the accepted turbo for
  // --allowextra, and DisplayMode 5 copied from devs.ninx into devs.nin for --mergeold 2. The
  // printed DisplayMode is still 3, since the transfer changes the file and not the result.
  Outcome o = Run({"--no-bridge", "--allowextra", "--mergeold", "2"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "");
  EXPECT_THAT(o.out, HasSubstr("[\"Input Source\",\"EEG\"]"));
  EXPECT_THAT(o.out, HasSubstr("[\"Mode\",\"turbo\"]"));
  EXPECT_THAT(o.out, HasSubstr("[\"DisplayMode\",{\"int\":\"3\"}]"));
  EXPECT_THAT(drives_.Read("Velmora/Preferences/Settings/devs.nin"), HasSubstr("\r\nDisplayMode = 5\r\n"));
}

TEST_F(PrefsDictCommandTest, FailuresAndMisuse) {
  struct Case {
    const char* name;
    const char* fixture;
    std::vector<std::string> extra;
    int status;
    std::string err_start, err_part;
  };
  // Status 1 means the schema could not be used, status 2 that the command line was wrong. The
  // last two cases use the main schema, so their failure comes from the options alone.
  const Case cases[] = {
      {"not a pickle", "not_a_pickle.pkl", {}, 1,
       "velmora-data: no settings: the schema prefdict.pkl cannot be read or decoded (", "offset 0"},
      {"type objects", "global_types.p2.pkl", {}, 1, "velmora-data: no settings:", "GLOBAL"},
      {"wrong shape", "bad_page_len4.p2.pkl", {}, 1,
       "velmora-data: prefdict.pkl: page \"05Broken\": the description has 4 fields", ""},
      {"bad mergeold", "main.p2.pkl", {"--mergeold", "two"}, 2, "velmora-data: --mergeold takes an integer", ""},
      {"unknown option", "main.p2.pkl", {"--bridge"}, 2, "velmora-data: unknown option --bridge", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Install(c.fixture);
    Outcome o = Run(c.extra);
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(o.out, "");
    EXPECT_THAT(o.err, StartsWith(c.err_start));
    // An empty err_part matches any text, so those cases rest on the start of the message.
    EXPECT_THAT(o.err, HasSubstr(c.err_part));
    // A wrong command line prints two lines on stderr, other failures just one.
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), c.status == 2 ? 2 : 1) << o.err;
  }
  Outcome help = RunData({"prefs", "dict", "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_THAT(help.out, HasSubstr("velmora-data prefs dict SCHEMA PREFDIR"));
}

}  // namespace
