#include "clients/guid.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "clients/error.h"

namespace velmora::clients {
namespace {

constexpr const char* kExampleGuid = "{A7C3E915-2B64-4D08-9F1E-53B0C6D84A27}";
constexpr const char* kExampleCompressed = "LX1WJ59BCH6GH7QWAEQCDN2A4U";

TEST(Guid, WorkedExampleBothWays) {
  EXPECT_EQ(xconvert(kExampleGuid), kExampleCompressed);
  EXPECT_EQ(convertx(kExampleCompressed), kExampleGuid);
}

TEST(Guid, AllZeroRoundTrip) {
  EXPECT_EQ(xconvert("{00000000-0000-0000-0000-000000000000}"), std::string(26, '0'));
  EXPECT_EQ(convertx(std::string(26, '0')), "{00000000-0000-0000-0000-000000000000}");
}

TEST(Guid, OtherSpellingsCompressTheSame) {
  for (const char* text : {"{a7c3e915-2b64-4d08-9f1e-53b0c6d84a27}", "A7C3E9152B644D089F1E53B0C6D84A27",
                           "a7c3e915-2B64-4d08-9F1E-53b0c6d84a27", " {A7C3E915_2B64_4D08_9F1E_53B0C6D84A27} "}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(xconvert(text), kExampleCompressed);
  }
}

TEST(Guid, TwentyTwoDigitsGiveNothingTwentyThreeGiveSymbols) {
  struct Case {
    std::string text;
    std::optional<std::string> expected;
  } cases[] = {
      {"", std::nullopt},
      {"{}-----", std::nullopt},
      {std::string(22, 'F'), std::nullopt},
      {"{" + std::string(22, '1') + "-GHIJ}", std::nullopt},  // G to J are no hex digits
      // 23 digits: the last group is the one digit "0" of the padding, so
      // its symbols are zeros; the third is FFF0000000.
      {std::string(23, 'F'), "XXXXXXXXXXXXXXXXXXQ0000000"},
      // 31 digits: the last group is "1" and eight zeros (2^32, symbols 04000000).
      {std::string(30, '0') + "1", std::string(25, '0') + "4"},
      // Digits 33 to 40 reach the last two symbols; later ones do not count.
      {std::string(kExampleGuid) + "FFFF", "LX1WJ59BCH6GH7QWAEQCDN2A4X"},
      {std::string(kExampleGuid) + "00000000FFFF", kExampleCompressed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(xconvert(c.text), c.expected);
  }
}

TEST(Guid, NewGuidsRoundTripAndEndInAPaddedSymbol) {
  const std::regex registry_form("\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}");
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    std::string guid = getGUID();
    ASSERT_TRUE(std::regex_match(guid, registry_form)) << guid;
    std::optional<std::string> compressed = xconvert(guid);
    ASSERT_TRUE(compressed);
    ASSERT_EQ(compressed->size(), 26u);
    EXPECT_NE(std::string("048CGLQU").find(compressed->back()), std::string::npos) << *compressed;
    EXPECT_EQ(convertx(*compressed), guid);
    seen.insert(guid);
  }
  EXPECT_EQ(seen.size(), 200u);
}

TEST(Guid, ExpandRefusesWhatIsNoCompressedGuid) {
  struct Case {
    std::string text;
    const char* message_part;
  } cases[] = {
      {"", "0 characters"},
      {std::string(kExampleCompressed).substr(0, 25), "25 characters"},
      {std::string(kExampleCompressed) + "0", "27 characters"},
      {"lx1wj59bch6gh7qwaeqcdn2a4u", "\"l\" at position 1"},
      {"LX1WJ59BCH6GH7QWAEQCDN2A4I", "\"I\" at position 26"},
      {"LX1WJ59BCH6GH7QWAEQCDN2AOU", "\"O\" at position 25"},
      {"LX1WJ59BCH6GH7QW-EQCDN2A4U", "\"-\" at position 17"},
      {"LX1WJ59BCH6GH7QWAEQCDN2A4Y", "\"Y\" at position 26"},
      {"LX1WJ59BCH6GH7QWAEQCDN2A4Z", "\"Z\" at position 26"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      convertx(c.text);
      ADD_FAILURE() << "accepted";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos) << e.what();
    }
  }
}

// The last symbol's two low bits are padding: whatever they hold, a text
// expands as the one whose last symbol has them clear.
TEST(Guid, ExpandDropsThePaddingBitsOfTheLastSymbol) {
  struct Case {
    std::string text;
    const char* guid;
  } cases[] = {
      {"LX1WJ59BCH6GH7QWAEQCDN2A4V", kExampleGuid},  // U with the lowest bit set
      {"LX1WJ59BCH6GH7QWAEQCDN2A4X", kExampleGuid},  // U with both set
      {std::string(25, '0') + "1", "{00000000-0000-0000-0000-000000000000}"},
      {std::string(25, '0') + "3", "{00000000-0000-0000-0000-000000000000}"},
      {std::string(25, '0') + "7", "{00000000-0000-0000-0000-000000000001}"},  // 4 plus padding
      {std::string(26, 'X'), "{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(convertx(c.text), c.guid);
  }
  // Every symbol in last place: it compresses back with its padding cleared.
  const std::string stem = std::string(kExampleCompressed).substr(0, 25);
  for (size_t value = 0; value < conversion.size(); ++value) {
    const std::string text = stem + conversion[value];
    const std::string cleared = stem + conversion[value & ~size_t{3}];
    SCOPED_TRACE(text);
    EXPECT_EQ(convertx(text), convertx(cleared));
    EXPECT_EQ(xconvert(convertx(text)), cleared);
  }
}

}  // namespace
}  // namespace velmora::clients
