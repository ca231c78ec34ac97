/*
 * Reads and writes the font literal notation. ParseFontLiteral runs a Parser over the text, whose
 * methods share one cursor, pos_, and call ParseValue again for every nested item; the first
 * mismatch throws through Fail, so no partial value gets out. FontLiteralText goes the other way
 * through Append, and IsFontLiteralValue walks a value the same way to tell whether its literal
 * can be read. All three start at depth 0 and stop at the same limit, so a change to the grammar
 * or the depth has to be made in each of them.
 */
#include "prefs/font_literal.h"

#include <cstdio>

#include "common/number_text.h"
#include "common/text.h"
#include "prefs/errors.h"

namespace velmora::prefs {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}
// Gives -1 for anything but a hexadecimal digit, the same mark ReadEscape uses for a digit missing
// at the end of the text.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A recursive-descent reader of the literal grammar; containers count
// against kMaxFontLiteralDepth so hostile nesting fails instead of
// exhausting the stack.
class Parser {
 public:
  explicit Parser(std::string_view text) : s_(text) {}

  Value ParseAll() {
    SkipBlanks();
    if (pos_ == s_.size()) Fail("no value", pos_);
    Value v = ParseValue(0);
    SkipBlanks();
    // One literal must fill the whole text: "1 2" fails at character 3.
    if (pos_ != s_.size()) Fail("unexpected text after the value", pos_);
    return v;
  }

 private:
  // Takes a zero-based byte offset and reports it counted from 1, so a two-byte UTF-8 character
  // earlier in the text counts as two.
  [[noreturn]] void Fail(const std::string& why, size_t at) const {
    throw ValueError("Invalid font literal: " + why + " at character " + std::to_string(at + 1));
  }

  void SkipBlanks() {
    while (pos_ < s_.size() && IsBlank(s_[pos_])) ++pos_;
  }

  // The '\0' at the end matches no delimiter, so callers can compare without a bounds check and
  // end up in a Fail.
  char Peek() const { return pos_ < s_.size() ? s_[pos_] : '\0'; }
  bool AtEnd() const { return pos_ >= s_.size(); }

  Value ParseValue(int depth) {
    SkipBlanks();
    if (AtEnd()) Fail("unexpected end", pos_);
    char c = s_[pos_];
    if (c == '\'' || c == '"') return ParseText();
    // Older tools wrote Unicode texts with a u prefix: u'Arial'.
    if ((c == 'u' || c == 'U') && pos_ + 1 < s_.size() && (s_[pos_ + 1] == '\'' || s_[pos_ + 1] == '"')) {
      // Only the prefix is passed over here, since ParseText takes the character under the cursor
      // as its delimiter. A u without a quote after it ends as an unexpected character.
      ++pos_;
      return ParseText();
    }
    if (c == '+' || c == '-' || IsAsciiDigit(c)) return ParseInteger();
    if (c == '(' || c == '[' || c == '{') {
      // The outermost container arrives with depth 0, so 100 levels are read and the 101st fails;
      // a text or integer inside the 100th still passes.
      if (depth >= kMaxFontLiteralDepth)
        Fail("nested more than " + std::to_string(kMaxFontLiteralDepth) + " deep", pos_);
      if (c == '{') return ParseDict(depth + 1);
      return ParseSequence(depth + 1);
    }
    std::string shown;
    if (c >= 0x20 && c < 0x7f) shown = c;
    else AppendHexEscape(shown, static_cast<unsigned char>(c));
    Fail("unexpected character '" + shown + "'", pos_);
  }

  Value ParseText() {
    // Kept for the unterminated errors, which point at the opening quote rather than at the place
    // where the text broke off.
    const size_t start = pos_;
    const char quote = s_[pos_++];
    std::string out;
    while (true) {
      if (AtEnd()) Fail("unterminated text", start);
      char c = s_[pos_++];
      if (c == quote) return Value::Text(std::move(out));
      if (c == '\n' || c == '\r') Fail("unterminated text", start);
      if (c != '\\') {
        out += c;
        continue;
      }
      // ReadEscape reads the next character without a check of its own, so the end must be ruled
      // out here.
      if (AtEnd()) Fail("unterminated text", start);
      ReadEscape(out);
    }
  }

  // The escape after a backslash; unknown escapes keep their backslash.
  void ReadEscape(std::string& out) {
    // The cursor stands just after the backslash; errors point back at the backslash itself.
    const size_t at = pos_ - 1;
    char e = s_[pos_++];
    switch (e) {
      case '\\': out += '\\'; return;
      case '\'': out += '\''; return;
      case '"': out += '"'; return;
      case 'a': out += '\a'; return;
      case 'b': out += '\b'; return;
      case 'f': out += '\f'; return;
      case 'n': out += '\n'; return;
      case 'r': out += '\r'; return;
      case 't': out += '\t'; return;
      case 'v': out += '\v'; return;
      case '\n': return;  // a backslash at a line end continues the text
      case 'x': {
        int hi = pos_ < s_.size() ? HexDigit(s_[pos_]) : -1;
        int lo = pos_ + 1 < s_.size() ? HexDigit(s_[pos_ + 1]) : -1;
        if (hi < 0 || lo < 0) Fail("invalid \\x escape", at);
        // Yields one raw byte, not an encoded character: \xe9 gives 14 * 16 + 9 = 233.
        out += static_cast<char>(hi * 16 + lo);
        pos_ += 2;
        return;
      }
      default:
        break;
    }
    if (e >= '0' && e <= '7') {
      int value = e - '0';
      // Takes at most two more digits, so \101 gives 65 ("A") and \1012 gives "A" followed by "2".
      // Three digits can reach 511, hence the range check below.
      for (int i = 0; i < 2 && pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '7'; ++i)
        value = value * 8 + (s_[pos_++] - '0');
      if (value > 0xff) Fail("octal escape out of range", at);
      out += static_cast<char>(value);
      return;
    }
    out += '\\';
    out += e;
  }

  Value ParseInteger() {
    const size_t start = pos_;
    bool negative = false;
    if (s_[pos_] == '+' || s_[pos_] == '-') negative = s_[pos_++] == '-';
    const size_t digits_start = pos_;
    while (pos_ < s_.size() && IsAsciiDigit(s_[pos_])) ++pos_;
    if (pos_ == digits_start) Fail("a sign without digits", start);
    // Without this check "12.5" or "0x10" would stop after the first digits and be reported as
    // stray text instead of as a bad integer.
    char next = Peek();
    if (next == '.' || next == '_' || (next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z'))
      Fail("not an integer", start);
    std::string text = (negative ? "-" : "") + std::string(s_.substr(digits_start, pos_ - digits_start));
    return Value::IntFromDecimal(text);
  }

  // A tuple "(...)" or list "[...]"; "(x)" without a comma is x itself.
  Value ParseSequence(int depth) {
    const bool tuple = s_[pos_] == '(';
    const char close = tuple ? ')' : ']';
    ++pos_;
    ValueVector items;
    bool comma = false;
    SkipBlanks();
    // A comma directly before the closing bracket ends the loop, so "(1,)" and "[1,]" are read,
    // while "(,)" fails in ParseValue. Text that ends early fails there or at the check after the
    // item.
    while (Peek() != close) {
      items.push_back(ParseValue(depth));
      SkipBlanks();
      if (Peek() == ',') {
        comma = true;
        ++pos_;
        SkipBlanks();
      } else if (Peek() != close) {
        Fail(std::string("expected ',' or '") + close + "'", pos_);
      }
    }
    ++pos_;
    if (!tuple) return Value::List(std::move(items));
    // Only the comma tells a one-item tuple from a value in parentheses; Append writes it for that
    // reason.
    if (items.size() == 1 && !comma) return items[0];
    return Value::Tuple(std::move(items));
  }

  Value ParseDict(int depth) {
    ++pos_;
    Value dict = Value::NewDict();
    SkipBlanks();
    while (Peek() != '}') {
      const size_t key_at = pos_;
      Value key = ParseValue(depth);
      // The check is on the parsed value, so a parenthesised text such as ('a') passes as a key
      // too.
      if (!key.IsText()) Fail("a dictionary key must be a text", key_at);
      SkipBlanks();
      if (Peek() != ':') Fail("expected ':'", pos_);
      ++pos_;
      Value value = ParseValue(depth);
      dict.DictSet(key, std::move(value));
      SkipBlanks();
      if (Peek() == ',') {
        ++pos_;
        SkipBlanks();
      } else if (Peek() != '}') {
        Fail("expected ',' or '}'", pos_);
      }
    }
    ++pos_;
    return dict;
  }

  std::string_view s_;
  size_t pos_ = 0;
};

void AppendText(std::string& out, std::string_view s) {
  const bool has_single = s.find('\'') != std::string::npos;
  const bool has_double = s.find('"') != std::string::npos;
  // A text holding both kinds of quote gets single quotes, and only its single quotes are escaped:
  // it's "x" becomes 'it\'s "x"'.
  const char quote = (has_single && !has_double) ? '"' : '\'';
  // Valid UTF-8 stays readable; other high bytes become escapes.
  const bool keep_high = IsValidUtf8(s);
  out += quote;
  for (char ch : s) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (ch == quote || ch == '\\') {
      out += '\\';
      out += ch;
    } else if (ch == '\t') {
      out += "\\t";
    } else if (ch == '\n') {
      // Line breaks must be written as escapes, because ParseText takes a raw one as an
      // unterminated text.
      out += "\\n";
    } else if (ch == '\r') {
      out += "\\r";
    } else if (IsAsciiControl(c) || (c >= 0x80 && !keep_high)) {
      AppendHexEscape(out, c);
    } else {
      out += ch;
    }
  }
  out += quote;
}

bool IsContainer(const Value& v) { return v.IsSequence() || v.IsDict(); }

// Containers nest as deep as the parser reads them, no deeper.
void Append(std::string& out, const Value& v, int depth) {
  // Checked before the items are visited, which is what ends the recursion for a list that holds
  // itself.
  if (IsContainer(v) && depth >= kMaxFontLiteralDepth)
    throw ValueError("Value nested more than " + std::to_string(kMaxFontLiteralDepth) +
                     " deep for a font literal");
  switch (v.kind()) {
    case Value::Kind::kNull: out += "None"; return;
    case Value::Kind::kBool: out += v.AsBool() ? "True" : "False"; return;
    case Value::Kind::kInt: out += v.IntDecimal(); return;
    case Value::Kind::kFloat: out += DecimalText(v.AsFloat()); return;
    // Both kinds print alike, with no prefix, so a byte text is read back as a Unicode text.
    case Value::Kind::kBytes:
    case Value::Kind::kText: AppendText(out, v.AsString()); return;
    case Value::Kind::kTuple:
    case Value::Kind::kList: {
      const bool tuple = v.IsTuple();
      const std::span<const Value> items = v.Items();
      out += tuple ? '(' : '[';
      for (size_t i = 0; i < items.size(); ++i) {
        if (i) out += ", ";
        Append(out, items[i], depth + 1);
      }
      if (tuple && items.size() == 1) out += ',';
      out += tuple ? ')' : ']';
      return;
    }
    case Value::Kind::kDict: {
      out += '{';
      bool first = true;
      for (const auto& [key, value] : v.Dict().items()) {
        if (!first) out += ", ";
        first = false;
        Append(out, key, depth + 1);
        out += ": ";
        Append(out, value, depth + 1);
      }
      out += '}';
      return;
    }
  }
}

bool Expressible(const Value& v, int depth) {
  if (IsContainer(v) && depth >= kMaxFontLiteralDepth) return false;
  switch (v.kind()) {
    case Value::Kind::kInt:
    case Value::Kind::kBytes:
    case Value::Kind::kText: return true;
    case Value::Kind::kTuple:
    case Value::Kind::kList:
      for (const Value& item : v.Items())
        if (!Expressible(item, depth + 1)) return false;
      return true;
    case Value::Kind::kDict:
      // Keys may be byte or Unicode texts, as both are written as quoted texts.
      for (const auto& [key, value] : v.Dict().items())
        if (!key.IsString() || !Expressible(value, depth + 1)) return false;
      return true;
    // Null, booleans and floating-point numbers do print, but the parser refuses the result: None
    // fails at its "N", and 2.0 as not an integer.
    default: return false;
  }
}

}  // namespace

Value ParseFontLiteral(std::string_view text) { return Parser(text).ParseAll(); }

std::string FontLiteralText(const Value& value) {
  std::string out;
  Append(out, value, 0);
  return out;
}

bool IsFontLiteralValue(const Value& value) { return Expressible(value, 0); }

}  // namespace velmora::prefs
