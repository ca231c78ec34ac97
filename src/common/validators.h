// Validators of entry fields: they classify the whole text of a field as
// valid, partial (may become valid by typing on: the validated entry of
// tk/validated_entry.h keeps it and shows it pink) or error (the entry
// refuses the change with the bell). Pure functions: code without a display
// (the setting lists' rules) uses them too.
//
//   Validator v = RealValidator(0.0, std::nullopt);
//   v("12.5") == Validity::kValid;  v("-") == Validity::kPartial;  v("1..") == Validity::kError;
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

enum class Validity { kValid, kPartial, kError };

// Classifies the whole text of a field. May throw; a throwing validator
// counts as kError.
using Validator = std::function<Validity(const std::string& text)>;

// The real-number rule, first match wins:
// - a complete decimal number (white space around it allowed; optional
//   sign; digits with at most one point and at least one digit; optional
//   exponent e/E, optional sign, digits) is valid when within [min, max]
//   (-0 counts as 0) and an error outside;
// - the empty text is partial;
// - any other text ending in a digit is an error;
// - any other text is partial when appending "0" makes a complete number,
//   else an error.
// So "-", ".", "-.", " ", "5e", "5e+" are partial; "1..", "1,5", "abc",
// "5 5", "inf", "nan" are errors.
Validity ValidateReal(std::string_view text, std::optional<double> min = std::nullopt,
                      std::optional<double> max = std::nullopt);
Validator RealValidator(std::optional<double> min = std::nullopt,
                        std::optional<double> max = std::nullopt);

// The real-number text's value: ParseDecimal of the text without the white
// space around it (rule 1); nothing otherwise (partial texts, errors).
std::optional<double> ParseReal(std::string_view text);

// Order of the parts of a date text.
enum class DateOrder { kMonthDayYear, kDayMonthYear, kYearMonthDay };

// The date rule: the text without surrounding blanks splits at `separator`
// into three digit-only parts read in `order`; a year below 100 is moved
// into a century (up to 50: 2000 + year, above: 1900 + year); the date must
// exist (Gregorian from 15 October 1582, Julian before). Such a text is
// valid (blanks around it kept). Any other text is partial when made of
// digits and separators only, and an error otherwise.
Validity ValidateDate(std::string_view text, DateOrder order = DateOrder::kMonthDayYear,
                      char separator = '/');
Validator DateValidator(DateOrder order = DateOrder::kMonthDayYear, char separator = '/');

// True when year/month/day exists in the calendar used above (proleptic
// Julian before 15 October 1582; 5 to 14 October 1582 do not exist).
bool DateExists(int year, int month, int day);

}  // namespace velmora
