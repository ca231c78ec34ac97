// Creation of clients without windows: the code-name checks, the entry
// values, the new client file (also on a failing disk) and the display of
// a date of birth.
#include "clients/creation.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "clients/error.h"
#include "clients/guid.h"
#include "inistore/ini.h"
#include "platform/file_error.h"
#include "support/fault_loop.h"
#include "support/temp_drives.h"

namespace velmora::clients {
namespace {

namespace fs = std::filesystem;

// Already in lower case and in ascending order, the form a scrollable list needs. The scroll cases
// below expect positions in this list (bella is 1, jdoe 3, kim-lee 5), so a name added or moved
// here changes those numbers.
const std::vector<std::string> kExisting = {"abc", "bella", "bob", "jdoe", "jdoe2", "kim-lee"};

// The keystroke check judges the text exactly as typed, while the OK check trims it first. That is
// why " kim" and "kim\t" are the two rows where the results differ: invalid as typed, yet accepted
// as "kim". Blanks inside a name, as in "ab cd", fail both.
TEST(CodeNameChecks, RulesOnTypedAndAcceptedText) {
  struct Case {
    std::string text;
    bool typed_valid;                     // the keystroke check
    std::optional<std::string> accepted;  // the OK check
  } cases[] = {
      {"a", true, "a"},
      {"Zed_9-x", true, "Zed_9-x"},
      {std::string(31, 'q'), true, std::string(31, 'q')},
      {std::string(32, 'q'), false, std::nullopt},
      {"", false, std::nullopt},
      {"1abc", false, std::nullopt},
      {"_abc", false, std::nullopt},
      {"-abc", false, std::nullopt},
      {"ab.cd", false, std::nullopt},
      {"ab cd", false, std::nullopt},
      {" kim", false, "kim"},         // pink while typed, accepted trimmed
      {"kim\t", false, "kim"},
      {"   ", false, std::nullopt},
      {"JDOE", false, std::nullopt},  // matches jdoe, letter case aside
      {"jdoe", false, std::nullopt},
      {"jdo", true, "jdo"},
      {"jdoe3", true, "jdoe3"},
      {"a;b", false, std::nullopt},  // shell and Tcl metacharacters
      {"a$b", false, std::nullopt},
      {"a[exit]", false, std::nullopt},
      {"a\"b", false, std::nullopt},
      {"a..b", false, std::nullopt},
      {"..", false, std::nullopt},
      {"a/b", false, std::nullopt},
      {"a\\b", false, std::nullopt},
      {"caf\xc3\xa9", false, std::nullopt},  // non-ASCII letter
      {"\xc3\xa9t\xc3\xa9", false, std::nullopt},
      {"CON", false, std::nullopt},  // Windows device names
      {"nul", false, std::nullopt},
      {"Com1", false, std::nullopt},
      {"lpt9", false, std::nullopt},
      {"console", true, "console"},
      {"com10", true, "com10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.text + "\"");
    EXPECT_EQ(CheckTypedCodeName(c.text, kExisting).valid, c.typed_valid);
    EXPECT_EQ(AcceptCodeName(c.text, kExisting), c.accepted);
    // A refusal message has to exist exactly when no name is accepted; otherwise a prompt would
    // reject a name without a reason, or give a reason for a name it takes.
    EXPECT_EQ(CodeNameRefusal(c.text, kExisting).has_value(), !c.accepted.has_value());
  }
  EXPECT_EQ(*CodeNameRefusal("JDOE", kExisting), "a client of that code name exists already");
  EXPECT_EQ(*CodeNameRefusal("1abc", kExisting), "it must start with a letter (A-Z, a-z)");
}

// The search compares the text, letter case aside, with each name cut to the text's length and
// stops at the first that is equal or greater. For "bo", abc gives "ab" and bella gives "be", both
// smaller, and bob gives "bo", so the answer is 2.
TEST(CodeNameChecks, ScrollsToFirstNameAtOrAfterTheText) {
  struct Case {
    std::string text;
    std::optional<size_t> scroll_to;
  } cases[] = {
      {"b", 1},       // bella, the first name starting with b
      {"B", 1},
      {"bo", 2},      // bob
      {"c", 3},       // nothing starts with c: the next name, jdoe
      {"jdoe", 3},    // equal: invalid, but shown
      {"jdoe1", 4},   // jdoe2 cut to 5 is greater
      {"zz", 5},      // after every name: the last one
      {"a", 0},
      {"1", std::nullopt},  // a broken rule: no scroll
      {"b c", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(CheckTypedCodeName(c.text, kExisting).scroll_to, c.scroll_to);
  }
  // With no names there is no last one to fall back on, so the position stays empty instead of
  // pointing into an empty list. The name itself is still valid.
  EXPECT_EQ(CheckTypedCodeName("kim", {}).scroll_to, std::nullopt);
  EXPECT_TRUE(CheckTypedCodeName("kim", {}).valid);
}

// The code name runs up to the first space and is put in lower case, which makes later comparisons
// ignore letter case. A name of 32 characters is longer than the prompt accepts but must still
// count as taken, and a line without a space is a name as a whole.
TEST(CodeNameChecks, ExistingNamesFromClientLines) {
  std::vector<std::string> lines = {
      "ABC                              Ann Bo Cole",
      "jdoe                             John Doe",
      std::string(32, 'x') + " Long Name",
      "solo",
  };
  EXPECT_EQ(ExistingCodeNames(lines),
            (std::vector<std::string>{"abc", "jdoe", std::string(32, 'x'), "solo"}));
}

// The limit counts characters, not bytes. In the row with 62 letters and two two-byte characters
// the result has 63 characters but 64 bytes; a cut at 63 bytes would split the first two-byte
// character.
TEST(EntryValues, FullNameCutTo63Characters) {
  struct Case {
    std::string typed;
    std::string stored;
  } cases[] = {
      {std::string(70, 'n'), std::string(63, 'n')},
      {std::string(63, 'n'), std::string(63, 'n')},
      {"  Kim Lee  ", "  Kim Lee  "},  // not trimmed
      {"", ""},
      {std::string(10000, 'x'), std::string(63, 'x')},
      {"[exit] \"q\" $x", "[exit] \"q\" $x"},
      // 62 letters and two two-byte characters: the first of them kept whole.
      {std::string(62, 'e') + "\xc3\xa9\xc3\xa9", std::string(62, 'e') + "\xc3\xa9"},
      // Bytes that are no UTF-8 count one each.
      {std::string(70, '\xe9'), std::string(63, '\xe9')},
  };
  for (const Case& c : cases) {
    // Only the start of the text goes into the trace, since one row is 10000 characters long.
    SCOPED_TRACE(c.typed.substr(0, 20));
    EXPECT_EQ(CutFullName(c.typed), c.stored);
  }
}

// The stored letter is matched with its case, so "m" counts as unknown and falls back to
// "Unspecified", just like a missing or empty value.
TEST(EntryValues, SexButtons) {
  struct Case {
    std::optional<std::string> start;
    std::string button;
  } cases[] = {{"M", "Male"}, {"F", "Female"}, {"U", "Unspecified"},
               {std::nullopt, "Unspecified"}, {"m", "Unspecified"}, {"", "Unspecified"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start.value_or("(none)"));
    EXPECT_EQ(SexDefaultButton(c.start), c.button);
  }
  EXPECT_EQ(SexFromButton("Male"), "M");
  EXPECT_EQ(SexFromButton("Female"), "F");
  EXPECT_EQ(SexFromButton("Unspecified"), "U");
}

// The month is read as a whole number, so blanks, a plus sign and leading zeros do not matter; 0
// shows as "Unk" and a number outside 0 to 12 gives an empty text. The day must be a whole number
// too but has no range check, which is why 0, -5 and a 23-digit day appear as they are. The year
// may be absent.
TEST(Birthday, DisplayOfDatesOfBirth) {
  struct Case {
    std::optional<std::string> dob;
    std::string shown;
  } cases[] = {
      {"03/07/1985", "Mar 7"},
      {"0/15/2001", "Unk 15"},
      {"13/1/2000", ""},
      {"3", ""},
      {"12/25/70", "Dec 25"},
      {"3/7", "Mar 7"},
      {" 3 / 07 /85", "Mar 7"},
      {"+3/+7/85", "Mar 7"},
      {"1/0/85", "Jan 0"},
      {"1/-5/85", "Jan -5"},
      {"-1/5/85", ""},  // no month -1
      {"3/x/85", ""},
      {"x/3/85", ""},
      {"3.0/7/85", ""},
      {"/7/85", ""},
      {"", ""},
      {std::nullopt, ""},
      {"0000000003/99999999999999999999999/1", "Mar 99999999999999999999999"},
      {"99999999999999999999/1/1", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dob.value_or("(none)"));
    EXPECT_EQ(birthday(c.dob), c.shown);
  }
}

// The code under test gets DOS paths below C:\Data, while the checks look at the same files
// through host paths below Data(). Each test has temporary drives of its own, so no client carries
// over from one test to the next.
class NewClientFile : public ::testing::Test {
 protected:
  NewClientFile() {
    fs::create_directories(Data());
    edict.DictSet(Value::Text("DATAPATH"), Value::Text("C:\\Data"));
  }
  fs::path Data() const { return drives.c() / "Data"; }
  // Lists files only: a directory without files does not show up here, so a test that cares about
  // one has to ask for it separately.
  std::vector<std::string> Files() const { return testing::FilesUnder(Data()); }

  testing::TempDrives drives;
  Edict edict = Value::NewDict();
};

TEST_F(NewClientFile, WritesTheEntries) {
  ConfigDict written = CreateNewClientEntry("Kim", "Kim Lee", "1/2/85", "F", edict, "walk-in");
  std::vector<std::string> keys;
  for (const auto& [key, value] : written) keys.push_back(key);
  // The GUID comes last in the returned entries, after those of Info. In the file it stands with
  // the other client entries, because entries are grouped by section there.
  EXPECT_EQ(keys, (std::vector<std::string>{"client.clientid", "client.fullname",
                                            "client.dateofbirth", "client.biologicalsex",
                                            "Info.OriginDate", "Info.Remark", "client.xguid"}));
  const std::string guid = written.Get("client.xguid").value_or("");
  EXPECT_EQ(guid.size(), 26u);
  EXPECT_NO_THROW(convertx(guid));
  // Compared byte for byte, so the CR LF line ends, the blank line before each section and the
  // spelling of the keys are all fixed by this test.
  EXPECT_EQ(testing::ReadHostFile(Data() / "Kim" / "CLIENT"),
            "\r\n[client]\r\nclientid=Kim\r\nfullname=Kim Lee\r\ndateofbirth=1/2/85\r\n"
            "biologicalsex=F\r\nxguid=" + guid + "\r\n\r\n[Info]\r\nOriginDate=yyyymmdd\r\n"
            "Remark=walk-in\r\n");
  EXPECT_EQ(Files(), std::vector<std::string>{"Kim/CLIENT"});
  // Read back as the chooser reads it.
  ConfigDict read = ini::LoadConfig("C:\\Data\\kim\\CLIENT.");
  // The directory was made as "Kim" and is read as "kim": the lookup ignores letter case, and
  // "CLIENT." with its final dot names the file CLIENT.
  EXPECT_EQ(read.Get("client.fullname"), "Kim Lee");
  EXPECT_EQ(read.Get("info.origindate"), "yyyymmdd");
}

TEST_F(NewClientFile, HostileFullNameIsStoredAsData) {
  // (A carriage return before a line break would not come back: the INI
  // reader takes both as the line end.)
  const std::string full = CutFullName("a\nb\t[exit] \"q\" ; x = y\x01" + std::string(100, 'z'));
  // The name keeps its first 23 characters, with the line feed, the semicolon and the equals sign
  // among them, followed by 40 of the z's, 63 in all.
  CreateNewClientEntry("kim", full, "1/2/85", "U", edict);
  ConfigDict read = ini::LoadConfig("C:\\Data\\kim\\CLIENT.");
  EXPECT_EQ(read.Get("client.fullname"), full);
  EXPECT_EQ(read.Get("client.clientid"), "kim");
  // If the semicolon or the line feed ended the value, the "x = y" inside the name could turn into
  // an entry of its own.
  EXPECT_FALSE(read.Contains("client.x"));
}

// "kim" has to collide with the directory KIM although the letter case differs, and the old file
// must keep its exact bytes after the refusal.
TEST_F(NewClientFile, NeverReplacesAnExistingClientFile) {
  testing::WriteHostFile(Data() / "KIM" / "CLIENT", "[client]\r\nclientid=KIM\r\n");
  try {
    CreateNewClientEntry("kim", "Kim Lee", "1/2/85", "F", edict);
    ADD_FAILURE() << "the existing client file was replaced";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("exists already"), std::string::npos) << e.what();
  }
  EXPECT_EQ(testing::ReadHostFile(Data() / "KIM" / "CLIENT"), "[client]\r\nclientid=KIM\r\n");
  // A directory without a client file is used as it is.
  fs::create_directories(Data() / "ann" / "SMR");
  // Here only a CLIENT file blocks the creation, not the directory or what else is in it.
  // ExistingClientDirectory is stricter: it reports a directory that holds just SMR as taken.
  CreateNewClientEntry("ann", "Ann", "1/2/85", "F", edict);
  EXPECT_EQ(Files(), (std::vector<std::string>{"KIM/CLIENT", "ann/CLIENT"}));
}

TEST_F(NewClientFile, ExistingDirectoryNamedAsItIsSpelled) {
  testing::WriteHostFile(Data() / "Sham" / "CLIENT", "[client]\r\nclientid=Sham\r\n");
  EXPECT_EQ(ExistingClientDirectory(edict, "sham"), "C:\\Data\\Sham");
  EXPECT_EQ(ExistingClientDirectory(edict, "SHAM"), "C:\\Data\\Sham");
  EXPECT_EQ(ExistingClientDirectory(edict, "kim"), std::nullopt);
  testing::WriteHostFile(Data() / "plain", "not a directory");
  // A plain file of that name blocks the code name as well, since no directory could be made in
  // its place.
  EXPECT_EQ(ExistingClientDirectory(edict, "Plain"), "C:\\Data\\plain");
  // A device name raises an error instead of giving nothing, which a caller would take to mean
  // that the name is free.
  EXPECT_THROW(ExistingClientDirectory(edict, "NUL"), Error);
  // What an interrupted creation leaves is taken over; anything more is not.
  fs::create_directories(Data() / "cut");
  // An empty directory, or one with only CLIENT.$$ in it, counts as free, so a creation that broke
  // off can be repeated under the same code name.
  EXPECT_EQ(ExistingClientDirectory(edict, "cut"), std::nullopt);
  testing::WriteHostFile(Data() / "cut" / "CLIENT.$$", "[client]\r\nclient");
  EXPECT_EQ(ExistingClientDirectory(edict, "cut"), std::nullopt);
  CreateNewClientEntry("cut", "Cut Short", "1/2/85", "F", edict);
  // The new creation must also clear away the partial file, not just write CLIENT beside it.
  EXPECT_FALSE(fs::exists(Data() / "cut" / "CLIENT.$$"));
  EXPECT_NE(testing::ReadHostFile(Data() / "cut" / "CLIENT").find("fullname=Cut Short"), std::string::npos);
  EXPECT_EQ(ExistingClientDirectory(edict, "cut"), "C:\\Data\\cut");
  fs::create_directories(Data() / "busy" / "SMR");
  EXPECT_EQ(ExistingClientDirectory(edict, "busy"), "C:\\Data\\busy");
  EXPECT_NE(ExistingDirectoryMessage("C:\\Data\\Sham").find("C:\\Data\\Sham exists already"),
            std::string::npos);
}

TEST_F(NewClientFile, DirectoryThatCannotBeMadeIsNamed) {
  edict.DictSet(Value::Text("DATAPATH"), Value::Text("C:\\Missing\\Data"));
  try {
    CreateNewClientEntry("kim", "Kim Lee", "1/2/85", "F", edict);
    ADD_FAILURE() << "no error";
  } catch (const platform::FileError& e) {
    EXPECT_NE(std::string(e.what()).find("The client directory C:\\Missing\\Data\\kim cannot be created"),
              std::string::npos)
        << e.what();
  }
  // The missing parent directories are not created on the way: a wrong DATAPATH gives an error and
  // leaves the drive as it was.
  EXPECT_FALSE(fs::exists(drives.c() / "Missing"));
}

// A failing disk at every step: the client is written whole or the scan
// does not list it, and a directory made for it does not stay behind when
// the failure could be cleaned up.
TEST_F(NewClientFile, FailingDiskLeavesNoHalfMadeClient) {
  // The client id is the first entry of the file and the origin date stands in its last section,
  // so a file cut off in between fails this test.
  const auto complete = [&] {
    ConfigDict read = ini::LoadConfig("C:\\Data\\kim\\CLIENT.");
    return read.Get("client.clientid") == "kim" && read.Get("info.origindate") == "yyyymmdd" &&
           read.Get("client.xguid").value_or("").size() == 26;
  };
  // Asks the directory scan itself, so the answer depends on what is on the disk now.
  const auto listed = [&] { return makeCDlist({}, edict).Find("kim").has_value(); };
  testing::RunFaultLoop(
      "new client file",
      {.setup =
           [&] {
             // A kim left by an earlier run would make the operation fail with "exists already"
             // instead of with the disk fault being tried.
             fs::remove_all(Data());
             fs::create_directories(Data());
           },
       .op =
           [&] {
             CreateNewClientEntry("kim", "Kim Lee", "1/2/85", "F", edict);
             // Failures leave CreateNewClientEntry as exceptions, so getting here means that it
             // reported success.
             return true;
           },
       .check =
           [&](const testing::FaultRun& run) {
             bool written = fs::exists(Data() / "kim" / "CLIENT");
             // The file may be in place even though an error was reported, for instance when a
             // later step failed. Then it has to be as complete as after a success.
             if (run.reported_success || written) {
               EXPECT_TRUE(complete());
               EXPECT_TRUE(listed());
             } else {
               EXPECT_FALSE(listed());
             }
             // A single failure is cleaned up: nothing of kim stays.
             if (!run.reported_success && !run.crashed &&
                 run.kind.mode == platform::FaultyFileSystem::Mode::kFailOnce) {
               EXPECT_EQ(Files(), std::vector<std::string>{}) << run.error;
               // Files() would not show an empty directory, so the directory is checked on its
               // own.
               EXPECT_FALSE(fs::exists(Data() / "kim")) << run.error;
             }
           },
       .recover =
           [&] {
             // A client file that is already there must not be created again, as that is refused.
             // Without one, the same call has to succeed over whatever the failed run left behind.
             if (!fs::exists(Data() / "kim" / "CLIENT"))
               CreateNewClientEntry("kim", "Kim Lee", "1/2/85", "F", edict);
             // The exact list also proves that no partial file remains next to CLIENT.
             EXPECT_EQ(Files(), std::vector<std::string>{"kim/CLIENT"});
             EXPECT_TRUE(complete());
           }});
}

}  // namespace
}  // namespace velmora::clients
