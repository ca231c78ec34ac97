/*
 * Turns numbers into text and text into numbers, whatever the C locale. Decimals are checked
 * against the grammar before conversion, since from_chars alone would accept "inf" and stop
 * quietly at trailing text. Both whole-number readers share one split into sign and digits; one
 * returns text of any length, the other a value that must fit 64 bits.
 */
#include "common/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "common/text.h"

namespace velmora {

std::string DecimalText(double value) {
  // to_chars with a precision writes what %.12g writes in the C locale,
  // whatever locale the process runs in.
  char buf[64];
  // The longest result, such as "-1.23456789012e-308", has 19 characters, so the buffer cannot run
  // out.
  auto [end, error] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 12);
  std::string out(buf, end);
  size_t start = (!out.empty() && out[0] == '-') ? 1 : 0;
  bool digits_only = out.size() > start;
  for (size_t i = start; i < out.size(); ++i)
    if (!IsAsciiDigit(out[i])) digits_only = false;
  // 5 gives "5" and becomes "5.0", while "1e+12", "inf" and "nan" hold other characters and stay
  // as they are.
  if (digits_only) out += ".0";
  return out;
}

std::string IntegerText(int64_t value) { return std::to_string(value); }

namespace {

// Whether `s` is a decimal number as ParseDecimal reads it.
bool IsDecimalNumber(std::string_view s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  int digits = 0;
  bool point = false;
  for (; i < s.size(); ++i) {
    if (IsAsciiDigit(s[i])) ++digits;
    else if (s[i] == '.' && !point) point = true;
    else break;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t exponent_start = i;
    while (i < s.size() && IsAsciiDigit(s[i])) ++i;
    if (i == exponent_start) return false;
  }
  // Leftover text fails here: "1.2.3" stops the digit loop at its second point.
  return i == s.size();
}

// Whether the decimal number `s` (no sign, not zero) is below one: its first
// significant digit stands right of the point once the exponent is applied.
bool IsBelowOne(std::string_view s) {
  const size_t e = s.find_first_of("eE");
  const std::string_view mantissa = s.substr(0, e);
  long long exponent = 0;
  if (e != std::string_view::npos) {
    std::string_view digits = s.substr(e + 1);
    const bool negative = !digits.empty() && digits[0] == '-';
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), exponent);
    // An exponent too long for long long outweighs the mantissa, so its sign alone decides.
    if (error == std::errc::result_out_of_range) return negative;
    if (negative) exponent = -exponent;
  }
  const std::string_view whole = mantissa.substr(0, mantissa.find('.'));
  const size_t first = whole.find_first_not_of('0');
  long long magnitude;
  if (first != std::string_view::npos) {
    magnitude = static_cast<long long>(whole.size() - first);
  } else {
    // The clamp keeps substr from throwing when the mantissa has no point.
    const std::string_view fraction = mantissa.substr(std::min(whole.size() + 1, mantissa.size()));
    magnitude = -static_cast<long long>(std::min(fraction.find_first_not_of('0'), fraction.size()));
  }
  // The magnitude counts digits before the point, or minus the zeros right after it. "123e400"
  // gives 3 + 400 = 403, not below one; "0.001e-400" gives -2 - 400 = -402, below one.
  return magnitude + exponent <= 0;
}

// The sign and the digits of a whole number's text; nothing for other text.
struct WholeNumberParts {
  bool negative = false;
  std::string_view digits;  // without leading zeros; empty for zero
};

// The digits returned are a view into the caller's text, which must outlive them. Blanks are
// trimmed only outside the sign, so "- 7" is refused.
std::optional<WholeNumberParts> SplitWholeNumber(std::string_view text) {
  std::string_view core = Trim(text);
  WholeNumberParts parts;
  if (!core.empty() && (core.front() == '+' || core.front() == '-')) {
    parts.negative = core.front() == '-';
    core.remove_prefix(1);
  }
  if (core.empty()) return std::nullopt;
  for (char c : core)
    if (!IsAsciiDigit(c)) return std::nullopt;
  const size_t first = core.find_first_not_of('0');
  parts.digits = first == std::string_view::npos ? std::string_view() : core.substr(first);
  if (parts.digits.empty()) parts.negative = false;
  return parts;
}

}  // namespace

std::optional<double> ParseDecimal(std::string_view text) {
  if (!IsDecimalNumber(text)) return std::nullopt;
  // from_chars reads no leading "+" and ignores the locale.
  std::string_view s = text;
  const bool negative = s[0] == '-';
  if (s[0] == '+' || s[0] == '-') s.remove_prefix(1);
  double value = 0;
  auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  // from_chars reports overflow and underflow with the same error and leaves the value untouched,
  // so the text itself has to tell them apart.
  if (error == std::errc::result_out_of_range) value = IsBelowOne(s) ? 0.0 : HUGE_VAL;
  return negative ? -value : value;
}

std::optional<std::string> WholeNumberText(std::string_view text) {
  std::optional<WholeNumberParts> parts = SplitWholeNumber(text);
  if (!parts) return std::nullopt;
  if (parts->digits.empty()) return "0";
  return (parts->negative ? "-" : "") + std::string(parts->digits);
}

std::optional<int64_t> ParseWholeNumber(std::string_view text) {
  std::optional<WholeNumberParts> parts = SplitWholeNumber(text);
  if (!parts) return std::nullopt;
  if (parts->digits.empty()) return 0;
  uint64_t magnitude = 0;
  const std::string_view digits = parts->digits;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
  if (error != std::errc()) return std::nullopt;
  // The negative side reaches one further: 9223372036854775808 is accepted only with a minus sign.
  const uint64_t limit = parts->negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  if (magnitude > limit) return std::nullopt;
  // Negating while unsigned avoids signed overflow for a magnitude of 2^63, which has no positive
  // int64_t.
  return parts->negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
}

}  // namespace velmora
