// The preference editor's toolkit-free core, without a display: the row
// table, the values a row's field text gives its store, the enum menu's
// entry for a value, and what a font button reads from its text.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "prefeditor/font_button_look.h"
#include "prefeditor/page_rows.h"
#include "prefs/errors.h"

namespace velmora::prefeditor {
namespace {

TEST(PageRows, EachPreferenceGetsTheRowOfItsLockAndType) {
  struct Case {
    bool locked;
    const char* type;
    VariableKind kind;
    RowWidget widget;
  };
  const Case cases[] = {
      {true, "title", VariableKind::kText, RowWidget::kHeading},
      // Locked beats every type: shown, never edited.
      {true, "integer", VariableKind::kText, RowWidget::kReadOnly},
      {true, "boolean", VariableKind::kText, RowWidget::kReadOnly},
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
      // A title that is not locked, a password, no type or an unknown one:
      // an entry.
      {false, "title", VariableKind::kText, RowWidget::kEntry},
      {false, "password", VariableKind::kText, RowWidget::kEntry},
      {false, "", VariableKind::kText, RowWidget::kEntry},
      {false, "colour", VariableKind::kText, RowWidget::kEntry},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.locked ? "locked " : "") + "\"" + c.type + "\"");
    const RowRule& rule = RowRuleFor(c.locked, c.type);
    EXPECT_EQ(rule.kind, c.kind);
    EXPECT_EQ(rule.widget, c.widget);
  }
  // The rule found is a line of the table, and its last line takes the rest.
  const RowRule& last = RowTable().back();
  EXPECT_EQ(&RowRuleFor(false, "anything at all"), &last);
  EXPECT_FALSE(last.locked_only);
  EXPECT_TRUE(last.type.empty());
}

TEST(PageRows, FieldTextBecomesTheStoredValue) {
  struct Case {
    const char* type;
    std::string text;
    Value want;
  };
  const Case cases[] = {
      // A text area loses blanks and blank lines at its end only.
      {"text", "  first line\nsecond  \n \n\n", Value::Text("  first line\nsecond")},
      {"text", "", Value::Text("")},
      // A hex counter loses the blanks around it.
      {"hex", " 0x1F\t", Value::Text("0x1F")},
      // Number fields: the number of the field's kind (no number is refused, below).
      {"integer", "42", Value::Int(42)},
      {"integer", " -7 ", Value::Int(-7)},
      {"float", "2.5", Value::Float(2.5)},
      {"float", "3", Value::Float(3.0)},
      // Any other text as it stands, blanks and all.
      {"enum", " High ", Value::Text(" High ")},
      {"password", "  s3cret ", Value::Text("  s3cret ")},
      {"color", "navy blue", Value::Text("navy blue")},
      {"font", "('helvetica', 12)", Value::Text("('helvetica', 12)")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " \"" + c.text + "\"");
    Value got = FieldValue(RowRuleFor(false, c.type), c.text);
    EXPECT_EQ(got.kind(), c.want.kind()) << got.DebugString();
    EXPECT_EQ(got, c.want) << got.DebugString();
  }
  // A number field's text that is no number of its kind is refused, saying why.
  const Case refused[] = {
      {"integer", "", Value::Text("Not a whole number: the field is empty")},
      {"integer", "12a", Value::Text("Not a whole number: \"12a\"")},
      {"integer", "1,5", Value::Text("Not a whole number: \"1,5\"; the decimal point is \".\"")},
      {"float", " ", Value::Text("Not a number: the field is empty")},
      {"float", "1e999", Value::Text("Not a number: \"1e999\"")},
      {"float", "1,5", Value::Text("Not a number: \"1,5\"; the decimal point is \".\"")},
      {"float", "abc", Value::Text("Not a number: \"abc\"")},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(std::string(c.type) + " \"" + c.text + "\"");
    try {
      Value got = FieldValue(RowRuleFor(false, c.type), c.text);
      ADD_FAILURE() << "stored " << got.DebugString();
    } catch (const prefs::ValueError& e) {
      EXPECT_EQ(e.message(), c.want.AsString());
    }
  }
  // A locked row shows its text as it stands; a check box has no text.
  EXPECT_EQ(FieldValue(RowRuleFor(true, "integer"), " 12 "), Value::Text(" 12 "));
  EXPECT_THROW(FieldValue(RowRuleFor(false, "boolean"), "1"), std::logic_error);
}

TEST(PageRows, EnumMenuEntryOfAValue) {
  const std::vector<std::string> levels = {"Low", "Medium", "High"};
  const std::vector<std::string> numbers = {"0", "5", "10"};
  struct Case {
    const char* what;
    Value value;
    const std::vector<std::string>& entries;
    int want;
  };
  const Case cases[] = {
      {"an entry's text", Value::Text("Medium"), levels, 1},
      {"another case", Value::Text("medium"), levels, -1},
      {"a position", Value::Int(2), levels, 2},
      {"past the end", Value::Int(3), levels, -1},
      {"before the start", Value::Int(-1), levels, -1},
      {"beyond 64 bits", Value::IntFromDecimal("18446744073709551616"), levels, -1},
      {"a float is no position", Value::Float(1.0), levels, -1},
      // The text form wins over the position: 5 is the entry "5".
      {"a number's text", Value::Int(5), numbers, 1},
      {"a number's position", Value::Int(2), numbers, 2},
      {"no entries", Value::Int(0), {}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(EnumEntryIndex(c.value, c.entries), c.want);
  }
}

TEST(FontButtonLook, ReadsTheSpecAndTheDialogSettings) {
  struct Case {
    const char* text;
    Value spec;
    TagAttributeSettings settings;
  };
  const Value helvetica = Value::Tuple({Value::Text("helvetica"), Value::Int(12), Value::Text("bold")});
  const Case cases[] = {
      {"('helvetica', 12, 'bold')", helvetica, {.font = {.family = "helvetica", .size = 12, .bold = true}}},
      {"('Courier',)", Value::Tuple({Value::Text("Courier")}), {.font = {.family = "Courier"}}},
      // Style words in any case; words it does not know are left out.
      {"['Courier', 10, 'ITALIC', 'Underline', 'overstrike', 'wide', 3]",
       Value::List({Value::Text("Courier"), Value::Int(10), Value::Text("ITALIC"), Value::Text("Underline"),
                    Value::Text("overstrike"), Value::Text("wide"), Value::Int(3)}),
       {.font = {.family = "Courier", .size = 10, .italic = true, .underline = true, .overstrike = true}}},
      // The text-style dialog's pair: the font spec, then the tag options.
      {"(('helvetica', 12, 'bold'), {'foreground': 'black', 'background': 'white', 'relief': 'raised', "
       "'borderwidth': 2, 'spacing': 4})",
       helvetica,
       {.font = {.family = "helvetica", .size = 12, .bold = true},
        .relief = "raised",
        .borderwidth = 2,
        .background = "white",
        .foreground = "black"}},
      // Options and sizes of the wrong type, or beyond 64 bits, are left out.
      {"(('helvetica', 'big'), {'relief': 3, 'borderwidth': 'two', 'foreground': ('a',)})",
       Value::Tuple({Value::Text("helvetica"), Value::Text("big")}),
       {.font = {.family = "helvetica"}}},
      {"(('helvetica', 99999999999999999999), {'borderwidth': 99999999999999999999})",
       Value::Tuple({Value::Text("helvetica"), Value::IntFromDecimal("99999999999999999999")}),
       {.font = {.family = "helvetica"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FontButtonLook look = FontButtonLookOf(c.text);
    EXPECT_EQ(look.spec, c.spec) << look.spec.DebugString();
    EXPECT_TRUE(look.settings == c.settings);
    EXPECT_EQ(look.settings.font.family, c.settings.font.family);
    EXPECT_EQ(look.settings.font.size, c.settings.font.size);
    EXPECT_EQ(look.settings.borderwidth, c.settings.borderwidth);
  }
}

TEST(FontButtonLook, TextsThatAreNoFontAreRefused) {
  for (const char* text : {"", "helvetica 12", "('Courier')", "()", "(12, 'bold')", "((), {})",
                           "(('helvetica', 12), {'foreground': 'black'}, 3)", "{'family': 'helvetica'}",
                           "('helvetica', 12"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(FontButtonLookOf(text), prefs::ValueError);
  }
}

}  // namespace
}  // namespace velmora::prefeditor
