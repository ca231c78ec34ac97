// The font literal: the text notation of structured preference values
// ("font" values, and every structure written as text).
//
// A literal is a quoted text, an integer, a tuple, a list or a dictionary
// with text keys. Texts stand in single quotes (double quotes when the text
// holds a single quote and no double quote); a backslash escapes a quote, a
// backslash or a control character. Parsing never evaluates anything: it
// reads only this grammar, to a bounded depth.
//
//   ParseFontLiteral("('helvetica', 12, 'bold')")  -> tuple of 'helvetica', 12, 'bold'
//   ParseFontLiteral("('Courier',)")               -> one-item tuple
//   ParseFontLiteral("('Courier')")                -> the text 'Courier'
//   FontLiteralText(pair) -> "(('helvetica', 12, 'bold'), {'foreground': 'black', ...})"
#pragma once

#include <string>
#include <string_view>

#include "common/value.h"

namespace velmora::prefs {

// How deep tuples, lists and dictionaries may nest in a literal.
inline constexpr int kMaxFontLiteralDepth = 100;

// The value a literal stands for: texts as Unicode text values (the bytes
// between the quotes with escapes resolved, never re-encoded), integers of
// any size, tuples, lists and dictionaries in their written order (a key
// given twice keeps its first place and its last value). Throws ValueError
// ("Invalid font literal: <why> at character <n>") for anything else, an
// empty or blank text included.
Value ParseFontLiteral(std::string_view text);

// The literal of `value`: items separated by ", ", pairs as "key: value",
// a one-item tuple as "(x,)", integers in decimal. Values outside the
// notation print as the suite's older tools printed them (None, True,
// False, floats in the number text form), so messages can show any value;
// such text does not parse back. Throws ValueError for a value nested more
// than kMaxFontLiteralDepth deep (a list that holds itself, say).
std::string FontLiteralText(const Value& value);

// Whether FontLiteralText(value) parses back to an equal value: only texts,
// integers, tuples, lists and dictionaries with text keys, within the depth.
bool IsFontLiteralValue(const Value& value);

}  // namespace velmora::prefs
