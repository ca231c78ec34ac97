/*
 * Classifies entry text as valid, partial or an error, for numbers and for dates, without keeping
 * state. Each rule first tries the text as a finished value and, when that fails, decides whether
 * typing on could still help. RealValidator and DateValidator wrap the two rules as function
 * objects that hold copies of their limits or options.
 */
#include "common/validators.h"

#include <cstdlib>
#include <vector>

#include "common/number_text.h"
#include "common/text.h"

namespace velmora {

std::optional<double> ParseReal(std::string_view text) {
  return ParseDecimal(Trim(text));
}

Validity ValidateReal(std::string_view text, std::optional<double> min, std::optional<double> max) {
  if (std::optional<double> value = ParseReal(text)) {
    if (min && *value < *min) return Validity::kError;
    if (max && *value > *max) return Validity::kError;
    return Validity::kValid;
  }
  if (text.empty()) return Validity::kPartial;
  // Text such as "1..5" that already ends in a digit is not helped by another one, so the trial
  // with "0" below is skipped.
  if (IsAsciiDigit(text.back())) return Validity::kError;
  std::string extended = std::string(text) + "0";
  return ParseDecimal(Trim(extended)) ? Validity::kPartial : Validity::kError;
}

Validator RealValidator(std::optional<double> min, std::optional<double> max) {
  return [min, max](const std::string& text) { return ValidateReal(text, min, max); };
}

bool DateExists(int year, int month, int day) {
  if (month < 1 || month > 12 || day < 1) return false;
  // 29 February 1500 exists, as the Julian rule takes every fourth year; 29 February 1900 does
  // not.
  bool julian = year < 1582 || (year == 1582 && (month < 10 || (month == 10 && day < 15)));
  if (year == 1582 && month == 10 && day >= 5 && day <= 14) return false;
  bool leap = julian ? year % 4 == 0 : (year % 4 == 0 && (year % 100 != 0 || year % 400 == 0));
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int days = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
  return day <= days;
}

namespace {

bool IsValidDate(std::string_view text, DateOrder order, char separator) {
  std::vector<std::string> parts = Split(Trim(text), separator);
  if (parts.size() != 3) return false;
  int numbers[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    const std::string& part = parts[i];
    // At most nine digits keep atoi within int: 999999999 still fits.
    if (part.empty() || part.size() > 9) return false;
    for (char c : part)
      if (!IsAsciiDigit(c)) return false;
    numbers[i] = std::atoi(part.c_str());
  }
  int year = 0, month = 0, day = 0;
  switch (order) {
    case DateOrder::kMonthDayYear: month = numbers[0], day = numbers[1], year = numbers[2]; break;
    case DateOrder::kDayMonthYear: day = numbers[0], month = numbers[1], year = numbers[2]; break;
    case DateOrder::kYearMonthDay: year = numbers[0], month = numbers[1], day = numbers[2]; break;
  }
  // 50 becomes 2050, 51 becomes 1951.
  if (year < 100) year += year <= 50 ? 2000 : 1900;
  return DateExists(year, month, day);
}

}  // namespace

Validity ValidateDate(std::string_view text, DateOrder order, char separator) {
  if (IsValidDate(text, order, separator)) return Validity::kValid;
  for (char c : text)
    if (!IsAsciiDigit(c) && c != separator) return Validity::kError;
  // A complete but impossible date such as 13/45/2020 also ends here. Blanks pass only around a
  // valid date: " 1/2/2020" is valid, " 1/2" is an error.
  return Validity::kPartial;
}

Validator DateValidator(DateOrder order, char separator) {
  return [order, separator](const std::string& text) { return ValidateDate(text, order, separator); };
}

}  // namespace velmora
