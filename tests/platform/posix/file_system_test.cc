// The POSIX file system: case matching, special files, files without a size.
#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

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

// A file that the listing showed as regular is read without asking its
// type first: every size reads whole, around the first read's 4 KiB too, and
// what is no regular file is refused as by ReadFile.
TEST(DirectoryHandle, ListedFilesReadWholeAndSpecialOnesAreRefused) {
  testing::TempDrives drives;
  const std::vector<size_t> sizes = {0, 1, 196, 4095, 4096, 4097, 8192, 100000};
  for (size_t size : sizes) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i % 23);
    drives.Write("Data/f" + std::to_string(size), bytes);
  }
  drives.Write("Data/target", "through the link");
  ::symlink("target", (drives.c() / "Data/link").c_str());
  ASSERT_EQ(::mkfifo((drives.c() / "Data/fifo").c_str(), 0600), 0);
  std::unique_ptr<DirectoryHandle> dir = Fs().OpenDirectory("C:\\Data");
  size_t seen = 0;
  for (const DirEntry& entry : dir->List()) {
    SCOPED_TRACE(entry.name);
    if (entry.name == "fifo") {
      EXPECT_FALSE(entry.is_regular);
      EXPECT_THROW(dir->ReadListedFile(entry), FileError);
    } else if (entry.name == "link") {
      EXPECT_FALSE(entry.is_regular);
      EXPECT_EQ(dir->ReadListedFile(entry), "through the link");
    } else if (entry.name != "target") {
      EXPECT_TRUE(entry.is_regular);
      EXPECT_EQ(dir->ReadListedFile(entry), dir->ReadFile(entry.name));
      EXPECT_EQ(dir->ReadListedFile(entry).size(), std::stoul(entry.name.substr(1)));
    }
    ++seen;
  }
  EXPECT_EQ(seen, sizes.size() + 3);
}

// A listed file over the bound of its kind is refused naming the bound, as
// ReadFile refuses it, after one small read.
TEST(DirectoryHandle, AListedFileOverItsBoundIsRefused) {
  testing::TempDrives drives;
  drives.Write("Data/big", "");
  ASSERT_EQ(::truncate((drives.c() / "Data/big").c_str(), off_t{65} << 20), 0);
  std::unique_ptr<DirectoryHandle> dir = Fs().OpenDirectory("C:\\Data");
  const std::vector<DirEntry> entries = dir->List();
  ASSERT_EQ(entries.size(), 1u);
  std::string listed, named;
  try {
    dir->ReadListedFile(entries[0], FileKind::kIni);
  } catch (const FileError& e) {
    listed = e.what();
  }
  try {
    dir->ReadFile("big", FileKind::kIni);
  } catch (const FileError& e) {
    named = e.what();
  }
  EXPECT_NE(listed.find("64 MiB"), std::string::npos) << listed;
  EXPECT_EQ(listed, named);
}

}  // namespace
}  // namespace velmora::platform
