/*
 * Checks the validators that sort typed text into valid, partial or error, for real numbers and
 * for dates. Tables of texts run through ValidateReal and ValidateDate, and the verdicts are
 * compared as words. Single calls cover bounds, the value ParseReal reads, two-digit years, other
 * field orders and separators, and the calendar change of 1582. The tests share no state, so their
 * order does not matter.
 */
#include "common/validators.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Turns a verdict into a word so that a failed comparison prints "partial" and not a bare enum
// value.
const char* Name(Validity v) {
  switch (v) {
    case Validity::kValid: return "valid";
    case Validity::kPartial: return "partial";
    case Validity::kError: return "error";
  }
  return "?";
}

struct Case {
  const char* text;
  Validity expected;
};

// An unfinished exponent is partial before the bound is looked at: "-5e" is partial, while the
// complete "-5" and "-5e2" are below 0 and so errors. Minus zero is not below the minimum.
TEST(RealValidatorTest, ClassifiesWithMinimumZero) {
  const Case cases[] = {
      {"0", Validity::kValid},        {"0.0", Validity::kValid},      {"1e3", Validity::kValid},
      {"12.5", Validity::kValid},     {" 7.5 ", Validity::kValid},    {"-0", Validity::kValid},
      {"+3", Validity::kValid},       {".5", Validity::kValid},       {"5.", Validity::kValid},
      {"1E-2", Validity::kValid},     {"-0.0", Validity::kValid},
      {"", Validity::kPartial},       {"-", Validity::kPartial},      {".", Validity::kPartial},
      {"-.", Validity::kPartial},     {" ", Validity::kPartial},      {"5e", Validity::kPartial},
      {"5e+", Validity::kPartial},    {"5e-", Validity::kPartial},    {"-5e", Validity::kPartial},
      {"+", Validity::kPartial},
      {"-5", Validity::kError},       {"-0.001", Validity::kError},   {"-5e2", Validity::kError},
      {"1..", Validity::kError},      {"1.2.", Validity::kError},     {"1,5", Validity::kError},
      {"abc", Validity::kError},      {"5 5", Validity::kError},      {"inf", Validity::kError},
      {"nan", Validity::kError},      {"-inf", Validity::kError},     {"0x10", Validity::kError},
      {"e5", Validity::kError},       {"5ee", Validity::kError},      {"--", Validity::kError},
      {"1 .", Validity::kError},
  };
  for (const Case& c : cases) {
    // The quotes make blanks visible in a failure, for texts such as " " and " 7.5 ".
    SCOPED_TRACE(std::string("text \"") + c.text + "\"");
    EXPECT_STREQ(Name(ValidateReal(c.text, 0.0)), Name(c.expected));
  }
}

TEST(RealValidatorTest, MaximumAndNoBounds) {
  // The maximum itself is allowed: 100 passes against 100, and 100.5 does not.
  EXPECT_EQ(ValidateReal("100", 0.0, 100.0), Validity::kValid);
  EXPECT_EQ(ValidateReal("100.5", 0.0, 100.0), Validity::kError);
  EXPECT_EQ(ValidateReal("-5", std::nullopt, std::nullopt), Validity::kValid);
  EXPECT_EQ(ValidateReal("1e999", 0.0, std::nullopt), Validity::kValid);  // beyond a double: large
  // The sign still counts beyond a double's range: 1e999 passes the minimum of 0 and -1e999 falls
  // below it.
  EXPECT_EQ(ValidateReal("-1e999", 0.0, std::nullopt), Validity::kError);
  // The bounds are fixed when the validator is made, so later calls pass the text alone.
  Validator v = RealValidator(1.0, 2.0);
  EXPECT_EQ(v("1.5"), Validity::kValid);
  EXPECT_EQ(v("0.5"), Validity::kError);
}

// Blanks around the number and a leading plus are accepted. Texts that ValidateReal calls partial,
// such as "-" and "5e", give no value here.
TEST(RealValidatorTest, ParseRealReadsCompleteNumbersOnly) {
  EXPECT_EQ(ParseReal(" 1e3 "), 1000.0);
  EXPECT_EQ(ParseReal("7.50"), 7.5);
  EXPECT_EQ(ParseReal("+.25"), 0.25);
  EXPECT_FALSE(ParseReal("-").has_value());
  EXPECT_FALSE(ParseReal("5e").has_value());
  EXPECT_FALSE(ParseReal("inf").has_value());
}

// Partial covers more than unfinished typing: 2/30/1990 names no day and 1/2/3/4 has a field too
// many, yet both are partial. Blanks are accepted around a complete date but not before an
// unfinished one. 2/29/00 is valid although 2/29/1900 is not, so 00 does not stand for 1900.
TEST(DateValidatorTest, MonthDayYearWithSlash) {
  const Case cases[] = {
      {"2/29/2000", Validity::kValid},  {"1/2/85", Validity::kValid},    {"3/7/85", Validity::kValid},
      {" 3/7/85 ", Validity::kValid},   {"12/31/1999", Validity::kValid}, {"2/29/1500", Validity::kValid},
      {"10/4/1582", Validity::kValid},  {"10/15/1582", Validity::kValid}, {"2/29/00", Validity::kValid},
      {"2/30/1990", Validity::kPartial}, {"2/29/1900", Validity::kPartial}, {"10/10/1582", Validity::kPartial},
      {"2/29/1700", Validity::kPartial}, {"", Validity::kPartial},        {"3/", Validity::kPartial},
      {"3/7", Validity::kPartial},       {"13/1/2000", Validity::kPartial}, {"0/1/2000", Validity::kPartial},
      {"1/0/2000", Validity::kPartial},  {"1//2000", Validity::kPartial},  {"1/2/3/4", Validity::kPartial},
      {"3/7/a", Validity::kError},       {"a", Validity::kError},          {"3-7-85", Validity::kError},
      {" 3/7", Validity::kError},        {"3/7/85x", Validity::kError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("text \"") + c.text + "\"");
    EXPECT_STREQ(Name(ValidateDate(c.text)), Name(c.expected));
  }
}

TEST(DateValidatorTest, CenturyOfTwoDigitYears) {
  // 2/29 exists in 2000 + 48 and in 1900 + 52 but not in 1900 + 50 or 2000 + 51.
  EXPECT_EQ(ValidateDate("2/29/48"), Validity::kValid);
  EXPECT_EQ(ValidateDate("2/29/52"), Validity::kValid);
  EXPECT_EQ(ValidateDate("2/29/50"), Validity::kPartial);  // 2050
  EXPECT_EQ(ValidateDate("2/29/51"), Validity::kPartial);  // 1951
}

// Read day first, 12.31.1999 has month 31, which is partial like other numbers out of range. A
// slash where '-' is the separator is a foreign character and so an error.
TEST(DateValidatorTest, OtherOrdersAndSeparators) {
  EXPECT_EQ(ValidateDate("31.12.1999", DateOrder::kDayMonthYear, '.'), Validity::kValid);
  EXPECT_EQ(ValidateDate("12.31.1999", DateOrder::kDayMonthYear, '.'), Validity::kPartial);
  EXPECT_EQ(ValidateDate("1999-12-31", DateOrder::kYearMonthDay, '-'), Validity::kValid);
  EXPECT_EQ(ValidateDate("1999/12/31", DateOrder::kYearMonthDay, '-'), Validity::kError);
}

// 4 October 1582 is followed by 15 October, so the 5th to the 14th do not exist. Before the gap
// every fourth year is a leap year; after it a century must also divide by 400, which 2000 does
// and 1900 does not.
TEST(DateValidatorTest, CalendarChangeOf1582) {
  EXPECT_TRUE(DateExists(1582, 10, 4));
  EXPECT_FALSE(DateExists(1582, 10, 5));
  EXPECT_FALSE(DateExists(1582, 10, 14));
  EXPECT_TRUE(DateExists(1582, 10, 15));
  EXPECT_TRUE(DateExists(1200, 2, 29));   // Julian leap year
  EXPECT_TRUE(DateExists(1300, 2, 29));   // Julian: every fourth year
  EXPECT_FALSE(DateExists(1900, 2, 29));  // Gregorian century
  EXPECT_TRUE(DateExists(2000, 2, 29));
  EXPECT_FALSE(DateExists(2001, 4, 31));
}

}  // namespace
}  // namespace velmora
