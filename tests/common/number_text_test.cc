/*
 * Pins how numbers turn into text and back: doubles and 64-bit integers are formatted, and decimal
 * and whole-number strings are parsed or normalised. Most cases sit in tables of input and
 * expected result, with the input put in the trace so that a failure names its row. Refused text
 * is expected as an empty optional, not as zero. The last test repeats a sample of these checks
 * under a decimal-comma locale, where the results must not change.
 */
#include "common/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/decimal_comma_locale.h"

namespace velmora {
namespace {

// Twelve significant digits are kept, and a result that would look like an integer gains ".0". So
// 123456789012.0 still prints in full, while 1234567890123.0, with thirteen digits, goes to
// exponent form and loses its last digit.
TEST(NumberText, DecimalForms) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {5, "5.0"},          {12.50, "12.5"},       {100, "100.0"},
      {1.0 / 3, "0.333333333333"}, {0.00005, "5e-05"}, {-0.0, "-0.0"},
      {1e3, "1000.0"},     {123456789012.0, "123456789012.0"},
      {1234567890123.0, "1.23456789012e+12"},     {-7.25, "-7.25"},
      {0.0001, "0.0001"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DecimalText(c.value), c.text);
  }
}

TEST(NumberText, SpecialValuesAreNotDigitsOnly) {
  EXPECT_EQ(DecimalText(1.0 / 0.0), "inf");
  EXPECT_EQ(DecimalText(-1.0 / 0.0), "-inf");
}

TEST(NumberText, WholeNumbers) {
  EXPECT_EQ(IntegerText(5), "5");
  EXPECT_EQ(IntegerText(-12), "-12");
  // The minimum has no positive counterpart in 64 bits, so formatting by negating first would
  // overflow.
  EXPECT_EQ(IntegerText(INT64_MIN), "-9223372036854775808");
}

TEST(NumberText, ParseDecimalAcceptsOnlyPlainNumbers) {
  // The exponent alone can't settle the range: "100000e-328" is 1e5 times 1e-328, or 1e-323, which
  // a double still holds as a subnormal.
  const std::pair<std::string, double> good[] = {
      {"12.50", 12.5}, {"-1e3", -1000.0}, {"+.25", 0.25}, {"5.", 5.0}, {"7E+2", 700.0},
      {"-0", -0.0},    {"0.1", 0.1},
      // Beyond a double: the size decides, written with an exponent or not.
      {"1e999", HUGE_VAL}, {"-1e999", -HUGE_VAL}, {"1e-999", 0.0}, {"-1e-999", -0.0},
      {"1" + std::string(400, '0'), HUGE_VAL}, {"0." + std::string(400, '0') + "1", 0.0},
      {"0.0001e-400", 0.0}, {"100000e-328", 1e-323}, {"1e-99999999999999999999", 0.0},
      {"1e99999999999999999999", HUGE_VAL},
  };
  for (const auto& [text, value] : good) {
    SCOPED_TRACE(text);
    std::optional<double> read = ParseDecimal(text);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, value);
    // Since -0.0 == 0.0, the comparison above would pass with a lost sign; "-0" and "-1e-999" need
    // this check.
    EXPECT_EQ(std::signbit(*read), std::signbit(value));
  }
  for (const char* bad : {"", " 1", "1 ", "0x10", "inf", "nan", "1e", "1,5", "--1", "+-1", ".", "-.",
                          "1.2.3", "1e5.5", "e5", "1e+"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ParseDecimal(bad).has_value());
  }
}

// The result stays text, so length is no limit. Unlike ParseDecimal, zero drops its minus sign
// here.
TEST(NumberText, WholeNumberTextNormalisesSignsZerosAndAnySize) {
  EXPECT_EQ(WholeNumberText(" +007 "), "7");
  EXPECT_EQ(WholeNumberText("-0"), "0");
  EXPECT_EQ(WholeNumberText("-030"), "-30");
  EXPECT_EQ(WholeNumberText("123456789012345678901234567890"), "123456789012345678901234567890");
  EXPECT_EQ(WholeNumberText("7.5"), std::nullopt);
  EXPECT_EQ(WholeNumberText("--5"), std::nullopt);
  EXPECT_EQ(WholeNumberText(""), std::nullopt);
}

// Range is judged by value, not digit count: "0009223372036854775807" has 22 digits yet fits,
// while 9223372036854775808 is one too many.
TEST(NumberText, ParseWholeNumberReadsAsWholeNumberTextWithin64Bits) {
  const std::pair<std::string, std::optional<int64_t>> cases[] = {
      {" +007 ", 7},
      {"-0", 0},
      {"\t-30\n", -30},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"0009223372036854775807", INT64_MAX},
      {"9223372036854775808", std::nullopt},
      {"-9223372036854775809", std::nullopt},
      {"123456789012345678901234567890", std::nullopt},
      {"+-5", std::nullopt},
      {"- 5", std::nullopt},
      {"5 5", std::nullopt},
      {"0x10", std::nullopt},
      {"+", std::nullopt},
      {" ", std::nullopt},
  };
  for (const auto& [text, value] : cases) {
    // The quotes make blank and padded inputs visible in a failure message.
    SCOPED_TRACE("\"" + text + "\"");
    EXPECT_EQ(ParseWholeNumber(text), value);
  }
}

TEST(NumberText, ReadersAndTheTextFormIgnoreADecimalCommaLocale) {
  testing::DecimalCommaLocale locale;
  if (!locale.found) GTEST_SKIP() << testing::kNoDecimalCommaLocale;
  EXPECT_EQ(ParseDecimal("12.5"), 12.5);
  EXPECT_EQ(ParseDecimal("-1.25e2"), -125.0);
  EXPECT_FALSE(ParseDecimal("12,5").has_value());
  EXPECT_EQ(DecimalText(12.5), "12.5");
  EXPECT_EQ(DecimalText(5), "5.0");
  EXPECT_EQ(DecimalText(1.0 / 3), "0.333333333333");
  EXPECT_EQ(DecimalText(1234567890123.0), "1.23456789012e+12");
  EXPECT_EQ(ParseWholeNumber(" -42 "), -42);
  // A dot is refused even where a locale may use it to group thousands.
  EXPECT_EQ(WholeNumberText("1.000"), std::nullopt);
}

}  // namespace
}  // namespace velmora
