// How paths appear in messages: Windows path texts with backslashes only,
// host paths as they are, and the file system's own messages in that form.
#include "platform/file_error.h"

#include <gtest/gtest.h>

#include "platform/file_system.h"
#include "support/temp_drives.h"

namespace velmora::platform {
namespace {

// What a path starts with picks the rule: a drive letter or a leading backslash makes it Windows
// text, and each slash in it turns into a backslash. A text starting with a slash or a plain name
// stays as it is, so relative/name keeps its slash. A trailing dot is kept here.
TEST(PathForMessageTest, WindowsPathTextsShowBackslashesOnly) {
  struct Case {
    const char* path;
    const char* shown;
  };
  const Case cases[] = {
      {"C:\\Velmora\\CLIENTS/Clients.indexWORK", "C:\\Velmora\\CLIENTS\\Clients.indexWORK"},
      {"c:/Velmora/CLIENTS", "c:\\Velmora\\CLIENTS"},
      {"\\Velmora/x", "\\Velmora\\x"},
      {"C:\\Velmora\\CLIENTS\\jdoe\\CLIENT.", "C:\\Velmora\\CLIENTS\\jdoe\\CLIENT."},
      {"/home/ann/drives/c/Velmora", "/home/ann/drives/c/Velmora"},  // a host path
      {"relative/name", "relative/name"},
      {"C:\\Caf\xe9/x", "C:\\Caf\xc3\xa9\\x"},  // Windows-1252 bytes shown as text
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(PathForMessage(c.path), c.shown);
  }
}

TEST(PathForMessageTest, FileSystemMessagesNameTheirPathWithBackslashes) {
  velmora::testing::TempDrives drives;
  drives.Write("Velmora/CLIENTS/jdoe/CLIENT", "[client]\r\n");
  struct Case {
    const char* name;
    std::function<void()> operation;
    const char* path_shown;
  };
  // The first path ends in "CLIENT." but is shown as "CLIENT": the file system names the path with
  // its trailing dot already dropped, which PathForMessage alone does not do.
  const Case cases[] = {
      {"read", [] { Fs().ReadFile("C:\\Velmora\\CLIENTS/nobody/CLIENT."); },
       "C:\\Velmora\\CLIENTS\\nobody\\CLIENT"},
      {"write into a missing folder",
       [] { Fs().OpenForWrite("C:\\Velmora\\MISSING/Clients.indexWORK"); },
       "C:\\Velmora\\MISSING\\Clients.indexWORK"},
      {"list", [] { Fs().ListDirectory("C:\\Velmora\\CLIENTS/jdoe/CLIENT"); },
       "C:\\Velmora\\CLIENTS\\jdoe\\CLIENT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.operation();
      // This adds a failure without returning, so the remaining operations still run.
      ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
      std::string message = e.what();
      EXPECT_NE(message.find(c.path_shown), std::string::npos) << message;
      // The whole message is searched, so a host path with slashes anywhere in it fails too, not
      // just a wrong form of the expected path.
      EXPECT_EQ(message.find('/'), std::string::npos) << message;
    }
  }
}

}  // namespace
}  // namespace velmora::platform
