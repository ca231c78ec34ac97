/*
 * Checks the conversion between values and their literal notation in both directions.
 * FontLiteralText turns a Value into text, ParseFontLiteral reads such text back, and
 * IsFontLiteralValue tells beforehand whether a value can make the round trip. The printer covers
 * more than the parser: floats and None print but are not read back, so the two tables of examples
 * are not mirror images. Failures surface as ValueError, and for parse errors the tests fix the
 * exact message with its character position, counted from 1.
 */
#include "prefs/font_literal.h"

#include <gtest/gtest.h>

#include "prefs/errors.h"
#include "schema_builders.h"

namespace velmora::prefs {
namespace {

using testing::T;

// The insertion order matters here: the printed text is compared as a whole, so reordering these
// DictSet calls would break the expected string.
Value TagOptions() {
  Value tags = Value::NewDict();
  tags.DictSet(T("foreground"), T("black"));
  tags.DictSet(T("relief"), T("flat"));
  tags.DictSet(T("background"), T("lightgrey"));
  tags.DictSet(T("borderwidth"), Value::Int(1));
  return tags;
}

TEST(FontLiteral, PrintsThePairFormExactly) {
  Value spec = Value::Tuple({T("helvetica"), Value::Int(12), T("bold")});
  Value pair = Value::Tuple({spec, TagOptions()});
  EXPECT_EQ(FontLiteralText(pair),
            "(('helvetica', 12, 'bold'), {'foreground': 'black', 'relief': 'flat', "
            "'background': 'lightgrey', 'borderwidth': 1})");
  // Reading the printed text back must give an equal value, nested tuple and dictionary included.
  EXPECT_EQ(ParseFontLiteral(FontLiteralText(pair)), pair);
}

TEST(FontLiteral, PrintsTextsTuplesAndEscapes) {
  // The text with a NUL is built with an explicit length of 9 (3 for nul, 1 for the zero byte, 4
  // for bell, 1 for \x07), because a plain C string would end at the zero byte. A tuple of one
  // item needs its trailing comma, or it would read back as the bare item.
  struct Case {
    Value value;
    const char* text;
  } cases[] = {
      {Value::Tuple({T("Courier")}), "('Courier',)"},
      {Value::Tuple({}), "()"},
      {Value::List({T("a"), Value::Int(-3)}), "['a', -3]"},
      {T("it's"), "\"it's\""},                  // single quote only: double quotes
      {T("both ' and \""), "'both \\' and \"'"},  // both: single quotes, escaped
      {T("back\\slash"), "'back\\\\slash'"},
      {T("tab\tline\nret\r"), "'tab\\tline\\nret\\r'"},
      {T(std::string("nul\0bell\x07", 9)), "'nul\\x00bell\\x07'"},
      {T("Übung"), "'Übung'"},                       // valid UTF-8 stays readable
      {Value::Text("\xff"), "'\\xff'"},              // other high bytes are escaped
      {Value::IntFromDecimal("123456789012345678901234567890"), "123456789012345678901234567890"},
      {Value::Float(2), "2.0"},
      {Value(), "None"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FontLiteralText(c.value), c.text);
  }
}

TEST(FontLiteral, ParsesTheNotation) {
  // Hex 41 and octal 101 are both 65, the letter A, so the escape case yields the three bytes A, A
  // and NUL. Signs belong to the integer, so +7 gives 7 and -0 gives plain 0.
  struct Case {
    const char* text;
    Value value;
  } cases[] = {
      {"('Courier',)", Value::Tuple({T("Courier")})},
      {"('Courier')", T("Courier")},  // parentheses without a comma give the item
      {"('Courier', 10)", Value::Tuple({T("Courier"), Value::Int(10)})},
      {"  ( 'a' ,  -5 , +7 ,)  ", Value::Tuple({T("a"), Value::Int(-5), Value::Int(7)})},
      {"()", Value::Tuple({})},
      {"[]", Value::List({})},
      {"['x', ('y',)]", Value::List({T("x"), Value::Tuple({T("y")})})},
      {"{}", Value::NewDict()},
      {"{'a': 1, 'b': 'c'}", testing::Dict({{"a", Value::Int(1)}, {"b", T("c")}})},
      {"\"it's\"", T("it's")},
      {"'it\\'s'", T("it's")},
      {"'a\\\\b'", T("a\\b")},
      {"'\\t\\n\\r\\a\\b\\f\\v'", T("\t\n\r\a\b\f\v")},
      {"'\\x41\\101\\0'", T(std::string("AA\0", 3))},
      {"'\\q'", T("\\q")},  // an unknown escape keeps its backslash
      {"u'Arial'", T("Arial")},
      {"99999999999999999999999", Value::IntFromDecimal("99999999999999999999999")},
      {"-0", Value::Int(0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Value v = ParseFontLiteral(c.text);
    EXPECT_EQ(v, c.value);
    // The kind is checked on its own, so the result does not hang on how == treats, say, a tuple
    // and a list with equal items.
    EXPECT_EQ(v.kind(), c.value.kind());
  }
}

TEST(FontLiteral, RejectsAnythingElseWithItsPlace) {
  // Positions name the start of the offending piece, not where reading stopped. In ('a' 'b') the
  // second quote is character 6; three blanks alone report character 4, one past the end. An
  // unterminated text points to its opening quote, and a bad escape to its backslash. Octal 777 is
  // 511, which does not fit in a byte.
  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {"", "Invalid font literal: no value at character 1"},
      {"   ", "Invalid font literal: no value at character 4"},
      {"('a", "Invalid font literal: unterminated text at character 2"},
      {"'abc\\", "Invalid font literal: unterminated text at character 1"},
      {"('a' 'b')", "Invalid font literal: expected ',' or ')' at character 6"},
      {"Courier", "Invalid font literal: unexpected character 'C' at character 1"},
      {"__import__('os')", "Invalid font literal: unexpected character '_' at character 1"},
      {"12.5", "Invalid font literal: not an integer at character 1"},
      {"-", "Invalid font literal: a sign without digits at character 1"},
      {"{1: 'a'}", "Invalid font literal: a dictionary key must be a text at character 2"},
      {"{'a' 1}", "Invalid font literal: expected ':' at character 6"},
      {"('a',) x", "Invalid font literal: unexpected text after the value at character 8"},
      {"'\\x4'", "Invalid font literal: invalid \\x escape at character 2"},
      {"'\\777'", "Invalid font literal: octal escape out of range at character 2"},
      {"None", "Invalid font literal: unexpected character 'N' at character 1"},
      {"'a\nb'", "Invalid font literal: unterminated text at character 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      ParseFontLiteral(c.text);
      // Without this line a text that parses without an exception would pass unnoticed.
      ADD_FAILURE() << "parsed";
    } catch (const ValueError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

TEST(FontLiteral, HostileInputIsBounded) {
  // Nesting beyond the limit fails before the stack grows with the input.
  std::string deep(10000, '(');
  EXPECT_THROW(ParseFontLiteral(deep), ValueError);
  // These brackets are balanced, so apart from its depth the text is well formed; the unclosed run
  // above would be an error at any depth.
  EXPECT_THROW(ParseFontLiteral(std::string(10000, '[') + std::string(10000, ']')), ValueError);
  // Exactly the limit must still parse, while one more pair around it must fail, which pins the
  // boundary from both sides.
  std::string ok_depth = std::string(kMaxFontLiteralDepth, '[') + std::string(kMaxFontLiteralDepth, ']');
  EXPECT_NO_THROW(ParseFontLiteral(ok_depth));
  EXPECT_THROW(ParseFontLiteral("[" + ok_depth + "]"), ValueError);
  // An unterminated 1 MB text fails at its opening quote.
  EXPECT_THROW(ParseFontLiteral("('" + std::string(1 << 20, 'x')), ValueError);
  // A list that holds itself cannot be printed.
  Value self = Value::List({});
  // The copy pushed here shares its items with self, which is what closes the cycle.
  self.MutableItems().push_back(self);
  EXPECT_THROW(FontLiteralText(self), ValueError);
  EXPECT_FALSE(IsFontLiteralValue(self));
  self.MutableItems().clear();  // break the cycle so the list is freed
}

TEST(FontLiteral, TellsWhichValuesReadBack) {
  EXPECT_TRUE(IsFontLiteralValue(Value::Tuple({T("a"), Value::Int(1), testing::Dict({{"k", T("v")}})})));
  EXPECT_FALSE(IsFontLiteralValue(Value::Tuple({T("a"), Value::Float(1.5)})));
  EXPECT_FALSE(IsFontLiteralValue(Value()));
  // A dictionary needs text keys to read back, matching the parser's refusal of {1: 'a'}.
  Value int_key = Value::NewDict();
  int_key.DictSet(Value::Int(1), T("a"));
  EXPECT_FALSE(IsFontLiteralValue(int_key));
}

}  // namespace
}  // namespace velmora::prefs
