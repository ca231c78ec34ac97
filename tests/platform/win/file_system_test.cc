// The Win32 side of the file layer: long paths, a file held by another
// opener during a rewrite, the hidden and system flags, names outside ASCII,
// and path texts handed to the system as they are.
#include "platform/file_system.h"

#include <gtest/gtest.h>
#include <windows.h>
#undef ReplaceFile  // the Win32 macro, not the platform layer's function

#include <atomic>
#include <string>
#include <thread>

#include "platform/dos_attributes.h"
#include "platform/paths.h"
#include "support/host_env.h"
#include "support/temp_drives.h"

namespace velmora::platform {
namespace {

TEST(WinFileSystem, LongPathsWork) {
  testing::TempDrives drives;
  std::string dir = "C:\\Data";
  Fs().MakeDirectory(dir);
  // Each level 40 characters: well past the 260 of MAX_PATH at the end.
  for (int level = 0; level < 8; ++level) {
    dir += "\\" + std::string(39, static_cast<char>('a' + level)) + std::to_string(level);
    Fs().MakeDirectory(dir);
  }
  const std::string file = dir + "\\CLIENT.";
  ASSERT_GT((drives.root().string() + file).size(), 300u);
  ReplaceFile(file, "[client]\r\n");
  EXPECT_EQ(Fs().ReadFile(file), "[client]\r\n");
  EXPECT_TRUE(Fs().Exists(file));
  EXPECT_EQ(Fs().ListDirectory(dir).size(), 1u);
  Fs().Remove(file);
  EXPECT_FALSE(Fs().Exists(file));
}

// A name longer than the file system takes (255 characters) fails even
// with the long-path prefix; the message names the path asked for.
TEST(WinFileSystem, ANameTooLongFailsNamingThePath) {
  testing::TempDrives drives;
  Fs().MakeDirectory("C:\\Data");
  const std::string path = "C:\\Data\\" + std::string(300, 'n');
  for (const char* step : {"write", "directory", "read"}) {
    SCOPED_TRACE(step);
    try {
      if (std::string(step) == "write") ReplaceFile(path, "x");
      else if (std::string(step) == "directory") Fs().MakeDirectory(path);
      else Fs().ReadFile(path);
      ADD_FAILURE() << "a name of 300 characters was taken";
    } catch (const FileError& e) {
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
  }
  EXPECT_TRUE(Fs().ListDirectory("C:\\Data").empty());
}

TEST(WinFileSystem, FileHeldByAnotherOpenerKeepsItsOldContent) {
  testing::TempDrives drives;
  drives.Write("Data/lastset.14ab", "old\r\n");
  const std::wstring host = (drives.c() / "Data" / "lastset.14ab").wstring();
  // Opened with no sharing at all, as an editor that locks its file does.
  HANDLE held = CreateFileW(host.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  try {
    ReplaceFile("C:\\Data\\lastset.14ab", "new\r\n", "$$");
    ADD_FAILURE() << "the rewrite went through a held file";
  } catch (const FileError& e) {
    EXPECT_NE(std::string(e.what()).find("C:\\Data\\lastset.14ab"), std::string::npos) << e.what();
  }
  CloseHandle(held);
  EXPECT_EQ(drives.Read("Data/lastset.14ab"), "old\r\n");
  EXPECT_FALSE(Fs().Exists("C:\\Data\\lastset.14ab$$"));
  ReplaceFile("C:\\Data\\lastset.14ab", "new\r\n", "$$");  // once free, it works
  EXPECT_EQ(drives.Read("Data/lastset.14ab"), "new\r\n");
}

TEST(WinFileSystem, SecondExclusiveWriterWaitsForTheFirst) {
  testing::TempDrives drives;
  std::unique_ptr<WritableFile> first = Fs().OpenExclusive("C:\\f$$");
  std::atomic<bool> opened{false};
  std::thread second([&] {
    std::unique_ptr<WritableFile> file = Fs().OpenExclusive("C:\\f$$");
    opened = true;
    file->Write("2");
    file->Close();
  });
  Sleep(300);
  EXPECT_FALSE(opened) << "two writers held the file at once";
  first->Write("1");
  first->Close();
  second.join();
  EXPECT_TRUE(opened);
  EXPECT_EQ(drives.Read("f$$"), "2");
}

TEST(WinFileSystem, LinkKeepsTheOldContentUnderTheSecondName) {
  testing::TempDrives drives;
  drives.Write("lastset", "old");
  Fs().Link("C:\\lastset", "C:\\lastsetX");
  ReplaceFile("C:\\lastset", "new", "$$");
  EXPECT_EQ(drives.Read("lastset"), "new");
  EXPECT_EQ(drives.Read("lastsetX"), "old");
  EXPECT_THROW(Fs().Link("C:\\nothing", "C:\\alias"), FileError);
}

TEST(WinFileSystem, HiddenAndSystemFlagsAreTheFilesOwn) {
  testing::TempDrives drives;
  Fs().MakeDirectory("C:\\jdoe");
  WriteDosAttributes("C:\\jdoe", kAttributeHidden | kAttributeSystem | kAttributeDirectory);
  const DWORD own = GetFileAttributesW((drives.c() / "jdoe").wstring().c_str());
  const DWORD flags = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  EXPECT_EQ(own & flags, flags);
  const uint32_t read = ReadDosAttributes("C:\\JDOE");
  EXPECT_EQ(read & (kAttributeHidden | kAttributeSystem | kAttributeDirectory),
            kAttributeHidden | kAttributeSystem | kAttributeDirectory);
  WriteDosAttributes("C:\\jdoe", 0);
  EXPECT_EQ(ReadDosAttributes("C:\\jdoe") & (kAttributeHidden | kAttributeSystem), 0u);
  // A hidden file can be rewritten and stays hidden.
  WriteWholeFile("C:\\jdoe\\CLIENT", "a");
  WriteDosAttributes("C:\\jdoe\\CLIENT", kAttributeHidden);
  WriteWholeFile("C:\\jdoe\\CLIENT", "b");
  EXPECT_EQ(Fs().ReadFile("C:\\jdoe\\CLIENT"), "b");
  EXPECT_EQ(ReadDosAttributes("C:\\jdoe\\CLIENT") & kAttributeHidden, kAttributeHidden);
  EXPECT_EQ(ReadDosAttributes("C:\\nothing"), kInvalidFileAttributes);
}

TEST(WinFileSystem, NamesOutsideAsciiPassAsUtf8) {
  testing::TempDrives drives;
  const std::string name = "M\xC3\xBCller \xE2\x82\xAC";  // "Müller €"
  WriteWholeFile("C:\\" + name, "x");
  const std::u8string utf8(name.begin(), name.end());
  EXPECT_TRUE(std::filesystem::exists(drives.c() / std::filesystem::path(utf8)));
  const std::vector<DirEntry> entries = Fs().ListDirectory("C:\\");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, name);
  EXPECT_EQ(ListPattern("C:\\m*"), std::vector<std::string>{"C:\\" + name});
}

TEST(WinPaths, TextsGoToTheSystemAsTheyAreWithoutADriveMap) {
  testing::TempDrives drives;
  for (const char* text : {"C:\\Velmora\\CLIENTS\\jdoe\\CLIENT.", "D:\\x\\..\\y", "relative\\name", "\\\\server\\share\\f"}) {
    SCOPED_TRACE(text);
    testing::UnsetEnv("VELMORA_DRIVES");
    EXPECT_EQ(HostPath(text), text);
    testing::SetEnv("VELMORA_DRIVES", drives.root().string());
  }
  // With the map, ".." stays inside the drive's folder.
  const std::string mapped = HostPath("C:\\..\\..\\Data\\..\\..\\x");
  EXPECT_EQ(std::filesystem::path(mapped), drives.c() / "x");
}

}  // namespace
}  // namespace velmora::platform
