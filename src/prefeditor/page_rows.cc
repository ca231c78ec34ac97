/*
 * Decides how a preference is edited and how its field text becomes a value. RowRuleFor() picks a
 * rule from a fixed table by lock state and type, and FieldValue() uses that rule's widget and
 * kind to convert what was typed, throwing prefs::ValueError with a readable message for a bad
 * number. EnumEntryIndex() maps a stored value to its place in a list of choices.
 */
#include "prefeditor/page_rows.h"

#include <stdexcept>
#include <string>

#include "common/text.h"
#include "prefs/converters.h"
#include "prefs/errors.h"

namespace velmora::prefeditor {
namespace {

// Searched from the top, so order matters: an empty type matches everything and must follow the
// named types of its group. A locked "title" takes the first row and any other locked type the
// second. An unlocked "title" skips both and ends at the plain entry in the last row.
constexpr RowRule kRowTable[] = {
    {true, "title", VariableKind::kText, RowWidget::kHeading},
    {true, "", VariableKind::kText, RowWidget::kReadOnly},
    {false, "boolean", VariableKind::kBoolean, RowWidget::kToggle},
    {false, "enum", VariableKind::kText, RowWidget::kEnum},
    {false, "integer", VariableKind::kInteger, RowWidget::kIntegerCounter},
    {false, "hex", VariableKind::kText, RowWidget::kHexCounter},
    {false, "float", VariableKind::kReal, RowWidget::kRealCounter},
    {false, "color", VariableKind::kText, RowWidget::kColor},
    {false, "hexcolor", VariableKind::kText, RowWidget::kHexColor},
    {false, "text", VariableKind::kText, RowWidget::kText},
    {false, "font", VariableKind::kText, RowWidget::kFont},
    {false, "", VariableKind::kText, RowWidget::kEntry},
};

}  // namespace

std::span<const RowRule> RowTable() { return kRowTable; }

const RowRule& RowRuleFor(bool locked, std::string_view type) {
  for (const RowRule& rule : kRowTable)
    if ((locked || !rule.locked_only) && (rule.type.empty() || rule.type == type)) return rule;
  return kRowTable[std::size(kRowTable) - 1];
}

std::string NotANumberMessage(bool whole, std::string_view text) {
  std::string message = whole ? "Not a whole number: " : "Not a number: ";
  // Blank text is reported in words, as quoting it would show nothing useful.
  if (Trim(text).empty()) return message + "the field is empty";
  message += "\"" + std::string(text) + "\"";
  // For "3,14" the message reads: Not a number: "3,14"; the decimal point is ".".
  if (text.find(',') != std::string_view::npos) message += "; the decimal point is \".\"";
  return message;
}

Value FieldValue(const RowRule& rule, std::string_view text) {
  // The widget is checked before the kind because these two rows are of kind kText and would
  // otherwise be returned untrimmed. Multi-line text loses only trailing blanks, so leading
  // indentation survives.
  switch (rule.widget) {
    case RowWidget::kText: return Value::Text(std::string(TrimRight(text)));
    case RowWidget::kHexCounter: return Value::Text(std::string(Trim(text)));
    default: break;
  }
  switch (rule.kind) {
    case VariableKind::kInteger:
    case VariableKind::kReal: {
      const bool integer = rule.kind == VariableKind::kInteger;
      try {
        return integer ? prefs::IntegerOf(Value::Text(std::string(text))) : prefs::FloatOf(Value::Text(std::string(text)));
      } catch (const prefs::ValueError&) {
        // Refused, not stored as 0: what was typed stays in the field.
        throw prefs::ValueError(NotANumberMessage(integer, text));
      }
    }
    // A caller's mistake rather than bad input, hence a logic_error and not the ValueError used
    // for typed text.
    case VariableKind::kBoolean: throw std::logic_error("a check box's value is no text");
    case VariableKind::kText: break;
  }
  return Value::Text(std::string(text));
}

int EnumEntryIndex(const Value& value, const std::vector<std::string>& entries) {
  // The text is compared before the number is tried as a position, so an entry that reads like the
  // number wins. Among equal entries the first is taken.
  const std::string text = prefs::TextForm(value);
  for (size_t i = 0; i < entries.size(); ++i)
    if (entries[i] == text) return static_cast<int>(i);
  // Otherwise an integer counts as a zero-based position: with two entries, 1 gives the second,
  // while 2 or -1 gives -1. The big-integer test must precede AsInt().
  if (value.IsInt() && !value.IsBigInt() && value.AsInt() >= 0 && value.AsInt() < static_cast<int64_t>(entries.size()))
    return static_cast<int>(value.AsInt());
  return -1;
}

}  // namespace velmora::prefeditor
