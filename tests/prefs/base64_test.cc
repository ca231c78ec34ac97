#include "prefs/base64.h"

#include <gtest/gtest.h>

namespace velmora::prefs {
namespace {

TEST(Base64, EncodesWithLineBreakEvery76Characters) {
  EXPECT_EQ(Base64Encode(""), "");
  EXPECT_EQ(Base64Encode("pass"), "cGFzcw==\n");
  EXPECT_EQ(Base64Encode("ab"), "YWI=\n");
  EXPECT_EQ(Base64Encode("abc"), "YWJj\n");
  // 57 bytes fill one 76-character line exactly; 58 bytes start a second.
  std::string line57 = Base64Encode(std::string(57, 'x'));
  EXPECT_EQ(line57.size(), 77u);
  EXPECT_EQ(line57.find('\n'), 76u);
  std::string two = Base64Encode(std::string(58, 'x'));
  EXPECT_EQ(two.substr(76, 1), "\n");
  EXPECT_EQ(two.substr(77), "eA==\n");
}

TEST(Base64, DecodesLikeTheStandardLibraryOfTheSuite) {
  struct Case {
    const char* text;
    std::optional<std::string> bytes;
  } cases[] = {
      {"cGFzcw==", "pass"},
      {"cGF zcw==\r\n", "pass"},  // characters outside the alphabet are passed over
      {"YWJj", "abc"},
      {"YWI=", "ab"},
      {"", ""},
      {"!!!", ""},
      {"YQ==junk", "a"},      // padding ends the data
      {"Y=Q==", "a"},         // a pad early in a group is passed over
      {"YQ", std::nullopt},   // incomplete final group
      {"Y", std::nullopt},
      {"YWI", std::nullopt},
      {"YQ=", std::nullopt},  // one pad after two characters is not enough
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Base64Decode(c.text), c.bytes);
  }
}

TEST(Base64, RoundTripsEveryByte) {
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  for (size_t n : {0u, 1u, 2u, 3u, 56u, 57u, 58u, 256u}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(Base64Decode(Base64Encode(all.substr(0, n))), all.substr(0, n));
  }
}

}  // namespace
}  // namespace velmora::prefs
