// The preference file lines on their own: what the reader hands the store,
// where a password's encoding stops, and the bytes the writer makes.
#include "prefs/internal/prefs_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "prefs/errors.h"

namespace velmora::prefs::internal {
namespace {

using Lines = std::vector<std::pair<std::string, std::string>>;

// Every line the reader gives; the value of a name in `passwords` takes its
// continuation, where "Other" and "Secret" are the page's names.
Lines ReadAll(const std::string& content, const std::vector<std::string>& passwords = {}) {
  const std::string storage = "C:\\p.nin";
  PrefsFileReader reader(content, storage);
  Lines lines;
  while (std::optional<PrefsLine> line = reader.Next()) {
    std::string value(line->value);
    std::string name(line->name);
    if (std::find(passwords.begin(), passwords.end(), name) != passwords.end())
      reader.TakeContinuation(value, [](std::string_view n) { return n == "Other" || n == "Secret"; });
    lines.emplace_back(std::move(name), std::move(value));
  }
  return lines;
}

TEST(PrefsFileReader, LinesNamesAndValues) {
  struct Case {
    std::string content;
    Lines expected;
  } cases[] = {
      {"", {}},
      {"\r\n\n  \t\r\n", {}},
      {"# a = b\r\n   # c = d\n", {}},
      {"Client_info = C:\\x\r\n", {{"Client info", "C:\\x"}}},
      {"  A_b_  =  x = y  \r\nB=\nC =z", {{"A b ", "x = y"}, {"B", ""}, {"C", "z"}}},
      {"A = 1\nA = 2\n", {{"A", "1"}, {"A", "2"}}},
      // Comments after any white space, blank lines of any white space, the
      // last line without a line feed; "#" after a line's start is text.
      {" \t# x = 1\r\n\v\f#\r\n \r\n\t\nA = #1 # 2\r\nB_# = 3\n# C = 4", {{"A", "#1 # 2"}, {"B #", "3"}}},
      {"A = 1\r\n \t ", {{"A", "1"}}},
      {"\r\n\r\n  A=1", {{"A", "1"}}},
      {std::string("A = \0x\r\n", 8), {{"A", std::string("\0x", 2)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    EXPECT_EQ(ReadAll(c.content), c.expected);
  }
}

TEST(PrefsFileReader, LineWithoutEqualsIsAParseError) {
  try {
    ReadAll("A = 1\r\n  no equals here \r\n");
    ADD_FAILURE() << "read";
  } catch (const ParseError& e) {
    EXPECT_EQ(std::string(e.what()), "Could not parse line \"no equals here\" in C:\\p.nin.");
  }
}

TEST(PrefsFileReader, PasswordEncodingStopsAtTheFirstLineThatIsNotPartOfIt) {
  struct Case {
    std::string content;
    Lines expected;
  } cases[] = {
      // Base64 lines and empty lines carry on; a comment stops.
      {"Secret = cHBw\r\ncHBw\r\n\r\ncA==\r\n\r\n#\r\nOther = x\r\n",
       {{"Secret", "cHBwcHBwcA=="}, {"Other", "x"}}},
      // A line that looks like base64 but names a preference is its own line.
      {"Secret = cGFz\r\nOther=\r\n", {{"Secret", "cGFz"}, {"Other", ""}}},
      // One that names no preference is data, so its "=" pad too.
      {"Secret = cGFz\r\nY3c=\r\nOther = x", {{"Secret", "cGFzY3c="}, {"Other", "x"}}},
      // Not base64: a blank inside, or a pad first.
      {"Secret = cGFz\r\nY3 c=\r\n", {{"Secret", "cGFz"}, {"Y3 c", ""}}},
      {"Secret = cGFz\r\n=Y3c\r\n", {{"Secret", "cGFz"}, {"", "Y3c"}}},
      // At the end of the file.
      {"Secret = cGFz\r\nY3c=", {{"Secret", "cGFzY3c="}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    EXPECT_EQ(ReadAll(c.content, {"Secret"}), c.expected);
  }
}

TEST(PrefsFileText, HeaderAndBlocksWithCrLf) {
  const std::string text = PrefsFileText(
      "Wed Dec  6 09:41:00 2026",
      {{"Client info", "Client data\r\ndirectory", "C:\\x"},
       {"Empty", "", ""},
       {"Secret", "Password", "cGFzcw==\n"}});
  EXPECT_EQ(text,
            "#\r\n# Last updated: Wed Dec  6 09:41:00 2026\r\n#\r\n\r\n"
            "#\r\n# Client data\r\n# directory\r\n#\r\nClient_info = C:\\x\r\n\r\n"
            "#\r\n# \r\n#\r\nEmpty = \r\n\r\n"
            "#\r\n# Password\r\n#\r\nSecret = cGFzcw==\r\n\r\n\r\n");
  // What is written reads back name for name.
  EXPECT_EQ(ReadAll(text, {"Secret"}),
            (Lines{{"Client info", "C:\\x"}, {"Empty", ""}, {"Secret", "cGFzcw=="}}));
}

}  // namespace
}  // namespace velmora::prefs::internal
