// velmora-data clients new, birthday and date check, run as a person or a
// script would run them.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/cli_run.h"
#include "support/fault_loop.h"
#include "support/temp_drives.h"

namespace velmora::clients {
namespace {

namespace fs = std::filesystem;
using testing::CliRun;
using testing::RunVelmoraData;

TEST(CreationCli, ClientsNewChecksThenWrites) {
  testing::TempDrives drives;
  drives.Write("Data/jdoe/CLIENT", "[client]\r\nclientid=jdoe\r\nfullname=Jane\r\nxguid=" +
                                       std::string(26, '0') + "\r\n");
  // Must run before Hidden is written. JDOE is then refused through the index and hidden through
  // the folder on disk, two separate checks that both ignore case.
  ASSERT_EQ(RunVelmoraData({"clients", "index", "C:\\Data"}).status, 0);
  // A client added since: missing from the index.
  drives.Write("Data/Hidden/CLIENT", "[client]\r\nclientid=Hidden\r\n");
  // Lists the directory afresh on each call, so every refused row is compared with the current
  // state.
  const auto files = [&] { return testing::FilesUnder(drives.c() / "Data"); };
  // Rows with status 1 have a complete command line but a value that fails a check; rows with
  // status 2 lack an option or name an unknown one. 2/29/1900 fails because 1900 divides by 100
  // but not by 400 and so is no leap year.
  struct Case {
    std::vector<std::string> args;  // after "clients new C:\Data"
    int status;
    std::string err_part;
  } refused[] = {
      {{"JDOE", "--full", "x", "--dob", "1/2/85", "--sex", "M"}, 1,
       "code-name check: \"JDOE\" is refused: a client of that code name exists already"},
      {{"1abc", "--full", "x", "--dob", "1/2/85", "--sex", "M"}, 1, "must start with a letter"},
      {{"a;b", "--full", "x", "--dob", "1/2/85", "--sex", "M"}, 1, "a character other than"},
      {{"..", "--full", "x", "--dob", "1/2/85", "--sex", "M"}, 1, "code-name check"},
      {{"CON", "--full", "x", "--dob", "1/2/85", "--sex", "M"}, 1, "Windows device name"},
      {{"caf\xc3\xa9", "--full", "x", "--dob", "1/2/85", "--sex", "M"}, 1, "code-name check"},
      {{"hidden", "--full", "x", "--dob", "1/2/85", "--sex", "M"}, 1,
       "C:\\Data\\Hidden exists already"},
      {{"kim", "--full", "x", "--dob", "2/29/1900", "--sex", "M"}, 1, "date check: \"2/29/1900\""},
      {{"kim", "--full", "x", "--dob", "99999999/1/1", "--sex", "M"}, 1, "date check"},
      {{"kim", "--full", "x", "--dob", "1/2/85", "--sex", "male"}, 1, "none of M, F and U"},
      {{"kim", "--full", "x", "--dob", "1/2/85"}, 2, "missing --sex"},
      {{"kim", "--full", "x", "--dob", "1/2/85", "--sex", "M", "--colour", "red"}, 2, "unknown option"},
  };
  for (const Case& c : refused) {
    // Element 4 is the date of birth, which helps tell the kim rows apart. A new row needs at
    // least five arguments, or at() throws.
    SCOPED_TRACE(c.args.front() + " " + c.args.at(4));
    std::vector<std::string> argv = {"clients", "new", "C:\\Data"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    CliRun run = RunVelmoraData(argv);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(c.err_part), std::string::npos) << run.err;
    // The same three files after each row show that a refusal neither creates a folder nor drops
    // the index.
    EXPECT_EQ(files(), (std::vector<std::string>{"Clients.index", "Hidden/CLIENT", "jdoe/CLIENT"}));
  }
  // Accepted: trimmed code name, the full name cut, the date as given.
  CliRun made = RunVelmoraData({"clients", "new", "C:\\Data", " kim", "--full", std::string(70, 'K'),
                                "--dob", "2/29/2000", "--sex", "F", "--remark", "walk-in"});
  ASSERT_EQ(made.status, 0) << made.err;
  // The 70 letters given are cut to 63, and the closing quote right after them would expose a
  // longer name. The prefix stops where the GUID begins, since its value is not known in advance
  // and only its length can be checked.
  const std::string prefix = "{\"client.clientid\":\"kim\",\"client.fullname\":\"" +
                             std::string(63, 'K') +
                             "\",\"client.dateofbirth\":\"2/29/2000\",\"client.biologicalsex\":\"F\","
                             "\"Info.OriginDate\":\"yyyymmdd\",\"Info.Remark\":\"walk-in\","
                             "\"client.xguid\":\"";
  EXPECT_EQ(made.out.substr(0, prefix.size()), prefix);
  EXPECT_EQ(made.out.size(), prefix.size() + 26 + 3);  // the GUID, "}, newline
  // The line ending after the 63rd letter proves that the file holds the cut name too, not just
  // the printed output.
  EXPECT_NE(drives.Read("Data/kim/CLIENT").find("fullname=" + std::string(63, 'K') + "\r\n"),
            std::string::npos);
  // The old index does not list kim, so keeping it would hide the new client from later readers.
  EXPECT_FALSE(fs::exists(drives.c() / "Data/Clients.index"));  // dropped
  // The values themselves are acceptable here; the data directory is what does not exist.
  EXPECT_EQ(RunVelmoraData({"clients", "new", "C:\\Nowhere", "kim", "--full", "x", "--dob",
                            "1/2/85", "--sex", "M"}).status, 1);
}

// birthday drops the year and leading zeros, gives Unk for month 0 and prints an empty line for
// month 13 or an incomplete date. date check has three answers: refused for a blank or a stray
// letter, invalid for digits and slashes that make no calendar day, and valid otherwise, with
// surrounding spaces ignored.
TEST(CreationCli, BirthdayAndDateCheck) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"birthday", "03/07/1985"}, "Mar 7\n"},
      {{"birthday", "0/15/2001"}, "Unk 15\n"},
      {{"birthday", "13/1/2000"}, "\n"},
      {{"birthday", "3"}, "\n"},
      {{"birthday", "12/25/70"}, "Dec 25\n"},
      {{"date", "check", "1/2/85"}, "valid\n"},
      {{"date", "check", " 2/29/2000 "}, "valid\n"},
      {{"date", "check", "2/30/1990"}, "invalid\n"},
      {{"date", "check", "2/29/1900"}, "invalid\n"},
      {{"date", "check", "10/10/1582"}, "invalid\n"},  // the days the calendar skipped
      {{"date", "check", "2/29/1500"}, "valid\n"},     // a Julian leap year
      {{"date", "check", "1/2/"}, "invalid\n"},
      {{"date", "check", "99999999/1/1"}, "invalid\n"},
      {{"date", "check", "1/2/8x"}, "refused\n"},
      {{"date", "check", " "}, "refused\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    CliRun run = RunVelmoraData(c.args);
    // A bad date is an answer, not a failure, so the status is 0 even for invalid and refused.
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, c.out);
  }
  // Leaving the date out altogether is a usage error, unlike a date that cannot be read.
  EXPECT_EQ(RunVelmoraData({"birthday"}).status, 2);
}

}  // namespace
}  // namespace velmora::clients
