/*
 * Converts numbers to text and back through the C library, adding a check around each conversion
 * that the library does not make.
 */
#include "common/number_text.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace velmora {

std::string DecimalText(double value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.12g", value);
  std::string out = buf;
  size_t start = (!out.empty() && out[0] == '-') ? 1 : 0;
  bool digits_only = out.size() > start;
  for (size_t i = start; i < out.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(out[i]))) digits_only = false;
  // 5 prints as "5" and gains ".0", while 1e12 prints as "1e+12" and stays, since "e" and "+" are
  // no digits.
  if (digits_only) out += ".0";
  return out;
}

std::string IntegerText(int64_t value) { return std::to_string(value); }

std::optional<double> ParseDecimal(std::string_view text) {
  // Only digits, sign, point and exponent: strtod alone would also take hex,
  // "inf", "nan" and leading white space.
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.' ||
          c == 'e' || c == 'E'))
      return std::nullopt;
  }
  std::string copy(text);
  char* end = nullptr;
  double d = std::strtod(copy.c_str(), &end);
  // The character filter admits "1-2" or "1e", but strtod stops after the "1", so they are refused
  // here.
  if (end != copy.c_str() + copy.size()) return std::nullopt;
  return d;
}

}  // namespace velmora
