/*
 * Classifies the text of an entry field by a strict check first and a looser second look when that
 * fails. For real numbers, ParseReal supplies a value to hold against the bounds, and a text
 * without one is tested by adding a digit. For dates, IsValidDate splits, converts and asks the
 * calendar, and a text it refuses is judged by its characters alone. No state is kept between
 * calls; the two factories copy their settings into the function they return.
 */
#include "common/validators.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "common/text.h"

namespace velmora {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Optional sign; digits with at most one point and at least one digit;
// optional exponent (e or E, optional sign, at least one digit).
bool IsCompleteNumber(std::string_view s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  int digits = 0;
  bool point = false;
  for (; i < s.size(); ++i) {
    if (IsDigit(s[i])) ++digits;
    else if (s[i] == '.' && !point) point = true;
    else break;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t exponent_start = i;
    while (i < s.size() && IsDigit(s[i])) ++i;
    if (i == exponent_start) return false;
  }
  // Reaching the end is what refuses leftovers: in "1.2.3" the scan stops at the second point,
  // with i at 3 of 5.
  return i == s.size();
}

double NumberValue(std::string_view s) {
  // from_chars reads no leading "+" and ignores the locale.
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  double value = 0;
  auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (error == std::errc::result_out_of_range) {
    // Beyond a double: the sign and the size of the exponent tell the value.
    bool negative = !s.empty() && s[0] == '-';
    bool tiny = s.find("e-") != std::string_view::npos || s.find("E-") != std::string_view::npos;
    // "1e999" becomes infinity this way, which a finite maximum refuses and an open range accepts.
    value = tiny ? 0.0 : HUGE_VAL;
    if (negative) value = -value;
  }
  return value;
}

}  // namespace

std::optional<double> ParseReal(std::string_view text) {
  std::string_view core = Trim(text);
  // from_chars would also read "inf" and "nan", so the grammar has to be checked before the
  // conversion.
  if (!IsCompleteNumber(core)) return std::nullopt;
  return NumberValue(core);
}

Validity ValidateReal(std::string_view text, std::optional<double> min, std::optional<double> max) {
  if (std::optional<double> value = ParseReal(text)) {
    if (min && *value < *min) return Validity::kError;
    if (max && *value > *max) return Validity::kError;
    return Validity::kValid;
  }
  if (text.empty()) return Validity::kPartial;
  if (IsDigit(text.back())) return Validity::kError;
  // A lone blank gives " 0", which trims to a number and so is partial; "5e " gives "5e 0", where
  // the inner blank makes it an error.
  std::string extended = std::string(text) + "0";
  return IsCompleteNumber(Trim(extended)) ? Validity::kPartial : Validity::kError;
}

Validator RealValidator(std::optional<double> min, std::optional<double> max) {
  return [min, max](const std::string& text) { return ValidateReal(text, min, max); };
}

bool DateExists(int year, int month, int day) {
  if (month < 1 || month > 12 || day < 1) return false;
  // The leap rule depends on this: 29 February 1500 exists by the Julian rule, while 29 February
  // 1900 does not by the Gregorian one.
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
    // At most nine digits, so atoi stays within int: 999999999 still fits.
    if (part.empty() || part.size() > 9) return false;
    for (char c : part)
      if (!IsDigit(c)) return false;
    numbers[i] = std::atoi(part.c_str());
  }
  int year = 0, month = 0, day = 0;
  switch (order) {
    case DateOrder::kMonthDayYear: month = numbers[0], day = numbers[1], year = numbers[2]; break;
    case DateOrder::kDayMonthYear: day = numbers[0], month = numbers[1], year = numbers[2]; break;
    case DateOrder::kYearMonthDay: year = numbers[0], month = numbers[1], day = numbers[2]; break;
  }
  // The number counts, not the digits typed: "50" gives 2050, "51" gives 1951, and "0005" gives
  // 2005.
  if (year < 100) year += year <= 50 ? 2000 : 1900;
  return DateExists(year, month, day);
}

}  // namespace

Validity ValidateDate(std::string_view text, DateOrder order, char separator) {
  if (IsValidDate(text, order, separator)) return Validity::kValid;
  // This scans the untrimmed text, so a blank is accepted around a finished date but makes an
  // unfinished one an error. "13/45/2020" stays partial, and so does the empty text.
  for (char c : text)
    if (!IsDigit(c) && c != separator) return Validity::kError;
  return Validity::kPartial;
}

Validator DateValidator(DateOrder order, char separator) {
  return [order, separator](const std::string& text) { return ValidateDate(text, order, separator); };
}

}  // namespace velmora
