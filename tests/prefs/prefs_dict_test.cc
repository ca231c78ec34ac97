/*
 * Runs PrefsDict and its helpers against real files on a temporary C: drive. A pickled schema from
 * the test data goes into the defaults directory and page files into the settings directory; the
 * tests then compare the returned dictionary, the rewritten page files and the error messages that
 * were shown. Messages are collected through a replaceable display function, which is global like
 * the ignore-errors flag, so the fixture sets both before a test and resets them after it. The
 * cases cover key order, bridged names, locked names, extra enumeration entries, transfers from
 * older device files and malformed schemas.
 */
#include "prefs/prefs_dict.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "support/host_files.h"
#include "support/temp_drives.h"

namespace velmora::prefs {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The first two paths are what PrefsDict is given, the next two name the same directories relative
// to the host folder that stands for C:. Each pair has to be changed together.
const char kSettings[] = "C:\\Velmora\\Preferences\\Settings";
const char kDefaults[] = "C:\\Velmora\\BIN\\SETTINGS\\";
const char kSettingsDir[] = "Velmora/Preferences/Settings";
const char kDefaultsDir[] = "Velmora/BIN/SETTINGS";

std::string Fixture(const std::string& name) { return velmora::testing::ReadTestData("prefs/" + name); }

Value T(const std::string& s) { return Value::Text(s); }
Value I(int64_t i) { return Value::Int(i); }

// The settings of the main fixture when every page holds its defaults: pages
// in the schema's order 02Display, 01General, 03Devices, "Shared" from
// 01General. `text` makes the schema's texts (byte texts in main_bytes).
std::vector<std::pair<std::string, Value>> MainDefaults(const std::function<Value(std::string)>& text) {
  // A vector of pairs is used so that a comparison also checks the order of keys. Shared comes
  // first because 02Display introduces it, though its value is the one from 01General.
  return {{"Shared", text("from general")},
          {"Font", Value::Tuple({text("Helvetica"), I(10)})},
          {"Colour", text("#FF0000")},
          {"Client_info", text("C:\\Velmora\\CLIENTS")},
          {"Mode", text("fast")},
          {"Level", I(3)},
          {"Archive_path", text("C:\\Velmora\\ARCHIVES")},
          {"Hidden_rate", Value::Float(2.5)},
          {"Game_comm", I(1)},
          {"ProComp", I(0)},
          {"ProCompProtocol", text("v2")},
          {"Input_Source", text("EEG")},
          {"DisplayMode", I(0)},
          {"Amp", text("A1")}};
}

std::vector<std::pair<std::string, Value>> Pairs(const Value& dict) {
  std::vector<std::pair<std::string, Value>> out;
  // Keys become plain strings, so schemas with byte texts and with ordinary texts can be held
  // against the same names. The values keep their kind.
  for (const auto& [k, v] : dict.Dict().items()) out.emplace_back(k.AsString(), v);
  return out;
}

// Holds the temporary drive and the messages shown so far. A test installs a schema, writes the
// page files it needs, and calls Run; page files it leaves out are created by PrefsDict.
class PrefsDictTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The flag is global to the process, so a value left by another test would silence the reports
    // counted here.
    IgnoreErrors(0);
    // Installing a display function returns the former one, which is kept for TearDown. The lambda
    // captures this fixture, so it must not stay installed after the fixture is gone.
    previous_ = SetConfigurationErrorShower([this](const std::string& title, const std::string& text) {
      EXPECT_EQ(title, "Configuration Error");
      shown_.push_back(text);
    });
    std::filesystem::create_directories(drives_.c() / kSettingsDir);
    std::filesystem::create_directories(drives_.c() / kDefaultsDir);
  }
  void TearDown() override {
    SetConfigurationErrorShower(previous_);
    IgnoreErrors(0);
  }

  void InstallSchema(const std::string& fixture) {
    drives_.Write(std::string(kDefaultsDir) + "/prefdict.pkl", Fixture(fixture));
  }
  void WritePage(const std::string& file, const std::string& text) {
    drives_.Write(std::string(kSettingsDir) + "/" + file, text);
  }
  std::string Page(const std::string& file) const {
    return drives_.Read(std::string(kSettingsDir) + "/" + file);
  }
  bool PageExists(const std::string& file) const {
    return std::filesystem::exists(drives_.c() / kSettingsDir / file);
  }
  // PrefsDict over the installed schema and the settings directory.
  PrefsDictArgs Args() const {
    return {.deffile = "prefdict.pkl", .basepath = kSettings, .deffilebase = kDefaults};
  }
  // For tests that expect settings. On a missing result it records a failure and returns an empty
  // dictionary, so the caller can go on without reading an empty optional.
  Value Run(const PrefsDictArgs& args) {
    std::optional<Value> settings = PrefsDict(args);
    if (!settings) {
      ADD_FAILURE() << "PrefsDict returned nothing";
      return Value::NewDict();
    }
    return *settings;
  }
  static Value Get(const Value& settings, const std::string& name) {
    const Value* v = settings.DictGet(T(name));
    // A missing name yields a marker text, so the comparison fails with the name in its output
    // instead of following a null pointer.
    return v ? *v : T("<missing " + name + ">");
  }

  velmora::testing::TempDrives drives_;
  std::vector<std::string> shown_;
  ErrorMessageShower previous_;
};

TEST_F(PrefsDictTest, EveryProtocolGivesEveryPageInSchemaOrderAndCreatesMissingFiles) {
  struct Case {
    const char* fixture;
    bool byte_texts;
  };
  for (const Case& c : {Case{"main.p0.pkl", false}, Case{"main.p1.pkl", false},
                        Case{"main.p2.pkl", false}, Case{"main_crlf.p0.pkl", false},
                        Case{"main_bytes.p0.pkl", true}, Case{"main_bytes.p1.pkl", true},
                        Case{"main_bytes.p2.pkl", true}}) {
    SCOPED_TRACE(c.fixture);
    // Files written by the previous case would be read as existing pages; removing them makes each
    // fixture create its own.
    for (const char* f : {"general.nin", "display.nin", "devs.nin"})
      std::filesystem::remove(drives_.c() / kSettingsDir / f);
    InstallSchema(c.fixture);
    // The defaults keep the text kind of the schema, so the expected values must be built as bytes
    // for the main_bytes fixtures.
    auto text = [&](std::string s) { return c.byte_texts ? Value::Bytes(s) : Value::Text(s); };
    Value settings = Run(Args());
    EXPECT_EQ(Pairs(settings), MainDefaults(text));
    EXPECT_TRUE(shown_.empty());
    // The missing page files now hold their defaults, in their order only.
    EXPECT_THAT(Page("general.nin"), HasSubstr("#\r\n# Client data directory\r\n#\r\n"
                                               "Client_info = C:\\Velmora\\CLIENTS\r\n\r\n"));
    // Hidden_rate has a default and appears in the result, but it is not in the page's order and
    // so is left out of the file.
    EXPECT_THAT(Page("general.nin"), Not(HasSubstr("Hidden_rate")));
    // The comment of this setting contains a line break, and each of its lines gets its own #
    // prefix.
    EXPECT_THAT(Page("devs.nin"), HasSubstr("# Input\r\n# source\r\n#\r\nInput_Source = EEG\r\n"));
    EXPECT_THAT(Page("display.nin"), HasSubstr("Font = ('Helvetica', 10)\r\n"));
  }
}

TEST_F(PrefsDictTest, BasepathWithOrWithoutBackslashNamesTheSameFiles) {
  InstallSchema("main.p2.pkl");
  WritePage("general.nin", "Level = 7\r\n");
  // A missing separator must be supplied and a present one not doubled. Level is stored as 7 while
  // its default is 3, so a wrongly joined path would show up as 3.
  for (const std::string& basepath : {std::string(kSettings), std::string(kSettings) + "\\"}) {
    SCOPED_TRACE(basepath);
    PrefsDictArgs args = Args();
    args.basepath = basepath;
    EXPECT_EQ(Get(Run(args), "Level"), I(7));
  }
  // The defaults directory is joined the same way.
  PrefsDictArgs args = Args();
  args.deffilebase = "C:\\Velmora\\BIN\\SETTINGS";
  EXPECT_EQ(Get(Run(args), "Level"), I(7));
}

TEST_F(PrefsDictTest, EmptyBasepathLeavesFileNamesRelativeToTheWorkingDirectory) {
  const std::filesystem::path work = drives_.root() / "work";
  std::filesystem::create_directories(work);
  // The schema and the page file both lie in the working directory, because both base paths are
  // left empty in this test.
  velmora::testing::WriteHostFile(work / "prefdict.pkl", Fixture("main.p1.pkl"));
  velmora::testing::WriteHostFile(work / "general.nin", "Level = 9\n");
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(work);
  std::optional<Value> settings = PrefsDict("prefdict.pkl");  // basepath and deffilebase empty
  // The working directory belongs to the whole process. It is restored before the ASSERT below,
  // which would leave the function on failure.
  std::filesystem::current_path(before);
  ASSERT_TRUE(settings);
  EXPECT_EQ(Get(*settings, "Level"), I(9));
  EXPECT_TRUE(std::filesystem::exists(work / "devs.nin"));
  EXPECT_TRUE(std::filesystem::exists(work / "display.nin"));
}

TEST_F(PrefsDictTest, SchemaOfOnlyVersionGivesAnEmptyDictionary) {
  for (const char* fixture : {"only_version.p0.pkl", "only_version.p1.pkl", "only_version.p2.pkl"}) {
    SCOPED_TRACE(fixture);
    InstallSchema(fixture);
    EXPECT_TRUE(Run(Args()).Dict().empty());
  }
  // With no pages in the schema there is nothing to create, so the settings directory stays empty
  // after all three runs.
  EXPECT_TRUE(std::filesystem::is_empty(drives_.c() / kSettingsDir));
}

TEST_F(PrefsDictTest, BridgingDecidesHowNamesWithSpacesAreKeyed) {
  InstallSchema("main.p2.pkl");
  // The file spells the name with an underscore in both runs. Bridging affects only the keys of
  // the result: Input_Source when it is on, Input Source when bridgewords is 0.
  WritePage("devs.nin", "Input_Source = HEG\r\n");
  Value bridged = Run(Args());
  EXPECT_EQ(Get(bridged, "Input_Source"), T("HEG"));
  EXPECT_EQ(bridged.DictGet(T("Input Source")), nullptr);

  PrefsDictArgs args = Args();
  args.bridgewords = 0;
  Value plain = Run(args);
  EXPECT_EQ(Get(plain, "Input Source"), T("HEG"));
  EXPECT_EQ(Get(plain, "Client info"), T("C:\\Velmora\\CLIENTS"));
  EXPECT_EQ(plain.DictGet(T("Input_Source")), nullptr);
}

TEST_F(PrefsDictTest, LimitationsLockOnlyNamesThatTheirPageDefines) {
  InstallSchema("main.p0.pkl");
  // "seven" fails the integer type unless Level is locked; a locked value is
  // the stored text, unconverted.
  WritePage("general.nin", "Level = seven\r\n");
  struct Case {
    const char* name;
    Value limitations;
    Value level;
    size_t reports;
  };
  // Builds the usual shape of limitations, a dictionary from a page name to a list of setting
  // names.
  auto limits = [](const std::string& page, std::vector<std::string> names) {
    Value d = Value::NewDict();
    ValueVector items;
    for (auto& n : names) items.push_back(T(n));
    d.DictSet(T(page), Value::List(items));
    return d;
  };
  // The page is named without its number, so General matches 01General while the whole key does
  // not. Listed names that the page lacks, such as Not defined, are ignored. When the lock
  // applies, Level comes back as the text seven with no report; otherwise conversion fails, the
  // default 3 is taken and one report is shown.
  const Case cases[] = {
      {"page name matches", limits("General", {"Level", "Not defined"}), T("seven"), 0},
      {"as a byte text", [&] {
         Value d = Value::NewDict();
         d.DictSet(Value::Bytes("General"), Value::Tuple({Value::Bytes("Level")}));
         return d;
       }(), T("seven"), 0},
      {"whole page key", limits("01General", {"Level"}), I(3), 1},
      {"other page", limits("Display", {"Level"}), I(3), 1},
      {"no such page", limits("Nowhere", {"Level"}), I(3), 1},
      {"name not listed", limits("General", {"Mode"}), I(3), 1},
      {"none", Value(), I(3), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Messages pile up over the life of the fixture, so each case has to start from an empty list
    // for its count to hold.
    shown_.clear();
    PrefsDictArgs args = Args();
    args.limitations = c.limitations;
    EXPECT_EQ(Get(Run(args), "Level"), c.level);
    EXPECT_EQ(shown_.size(), c.reports);
  }
}

TEST_F(PrefsDictTest, LimitationsOfTheWrongShapeAreRefused) {
  InstallSchema("main.p2.pkl");
  // Two wrong shapes are tried: a text where the dictionary belongs, and a dictionary whose names
  // are a bare text instead of a list or tuple.
  for (const Value& bad : {T("General"), [] {
                             Value d = Value::NewDict();
                             d.DictSet(T("General"), T("Level"));
                             return d;
                           }()}) {
    SCOPED_TRACE(bad.DebugString());
    PrefsDictArgs args = Args();
    args.limitations = bad;
    EXPECT_THROW(PrefsDict(args), Error);
  }
}

TEST_F(PrefsDictTest, ExtrasAreAppendedOnlyWhenAllowedAndOnlyOnTheirPage) {
  InstallSchema("main.p2.pkl");
  // 01General's extras give Mode ("fast", "slow") a third entry "turbo"; they
  // also name Amp, whose enumeration lives on 03Devices and keeps two entries.
  struct Case {
    const char* mode_stored;
    int allowextra;
    Value mode;
    std::vector<std::string> reported;
  };
  // A stored value may be an entry or its index, counted from 0. With turbo appended the entries
  // are fast, slow, turbo, so both 2 and -1 pick turbo. Without it -1 picks slow, and the text
  // turbo is refused in favour of fast. Amp has indices 0 and 1 in all cases, so its 2 is reported
  // and becomes A1.
  const Case cases[] = {
      {"turbo", 1, T("turbo"), {"Amp: 2"}},
      {"2", 1, T("turbo"), {"Amp: 2"}},
      {"-1", 1, T("turbo"), {"Amp: 2"}},
      {"turbo", 0, T("fast"), {"Mode: turbo", "Amp: 2"}},
      {"-1", 0, T("slow"), {"Amp: 2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode_stored) + " allowextra " + std::to_string(c.allowextra));
    shown_.clear();
    WritePage("general.nin", std::string("Mode = ") + c.mode_stored + "\r\n");
    WritePage("devs.nin", "Amp = 2\r\n");
    PrefsDictArgs args = Args();
    args.allowextra = c.allowextra;
    Value settings = Run(args);
    EXPECT_EQ(Get(settings, "Mode"), c.mode);
    EXPECT_EQ(Get(settings, "Amp"), T("A1"));
    std::vector<std::string> expected;
    // Splits the short form into setting and value: in "Mode: turbo" the colon is at 4, and
    // skipping it and the blank starts the value at 6. The full message names the setting by its
    // comment, not by its key.
    for (const std::string& r : c.reported) {
      const size_t colon = r.find(':');
      const std::string comment = r.substr(0, colon) == "Mode" ? "Training mode" : "Amplifier";
      expected.push_back("Error in configuration\n" + r.substr(colon + 2) + " is invalid for " +
                         comment + "\nPlease fix");
    }
    // The order counts too: Mode on 01General is reported before Amp on 03Devices.
    EXPECT_EQ(shown_, expected);
  }
}

TEST_F(PrefsDictTest, NameOnTwoPagesTakesTheValueOfThePageVisitedLater) {
  InstallSchema("main.p1.pkl");
  WritePage("display.nin", "Shared = from the display file\r\n");
  WritePage("general.nin", "Shared = from the general file\r\n");
  // 01General comes after 02Display in the schema's own order.
  Value settings = Run(Args());
  EXPECT_EQ(Get(settings, "Shared"), T("from the general file"));
  // Overwriting a key replaces its value but leaves its position, so Shared still leads the
  // dictionary.
  EXPECT_EQ(Pairs(settings).front().first, "Shared");  // where 02Display put it
}

TEST_F(PrefsDictTest, DisplayModeTransferRewritesDevsNinButNotTheResult) {
  InstallSchema("main.p2.pkl");
  // Both files give both names with different values, so it can be seen which one moves. With
  // mergeold 2 DisplayMode goes from devs.ninx to devs.nin, and Game_comm stays 2 in spite of the
  // 8 in the source.
  WritePage("devs.nin", "Game_comm = 2\r\nDisplayMode = 3\r\n");
  WritePage("devs.ninx", "DisplayMode = 5\r\nGame_comm = 8\r\n");
  PrefsDictArgs args = Args();
  args.mergeold = 2;
  Value settings = Run(args);
  // The returned dictionary keeps the value devs.nin had before the transfer, so result and file
  // differ after this call.
  EXPECT_EQ(Get(settings, "DisplayMode"), I(3));
  EXPECT_EQ(Get(settings, "Game_comm"), I(2));
  EXPECT_THAT(Page("devs.nin"), HasSubstr("\r\nDisplayMode = 5\r\n"));
  EXPECT_THAT(Page("devs.nin"), HasSubstr("\r\nGame_comm = 2\r\n"));
  EXPECT_THAT(Page("devs.ninx"), HasSubstr("DisplayMode = 5\r\nGame_comm = 8"));  // untouched

  // The source store has no reporter: an invalid value there ends the call.
  WritePage("devs.ninx", "DisplayMode = five\r\n");
  try {
    PrefsDict(args);
    ADD_FAILURE() << "no error";
  } catch (const ValueError& e) {
    EXPECT_EQ(e.message(), "Could not convert \"five\" to a integer for Display mode");
  }
  EXPECT_TRUE(shown_.empty());
}

TEST_F(PrefsDictTest, OldDeviceTransferCopiesTheFourNamesIntoResultAndFile) {
  InstallSchema("main.p2.pkl");
  WritePage("devs.nin", "Game_comm = 2\r\nProCompProtocol = v3\r\nDisplayMode = 3\r\n");
  // The old file lies in the defaults directory under the same name as the user's devs.nin. It
  // leaves out ProCompProtocol and gives a DisplayMode, to show what happens to a missing name and
  // to one outside the transfer.
  drives_.Write(std::string(kDefaultsDir) + "/devs.nin",
                "Game_comm = 4\r\nProComp = yes\r\nInput_Source = HEG\r\nDisplayMode = 9\r\n");
  Value settings = *TransferOld("prefdict.pkl", kSettings, 1, Value(), kDefaults);
  EXPECT_EQ(Get(settings, "Game_comm"), I(4));
  // The stored yes is converted on reading, so the result holds the integer 1 and the rewritten
  // file shows 1 as well.
  EXPECT_EQ(Get(settings, "ProComp"), I(1));
  // The old file's store holds its default for a name it does not give.
  EXPECT_EQ(Get(settings, "ProCompProtocol"), T("v2"));
  EXPECT_EQ(Get(settings, "Input_Source"), T("HEG"));
  EXPECT_EQ(Get(settings, "DisplayMode"), I(3));  // not one of the four
  const std::string devs = Page("devs.nin");
  // Unlike the DisplayMode transfer, this one changes the result too, so the file must agree with
  // the values checked above.
  for (const char* line : {"\r\nGame_comm = 4\r\n", "\r\nProComp = 1\r\n", "\r\nProCompProtocol = v2\r\n",
                           "\r\nInput_Source = HEG\r\n", "\r\nDisplayMode = 3\r\n"})
    EXPECT_THAT(devs, HasSubstr(line));
}

TEST_F(PrefsDictTest, TransfersWithoutASourceChangeNothing) {
  InstallSchema("main.p2.pkl");
  WritePage("devs.nin", "Game_comm = 2\r\nDisplayMode = 3\r\n");
  struct Case {
    const char* name;
    int mergeold;
    std::optional<std::string> deffilebase;
  };
  // Without a source file the transfer would copy defaults over the user's
  // settings; it copies nothing and creates no file.
  for (const Case& c : {Case{"no devs.ninx", 2, kDefaults}, Case{"no old devs.nin", 1, kDefaults},
                        Case{"deffilebase empty", 1, ""}}) {
    SCOPED_TRACE(c.name);
    PrefsDictArgs args = Args();
    args.mergeold = c.mergeold;
    args.deffilebase = c.deffilebase;
    if (c.deffilebase && c.deffilebase->empty()) {
      // With deffilebase empty the schema is taken from the settings directory, so a copy has to
      // be there before the run.
      drives_.Write(std::string(kSettingsDir) + "/prefdict.pkl", Fixture("main.p2.pkl"));
    }
    Value settings = Run(args);
    EXPECT_EQ(Get(settings, "Game_comm"), I(2));
    // The stored 2 and 3 differ from the defaults 1 and 0, so an unwanted copy of defaults would
    // be visible here.
    EXPECT_THAT(Page("devs.nin"), HasSubstr("\r\nGame_comm = 2\r\n"));
    EXPECT_THAT(Page("devs.nin"), HasSubstr("\r\nDisplayMode = 3\r\n"));
    EXPECT_FALSE(PageExists("devs.ninx"));
    EXPECT_FALSE(std::filesystem::exists(drives_.c() / kDefaultsDir / "devs.nin"));
  }
}

TEST_F(PrefsDictTest, MergeoldWithoutADevicePageTransfersNothing) {
  InstallSchema("no_device.p2.pkl");
  WritePage("devs.nin", "Game_comm = 2\r\n");
  WritePage("devs.ninx", "DisplayMode = 5\r\n");
  PrefsDictArgs args = Args();
  args.mergeold = 2;
  Value settings = Run(args);
  EXPECT_EQ(settings.DictGet(T("DisplayMode")), nullptr);
  // No page of this schema refers to devs.nin, so the file must come through byte for byte,
  // without added comments or defaults.
  EXPECT_EQ(Page("devs.nin"), "Game_comm = 2\r\n");
}

TEST_F(PrefsDictTest, EachInvalidValueIsReportedOnceWithTheTextAsStored) {
  InstallSchema("main.p2.pkl");
  // Blanks around the value are dropped before it is reported, which gives x7. In the device file
  // the line is split at its first equals sign, so Bad=Source arrives whole.
  WritePage("general.nin", "Level =  x7 \r\nMode = fast\r\n");
  WritePage("devs.nin", "Input_Source = Bad=Source\r\n");
  Value settings = Run(Args());
  // The exact list checks that each value is reported once and in page order. The line break
  // inside the device setting's comment is carried into the message.
  EXPECT_EQ(shown_, (std::vector<std::string>{
                        "Error in configuration\nx7 is invalid for Starting level\nPlease fix",
                        "Error in configuration\nBad=Source is invalid for Input\nsource\nPlease fix"}));
  EXPECT_EQ(Get(settings, "Level"), I(3));
  EXPECT_EQ(Get(settings, "Input_Source"), T("EEG"));
}

TEST_F(PrefsDictTest, TransferReportsTheDevicePageAgain) {
  InstallSchema("main.p2.pkl");
  WritePage("devs.nin", "Game_comm = two\r\n");
  WritePage("devs.ninx", "DisplayMode = 5\r\n");
  PrefsDictArgs args = Args();
  args.mergeold = 2;
  Run(args);
  // One bad value gives two reports: one when the settings are gathered and another when the
  // transfer goes through the device page.
  EXPECT_EQ(shown_.size(), 2u);
}

TEST_F(PrefsDictTest, IgnoreErrorsSilencesReportsButStillTakesDefaults) {
  InstallSchema("main.p2.pkl");
  WritePage("general.nin", "Level = x7\r\n");
  IgnoreErrors(1);
  EXPECT_EQ(ignore_errors, 1);
  Value settings = Run(Args());
  EXPECT_TRUE(shown_.empty());
  EXPECT_EQ(Get(settings, "Level"), I(3));
  IgnoreErrors(0);
  Run(Args());
  // The second run still finds x7 in the file, so the silenced run used the default without
  // writing it over the stored value.
  EXPECT_EQ(shown_.size(), 1u);
}

TEST_F(PrefsDictTest, WithoutADisplayTheMessageIsOneLineOnStderr) {
  // With no display function set, saywhy falls back to stderr. TearDown puts the earlier function
  // back.
  SetConfigurationErrorShower(nullptr);
  ::testing::internal::CaptureStderr();
  // Line breaks in the message turn into " / ", and a carriage return with its line feed counts as
  // one break. The byte text below is read as Latin-1, so the byte e9 is printed as the UTF-8 pair
  // c3 a9.
  saywhy(T("x7"), "Starting\nlevel", Value(), "integer");
  saywhy(Value::Bytes("caf\xe9"), "Name\r\nof it");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Error in configuration / x7 is invalid for Starting / level / Please fix\n"
            "Error in configuration / caf\xc3\xa9 is invalid for Name / of it / Please fix\n");
}

TEST_F(PrefsDictTest, AFailingDisplayStillGetsTheMessageOut) {
  // The exception must not leave saywhy; the message goes to stderr in the same one-line form as
  // without a display function.
  SetConfigurationErrorShower([](const std::string&, const std::string&) { throw std::runtime_error("no"); });
  ::testing::internal::CaptureStderr();
  saywhy(T("x7"), "Level");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Error in configuration / x7 is invalid for Level / Please fix\n");
}

TEST_F(PrefsDictTest, SchemaThatCannotBeReadOrDecodedGivesNothing) {
  struct Case {
    const char* fixture;  // empty: no schema file
    const char* why;
  };
  // An undecodable schema is not an exception: PrefsDict returns nothing and puts the reason in
  // why_nothing. The last two fixtures fail for a missing end of the pickle and for a GLOBAL
  // opcode, which is refused.
  for (const Case& c : {Case{"", "prefdict.pkl"}, Case{"not_a_pickle.pkl", "offset 0"},
                        Case{"truncated.p2.pkl", "STOP"},
                        Case{"global_types.p2.pkl", "GLOBAL"}}) {
    SCOPED_TRACE(c.fixture);
    // Clears the schema of the previous case, which the first case, with no file at all, depends
    // on if the order changes.
    std::filesystem::remove(drives_.c() / kDefaultsDir / "prefdict.pkl");
    if (*c.fixture) InstallSchema(c.fixture);
    std::string why;
    PrefsDictArgs args = Args();
    args.why_nothing = &why;
    EXPECT_FALSE(PrefsDict(args).has_value());
    EXPECT_THAT(why, HasSubstr(c.why));
    EXPECT_TRUE(shown_.empty());
    EXPECT_TRUE(std::filesystem::is_empty(drives_.c() / kSettingsDir));
  }
}

TEST_F(PrefsDictTest, SchemaOfTheWrongShapeIsAnErrorNamingThePage) {
  struct Case {
    const char* fixture;
    std::vector<std::string> message_parts;
  };
  // These schemas decode but have the wrong structure, which throws SchemaError instead of
  // returning nothing. The message names the page, and for a bad entry also the setting, so each
  // case looks for those parts.
  const Case cases[] = {
      {"bad_not_dict.p2.pkl", {"prefdict.pkl: the schema is a list, not a dictionary"}},
      {"bad_page_list.p2.pkl", {"page \"05Broken\"", "is a list, not a tuple"}},
      {"bad_page_len4.p2.pkl", {"page \"05Broken\"", "has 4 fields", "5, 6 or 7"}},
      {"bad_page_len8.p2.pkl", {"page \"05Broken\"", "has 8 fields"}},
      {"bad_order.p2.pkl", {"page \"05Broken\"", "the order is an integer, not a sequence"}},
      {"bad_entry_arity.p2.pkl", {"page \"05Broken\"", "entry of \"A\" has 2 fields"}},
      {"bad_type_name.p2.pkl", {"page \"05Broken\"", "the type of \"A\" is an integer"}},
      {"bad_page_key.p2.pkl", {"page 7", "the page key is an integer"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    InstallSchema(c.fixture);
    try {
      PrefsDict(Args());
      ADD_FAILURE() << "no error";
    } catch (const SchemaError& e) {
      for (const std::string& part : c.message_parts) EXPECT_THAT(e.what(), HasSubstr(part));
    }
    // The schema is checked whole before any page file is touched.
    EXPECT_FALSE(PageExists("fine.nin"));
  }
}

TEST_F(PrefsDictTest, ErrorsOfAPageFileEndTheCall) {
  InstallSchema("main.p2.pkl");
  WritePage("general.nin", "Level = 4\r\nno equals sign here\r\n");
  // A line without an equals sign makes the file unreadable as a page, so it throws. That differs
  // from an invalid value, which is reported and replaced by its default.
  EXPECT_THROW(PrefsDict(Args()), ParseError);
}

// Uses no fixture, since BridgeWords works on a dictionary alone and touches neither files nor the
// display function.
TEST(BridgeWordsTest, ReplacesEverySpaceAndKeepsTheValues) {
  Value list = Value::List({I(1)});
  Value d = Value::NewDict();
  d.DictSet(T("a b"), I(1));
  d.DictSet(T("a  b"), list);
  // This key equals what "a b" becomes, so five entries shrink to four. Each space gives its own
  // underscore, which keeps the key with two spaces apart as a__b.
  d.DictSet(T("a_b"), I(2));
  d.DictSet(Value::Bytes("x y"), I(3));
  d.DictSet(I(5), I(6));
  Value bridged = BridgeWords(d);
  ASSERT_EQ(bridged.Dict().size(), 4u);
  const auto& items = bridged.Dict().items();
  EXPECT_EQ(items[0].first, T("a_b"));
  EXPECT_EQ(items[0].second, I(2));  // the later key wins, in the first one's place
  EXPECT_EQ(items[1].first, T("a__b"));
  // Comparing container identities shows that the list is shared, not copied, so a change through
  // one dictionary is visible in the other.
  EXPECT_EQ(items[1].second.ContainerId(), list.ContainerId());  // the same object
  EXPECT_EQ(items[2].first, Value::Bytes("x_y"));
  // A key that is not a text has no spaces to replace and passes through unchanged.
  EXPECT_EQ(items[3].first, I(5));
  EXPECT_EQ(d.Dict().size(), 5u);  // the given dictionary is not changed
  EXPECT_THROW(BridgeWords(T("not a dict")), Error);
}

}  // namespace
}  // namespace velmora::prefs
