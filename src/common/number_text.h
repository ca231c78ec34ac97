// The number text form shared by every writer of numbers: decimals as the C
// conversion %.12g with ".0" appended when the result holds digits only after
// an optional minus sign; whole numbers as plain decimal digits.
//
//   DecimalText(5)        -> "5.0"      DecimalText(12.5)   -> "12.5"
//   DecimalText(1.0 / 3)  -> "0.333333333333"
//   DecimalText(0.00005)  -> "5e-05"    IntegerText(-7)     -> "-7"
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

std::string DecimalText(double value);
std::string IntegerText(int64_t value);

// The one reader of decimal numbers: an optional sign, digits with at most
// one point (at least one digit), an optional exponent (e or E, optional
// sign, digits). No white space, hex, inf or nan; a point, never a comma,
// whatever the C locale says. Beyond a double, ±inf or ±0 as the size
// says. Nothing when `text` is not such a number.
//
//   ParseDecimal("+.25") -> 0.25   ParseDecimal("1e999") -> inf
//   ParseDecimal("1,5")  -> nothing
std::optional<double> ParseDecimal(std::string_view text);

// The one reader of whole numbers: white space around it and one leading
// sign allowed, digits only otherwise. Its normal text: the sign and digits
// without leading zeros, a plus sign dropped, "-0" read as "0"; kept as
// text, so no length overflows. Nothing when `text` is not such a number.
//
//   WholeNumberText(" +007 ") -> "7"   WholeNumberText("-0") -> "0"
//   WholeNumberText("7.5")    -> nothing
std::optional<std::string> WholeNumberText(std::string_view text);
// The same reading as a 64-bit value; nothing also beyond 64 bits.
std::optional<int64_t> ParseWholeNumber(std::string_view text);

}  // namespace velmora
