/*
 * Runs typed preference stores against temporary drives and an in-memory registry, and compares
 * the exact bytes and values that come out. A typical file test writes raw bytes or leaves the
 * file missing, constructs a store, which reads or creates the file at once, then changes values
 * and reads the bytes back. Because a written file carries the current time, comparisons of whole
 * files first pass through WithFixedTime. Reported values gather in the fixture's reports_, in the
 * order the reporter is called. The registry tests swap a process-wide storage factory and have to
 * put the earlier one back before they end.
 */
#include "prefs/user_prefs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <regex>
#include <tuple>

#include "platform/faulty_file_system.h"
#include "platform/file_system.h"
#include "prefs/base64.h"
#include "schema_builders.h"
#include "support/fault_loop.h"
#include "support/temp_drives.h"

namespace velmora::prefs {
namespace {

using testing::Dict;
using testing::Entry;
using testing::Header;
using testing::LockedEntry;
using testing::Names;
using testing::T;

// The same file that the fixture reaches as "Prefs/page.nin" below its temporary C: folder. Stores
// get this form, and it appears unchanged in parse error messages.
const char kPath[] = "C:\\Prefs\\page.nin";
// The day is padded with a blank to two places, as in "Dec  6"; the pattern in WithFixedTime
// expects that width too.
const char kTime[] = "Wed Dec  6 09:41:00 2026";

// One call of the reporter.
struct Report {
  Value value;
  std::string comment;
  // Depends on the type: for an enum the tuple of permitted names, otherwise the whole schema
  // entry with type, default and comment.
  Value allowed;
  std::string type;
};

// Gives a test its own empty drives and report list, so no file or report carries over from one
// test to the next.
class PrefsFile : public ::testing::Test {
 protected:
  // The folder has to exist first, because a store creates its file but not the folder around it;
  // UnwritableFileEndsConstruction shows the error that a missing folder gives.
  void SetUp() override { std::filesystem::create_directories(drives_.c() / "Prefs"); }

  std::string File() const { return drives_.Read("Prefs/page.nin"); }
  // Bytes go in with the line ends the test chose, so one test can feed "\n", "\r\n" or a mix of
  // both.
  void WriteFile(const std::string& bytes) const { drives_.Write("Prefs/page.nin", bytes); }
  bool FileExists() const { return std::filesystem::exists(drives_.c() / "Prefs" / "page.nin"); }

  // The returned function captures this, so a store that holds it must not outlive the fixture.
  // The braces fill Report by position, which ties the order of its fields to the order of the
  // reporter's parameters.
  Reporter Recorder() {
    return [this](const Value& v, const std::string& c, const Value& a, const std::string& t) {
      reports_.push_back({v, c, a, t});
    };
  }

  // A page of three preferences: a path, a switch and a level.
  UserPrefsArgs Page(Reporter reporter = nullptr) {
    // "Hidden" has an entry but no place in the order, and "Old thing" is deprecated without an
    // entry, so one page covers names that are written, only held, and dropped. Names have blanks
    // here and underscores in the file: "Use it" is stored as "Use_it".
    return {.filename = kPath,
            .withorder = Names({"Client info", "Use it", "Level"}),
            .withallowedValues = Dict({{"Client info", Entry("string", T("C:\\Velmora\\CLIENTS"),
                                                             "Client data directory")},
                                       {"Use it", Entry("boolean", Value::Int(1), "Use it")},
                                       {"Level", Entry("enum", T("Low"), "Level\nof detail")},
                                       {"Hidden", Entry("integer", Value::Int(7), "Not in order")}}),
            .withenumValues = Dict({{"Level", Value::Tuple({T("Low"), T("High")})}}),
            .withdeprecated = Names({"Old thing"}),
            .saywhy = std::move(reporter)};
  }

  velmora::testing::TempDrives drives_;
  // Grows over all stores a test builds with Recorder(); a test that counts the reports of a later
  // store clears it first.
  std::vector<Report> reports_;
};

// The file with its time line replaced by kTime, after checking that line.
std::string WithFixedTime(const std::string& file) {
  // Static, so the pattern is compiled once. The day part accepts a blank as its first character,
  // which lets "Dec  6" through as well as "Dec 16".
  static const std::regex time_line(
      "^#\r\n# Last updated: ([A-Z][a-z]{2} [A-Z][a-z]{2} [ 123][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9] "
      "[0-9]{4})\r\n");
  std::smatch m;
  // A file without a proper time line yields a text that equals no expected file, so the caller's
  // comparison fails and prints the content.
  if (!std::regex_search(file, m, time_line)) return "no time line in: " + file;
  // The match ends after the time line, so the suffix starts with the closing "#" line and the
  // blank line; together they give exactly Header(kTime) followed by the blocks.
  return "#\r\n# Last updated: " + std::string(kTime) + "\r\n" + m.suffix().str();
}

// Construction alone writes the file, with no call to store(). The read flag stays false because
// the values came from the schema and not from storage.
TEST_F(PrefsFile, MissingFileIsCreatedWithTheExampleLines) {
  UserPrefs prefs({.filename = kPath,
                   .withorder = Names({"Client info"}),
                   .withallowedValues = Dict({{"Client info", Entry("string", T("C:\\Velmora\\CLIENTS"),
                                                                    "Client data directory")}})});
  EXPECT_FALSE(prefs.read_flag());
  EXPECT_EQ(WithFixedTime(File()), Header(kTime) +
                                       "#\r\n"
                                       "# Client data directory\r\n"
                                       "#\r\n"
                                       "Client_info = C:\\Velmora\\CLIENTS\r\n"
                                       "\r\n");
}

// Blocks follow the order list. A comment with a line break becomes several comment lines:
// "Level\nof detail" gives "# Level" and "# of detail".
TEST_F(PrefsFile, MissingFileHoldsOneBlockPerNameOfOrder) {
  UserPrefs prefs(Page());
  EXPECT_EQ(WithFixedTime(File()), Header(kTime) +
                                       "#\r\n# Client data directory\r\n#\r\n"
                                       "Client_info = C:\\Velmora\\CLIENTS\r\n\r\n"
                                       "#\r\n# Use it\r\n#\r\nUse_it = 1\r\n\r\n"
                                       "#\r\n# Level\r\n# of detail\r\n#\r\nLevel = Low\r\n\r\n");
  // "Hidden" is held and listed but never written.
  EXPECT_EQ(prefs.Get("Hidden"), Value::Int(7));
  EXPECT_EQ(File().find("Hidden"), std::string::npos);
}

// ReadAll hands over what a store holds; a missing file is written as a
// store writes it (in order, with every converter), a present one untouched.
TEST_F(PrefsFile, ReadAllGivesWhatAStoreHoldsAndWritesAMissingFileAlike) {
  // ReadAll names with the schema's keys (text values), a store's items with texts.
  auto as_items = [](std::vector<UserPrefs::NamedValue> all) {
    std::vector<UserPrefs::Item> items;
    for (auto& [name, value] : all) {
      // AsString() is only meaningful for a text value, so the kind of the name is checked before
      // it is turned into a std::string.
      EXPECT_TRUE(name.IsString());
      items.emplace_back(std::string(name.AsString()), std::move(value));
    }
    return items;
  };
  // This call finds no file and therefore writes one, whose bytes are kept for the comparison with
  // the store's.
  std::vector<UserPrefs::Item> taken = as_items(UserPrefs::ReadAll(Page()));
  const std::string written = WithFixedTime(File());
  // Without this removal the store would read the file that ReadAll has just made, and the test
  // would no longer compare two first writes.
  std::filesystem::remove(drives_.c() / "Prefs" / "page.nin");
  UserPrefs store(Page());
  EXPECT_EQ(taken, store.Items());
  EXPECT_EQ(written, WithFixedTime(File()));

  // The bare "\n" line ends serve as a marker: a rewrite would produce "\r\n" and a header, so
  // equal bytes at the end show that neither call wrote.
  WriteFile("Use_it = 0\nLevel = High\nOld_thing = 5\nHidden = 3\n");
  taken = as_items(UserPrefs::ReadAll(Page()));
  EXPECT_EQ(taken, UserPrefs(Page()).Items());
  // Items come in schema order with "Hidden" after the ordered names, so indexes 1, 2 and 3 are
  // "Use it", "Level" and "Hidden". The deprecated line takes no place.
  EXPECT_EQ(taken[1].second, Value::Int(0));
  EXPECT_EQ(taken[2].second, T("High"));
  EXPECT_EQ(taken[3].second, Value::Int(3));
  EXPECT_EQ(File(), "Use_it = 0\nLevel = High\nOld_thing = 5\nHidden = 3\n");
}

TEST_F(PrefsFile, EveryTypeWrittenByteForByte) {
  // One byte more than fits an encoded line. 57 bytes make 19 groups of 4 characters, a full line
  // of 76, and the 58th byte goes to a second line as "cA==".
  std::string long_password(58, 'p');
  Value font = Value::Tuple({Value::Tuple({T("helvetica"), Value::Int(12), T("bold")}),
                             Dict({{"foreground", T("black")}})});
  UserPrefs prefs({.filename = kPath,
                   .withorder = Names({"Name", "Secret", "Long secret", "Notes", "Gain", "Flag", "Mode",
                                       "Font", "Mask", "Count", "Empty"}),
                   .withallowedValues = Dict({
                       {"Name", Entry("string", T("x"), "")},
                       {"Secret", Entry("password", T("pass"), "Password")},
                       {"Long secret", Entry("password", T(long_password), "Long")},
                       {"Notes", Entry("text", T("one\r\ntwo\nthree"), "Notes")},
                       {"Gain", Entry("float", Value::Int(2), "Gain")},
                       {"Flag", Entry("boolean", Value::Bool(true), "Flag")},
                       {"Mode", Entry("enum", T("bogus"), "Mode")},
                       {"Font", Entry("font", font, "Font")},
                       {"Mask", Entry("hex", T("0x1F"), "Mask")},
                       {"Count", Entry("integer", Value::Float(-2.5), "Count")},
                       {"Empty", Entry("string", Value(), "Nothing")},
                   }),
                   .withenumValues = Dict({{"Mode", Names({"A", "B"})}})});
  // The full first line of the long password: three "p" bytes encode to "cHBw", and 19 such groups
  // cover 57 bytes.
  std::string long_code;
  for (int i = 0; i < 19; ++i) long_code += "cHBw";
  // The defaults are chosen to need conversion: integer 2 becomes "2.0", true becomes "1", -2.5
  // becomes "-2", the unknown name "bogus" becomes the first enumeration name "A", and a null
  // becomes empty text. In a text, "\n" is stored as "|" and "\r" as a blank. An encoded password
  // ends with a line break of its own, hence one more "\r\n" after it than after other values.
  EXPECT_EQ(prefs.FileText(kTime),
            Header(kTime) +
                "#\r\n# \r\n#\r\nName = x\r\n\r\n"
                "#\r\n# Password\r\n#\r\nSecret = cGFzcw==\r\n\r\n\r\n"
                "#\r\n# Long\r\n#\r\nLong_secret = " + long_code + "\r\ncA==\r\n\r\n\r\n"
                "#\r\n# Notes\r\n#\r\nNotes = one |two|three\r\n\r\n"
                "#\r\n# Gain\r\n#\r\nGain = 2.0\r\n\r\n"
                "#\r\n# Flag\r\n#\r\nFlag = 1\r\n\r\n"
                "#\r\n# Mode\r\n#\r\nMode = A\r\n\r\n"
                "#\r\n# Font\r\n#\r\nFont = (('helvetica', 12, 'bold'), {'foreground': 'black'})\r\n\r\n"
                "#\r\n# Mask\r\n#\r\nMask = 0x1F\r\n\r\n"
                "#\r\n# Count\r\n#\r\nCount = -2\r\n\r\n"
                "#\r\n# Nothing\r\n#\r\nEmpty = \r\n\r\n");
  // And every value reads back as its type.
  UserPrefs again({.filename = kPath,
                   .withorder = Names({"Name"}),
                   .withallowedValues = prefs.allowedValues(),
                   .withenumValues = prefs.enumValues()});
  // This store lists only "Name" in its order and still reads the other lines, since reading goes
  // by the entries and the order governs what is written.
  EXPECT_TRUE(again.read_flag());
  EXPECT_EQ(again.Get("Secret"), T("pass"));
  EXPECT_EQ(again.Get("Long secret"), T(long_password));
  // Text does not come back byte for byte: the "\r" of the default was stored as a blank and stays
  // one, while each "|" turns into "\n" again.
  EXPECT_EQ(again.Get("Notes"), T("one \ntwo\nthree"));
  EXPECT_EQ(again.Get("Gain"), Value::Float(2.0));
  // The default was the integer 2, so the kind is checked apart from the number to show that the
  // value went through the float converter.
  EXPECT_TRUE(again.Get("Gain").IsFloat());
  EXPECT_EQ(again.Get("Flag"), Value::Int(1));
  EXPECT_EQ(again.Get("Mode"), T("A"));
  EXPECT_EQ(again.Get("Font"), font);
  EXPECT_EQ(again.Get("Mask"), T("0x1F"));
  EXPECT_EQ(again.Get("Count"), Value::Int(-2));
  // The null default does not survive the round trip; an empty value in the file reads as empty
  // text.
  EXPECT_EQ(again.Get("Empty"), T(""));
}

TEST_F(PrefsFile, ReadsNamesValuesAndSkipsWhatItShould) {
  // Mixes line ends, indentation and blanks around "=" on purpose. The indented comment contains a
  // "=", so it has to be recognised as a comment before the line is split.
  const std::string content =
      "# comment\n"
      "   # indented comment = not a line\n"
      "\n"
      "  Client_info   =   C:\\Velmora\\CLIENTS  \r\n"
      "Level=High\n"
      "Old_thing = gone\n"
      "Undefined = whatever\n"
      "Hidden = 9\n"
      "Level = Low\n";  // a later line wins
  WriteFile(content);
  UserPrefs prefs(Page());
  EXPECT_TRUE(prefs.read_flag());
  EXPECT_EQ(prefs.Get("Client info"), T("C:\\Velmora\\CLIENTS"));
  EXPECT_EQ(prefs.Get("Level"), T("Low"));
  EXPECT_EQ(prefs.Get("Use it"), Value::Int(1));  // default, exactly as the schema gives it
  EXPECT_EQ(prefs.Get("Hidden"), Value::Int(9));  // read though not in order
  EXPECT_FALSE(prefs.Contains("Old thing"));
  EXPECT_FALSE(prefs.Contains("Undefined"));
  EXPECT_EQ(File(), content);  // something was read: nothing written
  // The value keeps every "=" after the first.
  WriteFile("Client_info=x=y = z\n");
  // Only the first "=" separates name and value. For "Client_info=x=y = z" the name is
  // "Client_info" and the rest, "x=y = z", is kept with its inner blanks.
  EXPECT_EQ(UserPrefs(Page()).Get("Client info"), T("x=y = z"));
  // "Hidden" is an integer, so "a=b=c" is invalid; without a reporter that ends the read.
  WriteFile("Hidden = a=b=c\n");
  try {
    UserPrefs failing(Page());
    ADD_FAILURE() << "read an invalid integer";
  } catch (const ValueError& e) {
    // The message names the preference by its comment, "Not in order", and not by its key
    // "Hidden"; the converter's own reason is kept apart in detail().
    EXPECT_EQ(e.message(), "Could not convert \"a=b=c\" to a integer for Not in order");
    EXPECT_EQ(e.detail(), "invalid literal for an integer: 'a=b=c'");
  }
}

TEST_F(PrefsFile, DictionaryOperations) {
  UserPrefs prefs(Page());
  // keys() gives the names of the order, three here, whereas size(), Items() and Contains() also
  // count "Hidden", which makes four.
  EXPECT_EQ(prefs.keys(), (std::vector<std::string>{"Client info", "Use it", "Level"}));
  EXPECT_EQ(prefs.size(), 4u);
  std::vector<std::string> held;
  for (const auto& [name, value] : prefs.Items()) held.push_back(name);
  EXPECT_EQ(held, (std::vector<std::string>{"Client info", "Use it", "Level", "Hidden"}));
  EXPECT_TRUE(prefs.Contains("Hidden"));
  EXPECT_EQ(prefs["Level"], T("Low"));
  // Lookups take the schema's spelling with blanks. The underscore form exists only in the file
  // and is not translated here.
  EXPECT_THROW(prefs.Get("Client_info"), LookupError);
  EXPECT_EQ(prefs.Entry("Level")->comment(), "Level\nof detail");
  // An unknown name gives a null pointer here, while conversion of an unknown name throws, so
  // callers of Entry() have to test the result.
  EXPECT_EQ(prefs.Entry("Nope"), nullptr);
  try {
    prefs.convert_on_read("Nope", T("x"));
    ADD_FAILURE() << "converted";
  } catch (const LookupError& e) {
    EXPECT_EQ(std::string(e.what()), "Unknown preference Nope");
  }
  // Blanks around a number are accepted by the integer converter, so " 12" gives 12.
  EXPECT_EQ(prefs.convert_on_read("Hidden", T(" 12")), Value::Int(12));

  // Other names are held after the schema's, each at its first place.
  prefs.storeOnChange = 0;
  // A name without an entry can be set while storing on change is off. It joins the end of
  // Items(), and setting it again replaces the value without moving it.
  prefs.Set("Extra", T("x"));
  prefs.Set("Level", T("High"));
  prefs.Set("Extra", T("y"));
  held.clear();
  for (const auto& [name, value] : prefs.Items()) held.push_back(name);
  EXPECT_EQ(held, (std::vector<std::string>{"Client info", "Use it", "Level", "Hidden", "Extra"}));
  EXPECT_EQ(prefs["Extra"], T("y"));
  EXPECT_EQ(prefs["Level"], T("High"));
}

TEST_F(PrefsFile, FilesWithoutPreferenceLinesAreRewrittenWithDefaults) {
  // Three ways to have nothing to read: only comments and blank lines, no bytes at all, and only
  // names that are deprecated or have no entry. They all leave the read flag false and lead to a
  // fresh file, which drops the old lines.
  for (const std::string& content :
       {std::string("# only\r\n#  comments\r\n\r\n   \r\n"), std::string(""),
        std::string("Old_thing = 1\r\nUndefined = 2\r\n")}) {
    // Names the content in a failure message, since the three cases share the same checks.
    SCOPED_TRACE(content);
    WriteFile(content);
    UserPrefs prefs(Page());
    EXPECT_FALSE(prefs.read_flag());
    std::string file = File();
    EXPECT_NE(file.find("Client_info = C:\\Velmora\\CLIENTS\r\n"), std::string::npos) << file;
    EXPECT_EQ(file.find("Old_thing"), std::string::npos);
    EXPECT_EQ(file.find("Undefined"), std::string::npos);
  }
}

// A malformed line is an error and not an empty file: construction throws instead of falling back
// to defaults, which would overwrite what the user had.
TEST_F(PrefsFile, LineWithoutEqualsEndsTheReadAndWritesNothing) {
  // The bad line stands between two good ones, so the later checks can tell values read before it
  // from those never reached.
  const std::string content = "Level = High\r\nUse_it 0\r\nClient_info = D:\\x\r\n";
  WriteFile(content);
  try {
    UserPrefs prefs(Page());
    ADD_FAILURE() << "no error";
  } catch (const ParseError& e) {
    EXPECT_EQ(std::string(e.what()), "Could not parse line \"Use_it 0\" in C:\\Prefs\\page.nin.");
  }
  EXPECT_EQ(File(), content);
  // On a live store, values read before the bad line stay set.
  WriteFile("Level = Low\r\n");
  UserPrefs prefs(Page());
  WriteFile(content);
  EXPECT_THROW(prefs.readValuesFromStorage(), ParseError);
  // "Level" comes before the bad line and changes from "Low" to "High". "Client_info = D:\x" comes
  // after it, so the default stays. The read is not undone as a whole.
  EXPECT_EQ(prefs.Get("Level"), T("High"));
  EXPECT_EQ(prefs.Get("Client info"), T("C:\\Velmora\\CLIENTS"));
  EXPECT_EQ(prefs.storeOnChange, 1);  // restored after the failed read
}

// With a reporter, a bad value does not stop the read: it is reported, the default takes its place
// in memory, and the lines after it are still read.
TEST_F(PrefsFile, InvalidStoredValueIsReportedOnceThenTheDefaultIsWritten) {
  WriteFile("Use_it = maybe\r\nLevel = Medium\r\nClient_info = D:\\Data\r\n");
  UserPrefs prefs(Page(Recorder()));
  // One report per bad value, in the order of the lines; the valid "Client_info" line gives none.
  ASSERT_EQ(reports_.size(), 2u);
  EXPECT_EQ(reports_[0].value, T("maybe"));
  EXPECT_EQ(reports_[0].comment, "Use it");
  EXPECT_EQ(reports_[0].allowed, Entry("boolean", Value::Int(1), "Use it"));
  EXPECT_EQ(reports_[0].type, "boolean");
  EXPECT_EQ(reports_[1].value, T("Medium"));
  EXPECT_EQ(reports_[1].allowed, Value::Tuple({T("Low"), T("High")}));  // the enumeration
  EXPECT_EQ(reports_[1].type, "enum");
  EXPECT_EQ(prefs.Get("Use it"), Value::Int(1));
  EXPECT_EQ(prefs.Get("Level"), T("Low"));
  EXPECT_EQ(prefs.Get("Client info"), T("D:\\Data"));
  // Counts as read although two of the three values were replaced, so construction does not
  // rewrite the file and the bad text stays there until store().
  EXPECT_TRUE(prefs.read_flag());
  EXPECT_NE(File().find("maybe"), std::string::npos);  // nothing written yet
  prefs.store();
  EXPECT_NE(File().find("Use_it = 1\r\n"), std::string::npos);
  EXPECT_NE(File().find("Level = Low\r\n"), std::string::npos);
  EXPECT_NE(File().find("Client_info = D:\\Data\r\n"), std::string::npos);
  // Storing converts the defaults that replaced the bad values, so it brings no further report.
  EXPECT_EQ(reports_.size(), 2u);
}

TEST_F(PrefsFile, InvalidStoredValueReportsTheTextExactlyAsStored) {
  // The line is stripped at its ends only; inner blanks, NUL bytes and
  // Windows-1252 bytes reach the reporter unchanged.
  const std::string stored = std::string("ma\0 y\xe9", 6) + "  be";
  // Two blanks before the value and one after it are added here and must be gone from the report,
  // while the two inside "stored" must remain.
  WriteFile("Use_it =  " + stored + " \r\n");
  UserPrefs prefs(Page(Recorder()));
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0].value.AsString(), stored);
}

// When the stored value fails, the default goes through the same converter. If that fails too
// there is nothing left to use, so the error goes to the caller even though a reporter is present.
TEST_F(PrefsFile, InvalidDefaultEndsTheReadAfterOneReport) {
  WriteFile("Count = x\r\n");
  try {
    UserPrefs prefs({.filename = kPath,
                     .withallowedValues = Dict({{"Count", Entry("integer", T("seven"), "Count")}}),
                     .saywhy = Recorder()});
    ADD_FAILURE() << "no error";
  } catch (const ValueError& e) {
    // The two parts describe different values: the message quotes the stored "x", the detail the
    // default "seven" whose conversion failed last.
    EXPECT_EQ(e.message(), "Could not convert \"x\" to a integer for Count");
    EXPECT_EQ(e.detail(), "invalid literal for an integer: 'seven'");
  }
  EXPECT_EQ(reports_.size(), 1u);
}

// A change writes the store's own values without reading the file again, so edits made by others
// since construction are lost.
TEST_F(PrefsFile, StoreOnChangeOnRewritesTheWholeFile) {
  UserPrefs prefs(Page());
  WriteFile("# replaced by hand\r\n");
  prefs.Set("Level", T("High"));
  std::string file = File();
  EXPECT_NE(file.find("Level = High\r\n"), std::string::npos);
  EXPECT_NE(file.find("Client_info = C:\\Velmora\\CLIENTS\r\n"), std::string::npos);
  EXPECT_EQ(file.find("by hand"), std::string::npos);
}

TEST_F(PrefsFile, StoreOnChangeOffWritesOnlyAtStore) {
  UserPrefs prefs(Page());
  const std::string before = File();
  // Set() then changes memory only, so several changes can be collected and written by a single
  // store().
  prefs.storeOnChange = 0;
  prefs.Set("Level", T("High"));
  prefs.Set("Use it", Value::Int(0));
  EXPECT_EQ(File(), before);
  EXPECT_EQ(prefs.Get("Level"), T("High"));
  prefs.store();
  EXPECT_NE(File().find("Use_it = 0\r\n"), std::string::npos);
  EXPECT_NE(File().find("Level = High\r\n"), std::string::npos);
}

// A store class whose class-level values stand in for missing arguments.
class DevicePrefs : public UserPrefs {
 public:
  static UserPrefsClass Class() {
    UserPrefsClass klass;
    klass.name = "DevicePrefs";
    // Entry needs its namespace here: inside the class, the inherited member function Entry()
    // hides the builder of the same name.
    klass.allowedValues = Dict({{"Port", testing::Entry("integer", Value::Int(1), "Port")}});
    klass.order = Names({"Port"});
    klass.storeOnChange = 0;
    return klass;
  }
  // Class() is static, so it can be called before the base is constructed. Values in args win over
  // those of the class, except where they are missing or empty.
  explicit DevicePrefs(const UserPrefsArgs& args) : UserPrefs(Class(), args) {}
};

TEST_F(PrefsFile, ClassLevelValuesAndEmptyArguments) {
  // An empty list and an empty dictionary count as not given, so the order and the entries both
  // come from the class.
  DevicePrefs prefs({.filename = kPath, .withorder = Names({}), .withallowedValues = Dict({})});
  EXPECT_EQ(prefs.keys(), std::vector<std::string>{"Port"});
  EXPECT_EQ(prefs.storeOnChange, 0);
  const std::string before = File();
  // The class-level storeOnChange of 0 is in force, so this leaves the file alone.
  prefs.Set("Port", Value::Int(3));
  EXPECT_EQ(File(), before);
  // Given arguments replace the class-level values.
  DevicePrefs other({.filename = "C:\\Prefs\\other.nin", .withorder = Names({"Baud"}),
                     .withallowedValues = Dict({{"Baud", Entry("integer", Value::Int(9600), "Baud")}})});
  // Class entries are replaced as a whole and not merged: giving "Baud" removes "Port".
  EXPECT_FALSE(other.Contains("Port"));
  EXPECT_NE(drives_.Read("Prefs/other.nin").find("Baud = 9600\r\n"), std::string::npos);
}

TEST_F(PrefsFile, FailedWriteLeavesTheFileAsItWas) {
  UserPrefs prefs(Page());
  // Lets the test place bad values in memory first; the failure then belongs to store() and not to
  // Set().
  prefs.storeOnChange = 0;
  const std::string before = File();
  // A value that fails its storage converter.
  prefs.Set("Use it", T("perhaps"));
  // The conversion error comes before the old file is touched, so its bytes are still there
  // afterwards.
  EXPECT_THROW(prefs.store(), ValueError);
  EXPECT_EQ(File(), before);
  // Puts a valid value back, so that the next failure can only come from the case under test.
  prefs.Set("Use it", Value::Int(1));
  // A line break in a type stored unchanged would end its line early.
  prefs.Set("Client info", T("C:\\a\r\nLevel = High"));
  // Written as it is, this value would give a second line "Level = High" and change another
  // preference at the next read, so storing refuses it.
  EXPECT_THROW(prefs.store(), ValueError);
  EXPECT_EQ(File(), before);
  prefs.Set("Client info", T("C:\\b"));
  // A name of order without an entry.
  UserPrefs broken({.filename = kPath, .withorder = Names({"Client info", "Ghost"}),
                    .withallowedValues = prefs.allowedValues(), .withenumValues = prefs.enumValues()});
  try {
    // The store could be constructed because the file exists and is readable; the missing entry
    // for "Ghost" matters only when the order is walked for writing.
    broken.store();
    ADD_FAILURE() << "stored";
  } catch (const LookupError& e) {
    EXPECT_EQ(std::string(e.what()), "Unknown preference Ghost");
  }
  EXPECT_EQ(File(), before);
  EXPECT_FALSE(std::filesystem::exists(drives_.c() / "Prefs" / "page.nin.tmp"));
}

// Every file system call of a preference-file write fails in turn (once and
// from then on with EIO, ENOSPC and EACCES, as a short write, as a crash),
// both for store() over an existing file and for the first write that
// construction makes: the file is its complete old or complete new content
// (or still missing), a failure reaches the caller, and the next write leaves
// no "<file>.tmp" behind.
TEST_F(PrefsFile, FileSystemFaultsDuringWriteLeaveOldOrNewFile) {
  const std::filesystem::path dir = drives_.c() / "Prefs";
  // Both expected contents are computed here before any fault is active, so the checks compare
  // against files from undisturbed writes.
  std::string before, after;
  {
    UserPrefs prefs(Page());
    before = WithFixedTime(File());
    prefs.storeOnChange = 0;
    prefs.Set("Level", T("High"));
    after = WithFixedTime(prefs.FileText(kTime));
  }
  // If both contents were the same, a check for "old or new" could not detect anything.
  ASSERT_NE(before, after);
  std::unique_ptr<UserPrefs> prefs;
  int tried = velmora::testing::RunFaultLoop(
      "preference file store",
      {.setup =
           [&] {
             // Starts each run from an empty folder, so a file left by the previous fault cannot
             // affect the next one. The store built here writes the old content, and only then is
             // the new level set in memory.
             std::filesystem::remove_all(dir);
             std::filesystem::create_directories(dir);
             prefs = std::make_unique<UserPrefs>(Page());
             prefs->storeOnChange = 0;
             prefs->Set("Level", T("High"));
           },
       .op =
           [&] {
             prefs->store();
             return true;
           },
       .check =
           [&](const velmora::testing::FaultRun& run) {
             std::string now = WithFixedTime(File());
             // Reported success requires the new content. After a failure either version is
             // accepted, because the fault may have come after the new file was in place, but a
             // mixture is not.
             if (run.reported_success) EXPECT_EQ(now, after);
             else EXPECT_TRUE(now == before || now == after) << now;
           },
       .recover =
           [&] {
             // Repeats the write without faults on the same store object, which must still be
             // usable after its failed attempt.
             prefs->store();
             EXPECT_EQ(WithFixedTime(File()), after);
             EXPECT_EQ(velmora::testing::FilesUnder(dir), std::vector<std::string>{"page.nin"});
           }});
  tried += velmora::testing::RunFaultLoop(
      "preference file created by construction",
      {.setup =
           [&] {
             std::filesystem::remove_all(dir);
             std::filesystem::create_directories(dir);
           },
       .op =
           [&] {
             // Construction is the operation under test here, so the store is local and is gone
             // again before the check.
             UserPrefs created(Page());
             return true;
           },
       .check =
           [&](const velmora::testing::FaultRun& run) {
             // There is no older version in this loop. A file that exists has to be complete, and
             // a missing one is acceptable only if the failure was reported.
             if (FileExists()) EXPECT_EQ(WithFixedTime(File()), before);
             else EXPECT_FALSE(run.reported_success);
           },
       .recover =
           [&] {
             // Either creates the missing file or reads the complete one; both ways must end with
             // the default content and no temporary file.
             UserPrefs created(Page());
             EXPECT_EQ(WithFixedTime(File()), before);
             EXPECT_EQ(velmora::testing::FilesUnder(dir), std::vector<std::string>{"page.nin"});
           }});
  // Guards against loops that pass because they injected hardly any fault; the total covers both
  // loops.
  EXPECT_GT(tried, 40);
}

TEST_F(PrefsFile, UnwritableFileEndsConstruction) {
  EXPECT_THROW(UserPrefs({.filename = "C:\\NoSuchFolder\\page.nin",
                          .withorder = Names({"A"}),
                          .withallowedValues = Dict({{"A", Entry("string", T(""), "A")}})}),
               platform::FileError);
}

TEST_F(PrefsFile, LongPasswordsSpanLinesAndReadBack) {
  UserPrefsArgs args{.filename = kPath,
                     .withorder = Names({"Secret", "Other"}),
                     .withallowedValues = Dict({{"Secret", Entry("password", T(""), "Secret")},
                                                {"Other", Entry("string", T("o"), "Other")}})};
  // Long enough for four encoded lines: three of 57 bytes make 171, and the remaining 29 bytes go
  // to the last line.
  const std::string secret(200, 's');
  {
    UserPrefs prefs(args);
    // Storing on change is on by default, so this rewrites the file, and the second store can read
    // the password without a call to store().
    prefs.Set("Secret", T(secret));
  }
  // The three line breaks are the end of the encoding, the end of the value's line and the blank
  // line between blocks.
  EXPECT_NE(File().find("\r\n\r\n\r\n#\r\n# Other"), std::string::npos);
  UserPrefs again(args);
  EXPECT_EQ(again.Get("Secret"), T(secret));
  // A hand-written line right after the encoding is a line of its own.
  WriteFile("Secret = cGFzcw==\r\nOther = x\r\n");
  UserPrefs edited(args);
  EXPECT_EQ(edited.Get("Secret"), T("pass"));
  EXPECT_EQ(edited.Get("Other"), T("x"));
}

TEST_F(PrefsFile, HostileFilesAreBounded) {
  UserPrefsArgs args = Page(Recorder());
  // 100,000 lines.
  std::string many;
  for (int i = 0; i < 50000; ++i) many += "# c\r\nLevel = High\r\n";
  WriteFile(many);
  EXPECT_EQ(UserPrefs(args).Get("Level"), T("High"));
  // A 1 MB value with NUL bytes, kept as it is and written back.
  std::string big(1 << 20, 'v');
  // A NUL near the start would cut the value to 10 bytes if any step handled it as a C string.
  big[10] = '\0';
  WriteFile("Client_info = " + big + "\r\n");
  {
    UserPrefs prefs(args);
    EXPECT_EQ(prefs.Get("Client info").AsString(), big);
    prefs.store();
  }
  EXPECT_NE(File().find("Client_info = " + big + "\r\n"), std::string::npos);
  // A 1 MB line without "=" ends the read with the parse error.
  WriteFile(std::string(1 << 20, 'x') + "\r\n");
  // The variable needs a name: the statement "UserPrefs(args);" would declare a new variable
  // called args instead of constructing a store from it.
  EXPECT_THROW(UserPrefs prefs(args), ParseError);
  // Invalid base64 and a 1 MB number take the report path.
  reports_.clear();
  WriteFile("Use_it = " + std::string(1 << 20, '9') + "\r\n");
  UserPrefs numbers(args);
  // A switch takes an integer of any length and keeps only whether it is zero, so a million nines
  // give 1.
  EXPECT_EQ(numbers.Get("Use it"), Value::Int(1));  // non-zero
  // The default is 1 as well, so the value alone proves little; the absence of reports shows that
  // the number was converted and not replaced.
  EXPECT_TRUE(reports_.empty());
}

TEST_F(PrefsFile, InvalidPasswordTakesTheReportPath) {
  // Base64 text comes in groups of four characters. "YQ" lacks its padding, as "YQ==" would be the
  // complete form, so decoding fails and the empty default is used.
  WriteFile("Secret = YQ\r\n");
  UserPrefs prefs({.filename = kPath,
                   .withallowedValues = Dict({{"Secret", Entry("password", T(""), "Secret")}}),
                   .saywhy = Recorder()});
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0].value, T("YQ"));
  EXPECT_EQ(prefs.Get("Secret"), T(""));
}

TEST(PrefsHome, StoreWithoutFileUsesTheHomeFile) {
#ifdef _WIN32
  GTEST_SKIP() << "on Windows the preference stores live in the registry, not in a home file";
#endif
  velmora::testing::TempDrives drives;
  const char* old_home = std::getenv("HOME");
  // Copied at once, since changing the environment may invalidate the pointer that getenv
  // returned. Afterwards old_home serves only to tell whether the variable was set.
  std::string saved = old_home ? old_home : "";
  velmora::testing::SetEnv("HOME", drives.root().string());
  {
    UserPrefs prefs({.withorder = Names({"A"}),
                     .withallowedValues = Dict({{"A", Entry("string", T("x"), "A")}})});
    // Without a filename the store's class name makes the file name, so a derived store gets a
    // home file of its own.
    EXPECT_EQ(prefs.storage_name(), drives.root().string() + "/.UserPrefs");
    EXPECT_TRUE(std::filesystem::exists(drives.root() / ".UserPrefs"));
    DevicePrefs device({});
    EXPECT_EQ(device.storage_name(), drives.root().string() + "/.DevicePrefs");
    velmora::testing::UnsetEnv("HOME");
    // With neither a filename nor a home folder there is no place to store, and construction
    // throws instead of picking one.
    EXPECT_THROW(UserPrefs(UserPrefsArgs{}), Error);
  }
  // If the variable was not set before the test, nothing needs restoring, because it has already
  // been removed above.
  if (old_home) velmora::testing::SetEnv("HOME", saved);
}

// A registry held in memory, shared by every storage the factory makes.
struct FakeRegistry {
  std::vector<std::string> opened;
  std::string key_default;
  // Kept beside the map because a map sorts its names: "Gain" would come before "Input Source"
  // there.
  std::vector<std::string> order;  // subkeys in creation order
  std::map<std::string, std::pair<std::string, Value>> subkeys;  // description, default value
  // One name per write, repeats included, so a test can tell a single changed subkey from a full
  // rewrite.
  std::vector<std::string> writes;
};

// Holds only a reference, so what one store writes is still there for the next, and the registry
// has to outlive the storages made for it.
class FakeRegistryStorage : public RegistryStorage {
 public:
  explicit FakeRegistryStorage(FakeRegistry& reg) : reg_(reg) {}
  void OpenKey(const std::string& key_name) override { reg_.opened.push_back(key_name); }
  std::vector<std::string> SubKeyNames() override { return reg_.order; }
  // Uses at(), which throws for an unknown name, so a read of a subkey that does not exist cannot
  // silently create it.
  Value ReadDefaultValue(const std::string& name) override { return reg_.subkeys.at(name).second; }
  void SetKeyDefaultValue(const std::string& text) override { reg_.key_default = text; }
  void WritePreference(const std::string& name, const std::string& description,
                       const std::string& text) override {
    // The name joins the order list only on its first write. The check has to come before the
    // assignment below, which would create the map entry.
    if (!reg_.subkeys.count(name)) reg_.order.push_back(name);
    reg_.subkeys[name] = {description, Value::Text(text)};
    reg_.writes.push_back(name);
  }

 private:
  FakeRegistry& reg_;
};

// The filename "registry" in Args() selects registry storage in place of a file, and the factory
// installed here supplies the fake.
class RegistryBacked : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = SetRegistryStorageFactory([this] { return std::make_unique<FakeRegistryStorage>(reg_); });
  }
  // The installed factory captures this, so it must be replaced before the fixture is destroyed; a
  // later store would otherwise use a dead registry.
  void TearDown() override { SetRegistryStorageFactory(previous_); }
  UserPrefsArgs Args() {
    return {.filename = "registry",
            .withorder = Names({"Input Source", "Gain"}),
            .withallowedValues = Dict({{"Input Source", Entry("string", T("A"), "Input source")},
                                       {"Gain", Entry("float", Value::Int(2), "Gain")}})};
  }
  FakeRegistry reg_;
  RegistryStorageFactory previous_;
};

TEST_F(RegistryBacked, FirstUseWritesEveryNameThenReadsThem) {
  {
    UserPrefs prefs(Args());
    EXPECT_EQ(prefs.storage_name(), "registry");
    EXPECT_EQ(prefs.registry_key_name(), "HKEY_CURRENT_USER\\Software\\Quillbay");
    // The registry had no subkeys, so the values were written from the defaults and none was read.
    EXPECT_FALSE(prefs.read_flag());
  }
  EXPECT_EQ(reg_.opened, std::vector<std::string>{"HKEY_CURRENT_USER\\Software\\Quillbay"});
  EXPECT_THAT(reg_.key_default, ::testing::StartsWith("Last updated "));
  EXPECT_EQ(reg_.order, (std::vector<std::string>{"Input Source", "Gain"}));  // spaces stay
  EXPECT_EQ(reg_.subkeys["Gain"], std::make_pair(std::string("Gain"), T("2.0")));
  // Changes the registry behind the store's back, so the next store can get 3.5 only by reading it
  // and not from its default of 2.
  reg_.subkeys["Gain"].second = T("3.5");
  reg_.writes.clear();
  UserPrefs prefs(Args());
  EXPECT_TRUE(prefs.read_flag());
  EXPECT_EQ(prefs.Get("Gain"), Value::Float(3.5));
  EXPECT_TRUE(reg_.writes.empty());
  // Store on change writes the one subkey.
  prefs.Set("Input Source", T("B"));
  // Unlike a file, which is rewritten whole, the registry receives only the changed preference.
  EXPECT_EQ(reg_.writes, std::vector<std::string>{"Input Source"});
}

TEST_F(RegistryBacked, UnknownSubkeyEndsTheRead) {
  // A name without an entry is skipped in a file but ends a registry read with an error.
  reg_.order = {"Stale"};
  reg_.subkeys["Stale"] = {"", T("x")};
  try {
    UserPrefs prefs(Args());
    ADD_FAILURE() << "read";
  } catch (const LookupError& e) {
    EXPECT_EQ(std::string(e.what()), "Unknown preference Stale");
  }
}

TEST(RegistryMissing, NoFactoryIsAClearError) {
  // Removes the factory for the whole process and keeps the earlier one, which is put back after
  // the check so that other tests are not affected.
  RegistryStorageFactory previous = SetRegistryStorageFactory(nullptr);
  try {
    UserPrefs prefs({.filename = "registry"});
    ADD_FAILURE() << "constructed";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "Registry storage is not available on this system");
  }
  SetRegistryStorageFactory(previous);
}

TEST(SchemaShape, AByteAndAUnicodeKeyOfOneNameCountOnceTheFirstOne) {
  velmora::testing::TempDrives drives;
  Value allowed = Value::NewDict();
  allowed.DictSet(T("A"), Entry("integer", Value::Int(1), "first"));
  // A tuple with one part is refused as an entry, as MalformedEntriesAreClearErrors shows.
  // Construction succeeds here only because the second key for "A" is passed over before its value
  // is looked at.
  allowed.DictSet(Value::Bytes("A"), Value::Tuple({T("string")}));  // never taken apart
  // A byte key with no text twin is an ordinary entry and is found under the text name "B".
  allowed.DictSet(Value::Bytes("B"), Entry("integer", Value::Int(2), "b"));
  UserPrefs prefs({.filename = "C:\\p.nin", .withorder = Names({"A", "B"}), .withallowedValues = allowed});
  ASSERT_EQ(prefs.size(), 2u);
  EXPECT_EQ(prefs.Items()[0].first, "A");
  EXPECT_EQ(prefs["A"], Value::Int(1));
  EXPECT_EQ(prefs.Entry("A")->comment(), "first");
  EXPECT_EQ(prefs["B"], Value::Int(2));
}

// An enumeration named twice (a byte and a Unicode key) is the first one;
// names that sort before it, and keys added to the schema after the store
// was built, change nothing.
TEST(SchemaShape, AnEnumerationNamedTwiceIsTheFirstOne) {
  velmora::testing::TempDrives drives;
  drives.Write("p.nin", "Mode = B\r\nLevel = Low\r\n");
  Value enums = Value::NewDict();
  enums.DictSet(Value::Bytes("Mode"), Names({"A", "B"}));
  enums.DictSet(T("Mode"), Names({"C"}));
  enums.DictSet(T("Level"), Names({"Low", "High"}));
  enums.DictSet(T("AAA"), Names({"B"}));
  // The default of "Level" is "High" while the file says "Low", so the check below can tell a
  // value that was read from a fallback.
  const Value allowed = Dict({{"Mode", Entry("enum", T("A"), "Mode")}, {"Level", Entry("enum", T("High"), "Level")}});
  std::vector<std::string> reports;
  UserPrefs prefs({.filename = "C:\\p.nin",
                   .withorder = Names({"Mode", "Level"}),
                   .withallowedValues = allowed,
                   .withenumValues = enums,
                   .saywhy = [&](const Value& v, const std::string&, const Value&, const std::string&) {
                     reports.push_back(v.DebugString());
                   }});
  EXPECT_EQ(prefs["Mode"], T("B"));
  EXPECT_EQ(prefs["Level"], T("Low"));
  EXPECT_TRUE(reports.empty());
  for (int i = 0; i < 100; ++i) enums.DictSet(T("Later " + std::to_string(i)), Names({"Z"}));
  // The first enumeration, "A" and "B", still decides after a hundred additions: "A" passes, "C"
  // from the second one fails, and an enumeration added later is unknown to the store.
  EXPECT_EQ(prefs.valueToEnum("Mode", T("A"), 0), T("A"));
  EXPECT_THROW(prefs.valueToEnum("Mode", T("C"), 0), ValueError);
  EXPECT_THROW(prefs.valueToEnum("Later 1", T("Z"), 0), ValueError);
}

// The store keeps each entry's parts without copying them; a list entry
// changed, or an entry replaced in the schema, after the store was built
// leaves the store's view of it as it was.
TEST(SchemaShape, EntriesKeepTheirPartsWhenTheSchemaChangesLater) {
  velmora::testing::TempDrives drives;
  // An entry may be a list as well as a tuple. A list can be changed in place, which makes it the
  // harder case for a store that keeps parts without copying them.
  Value list_entry = Value::List({T("integer"), Value::Int(7), T("a list entry")});
  Value allowed = Dict({{"L", list_entry},
                        {"N", Value::Tuple({T("string"), T("x"), Value::Int(42)})},
                        {"T", Entry("string", T("a default longer than sixteen bytes"), "a tuple entry")}});
  UserPrefs prefs({.filename = "C:\\p.nin", .withorder = Names({"L", "N", "T"}), .withallowedValues = allowed});
  list_entry.MutableItems() = {T("float"), Value::Float(1.5), T("changed")};
  allowed.DictSet(T("T"), Entry("integer", Value::Int(0), "replaced"));
  // Drops the test's own hold on the schema, so the parts checked below have to be kept alive by
  // the store.
  allowed = Value();
  EXPECT_EQ(prefs.Entry("L")->type(), "integer");
  EXPECT_EQ(prefs.Entry("L")->comment(), "a list entry");
  EXPECT_EQ(prefs.Entry("L")->default_value(), Value::Int(7));
  EXPECT_EQ(prefs.Entry("N")->comment(), "42");  // not a text: its text form
  EXPECT_EQ(prefs.Entry("T")->default_value(), T("a default longer than sixteen bytes"));
  EXPECT_EQ(prefs.Entry("T")->comment(), "a tuple entry");
  // Written with the parts it was built with.
  prefs.store();
  const std::string file = drives.Read("p.nin");
  EXPECT_NE(file.find("# a list entry\r\n#\r\nL = 7\r\n"), std::string::npos) << file;
  EXPECT_NE(file.find("# 42\r\n#\r\nN = x\r\n"), std::string::npos) << file;
}

TEST(SchemaShape, MalformedEntriesAreClearErrors) {
  velmora::testing::TempDrives drives;
  // Three wrong shapes: an entry with a type but no default or comment, an order that is a text
  // instead of a list, and allowed values given as a list instead of a dictionary. Construction
  // refuses them with Error.
  EXPECT_THROW(UserPrefs({.filename = "C:\\p.nin", .withallowedValues = Dict({{"A", Value::Tuple({T("string")})}})}),
               Error);
  EXPECT_THROW(UserPrefs({.filename = "C:\\p.nin", .withorder = T("A")}), Error);
  EXPECT_THROW(UserPrefs({.filename = "C:\\p.nin", .withallowedValues = Names({"A"})}), Error);
}

}  // namespace
}  // namespace velmora::prefs
