// The typed store's converters, one table of cases per type.
#include "prefs/converters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>

#include "prefs/errors.h"
#include "prefs/internal/type_converters.h"
#include "prefs/user_prefs.h"
#include "schema_builders.h"
#include "support/temp_drives.h"

namespace velmora::prefs {
namespace {

using testing::Dict;
using testing::Entry;
using testing::LockedEntry;
using testing::Names;
using testing::T;

Value I(int64_t i) { return Value::Int(i); }
Value F(double d) { return Value::Float(d); }
// Builds integers from decimal digits, for values that do not fit the int64_t taken by I.
Value Big(const char* digits) { return Value::IntFromDecimal(digits); }

// A case: the value given, and the value expected or the error text expected
// (the whole message of the ValueError).
struct Case {
  Value in;
  // Empty means that the conversion must throw a ValueError.
  std::optional<Value> out;
  // Left empty, it accepts a ValueError with any message; it is compared only when set.
  std::string error = "";
};

class ConverterTables : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(drives_.c() / "Prefs");
    // Level has a list of two entries and the default Low. Free is declared as an enum but has no
    // list, which gives the enumeration test its failing name.
    store_ = std::make_unique<UserPrefs>(UserPrefsArgs{
        .filename = "C:\\Prefs\\conv.nin",
        .withorder = Names({"Level"}),
        .withallowedValues = Dict({{"Level", Entry("enum", T("Low"), "Level")},
                                   {"Free", Entry("enum", T("x"), "Free")}}),
        .withenumValues = Dict({{"Level", Value::Tuple({T("Low"), T("High")})}}),
    });
  }

  // Runs each case through one converter of the type: "read" picks the one for text coming from
  // the file, any other table name the one for values being stored. The name matters to types that
  // look up their preference, such as enum.
  void Check(const char* table, const std::string& type, const std::vector<Case>& cases,
             const std::string& name = "Level") {
    const internal::TypeConverters* converters = internal::FindTypeConverters(type);
    ASSERT_NE(converters, nullptr) << type;
    const internal::ConvertFunction convert = std::string(table) == "read" ? converters->read : converters->store;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(table) + " " + type + " of " + c.in.DebugString());
      try {
        Value got = convert(*store_, name, c.in);
        if (!c.out) {
          ADD_FAILURE() << "converted to " << got.DebugString();
        } else {
          EXPECT_EQ(got, *c.out) << got.DebugString();
          // The kind is checked besides the value, so that an integer 1 cannot stand in for a
          // float 1.0 or a boolean if the two compare equal.
          EXPECT_EQ(got.kind(), c.out->kind()) << got.DebugString();
        }
      } catch (const ValueError& e) {
        EXPECT_FALSE(c.out) << e.what();
        if (!c.error.empty()) {
          EXPECT_EQ(std::string(e.what()), c.error);
        }
      }
    }
  }

  velmora::testing::TempDrives drives_;
  std::unique_ptr<UserPrefs> store_;
};

TEST_F(ConverterTables, Boolean) {
  // Reading accepts yes/no and true/false words in mixed case, or an integer text where nonzero
  // means 1. The 23-digit case shows that the number need not fit 64 bits, and "1.0" is refused
  // because it is not an integer.
  std::vector<Case> read = {
      {T("Yes"), I(1)},   {T("TRUE"), I(1)},  {T("2"), I(1)},
      {T("-1"), I(1)},    {T("no"), I(0)},    {T("False"), I(0)},
      {T("0"), I(0)},     {T("99999999999999999999999"), I(1)},
      {T("maybe"), std::nullopt, "invalid literal for an integer: 'maybe'"},
      {T(""), std::nullopt, "invalid literal for an integer: ''"},
      {T("1.0"), std::nullopt},
  };
  Check("read", "boolean", read);
  // Values that are not text go by truth: 0.5 gives 1, an empty tuple or empty Value gives 0. Text
  // is parsed as in reading, so "nope" fails instead of counting as true for being non-empty.
  std::vector<Case> storage = {
      {I(5), I(1)},         {I(0), I(0)},    {F(0.0), I(0)},  {F(0.5), I(1)},
      {Value::Bool(true), I(1)}, {Value(), I(0)}, {Value::Tuple({}), I(0)},
      {T("yes"), I(1)},     {T("nope"), std::nullopt},
  };
  Check("storage", "boolean", storage);
}

TEST_F(ConverterTables, Enumeration) {
  const std::string entries = "('Low', 'High')";
  // An exact, case-sensitive name is kept; otherwise an integer is an index, and negative ones
  // count from the end. With two entries the range is -2 to 1: "-1" gives High, "-2" gives Low,
  // "-3" fails. The messages differ by one capital: "Enum Value" for a bad index, "Enum value" for
  // an unknown name.
  std::vector<Case> read = {
      {T("Low"), T("Low")},   {T("High"), T("High")}, {T("0"), T("Low")},
      {T("1"), T("High")},    {T("-1"), T("High")},   {T("-2"), T("Low")},
      {I(1), T("High")},      {Value::Bytes("High"), Value::Bytes("High")},
      {T("2"), std::nullopt, "Enum Value 2 must be one of " + entries},
      {T("-3"), std::nullopt, "Enum Value -3 must be one of " + entries},
      {T("99999999999999999999"), std::nullopt,
       "Enum Value 99999999999999999999 must be one of " + entries},
      {T("Medium"), std::nullopt, "Enum value Medium must be one of " + entries},
      {T("high"), std::nullopt, "Enum value high must be one of " + entries},
  };
  Check("read", "enum", read);
  // Storing does not throw on a bad index or name as reading does: "2", "Medium" and an empty
  // Value all become Low.
  std::vector<Case> storage = {
      {T("High"), T("High")}, {T("1"), T("High")}, {T("2"), T("Low")},
      {T("Medium"), T("Low")}, {Value(), T("Low")},
  };
  Check("storage", "enum", storage);
  // Without entries both directions fail, whatever `allow` says.
  Check("read", "enum", {{T("x"), std::nullopt, "No enumerations defined for Free"}}, "Free");
  Check("storage", "enum", {{T("x"), std::nullopt, "No enumerations defined for Free"}}, "Free");
}

TEST_F(ConverterTables, Hex) {
  // The hex converters validate without normalising, so sign, prefix, letter case and outer spaces
  // come back untouched. At least one digit must follow a prefix, and an integer such as 31 is
  // refused because only text qualifies. Both directions share the table.
  std::vector<Case> cases = {
      {T("1F"), T("1F")},     {T("0x1f"), T("0x1f")}, {T("-a"), T("-a")},
      {T(" 0XaB "), T(" 0XaB ")}, {T("+0x0"), T("+0x0")},
      {T("G1"), std::nullopt, "Invalid hex value"},
      {T("0x"), std::nullopt, "Invalid hex value"},
      {T(""), std::nullopt, "Invalid hex value"},
      {T("1F G"), std::nullopt, "Invalid hex value"},
      {I(31), std::nullopt, "Invalid hex value"},
  };
  Check("read", "hex", cases);
  Check("storage", "hex", cases);
}

TEST_F(ConverterTables, Float) {
  // Non-finite results are kept out in both forms: "1e999" overflows and is reported as out of
  // range, while the words inf and nan are not accepted as numbers.
  std::vector<Case> read = {
      {T("2"), F(2)},   {T("2.5"), F(2.5)}, {T("-1e3"), F(-1000)}, {T(".5"), F(0.5)},
      {T(" 7 "), F(7)}, {I(3), F(3)},
      {T("1e999"), std::nullopt, "number out of range: '1e999'"},
      {T("abc"), std::nullopt, "invalid literal for a float: 'abc'"},
      {T(""), std::nullopt},   {T("inf"), std::nullopt}, {T("nan"), std::nullopt},
      {T("0x10"), std::nullopt}, {T("1.2.3"), std::nullopt},
  };
  Check("read", "float", read);
  // The storage converter yields a float, not text, and takes integers wider than 64 bits;
  // infinity is refused here too.
  std::vector<Case> storage = {
      {I(2), F(2)}, {T("3"), F(3)}, {Big("1000000000000000000000000000000"), F(1e30)},
      {F(std::numeric_limits<double>::infinity()), std::nullopt},
      {Value::Tuple({}), std::nullopt},
  };
  Check("storage", "float", storage);
  // The text form that reaches the file: the number text form.
  EXPECT_EQ(TextForm(F(2)), "2.0");
  EXPECT_EQ(TextForm(F(0.1)), "0.1");
  // Twelve significant digits are written, so one third ends after twelve 3s and does not read
  // back as exactly the same double.
  EXPECT_EQ(TextForm(F(1.0 / 3)), "0.333333333333");
}

TEST_F(ConverterTables, Integer) {
  // Outer spaces and a sign are allowed, but inner spaces, fractions and a 0x prefix are not.
  // Numbers beyond 64 bits keep every digit.
  std::vector<Case> read = {
      {T("42"), I(42)}, {T("-7"), I(-7)}, {T(" 12 "), I(12)}, {T("+5"), I(5)},
      {T("123456789012345678901234567890"), Big("123456789012345678901234567890")},
      {T("-99999999999999999999"), Big("-99999999999999999999")},
      {T("1.5"), std::nullopt, "invalid literal for an integer: '1.5'"},
      {T(""), std::nullopt},  {T("0x10"), std::nullopt}, {T("1 2"), std::nullopt},
  };
  Check("read", "integer", read);
  // Floats are cut toward zero, so -2.9 gives -2 and not -3. 1e20 is past the 64-bit range and
  // becomes a big integer; infinity and NaN have no integer form and throw.
  std::vector<Case> storage = {
      {F(2.9), I(2)},  {F(-2.9), I(-2)},  {F(1e20), Big("100000000000000000000")},
      {T("77"), I(77)}, {Value::Bool(true), I(1)},
      {Big("-123456789012345678901234567890"), Big("-123456789012345678901234567890")},
      {F(std::numeric_limits<double>::infinity()), std::nullopt, "cannot convert infinity to an integer"},
      {F(std::nan("")), std::nullopt, "cannot convert NaN to an integer"},
      {Value(), std::nullopt},
  };
  Check("storage", "integer", storage);
  EXPECT_EQ(TextForm(Big("-123456789012345678901234567890")), "-123456789012345678901234567890");
}

TEST_F(ConverterTables, Text) {
  Check("read", "text", {{T("one|two"), T("one\ntwo")}, {T("|"), T("\n")}, {T("plain"), T("plain")}});
  // A stored text must stay on one line, so a newline becomes a bar and a carriage return a space.
  // "a\r\nb" is thus stored as "a |b", and reading that turns the bar back into a newline but
  // leaves the space.
  Check("storage", "text",
        {{T("a\r\nb"), T("a |b")}, {T("a\nb"), T("a|b")}, {T("a\rb"), T("a b")}, {I(5), T("5")}});
}

TEST_F(ConverterTables, Password) {
  std::vector<Case> read = {
      {T("cGFzcw=="), T("pass")}, {T(""), T("")}, {T("cGF zcw=="), T("pass")},
      {T("YQ"), std::nullopt, "Incorrect padding: the base64 text ends in an incomplete group"},
      {Value(), std::nullopt},
  };
  Check("read", "password", read);
  // One byte more than a full base64 line: the first 57 give 76 characters and a line break, and
  // the last "p" gives "cA==" on a second line. The final newline belongs to the stored value as
  // well.
  std::string long_text(58, 'p');
  std::string long_code = "cHBw";  // "ppp"
  std::string encoded;
  for (int i = 0; i < 19; ++i) encoded += long_code;  // 57 bytes = 76 characters
  encoded += "\ncA==\n";
  // A number is encoded by its text form: 12 becomes the characters "12", hence "MTI=".
  Check("storage", "password",
        {{T("pass"), T("cGFzcw==\n")}, {T(""), T("")}, {T(long_text), T(encoded)}, {I(12), T("MTI=\n")}});
}

TEST_F(ConverterTables, FontStringAndColors) {
  Value spec = Value::Tuple({T("Courier"), I(10)});
  // Reading parses the text of a tuple into a tuple and passes an existing tuple through; a bare
  // family name is not a tuple and fails.
  Check("read", "font",
        {{T("('Courier', 10)"), spec}, {spec, spec}, {T("Courier"), std::nullopt},
         {F(1.5), std::nullopt}});
  // Storing goes the other way, from tuple to text. Text is accepted only if it parses, so "("
  // fails, and a tuple holding a float is refused.
  Check("storage", "font",
        {{spec, T("('Courier', 10)")}, {T("('a',)"), T("('a',)")}, {T("("), std::nullopt},
         {Value::Tuple({F(1.5)}), std::nullopt}});
  // These three types do not check the content: "red" is stored even as a hexcolor. Storing only
  // turns the value into text, with an empty Value becoming "".
  for (const char* type : {"string", "color", "hexcolor"}) {
    Check("read", type, {{T("#ff0000"), T("#ff0000")}, {T(""), T("")}});
    Check("storage", type, {{T("red"), T("red")}, {I(3), T("3")}, {Value(), T("")}});
  }
}

TEST_F(ConverterTables, LockedPreferencesReadUnconverted) {
  std::filesystem::create_directories(drives_.c() / "Prefs");
  // "abc" is no integer and the title type has no converter, so getting both back as plain text
  // shows that locked entries skip conversion.
  drives_.Write("Prefs/locked.nin", "Count = abc\r\nHeading = any text at all\r\n");
  UserPrefs prefs({
      .filename = "C:\\Prefs\\locked.nin",
      .withorder = Names({"Count"}),
      .withallowedValues = Dict({{"Count", LockedEntry("integer", I(1), "Count")},
                                 {"Heading", LockedEntry("title", T(""), "Heading")}}),
  });
  EXPECT_EQ(prefs.Get("Count"), T("abc"));
  EXPECT_EQ(prefs.Get("Heading"), T("any text at all"));
  // ... and written as read: a stored text that fails the type stays savable.
  prefs.store();
  // The line breaks in the pattern pin the whole line, so neither the default 1 nor an altered
  // value would match.
  EXPECT_NE(drives_.Read("Prefs/locked.nin").find("\r\nCount = abc\r\n"), std::string::npos);
  // Unlocked, the same title row has no converter to read it with.
  drives_.Write("Prefs/title.nin", "Heading = x\r\n");
  // The constructor itself reads the file, so the failure surfaces there, as a LookupError that
  // names the type rather than a ValueError about the value.
  try {
    UserPrefs unlocked({.filename = "C:\\Prefs\\title.nin",
                        .withallowedValues = Dict({{"Heading", Entry("title", T(""), "Heading")}})});
    ADD_FAILURE() << "read a title row";
  } catch (const LookupError& e) {
    EXPECT_NE(std::string(e.what()).find("title"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace velmora::prefs
