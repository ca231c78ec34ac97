/*
 * Holds the text helpers to exact output for literal inputs: UTF-8 checks, trimming, padding,
 * escaping and conversion between encodings. The tests share no state and can run in any order.
 * Several loop over a local table of cases, with SCOPED_TRACE naming the input that failed. Most
 * non-ASCII bytes are hex escapes, so the expected results do not depend on the encoding of the
 * source.
 */
#include "common/text.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(Text, DisplayTextKeepsUtf8AndReadsOtherBytesAsWindows1252) {
  EXPECT_EQ(DisplayText("J\xC3\xBCrgen"), "J\xC3\xBCrgen");
  // FC cannot start a UTF-8 sequence, so the text is read as Windows-1252, where FC is U+00FC, in
  // UTF-8 C3 BC.
  EXPECT_EQ(DisplayText("J\xFCrgen"), "J\xC3\xBCrgen");
  // In Windows-1252 the byte 80 is the euro sign, U+20AC; read as Latin-1 it would be a control
  // character instead.
  EXPECT_EQ(DisplayText("\x80"), "\xE2\x82\xAC");
  EXPECT_EQ(DisplayText(std::string("a\0b", 3)), std::string("a\0b", 3));
  EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));  // a surrogate
  EXPECT_FALSE(IsValidUtf8("\xC0\xAF"));      // overlong
  // Long ASCII runs are skipped word by word; what follows them still counts.
  const std::string ascii(17, 'a');
  EXPECT_TRUE(IsValidUtf8(ascii));
  EXPECT_TRUE(IsValidUtf8(ascii + "\xC3\xA9" + ascii));
  EXPECT_FALSE(IsValidUtf8(ascii + "\xC0\xAF"));
  EXPECT_FALSE(IsValidUtf8(ascii + "\xC3"));        // cut short at the end
  EXPECT_FALSE(IsValidUtf8("abcdefg\xFFhijklmnop"));  // inside the first word
  EXPECT_FALSE(IsValidUtf8("abcdefghi\xFF"));         // in the last, partial word
  EXPECT_FALSE(IsValidUtf8("ab\xFF"));                // a text shorter than a word
  EXPECT_TRUE(IsValidUtf8("ab\xC3\xA9"));
}

TEST(Text, TrimAndCase) {
  EXPECT_EQ(Trim(" \t a b \r\n"), "a b");
  EXPECT_EQ(Trim("\v\f"), "");
  EXPECT_EQ(TrimRight(" \t a b \r\n\v\f"), " \t a b");
  // Only A to Z are folded; C4, a capital letter in Latin-1, stays as it is.
  EXPECT_EQ(AsciiLower("AbC\xC4"), "abc\xC4");
  EXPECT_TRUE(AsciiIEquals("Stages.SMR", "STAGES.smr"));
  EXPECT_EQ(Split("a|b||c", '|'), (std::vector<std::string>{"a", "b", "", "c"}));
}

TEST(Text, PadTextCountsCharactersAndKeepsLongTextWhole) {
  struct Case {
    const char* shown;
    size_t width;
    bool align_right;
    const char* padded;
  };
  const Case cases[] = {
      {"6i", 3, true, " 6i"},         {"6i", 5, false, "6i   "},
      {"\xC3\xA9t\xC3\xA9", 4, false, "\xC3\xA9t\xC3\xA9 "},  // three characters, five bytes
      {"14ab", 3, true, "14ab"},      {"", 2, false, "  "},
      {"abc", 0, true, "abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    // The accented case has three characters in five bytes, so width 4 adds one blank; counting
    // bytes would add none.
    EXPECT_EQ(PadText(c.shown, c.width, c.align_right), c.padded);
  }
}

TEST(Text, EscapersShowBytesAsHexWhereTheyCouldBreakALineOrTheTerminal) {
  struct Case {
    std::string text, controls_escaped, for_terminal;
  };
  // The literals are split after \x9b because a hex escape would otherwise take the digits of
  // "31m" with it. C2 9B is U+009B, which some terminals obey like ESC [, so only TerminalText
  // escapes it.
  const Case cases[] = {
      {"plain text", "plain text", "plain text"},
      {"a\nb\r\tc", "a\\x0ab\\x0d\\x09c", "a\\x0ab\\x0d\\x09c"},
      {"\x1b[2J\x7f", "\\x1b[2J\\x7f", "\\x1b[2J\\x7f"},
      // UTF-8 stays for the terminal; C1 controls and stray bytes do not.
      {"J\xC3\xBCrgen", "J\xC3\xBCrgen", "J\xC3\xBCrgen"},
      {"\xC2\x9b" "31m", "\xC2\x9b" "31m", "\\xc2\\x9b31m"},
      {"J\xFCrgen \xE2\x82", "J\xFCrgen \xE2\x82", "J\\xfcrgen \\xe2\\x82"},
      {"\xF0\x9F\x98\x80!", "\xF0\x9F\x98\x80!", "\xF0\x9F\x98\x80!"},
      {std::string("a\0b", 3), "a\\x00b", "a\\x00b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(EscapeControls(c.text), c.controls_escaped);
    EXPECT_EQ(TerminalText(c.text), c.for_terminal);
  }
}

TEST(Text, OneLineMessageJoinsEveryKindOfLineBreak) {
  // CR LF counts as one break and gives one " / ", while two line feeds in a row give two.
  const std::pair<std::string, std::string> cases[] = {
      {"one line", "one line"},
      {"No file\nTry again", "No file / Try again"},
      {"a\r\nb\rc\n", "a / b / c / "},
      {"a\n\nb", "a /  / b"},
      {"", ""},
  };
  for (const auto& [text, line] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(OneLineMessage(text), line);
  }
}

TEST(Text, Utf8ToLatin1TakesOnlyCodePointsUpToFF) {
  std::string bytes = "stale";
  ASSERT_TRUE(Utf8ToLatin1("caf\xC3\xA9 \xC2\x80\xC3\xBF", bytes));
  EXPECT_EQ(bytes, "caf\xE9 \x80\xFF");
  ASSERT_TRUE(Utf8ToLatin1("", bytes));
  EXPECT_EQ(bytes, "");
  // In order: U+20AC and U+0100, both above FF; a lead byte with nothing after it; one followed by
  // a letter; and a bare Latin-1 byte.
  for (std::string_view bad : {"\xE2\x82\xAC", "\xC4\x80", "\xC3", "\xC3" "A", "\xE9"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(Utf8ToLatin1(bad, bytes));
  }
}

TEST(Text, AppendCrLfWritesEveryLineFeedAsCrLf) {
  std::string out = "head\r\n";
  AppendCrLf(out, "a\nb\n\nc");
  EXPECT_EQ(out, "head\r\na\r\nb\r\n\r\nc");
}

}  // namespace
}  // namespace velmora
