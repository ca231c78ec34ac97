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

// Parses a decimal number written the C way (strtod rules, no surrounding
// junk, no hex, inf or nan); nothing when `text` is not such a number.
std::optional<double> ParseDecimal(std::string_view text);

}  // namespace velmora
