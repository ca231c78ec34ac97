/*
 * Checks how the bar-separated lists of a settings dictionary become typed columns and go back to
 * text, plus the small helpers around them: the scale check, the column headings and the search
 * for a stage format. The threshold list sets the number of columns, and the other three lists are
 * measured against it. Reading either yields complete lists or throws an error that carries the
 * file and the key. Storing starts from the lists a read returned, so those tests run both
 * directions on one dictionary. Most tests are tables of cases, with a trace that names the
 * failing row.
 */
#include "tool/setting_lists.h"

#include <gtest/gtest.h>

#include "tool/stages.h"

namespace velmora::tool {
namespace {

// Builds a dictionary with the four lists under test, in the order that the key-position checks of
// the store test rely on. The volume and display entries are bystanders that a store has to leave
// alone. The __filename entry supplies the path that a ListError is expected to report.
ConfigDict LastSettings(const std::string& threshold, const std::string& scale,
                        const std::string& low, const std::string& high) {
  ConfigDict ls;
  ls.Set("settings.threshold", threshold);
  ls.Set("settings.scale", scale);
  ls.Set("settings.lowfreq", low);
  ls.Set("settings.highfreq", high);
  ls.Set("settings.volume", "3|3");
  ls.Set("display.mode", "2");
  ls.Set("__filename", "C:\\Velmora\\CLIENTS\\jdoe\\SMR\\lastset.6i");
  return ls;
}

// The text must be a whole number, not merely have the right value: "10.0" and "1e1" both equal 10
// and are errors. Surrounding white space, a plus sign and leading zeros do no harm, so "010"
// passes as 10.
TEST(ValscaleTest, AcceptsExactlyTheTenScalesAsWholeNumbers) {
  struct Case {
    const char* text;
    Validity expected;
  };
  const Case cases[] = {
      {"1", Validity::kValid},     {"2", Validity::kValid},     {"5", Validity::kValid},
      {"10", Validity::kValid},    {"20", Validity::kValid},    {"50", Validity::kValid},
      {"75", Validity::kValid},    {"100", Validity::kValid},   {"150", Validity::kValid},
      {"200", Validity::kValid},   {" 20 ", Validity::kValid},  {"+50", Validity::kValid},
      {"010", Validity::kValid},   {"\t75\r\n", Validity::kValid},
      {"", Validity::kError},      {" ", Validity::kError},     {"0", Validity::kError},
      {"15", Validity::kError},    {"30", Validity::kError},    {"-10", Validity::kError},
      {"10.0", Validity::kError},  {"1e1", Validity::kError},   {"+", Validity::kError},
      {"1 0", Validity::kError},   {"ten", Validity::kError},   {"250", Validity::kError},
      {"99999999999999999999999", Validity::kError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    EXPECT_EQ(valscale(c.text), c.expected);
  }
}

// A letter comes from the column's position, not from a count of the channels before it: in "CSC"
// the third column is C, because the second position uses up B. From the fifth position on a
// channel column gets its number.
TEST(ColumnHeadingsTest, LettersFollowThePositionOfEachChannelColumn) {
  struct Case {
    const char* fmt;
    size_t n;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"SSCC", 4, {"1", "2", "C", "D"}},
      {"CSC", 3, {"A", "2", "C"}},
      {"CSCCSS", 3, {"A", "2", "C"}},      // characters beyond n are not looked at
      {"", 3, {"1", "2", "3"}},
      {"C", 1, {"A"}},
      {"", 1, {"1"}},
      {"cSC", 3, {"1", "2", "C"}},         // only an upper-case C marks a channel
      {"S", 3, {"1", "2", "3"}},           // a string shorter than n
      {"SSSSCC", 6, {"1", "2", "3", "4", "5", "6"}},  // four letters only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("fmt \"") + c.fmt + "\" n " + std::to_string(c.n));
    EXPECT_EQ(ColumnHeadings(c.fmt, c.n), c.expected);
  }
}

// Two thresholds make two columns, so the third item of each other list is ignored. Scales stay
// text while the rest become doubles, which is why " 7.50 " compares as 7.5 but "10" as a string.
TEST(ReadSettingListsTest, ReadsTheFirstNItemsOfEachList) {
  ConfigDict ls = LastSettings(" 7.50 |10", "10|30|5", "4|8.5|1", "7|12|2");
  SettingLists lists = ReadSettingLists(ls);
  EXPECT_EQ(lists.columns(), 2u);
  EXPECT_EQ(lists.threshold, (std::vector<double>{7.5, 10.0}));
  EXPECT_EQ(lists.scale, (std::vector<std::string>{"10", "30"}));
  EXPECT_EQ(lists.low, (std::vector<double>{4, 8.5}));
  EXPECT_EQ(lists.high, (std::vector<double>{7, 12}));
}

TEST(ReadSettingListsTest, RefusesListsTheGridCannotShowNamingFileAndList) {
  struct Case {
    const char* name;
    ConfigDict ls;
    std::string key;
    std::string message_part;
  };
  ConfigDict no_scale = LastSettings("1|2", "1|2", "1|2", "1|2");
  no_scale.Erase("settings.scale");
  // A text of k bars holds k + 1 items, so 2000 bars give 2001 empty ones. The expected message is
  // about the count and not about an empty first item, so the size has to be checked before the
  // items are parsed.
  const Case cases[] = {
      {"scale list shorter", LastSettings("1|2|3", "10|20", "1|2|3", "4|5|6"), "settings.scale",
       "has 2 items; settings.threshold has 3"},
      {"low list shorter", LastSettings("1|2", "10|20", "1", "4|5"), "settings.lowfreq",
       "has 1 items"},
      {"high list shorter", LastSettings("1|2", "10|20", "1|2", "4"), "settings.highfreq",
       "has 1 items"},
      {"scale with a point", LastSettings("1|2", "10|7.5", "1|2", "4|5"), "settings.scale",
       "item 2 (\"7.5\") is not a whole number"},
      {"empty threshold list", LastSettings("", "10", "1", "4"), "settings.threshold",
       "item 1 (\"\") is not a decimal number"},
      {"letters in the low list", LastSettings("1|2", "10|20", "1|abc", "4|5"),
       "settings.lowfreq", "item 2 (\"abc\") is not a decimal number"},
      {"inf", LastSettings("inf|2", "10|20", "1|2", "4|5"), "settings.threshold",
       "item 1 (\"inf\")"},
      {"beyond a double", LastSettings("1|2", "10|20", "1|2", "4|1e999"), "settings.highfreq",
       "item 2 (\"1e999\")"},
      {"comma decimal", LastSettings("1,5", "10", "1", "4"), "settings.threshold",
       "item 1 (\"1,5\")"},
      {"missing list", no_scale, "settings.scale", "the list is missing"},
      {"more traces than the grid shows", LastSettings(std::string(2000, '|'), "", "", ""),
       "settings.threshold", "the list has 2001 items; the grid shows at most 1000 traces"},
      {"a list of a million items", LastSettings(std::string(999999, '|'), "", "", ""),
       "settings.threshold", "the list has 1000000 items"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      ReadSettingLists(c.ls);
      // Reached only if the read returns; an exception of another type is not caught here and
      // fails the test through the framework.
      ADD_FAILURE() << "no ListError";
    } catch (const ListError& e) {
      EXPECT_EQ(e.key(), c.key);
      EXPECT_EQ(e.file(), "C:\\Velmora\\CLIENTS\\jdoe\\SMR\\lastset.6i");
      std::string what = e.what();
      // The message has to start with the file and then the key, so a person can find the bad list
      // from the text alone.
      EXPECT_TRUE(what.starts_with("C:\\Velmora\\CLIENTS\\jdoe\\SMR\\lastset.6i: " + c.key + ": "))
          << what;
      EXPECT_NE(what.find(c.message_part), std::string::npos) << what;
    }
  }
}

TEST(ReadSettingListsTest, NegativeThresholdsAndUnlistedScalesAreStillNumbers) {
  // The grid shows them pink; they are values all the same.
  SettingLists lists = ReadSettingLists(LastSettings("-3", "30", "-1", "0"));
  // Reading checks only that the text is a number. Whether a scale such as 30 is among the ten
  // accepted ones is a separate question, answered by valscale.
  EXPECT_EQ(lists.threshold, std::vector<double>{-3});
  EXPECT_EQ(lists.scale, std::vector<std::string>{"30"});
}

TEST(StoreSettingListsTest, WritesTheNumberTextFormAndLeavesEverythingElse) {
  ConfigDict ls = LastSettings("7.50|10|99", "10|30|5", "4|8.5|1", "7|12|2");
  SettingLists lists = ReadSettingLists(ls);
  // 1/3 shows the limit of twelve significant digits, and 0.00005 the switch to exponent form.
  // Whole values gain ".0", as in 99 to "99.0", while scales are written back as the text they
  // were.
  lists.threshold[1] = 1.0 / 3;
  lists.low[0] = 0.00005;
  StoreSettingLists(ls, lists);
  EXPECT_EQ(ls.Get("settings.threshold"), "7.5|0.333333333333|99.0");
  EXPECT_EQ(ls.Get("settings.scale"), "10|30|5");
  EXPECT_EQ(ls.Get("settings.lowfreq"), "5e-05|8.5|1.0");
  EXPECT_EQ(ls.Get("settings.highfreq"), "7.0|12.0|2.0");
  EXPECT_EQ(ls.Get("settings.volume"), "3|3");
  EXPECT_EQ(ls.Get("display.mode"), "2");
  // Keys keep their places.
  EXPECT_EQ(ls.items()[0].first, "settings.threshold");
  // Index 3 follows from the order of the Set calls in LastSettings; a store that erased and
  // re-added keys would move them behind the display entry.
  EXPECT_EQ(ls.items()[3].first, "settings.highfreq");
}

// The two thresholds fix the width at two, so a store after a read shortens the longer lists even
// when no value was edited.
TEST(StoreSettingListsTest, SurplusItemsOfLongerListsAreDropped) {
  ConfigDict ls = LastSettings("1|2", "10|20|50|75", "1|2|3", "4|5|6");
  StoreSettingLists(ls, ReadSettingLists(ls));
  EXPECT_EQ(ls.Get("settings.scale"), "10|20");
  EXPECT_EQ(ls.Get("settings.lowfreq"), "1.0|2.0");
  EXPECT_EQ(ls.Get("settings.highfreq"), "4.0|5.0");
}

// The first line that holds the marker decides, even if nothing follows it: "fmt=S,   " gives an
// empty format and the CC on the next line is not used.
TEST(StageFormatTest, FirstLineWithTheMarkerCountsTrimmed) {
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"marker mid-line on the second line, again on the third",
       "title line\r\nstage 1 fmt=S, CS \r\nfmt=S,CCCC\r\n", "CS"},
      {"LF line ends", "x\nfmt=S,SSCC\n", "SSCC"},
      {"CR line ends", "x\rfmt=S,SC\ry", "SC"},
      {"no line end at the end", "fmt=S,CSC", "CSC"},
      {"marker case matters", "FMT=S,CC\nfmt=s,CC\n", ""},
      {"no marker", "stage 1\nstage 2\n", ""},
      {"empty after the marker", "fmt=S,   \nfmt=S,CC\n", ""},
      {"empty file", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(StageFormatOf(c.text), c.expected);
  }
}

}  // namespace
}  // namespace velmora::tool
