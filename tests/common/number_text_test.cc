/*
 * Pins the text written for doubles and integers, and which texts parse back to a double.
 */
#include "common/number_text.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Twelve significant digits are kept: 123456789012 stays whole, while 1234567890123 drops its last
// digit and takes an exponent.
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
  // INT64_MIN has no positive int64_t counterpart, so negating it first would overflow.
  EXPECT_EQ(IntegerText(INT64_MIN), "-9223372036854775808");
}

TEST(NumberText, ParseDecimalAcceptsOnlyPlainNumbers) {
  EXPECT_EQ(ParseDecimal("12.50"), 12.5);
  EXPECT_EQ(ParseDecimal("-1e3"), -1000.0);
  // A valid prefix is not enough: 1,5 and 1e both start with a good number.
  for (const char* bad : {"", " 1", "1 ", "0x10", "inf", "nan", "1e", "1,5", "--1"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ParseDecimal(bad).has_value());
  }
}

}  // namespace
}  // namespace velmora
