// The POSIX file system: case matching, special files, files without a size.
#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/temp_drives.h"

namespace velmora::platform {
namespace {

// Two names that differ only in case can exist side by side here, so the exact spelling has to win
// before any looser match is tried.
TEST(FileSystem, ReadsTheExactSpellingFirstAndMatchesCaseOtherwise) {
  testing::TempDrives drives;
  drives.Write("dir/b", "lower");
  drives.Write("dir/B", "upper");
  drives.Write("Only/One.txt", "one");
  FileSystem& fs = Fs();
  EXPECT_EQ(fs.ReadFile("C:\\dir\\b"), "lower");
  EXPECT_EQ(fs.ReadFile("C:\\dir\\B"), "upper");
  EXPECT_EQ(fs.ReadFile("c:\\ONLY\\one.TXT."), "one");
  EXPECT_TRUE(fs.Exists("C:\\only\\ONE.txt"));
  EXPECT_TRUE(fs.IsDirectory("C:\\ONLY"));
  EXPECT_FALSE(fs.CanRead("C:\\only\\two.txt"));
  try {
    fs.ReadFile("Q:\\x");
    ADD_FAILURE() << "a drive without a folder was read";
  } catch (const FileError& e) {
    // The message must give the missing drive folder as the reason, not merely say that the file
    // was not found.
    EXPECT_NE(std::string(e.what()).find("Drive Q: has no directory"), std::string::npos) << e.what();
  }
}

TEST(FileSystem, ReadsFilesThatReportNoSizeToTheirEnd) {
  // Files under /proc report a size of 0, so a read that trusted the size would return nothing.
  EXPECT_NE(Fs().ReadFile("/proc/self/status").find("\nPid:"), std::string::npos);
}

TEST(DirectoryHandle, SpecialFilesAreRefusedNotWaitedOn) {
  testing::TempDrives drives;
  drives.Write("Data/b/x", "x");
  // Opening a FIFO for reading normally blocks until a writer comes. None ever does here, so a
  // plain open would hang the test instead of failing it.
  ASSERT_EQ(::mkfifo((drives.c() / "Data/b/CLIENT").c_str(), 0600), 0);
  EXPECT_THROW(Fs().OpenDirectory("C:\\Data\\b")->ReadFile("CLIENT"), FileError);
}

}  // namespace
}  // namespace velmora::platform
