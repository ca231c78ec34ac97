#include "prefs/converters.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "common/number_text.h"
#include "common/text.h"
#include "prefs/errors.h"
#include "prefs/font_literal.h"

namespace velmora::prefs {

namespace {

// A value quoted for a parser message, cut at 200 bytes so a hostile 1 MB
// value does not make a 1 MB message.
std::string Quoted(std::string_view text) {
  constexpr size_t kShown = 200;
  if (text.size() <= kShown) return "'" + std::string(text) + "'";
  return "'" + std::string(text.substr(0, kShown)) + "...'";
}

bool AllDigits(std::string_view s) {
  // The empty case matters to IntegerFromText(): it is what refuses a blank text or a lone sign.
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Python's truth value of a non-text value.
bool Truthy(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::kNull: return false;
    case Value::Kind::kBool: return v.AsBool();
    // The decimal text is compared so that integers beyond 64 bits work too.
    case Value::Kind::kInt: return v.IntDecimal() != "0";
    // NaN differs from 0.0 and so counts as true.
    case Value::Kind::kFloat: return v.AsFloat() != 0.0;
    case Value::Kind::kBytes:
    case Value::Kind::kText: return !v.AsString().empty();
    case Value::Kind::kTuple:
    case Value::Kind::kList: return !v.Items().empty();
    case Value::Kind::kDict: return !v.Dict().empty();
  }
  return false;
}

Value IntegerFromText(std::string_view text) {
  std::string_view t = Trim(text);
  bool negative = false;
  std::string_view digits = t;
  // At most one sign is taken off, and nothing is trimmed after it: " +12 " gives 12, while "+-5"
  // and "- 5" fail the digit test.
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
    negative = t[0] == '-';
    digits = t.substr(1);
  }
  if (!AllDigits(digits)) throw ValueError("invalid literal for an integer: " + Quoted(text));
  return Value::IntFromDecimal((negative ? "-" : "") + std::string(digits));
}

Value IntegerFromFloat(double d) {
  if (std::isnan(d)) throw ValueError("cannot convert NaN to an integer");
  if (std::isinf(d)) throw ValueError("cannot convert infinity to an integer");
  double whole = std::trunc(d);
  // The bound lies just below 2^63 (about 9.223e18), since casting a double outside the range of
  // int64_t is undefined behaviour.
  if (whole >= -9.2e18 && whole <= 9.2e18) return Value::Int(static_cast<int64_t>(whole));
  // Beyond 64 bits: the exact decimal digits of the double.
  char buf[400];
  // The largest double has 309 digits before the point, so the sign and the terminator fit in the
  // buffer as well.
  std::snprintf(buf, sizeof buf, "%.0f", whole);
  return Value::IntFromDecimal(buf);
}

// `shown` is used only in the message, so callers can pass the text as it was before conversion.
Value FiniteFloat(double d, std::string_view shown) {
  if (!std::isfinite(d)) throw ValueError("number out of range: " + Quoted(shown));
  return Value::Float(d);
}

}  // namespace

std::string TextForm(const Value& value) {
  switch (value.kind()) {
    case Value::Kind::kNull: return "";
    case Value::Kind::kBool: return value.AsBool() ? "1" : "0";
    case Value::Kind::kInt: return value.IntDecimal();
    case Value::Kind::kFloat: return DecimalText(value.AsFloat());
    case Value::Kind::kBytes:
    case Value::Kind::kText: return std::string(value.AsString());
    default: return FontLiteralText(value);
  }
}

bool SameValue(const Value& a, const Value& b) {
  if (a.IsString() && b.IsString()) return a.AsString() == b.AsString();
  return a == b;
}

Value IntegerOf(const Value& value) {
  switch (value.kind()) {
    case Value::Kind::kBool: return Value::Int(value.AsBool() ? 1 : 0);
    case Value::Kind::kInt: return value;
    case Value::Kind::kFloat: return IntegerFromFloat(value.AsFloat());
    case Value::Kind::kBytes:
    case Value::Kind::kText: return IntegerFromText(value.AsString());
    // Null and containers end here; null is shown as '' because its text form is empty.
    default: throw ValueError("not a number: " + Quoted(TextForm(value)));
  }
}

Value FloatOf(const Value& value) {
  switch (value.kind()) {
    case Value::Kind::kBool: return Value::Float(value.AsBool() ? 1.0 : 0.0);
    case Value::Kind::kInt: {
      if (!value.IsBigInt()) return Value::Float(static_cast<double>(value.AsInt()));
      std::string digits = value.IntDecimal();
      return FiniteFloat(ParseDecimal(digits).value_or(0.0), digits);
    }
    case Value::Kind::kFloat: return FiniteFloat(value.AsFloat(), DecimalText(value.AsFloat()));
    case Value::Kind::kBytes:
    case Value::Kind::kText: {
      std::string_view text = Trim(value.AsString());
      std::optional<double> d = ParseDecimal(text);
      if (!d) throw ValueError("invalid literal for a float: " + Quoted(value.AsString()));
      return FiniteFloat(*d, text);
    }
    default: throw ValueError("not a number: " + Quoted(TextForm(value)));
  }
}

Value BooleanOf(const Value& value) {
  if (!value.IsString()) return Value::Int(Truthy(value) ? 1 : 0);
  // The words are compared without trimming, but IntegerFromText() trims: " 1 " gives 1, while "
  // yes " throws.
  std::string lowered = AsciiLower(value.AsString());
  if (lowered == "yes" || lowered == "true") return Value::Int(1);
  if (lowered == "no" || lowered == "false") return Value::Int(0);
  return Value::Int(IntegerFromText(lowered).IntDecimal() != "0" ? 1 : 0);
}

void CheckHexText(const Value& value) {
  if (!value.IsString()) throw ValueError("Invalid hex value");
  std::string_view t = Trim(value.AsString());
  // The order of the two steps fixes the grammar: "-0x1F" passes, "0x-1F" fails on the inner sign,
  // and "0x" has nothing left and is refused.
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) t.remove_prefix(1);
  if (t.size() >= 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) t.remove_prefix(2);
  if (t.empty()) throw ValueError("Invalid hex value");
  for (char c : t)
    if (!std::isxdigit(static_cast<unsigned char>(c))) throw ValueError("Invalid hex value");
}

std::string TextToStorage(std::string_view text) {
  std::string out(text);
  // One byte replaces one byte, so the length is kept: "a\r\nb" is stored as "a |b" and reads back
  // as "a \nb".
  for (char& c : out) {
    if (c == '\r') c = ' ';
    else if (c == '\n') c = '|';
  }
  return out;
}

std::string TextFromStorage(std::string_view stored) {
  std::string out(stored);
  for (char& c : out)
    if (c == '|') c = '\n';
  return out;
}

Value EnumOf(std::string_view name, const Value& value, const Value& entries, bool allow) {
  if (!entries.IsSequence() || entries.Items().empty())
    throw ValueError("No enumerations defined for " + std::string(name));
  const std::span<const Value> items = entries.Items();
  // Equality is tried before indexing, so entries that look like numbers win: with ("0", "2", "1")
  // the text "1" returns itself, not the entry at index 1, which is "2".
  for (const Value& entry : items)
    if (SameValue(value, entry)) return value;
  Value index;
  try {
    index = IntegerOf(value);
  } catch (const ValueError&) {
    if (allow) return items.front();
    throw ValueError("Enum value " + TextForm(value) + " must be one of " + FontLiteralText(entries));
  }
  const int64_t size = static_cast<int64_t>(items.size());
  // An integer beyond 64 bits is replaced by a value one below the lowest valid negative index, so
  // that the range test refuses it. With three entries that is -4; -1 becomes 2, and -4 and 3 are
  // out of range.
  int64_t i = index.IsBigInt() ? -size - 1 : index.AsInt();
  if (i < 0 && i >= -size) i += size;
  if (i < 0 || i >= size) {
    if (allow) return items.front();
    throw ValueError("Enum Value " + TextForm(value) + " must be one of " + FontLiteralText(entries));
  }
  return items[static_cast<size_t>(i)];
}

}  // namespace velmora::prefs
