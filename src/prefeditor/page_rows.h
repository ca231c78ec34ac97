// The preference page's rows without the toolkit: which widget and which
// kind of value variable a preference gets, and the value a row gives its
// store on "Save" from the text its field holds. Kept apart from the page so
// that the conversion can be checked (and fuzzed) without a display.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/value.h"

namespace velmora::prefeditor {

// The kinds of value variable a row can have.
enum class VariableKind { kText, kInteger, kReal, kBoolean };

// The widget a row edits its preference with.
enum class RowWidget {
  kHeading,         // a locked "title": a heading
  kReadOnly,        // any other locked preference: text on gray90
  kToggle,          // a check box
  kEnum,            // an option menu
  kIntegerCounter,  // counters, by the numbers they step through
  kHexCounter,
  kRealCounter,
  kColor,     // colour buttons: by name, and as "#rrggbb"
  kHexColor,
  kText,      // a text area; "|" in the value separates its lines
  kFont,      // a font button
  kEntry,     // an entry ("password" shows "*")
};

// One line of the row table: the first line that matches a preference's
// locked flag and type decides its row.
struct RowRule {
  bool locked_only;       // matches locked preferences only
  std::string_view type;  // "" matches every type
  VariableKind kind;
  RowWidget widget;
};

// The table, in the order its lines are tried.
std::span<const RowRule> RowTable();

// The rule for a preference; the table's last line matches every one.
const RowRule& RowRuleFor(bool locked, std::string_view type);

// The value a row assigns to its store on "Save", from its field's text: a
// text area's text without trailing blanks and blank lines; a hex counter's
// text without blanks around it; a number field's number, refused with a
// prefs::ValueError (NotANumberMessage) when the text is no number of its
// kind (blank, "12a", "1,5" in a whole-number field); any other text as it
// stands. A check box's value is its variable's truth, not a text:
// `rule.kind` must not be kBoolean.
Value FieldValue(const RowRule& rule, std::string_view text);

// Why a number field's text is refused: `Not a whole number: "3x"`,
// `Not a number: "1,5"; the decimal point is "."`, `...: the field is empty`.
std::string NotANumberMessage(bool whole, std::string_view text);

// The entry of an enum row's menu that shows `value`: the entry whose text
// is the value's text form, else, for a whole number within the menu, the
// entry at that position (the value 2 shows the third entry); -1 when none.
int EnumEntryIndex(const Value& value, const std::vector<std::string>& entries);

}  // namespace velmora::prefeditor
