// The layout catalogue: rebuilding the two lists, code and title look-ups,
// the button texts of the layout choice, and which stage files count as
// installed.
#include "clients/layouts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <set>

#include "clients/error.h"
#include "common/text.h"
#include "inistore/ini.h"
#include "support/temp_drives.h"

namespace velmora::clients {
namespace {

using Strings = std::vector<std::string>;

// Takes a list of pairs instead of a map because the order of insertion matters: codes with the
// same leading number keep it after sorting.
ConfigDict Ldict(const std::vector<std::pair<std::string, std::string>>& pairs) {
  ConfigDict d;
  for (const auto& [code, description] : pairs) d.Set(code, description);
  return d;
}

// PROGRAMPATH is the only entry that the installation look-ups in these tests are given.
Edict ProgramEdict(const std::string& program_path) {
  Edict edict = Value::NewDict();
  edict.DictSet(Value::Text("PROGRAMPATH"), Value::Text(program_path));
  return edict;
}

// Every test starts and ends with the default catalogue.
class Layouts : public ::testing::Test {
 protected:
  // The catalogue belongs to the process, not to the fixture, so a rebuild in one test would
  // otherwise carry over into the next.
  void SetUp() override { ResetLayoutLists(); }
  void TearDown() override { ResetLayoutLists(); }
};

// The defaults have an order of their own, with 14 before 7 and 5r after 14b. A rebuild sorts
// differently, so this list cannot be derived from the sorting rules.
const Strings kDefaultCodes = {"5",   "6i",   "6r",  "8",  "14", "14m", "7",  "14a", "14ab", "14b",
                               "5r",  "8x",   "6m",  "7m", "8z", "8p",  "8q", "10c", "10r"};

TEST_F(Layouts, DefaultCatalogueHasTheNineteenLayoutsAndTheirStageFiles) {
  // Both sizes are asserted first because the checks below index into the lists.
  ASSERT_EQ(layout_list().size(), 19u);
  ASSERT_EQ(stagefile_list().size(), 19u);
  EXPECT_EQ(layout_list().front(), "5 5-trace");
  EXPECT_EQ(layout_list()[8], "14ab 2-chan,screen");
  EXPECT_EQ(layout_list().back(), "10r 10-trace,ratios");
  EXPECT_EQ(GetLayoutCode(), kDefaultCodes);
  for (size_t i = 0; i < kDefaultCodes.size(); ++i)
    EXPECT_EQ(stagefile_list()[i], "stages." + kDefaultCodes[i]);
}

TEST_F(Layouts, MakeLayoutListsOrdersPreferredCodesFirstThenNumsort) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> ldict;
    Strings layout_list;
  };
  // 5, 6i, 6r and 8 go first where present, which puts 8 ahead of 2. The rest sort by leading
  // number: 0012 counts as 12 and falls between 10 and 100. Codes that start with no digit follow
  // in byte order, so "B" precedes "_x", and "_x" precedes "b". The entry "q" ends up with three
  // blanks: the separator and its two converted underscores.
  const Case cases[] = {
      {"the rebuild of 8, 5r and x1",
       {{"x1", "Test"}, {"5r", "Reward_only"}, {"8", "Eight"}},
       {"8 Eight", "5r Reward only", "x1 Test"}},
      {"preferred codes in their own order, before smaller numbers",
       {{"x", "a"}, {"8", "b"}, {"2", "c"}, {"6r", "d"}, {"5", "e"}, {"6i", "f"}},
       {"5 e", "6i f", "6r d", "8 b", "2 c", "x a"}},
      {"leading numbers by value, whatever their length",
       {{"100", "a"}, {"9", "b"}, {"10", "c"}, {"0012", "d"}}, {"9 b", "10 c", "0012 d", "100 a"}},
      {"the same leading number keeps the dictionary's order",
       {{"14m", "a"}, {"14", "b"}, {"14a", "c"}, {"014", "d"}},
       {"14m a", "14 b", "14a c", "014 d"}},
      {"codes without digits after all others, bytewise",
       {{"b", "1"}, {"_x", "2"}, {"B", "3"}, {"99z", "4"}}, {"99z 4", "B 3", "_x 2", "b 1"}},
      {"every underscore shown as a space",
       {{"8z", "8-trace_4_zcomp"}, {"q", "__"}}, {"8z 8-trace 4 zcomp", "q   "}},
      {"an empty description", {{"x1", ""}}, {"x1 "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConfigDict ldict = Ldict(c.ldict);
    MakeLayoutLists(&ldict);
    EXPECT_EQ(layout_list(), c.layout_list);
    // The expected stage files are derived from the expected entries by taking the text before the
    // first blank. This works here because no code in these cases contains one.
    Strings stage_files;
    for (const std::string& entry : c.layout_list)
      stage_files.push_back("stages." + entry.substr(0, entry.find(' ')));
    EXPECT_EQ(stagefile_list(), stage_files);
  }
}

TEST_F(Layouts, EmptyOrNoDictionaryLeavesTheCatalogueAsItWas) {
  const ConfigDict empty;
  MakeLayoutLists(&empty);
  // A null pointer is a valid argument and means the same as an empty dictionary.
  MakeLayoutLists(nullptr);
  EXPECT_EQ(CurrentLayoutLists(), DefaultLayoutLists());
  // Also after a rebuild: the lists stay those of the last non-empty one.
  ConfigDict one = Ldict({{"x1", "Test"}});
  MakeLayoutLists(&one);
  // Calling with an empty dictionary is therefore no way to return to the defaults; only
  // ResetLayoutLists does that.
  MakeLayoutLists(&empty);
  EXPECT_EQ(layout_list(), Strings{"x1 Test"});
  EXPECT_EQ(stagefile_list(), Strings{"stages.x1"});
}

TEST_F(Layouts, EachRebuildReplacesBothListsWhole) {
  ConfigDict first = Ldict({{"8", "Eight"}, {"5r", "Reward_only"}});
  ConfigDict second = Ldict({{"x1", "Test"}});
  MakeLayoutLists(&first);
  // The second dictionary is the smaller one, so an entry left over from the first would show as
  // extra lines.
  MakeLayoutLists(&second);
  EXPECT_EQ(layout_list(), Strings{"x1 Test"});
  EXPECT_EQ(stagefile_list(), Strings{"stages.x1"});
  ResetLayoutLists();
  EXPECT_EQ(CurrentLayoutLists(), DefaultLayoutLists());
}

// Large and odd dictionaries: the order is numsort's (checked pairwise),
// nothing is lost, and both lists stay parallel.
TEST_F(Layouts, LargeAndOddDictionariesSortCompletely) {
  std::mt19937 random(20);
  ConfigDict ldict;
  // 10,000 codes: short numbers, numbers of 1,000 digits, codes with
  // blanks, codes without digits.
  for (int i = 0; ldict.size() < 10000; ++i) {
    // The loop runs until the dictionary holds 10,000 entries, not for 10,000 rounds, because a
    // random "z" code may repeat and then only overwrites its entry.
    std::string code;
    switch (i % 4) {
      case 0: code = std::to_string(random() % 5000) + "k" + std::to_string(i); break;
      // No built-in integer type holds a number of 1,000 digits, so ordering these by value cannot
      // rest on converting them.
      case 1: code = std::string(1000, static_cast<char>('1' + random() % 9)) + std::to_string(i); break;
      case 2: code = "c " + std::to_string(i); break;
      default: code = "z" + std::to_string(random()); break;
    }
    ldict.Set(code, i % 7 == 0 ? "" : "desc_" + std::to_string(i));
  }
  ConfigDict preferred = ldict;
  // Added last and in reverse, yet expected at positions 1 and 0. The generated codes cannot clash
  // with these two, so the size grows to 10,002.
  preferred.Set("6r", "Six_r");
  preferred.Set("5", "Five");
  MakeLayoutLists(&preferred);
  ASSERT_EQ(layout_list().size(), preferred.size());
  ASSERT_EQ(stagefile_list().size(), preferred.size());
  EXPECT_EQ(layout_list()[0], "5 Five");
  EXPECT_EQ(layout_list()[1], "6r Six r");
  std::set<std::string> seen;
  for (size_t i = 0; i < layout_list().size(); ++i) {
    // Skips the 7 characters of "stages.". The code is read from here and not from layout_list,
    // because codes such as "c 2" contain a blank and could not be told apart from their
    // description there.
    const std::string code = stagefile_list()[i].substr(7);
    // Ties the two lists together position by position.
    ASSERT_TRUE(layout_list()[i].starts_with(code + " ")) << i;
    seen.insert(code);
    // Positions 0 and 1 hold the preferred codes, which stand outside numsort's order, so the
    // first pair to compare is 2 and 3.
    if (i > 2) {
      // A result of zero is allowed, since codes with equal leading numbers count as equal and may
      // stand in either order here.
      ASSERT_LE(ini::numsort(stagefile_list()[i - 1].substr(7), code), 0) << i;
    }
  }
  // A set keeps one of each code, so equal sizes mean that no code appears twice and, with the
  // length checked above, that none is missing.
  EXPECT_EQ(seen.size(), preferred.size());
}

TEST_F(Layouts, GetLayoutCodeCountsFromZeroAndBackFromTheEnd) {
  struct Case {
    std::int64_t position;
    const char* code;
  };
  // With 19 layouts, 18 and -1 are both the last one, and -19 is the first. Anything beyond, such
  // as 19 or -20, falls back to the first code instead of failing. The two limits of the type are
  // included because arithmetic on them, such as negating the smallest value, would overflow.
  const Case cases[] = {
      {0, "5"},    {3, "8"},    {18, "10r"}, {19, "5"},  {25, "5"},
      {-1, "10r"}, {-2, "10c"}, {-19, "5"},  {-20, "5"},
      {std::numeric_limits<std::int64_t>::max(), "5"}, {std::numeric_limits<std::int64_t>::min(), "5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    EXPECT_EQ(GetLayoutCode(c.position), c.code);
  }
}

TEST_F(Layouts, GetLayoutTitleShortAndEntireForms) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> ldict;  // empty: the defaults
    const char* layout;
    const char* title;
    const char* entire;
  };
  const Case cases[] = {
      {"a default layout", {}, "14ab", "2-chan,screen (14ab)", "(14ab) 2-chan,screen"},
      {"the first default", {}, "5", "5-trace (5)", "(5) 5-trace"},
      {"an unknown code", {}, "99", "5???", "5???"},
      {"a code is matched whole, not as a prefix", {}, "14a", "ChanA,screen (14a)", "(14a) ChanA,screen"},
      {"a prefix of a code is unknown", {}, "6", "5???", "5???"},
      {"a description of several words",
       {{"8z", "8-trace_4_zcomp"}}, "8z", "8-trace (8z)", "(8z) 8-trace 4 zcomp"},
      {"doubled spaces kept in the entire form",
       {{"q", "a__b"}}, "q", "a (q)", "(q) a  b"},
      {"an empty description", {{"x1", ""}}, "x1", " (x1)", "(x1) "},
      {"a default after a rebuild without it", {{"x1", "Test"}}, "5", "5???", "5???"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Needed before each case: an empty dictionary leaves the lists alone, so a case meant for the
    // defaults would otherwise run on the catalogue of the case before it.
    ResetLayoutLists();
    ConfigDict ldict = Ldict(c.ldict);
    MakeLayoutLists(&ldict);
    EXPECT_EQ(GetLayoutTitle(c.layout), c.title);
    EXPECT_EQ(GetLayoutTitle(c.layout, true), c.entire);
  }
}

TEST_F(Layouts, ButtonTextsPadCodeDescriptionAndRest) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> ldict;  // empty: the defaults
    Strings texts;                                           // the first ones
  };
  // The first word of the description is padded to 22 columns and followed by a blank, then comes
  // the remainder. With "4 zcomp" as the longest remainder, that column is 7 + 2 = 9 wide, so "b c
  // d" gets 4 blanks. If no entry has a remainder, the column is left out altogether. A two-byte
  // UTF-8 code still counts as one character and gets two blanks in front.
  const Case cases[] = {
      {"defaults: no rest, one blank after the padded description",
       {},
       {"(  5) 5-trace                ", "( 6i) 6-trace,inhibit        ",
        "( 6r) 6-trace,reward         "}},
      {"rests padded to the longest rest and two more",
       {{"8z", "8-trace_4_zcomp"}, {"x1", "Test"}, {"12", "a_b_c_d"}},
       {"( 8z) 8-trace                4 zcomp  ", "( 12) a                      b c d    ",
        "( x1) Test                            "}},
      {"long codes and descriptions are not cut",
       {{"12345", "a_description_longer_than_22_chars"}},
       {"(12345) a                      description longer than 22 chars  "}},
      {"characters counted, not bytes; Windows-1252 shown as text",
       {{"\xc3\x9c", "\xc3\xa9t\xc3\xa9"}, {"v", "caf\xe9"}},
       {"(  v) caf\xc3\xa9                   ", "(  \xc3\x9c) \xc3\xa9t\xc3\xa9                    "}},
      {"Tcl metacharacters are plain text",
       {{"t", "[exit]_{x}_$y_\\"}}, {"(  t) [exit]                 {x} $y \\  "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetLayoutLists();
    ConfigDict ldict = Ldict(c.ldict);
    MakeLayoutLists(&ldict);
    std::vector<LayoutButton> buttons = LayoutButtonTexts(CurrentLayoutLists());
    // Both loops rely on one button for each catalogue entry.
    ASSERT_EQ(buttons.size(), layout_list().size());
    for (size_t i = 0; i < c.texts.size(); ++i) {
      EXPECT_EQ(buttons[i].text, c.texts[i]) << i;
      // Ties the button to the code at the same position, so the right text with another layout's
      // code would fail.
      EXPECT_EQ(buttons[i].code, GetLayoutCode(static_cast<std::int64_t>(i))) << i;
    }
    // The defaults: each text is the code column (wider for a longer code),
    // the 22 description columns and one blank.
    if (c.ldict.empty()) {
      // The 26 is made of two parentheses, the blank after them, 22 description columns and the
      // closing blank. A text is thus 29 characters long for "5" and 30 for "14ab".
      for (const LayoutButton& b : buttons)
        EXPECT_EQ(Utf8Length(b.text), std::max<size_t>(b.code.size(), 3) + 26) << b.text;
    }
  }
}

// Adds a temporary installation to the catalogue reset inherited from Layouts. The files are
// written through the host path, while the edict names the same directory as a drive path.
class InstalledLayouts : public Layouts {
 protected:
  void Install(const std::string& relative) { drives_.Write("Velmora/" + relative, "stages\r\n"); }
  testing::TempDrives drives_;
  Edict edict_ = ProgramEdict("C:\\Velmora");
};

TEST_F(InstalledLayouts, StageFilesOfTheClassDirectoryCountWithoutRegardToCase) {
  Install("Preferences/SMR/stages.5");
  Install("Preferences/at/STAGES.6I");
  Install("Preferences/EXP/stages.8z");
  struct Case {
    const char* pcode;
    const char* code;
    bool installed;
  };
  // A layout counts only for its own class: 6i is installed for AT, not for SMR. The code must
  // match the whole extension, so stages.8z does not make "8" installed, and an empty code is not
  // installed either.
  const Case cases[] = {
      {"SMR", "5", true},  {"SMR", "6i", false}, {"AT", "6i", true},  {"at", "6I", true},
      {"AT", "5", false},  {"EXP", "8z", true},  {"EXP", "8", false}, {"SMR", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pcode) + " " + c.code);
    EXPECT_EQ(LayoutInstalled(edict_, c.pcode, c.code), c.installed);
  }
}

// Codes that would reach files outside the class directory are not
// installed, even where the file they would reach exists.
TEST_F(InstalledLayouts, CodesThatLeaveTheClassDirectoryAreNeverInstalled) {
  // These files are the targets of the cases below. For example, class ".." with code 5 leads to
  // stages.5 in the program directory, and "/../../x" leads to Preferences/x. The file named plain
  // "stages" is there because Windows drops trailing dots, so an empty code or "." could reach it.
  // Without such files a false result would prove nothing.
  Install("Preferences/SMR/stages.5");
  Install("Preferences/x");
  Install("stages.5");
  Install("Preferences/SMR/stages");
  struct Case {
    const char* pcode;
    const char* code;
  };
  const Case cases[] = {
      {"SMR", "/../../x"}, {"SMR", "\\..\\..\\x"}, {"SMR", "5/../../../x"},
      {"..", "5"},         {"SMR/..", "../stages.5"}, {"SMR\\..\\..", "5"},
      {"SMR", "."},        {"SMR", ""},             {"C:", "5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pcode) + " " + c.code);
    EXPECT_FALSE(LayoutInstalled(edict_, c.pcode, c.code));
  }
  // Shows that the ordinary look-up still succeeds with the same files in place, so the refusals
  // above are due to the codes and class names.
  EXPECT_TRUE(LayoutInstalled(edict_, "SMR", "5"));
}

TEST_F(InstalledLayouts, ButtonsOfTheInstalledLayoutsInListOrder) {
  Install("Preferences/SMR/stages.6i");
  Install("Preferences/SMR/stages.5");
  Install("Preferences/SMR/stages.10r");
  // The files were created as 6i, 5, 10r, but the buttons follow the catalogue.
  std::vector<LayoutButton> buttons = InstalledLayoutButtons(edict_, "SMR");
  ASSERT_EQ(buttons.size(), 3u);
  EXPECT_EQ(buttons[0], (LayoutButton{"(  5) 5-trace                ", "5"}));
  EXPECT_EQ(buttons[1], (LayoutButton{"( 6i) 6-trace,inhibit        ", "6i"}));
  EXPECT_EQ(buttons[2], (LayoutButton{"(10r) 10-trace,ratios        ", "10r"}));
  // A class with nothing installed gives an empty list, unlike a missing installation, which is an
  // error.
  EXPECT_TRUE(InstalledLayoutButtons(edict_, "AT").empty());
}

TEST_F(InstalledLayouts, NoInstallationDirectoryIsAnError) {
  // An edict without PROGRAMPATH. Both calls must throw, because returning false or an empty list
  // would look the same as an installation that has no layouts.
  Edict no_program = Value::NewDict();
  EXPECT_THROW(LayoutInstalled(no_program, "SMR", "5"), Error);
  EXPECT_THROW(InstalledLayoutButtons(no_program, "SMR"), Error);
}

}  // namespace
}  // namespace velmora::clients
