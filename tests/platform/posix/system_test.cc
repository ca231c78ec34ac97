// The preference file's default place and the allocator set-up on POSIX hosts.
#include "platform/system.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#ifdef __GLIBC__
#include <malloc.h>
#endif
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

// A large block freed after the set-up stays in the process for the next
// allocation, instead of going back to the system to be faulted in again.
TEST(SetUpAllocator, FreedLargeBlocksStayInTheProcess) {
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "only glibc's allocator is set up (a sanitizer brings its own)";
#else
  SetUpAllocator();
  constexpr size_t kBlock = 8 << 20;
  const struct mallinfo2 before = mallinfo2();
  void* block = std::malloc(kBlock);
  ASSERT_NE(block, nullptr);
  std::memset(block, 1, kBlock);
  EXPECT_EQ(mallinfo2().hblkhd, before.hblkhd);  // taken from the heap, not mapped apart
  std::free(block);
  EXPECT_GE(mallinfo2().fordblks, kBlock);  // and kept there once freed
#endif
}

}  // namespace
}  // namespace velmora::platform
