/*
 * Checks the line-level parts of the INI reader: splitting text into lines, telling what kind a
 * line is and quoting a line for a message. ClassifyLine returns the kind with the name, value and
 * separator position that go with it, and OptionValue must find the same value from that position
 * alone. LineCursor hands out one line at a time and keeps its number.
 */
#include "inistore/internal/lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora::ini::internal {
namespace {

const char* KindName(LineKind kind) {
  switch (kind) {
    case LineKind::kComment: return "comment";
    case LineKind::kIndented: return "indented";
    case LineKind::kHeader: return "header";
    case LineKind::kOption: return "option";
    case LineKind::kOther: return "other";
  }
  return "?";
}

TEST(ClassifyLine, KindsNamesAndValues) {
  struct Case {
    std::string line;
    LineKind kind;
    // Cases of kinds without a name leave this empty, and the loop does not compare it for them.
    std::string name = {};
    std::string value = {};
    // Position of the '=' or ':' counted from 0: in "Threshold = 5" the name fills 0 to 8, the
    // blank is 9 and the separator 10.
    size_t separator = 0;
  };
  // The order of the rules shows where two could apply. A line of blanks is a comment before it is
  // indented, and "[a=1]" is a header before it is an option, but "[]=x" fails as a header and is
  // then read as an option. Only the first ';' of a value is looked at: in "x;y ;z" it has no
  // blank before it, so the whole value stays.
  const Case cases[] = {
      // Comments: empty, white space only, '#' or ';' first, "rem" as the first word.
      {"", LineKind::kComment},
      {" \t\v\f\r", LineKind::kComment},
      {"# a=1", LineKind::kComment},
      {";[s]", LineKind::kComment},
      {"rem", LineKind::kComment},
      {"REM a=1", LineKind::kComment},
      {"Rem\tx", LineKind::kComment},
      {"remark=1", LineKind::kOption, "remark", "1", 6},
      {"rem=1", LineKind::kOption, "rem", "1", 3},
      // Indented: any white space first.
      {" x", LineKind::kIndented},
      {"\tx=1", LineKind::kIndented},
      {"\fx", LineKind::kIndented},
      {"\rx", LineKind::kIndented},
      {"  [s]", LineKind::kIndented},
      // Headers: "[", at least one character other than "]", "]", anything.
      {"[a]", LineKind::kHeader, "a"},
      {"[Game 1] ; trailing", LineKind::kHeader, "Game 1"},
      {"[a.b:c]=x", LineKind::kHeader, "a.b:c"},
      {"[x]]", LineKind::kHeader, "x"},
      {"[ ]", LineKind::kHeader, " "},
      {"[]", LineKind::kOther},
      {"[a", LineKind::kOther},
      {"[]=x", LineKind::kOption, "[]", "x", 2},
      {"[a=1]", LineKind::kHeader, "a=1"},
      {"[a=1", LineKind::kOption, "[a", "1", 2},
      // Options: the name up to the first separator, trimmed at its end.
      {"a=1", LineKind::kOption, "a", "1", 1},
      {"Threshold = 5", LineKind::kOption, "Threshold", "5", 10},
      {"Percent: -53.8", LineKind::kOption, "Percent", "-53.8", 7},
      {"a: b = c", LineKind::kOption, "a", "b = c", 1},
      {"my opt\f= 1", LineKind::kOption, "my opt", "1", 7},
      {"a=", LineKind::kOption, "a", "", 1},
      {"=x", LineKind::kOther},
      {":x", LineKind::kOther},
      {"no separator", LineKind::kOther},
      // Values: inline comments, trimming, the empty value of two quotes.
      {"a=1 ;note", LineKind::kOption, "a", "1", 1},
      {"a=1;note", LineKind::kOption, "a", "1;note", 1},
      {"a=x;y ;z", LineKind::kOption, "a", "x;y ;z", 1},
      {"a=;x", LineKind::kOption, "a", ";x", 1},
      {"a= ;x", LineKind::kOption, "a", "", 1},
      {"a=\t1\t;x", LineKind::kOption, "a", "1", 1},
      {"b= \"\"", LineKind::kOption, "b", "", 1},
      {"b=\"\" \t", LineKind::kOption, "b", "", 1},
      {"b=\"\"x", LineKind::kOption, "b", "\"\"x", 1},
      {"b=\"x\"", LineKind::kOption, "b", "\"x\"", 1},
      {"p = C:\\x\\y  ", LineKind::kOption, "p", "C:\\x\\y", 2},
  };
  for (const Case& c : cases) {
    // PrintToString escapes control characters, so tabs and line ends can be seen in a failure.
    SCOPED_TRACE(::testing::PrintToString(c.line));
    const LineParts parts = ClassifyLine(c.line);
    EXPECT_STREQ(KindName(parts.kind), KindName(c.kind));
    if (c.kind == LineKind::kHeader || c.kind == LineKind::kOption) {
      EXPECT_EQ(parts.name, c.name);
    }
    // Value and separator are compared for options only.
    if (c.kind != LineKind::kOption) continue;
    EXPECT_EQ(parts.separator, c.separator);
    EXPECT_EQ(parts.value, c.value);
    // Reads the value again from the line and the separator position, and must agree with
    // ClassifyLine.
    EXPECT_EQ(OptionValue(c.line, c.separator), c.value);
  }
}

// A line break ends a line and does not open another: "a\n\n" gives two lines, not three, and
// empty text gives none.
TEST(LineCursor, SplitsAtLfAndCrLfAndNumbersTheLines) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb\nc", {"a", "b", "c"}},
      {"a\n\n", {"a", ""}},
      {"a\rb\r\r\n\r", {"a\rb\r", "\r"}},  // a CR counts only right before LF
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.text));
    LineCursor cursor(c.text);
    std::vector<std::string> got;
    std::string_view line;
    while (cursor.Next(line)) {
      got.emplace_back(line);
      // The number belongs to the line just returned and starts at 1, so it equals the count of
      // lines so far.
      EXPECT_EQ(cursor.number(), got.size());
    }
    EXPECT_EQ(got, c.lines);
  }
}

TEST(QuoteLine, EscapesControlCharactersAndShortensLongLines) {
  EXPECT_EQ(QuoteLine("a\tb'c\\\r\n\x01\x7f"), "'a\\tb\\'c\\\\\\r\\n\\x01\\x7f'");
  // Of 201 characters 200 are shown, and the dots stand outside the closing quote so that they
  // cannot be taken for part of the line.
  EXPECT_EQ(QuoteLine(std::string(201, 'x')), "'" + std::string(200, 'x') + "'...");
}

}  // namespace
}  // namespace velmora::ini::internal
