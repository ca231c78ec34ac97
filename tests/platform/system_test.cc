/*
 * Pins the exact texts of new GUIDs, local times and font families, first as the program runs by
 * default, then with FixedServices put in use through ScopedFileSystem. Tests that read the local
 * time set TZ and call tzset before it, since the expected texts hold for UTC only.
 */
#include "platform/system.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "platform/file_system.h"
#include "platform/fixed_services.h"
#include "support/host_env.h"

namespace velmora::platform {
namespace {

TEST(System, GuidInRegistryFormUpperCase) {
  // 32 hex digits, four hyphens and two braces make the 38 characters.
  std::string g = NewGuid();
  EXPECT_EQ(g.size(), 38u);
  EXPECT_TRUE(std::regex_match(g, std::regex(R"(\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\})")))
      << g;
  EXPECT_NE(g, NewGuid());
}

TEST(System, LocalTimeTextIsEnglishWithSpacePaddedDay) {
  testing::SetEnv("TZ", "UTC");
  ::tzset();
  EXPECT_EQ(LocalTimeText(0), "Thu Jan  1 00:00:00 1970");
  EXPECT_EQ(LocalTimeText(1797414060), "Wed Dec 16 09:41:00 2026");
}

TEST(System, GuidAndTimeNowComeFromTheFileSystemInUse) {
  testing::SetEnv("TZ", "UTC");
  ::tzset();
  testing::FixedServices fixed;
  fixed.now = 1797414060;
  ScopedFileSystem use(fixed);
  EXPECT_EQ(NewGuid(), fixed.guid);
  EXPECT_EQ(LocalTimeText(), "Wed Dec 16 09:41:00 2026");
  // The clock is read at each call, so the change shows without a new ScopedFileSystem.
  fixed.now = 0;
  EXPECT_EQ(LocalTimeText(), "Thu Jan  1 00:00:00 1970");
}

TEST(System, FontTable) {
  EXPECT_EQ(HostFontFamily("Lucida Console"), "DejaVu Sans Mono");
  EXPECT_EQ(HostFontFamily("helvetica"), "DejaVu Sans");
  EXPECT_EQ(HostFontFamily("Some Font"), "Some Font");
}

}  // namespace
}  // namespace velmora::platform
