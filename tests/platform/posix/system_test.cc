// The preference file's default place on POSIX hosts.
#include "platform/system.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/file_error.h"
#include "platform/file_system.h"
#include "platform/fixed_services.h"

namespace velmora::platform {
namespace {

TEST(DefaultPreferenceFile, IsTheClassDotFileInTheHomeDirectory) {
  testing::FixedServices fixed;
  ScopedFileSystem use(fixed);
  struct Case {
    const char* home;
    const char* class_name;
    const char* file;
  } cases[] = {
      {"/home/u", "UserPrefs", "/home/u/.UserPrefs"},
      {"/home/u/", "DevicePrefs", "/home/u/.DevicePrefs"},
      {"/", "UserPrefs", "/.UserPrefs"},
      {"/home/a blank", "Velmora Prefs", "/home/a blank/.Velmora Prefs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.home) + " " + c.class_name);
    fixed.home = c.home;
    EXPECT_EQ(DefaultPreferenceFile(c.class_name), std::optional<std::string>(c.file));
  }
}

TEST(DefaultPreferenceFile, NoHomeDirectoryIsAnError) {
  testing::FixedServices fixed;
  ScopedFileSystem use(fixed);
  for (std::optional<std::string> home : {std::optional<std::string>(), std::optional<std::string>("")}) {
    SCOPED_TRACE(home ? "empty" : "unset");
    fixed.home = home;
    try {
      DefaultPreferenceFile("UserPrefs");
      ADD_FAILURE() << "a preference file without a home directory";
    } catch (const FileError& e) {
      EXPECT_STREQ(e.what(), "HOME is not set, so the preference file .UserPrefs has no place");
    }
  }
}

// The host's home directory is $HOME, when set and not empty.
TEST(DefaultPreferenceFile, TheHostsHomeDirectoryIsHOME) {
  const char* old = std::getenv("HOME");
  const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  ::setenv("HOME", "/tmp/home of u", 1);
  EXPECT_EQ(RealFileSystem().HomeDirectory(), std::optional<std::string>("/tmp/home of u"));
  EXPECT_EQ(DefaultPreferenceFile("UserPrefs"), std::optional<std::string>("/tmp/home of u/.UserPrefs"));
  ::setenv("HOME", "", 1);
  EXPECT_EQ(RealFileSystem().HomeDirectory(), std::nullopt);
  EXPECT_THROW(DefaultPreferenceFile("UserPrefs"), FileError);
  ::unsetenv("HOME");
  EXPECT_EQ(RealFileSystem().HomeDirectory(), std::nullopt);
  EXPECT_THROW(DefaultPreferenceFile("UserPrefs"), FileError);
  if (saved) ::setenv("HOME", saved->c_str(), 1);
}

}  // namespace
}  // namespace velmora::platform
