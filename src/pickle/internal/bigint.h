// Conversions between the pickle format's binary integers (little-endian
// two's complement, as LONG1 and LONG4 carry them) and decimal text.
// Quadratic in the length: callers bound the length first.
#pragma once

#include <string>
#include <string_view>

namespace velmora::pickle::internal {

// Decimal text ("-" then digits, "0" for the empty input) of a little-endian
// two's complement integer.
std::string TwosComplementToDecimal(std::string_view bytes);

// The shortest little-endian two's complement form of a canonical decimal
// text ("-" then digits without leading zeros); empty for 0, as CPython's
// encode_long writes it.
std::string DecimalToTwosComplement(std::string_view decimal);

}  // namespace velmora::pickle::internal
