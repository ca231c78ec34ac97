#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

#include "platform/dos_attributes.h"
#include "platform/faulty_file_system.h"
#include "support/temp_drives.h"

namespace velmora::platform {
namespace {

TEST(FileSystem, ReadWriteRenameRemove) {
  testing::TempDrives drives;
  FileSystem& fs = Fs();
  fs.MakeDirectory("C:\\Data");
  WriteWholeFile("C:\\data\\CLIENT.", "a\r\nb");
  EXPECT_EQ(drives.Read("Data/CLIENT"), "a\r\nb");
  EXPECT_TRUE(fs.CanRead("C:\\DATA\\client"));
  EXPECT_TRUE(fs.IsDirectory("c:\\data"));
  EXPECT_FALSE(fs.IsDirectory("c:\\data\\client"));
  // Writing under another spelling replaces the existing file, as on Windows.
  WriteWholeFile("C:\\Data\\Client", "new");
  EXPECT_EQ(fs.ReadFile("C:\\data\\CLIENT."), "new");
  fs.Rename("C:\\Data\\client", "C:\\Data\\moved");
  EXPECT_FALSE(fs.Exists("C:\\Data\\client"));
  fs.Remove("C:\\Data\\moved");
  EXPECT_FALSE(fs.Exists("C:\\Data\\moved"));
  EXPECT_THROW(fs.ReadFile("C:\\Data\\nothing"), FileError);
  EXPECT_THROW(fs.ReadFile("C:\\Data"), FileError);
}

TEST(FileSystem, WildcardListing) {
  testing::TempDrives drives;
  for (const char* name : {"Stages.SMR", "stages.at", "xstages.1", "stages_old.txt", "b.zip", "A.ZIP"})
    drives.Write(std::string("p/") + name, "");
  EXPECT_EQ(ListPattern("C:\\P\\stages.*"),
            (std::vector<std::string>{"C:\\P\\Stages.SMR", "C:\\P\\stages.at"}));
  EXPECT_EQ(ListPattern("C:/p/*.zip"), (std::vector<std::string>{"C:/p/A.ZIP", "C:/p/b.zip"}));
  EXPECT_EQ(ListPattern("C:\\p\\?.zip").size(), 2u);
  EXPECT_TRUE(ListPattern("C:\\nowhere\\*").empty());
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {{"*", ".hidden", true}, {"a*b", "aXXb", true}, {"a*b", "aXXc", false},
               {"*.*", "noext", false}, {"?", "", false},      {"**x", "abx", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " " + c.name);
    EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.match);
  }
}

TEST(DosAttributes, ReadFromSambaExtendedAttribute) {
  testing::TempDrives drives;
  drives.Write("data/hid/CLIENT", "");
  drives.Write("data/sys/CLIENT", "");
  drives.Write("data/plain/CLIENT", "");
  std::string base = drives.c().string() + "/data/";
  // setfattr as an administrator would run it on the Samba share.
  std::string cmd = "setfattr -n user.DOSATTRIB -v '\"0x2\"' " + base + "hid && setfattr -n user.DOSATTRIB -v 0s" +
                    /* "0x24\0" then a version-3 NDR blob */ "MHgyNAAAAwADAAAAJAAAAA== " + base + "sys";
  if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "no user extended attributes here";
  EXPECT_EQ(GetFileAttributes("C:\\data\\HID") & (kAttributeHidden | kAttributeSystem), kAttributeHidden);
  EXPECT_EQ(GetFileAttributes("C:\\data\\sys") & kAttributeSystem, kAttributeSystem);
  EXPECT_EQ(GetFileAttributes("C:\\data\\plain"), kAttributeDirectory);
  EXPECT_EQ(GetFileAttributes("C:\\data\\none"), kInvalidFileAttributes);
  SetFileAttributes("C:\\data\\plain", kAttributeSystem);
  EXPECT_EQ(GetFileAttributes("C:\\data\\plain"), kAttributeSystem | kAttributeDirectory);
}

TEST(DosAttributes, BlobForms) {
  EXPECT_EQ(ParseDosAttrib("0x22"), 0x22u);
  EXPECT_EQ(ParseDosAttrib(std::string("0x6\0\0\3\0", 7)), 0x6u);
  EXPECT_EQ(ParseDosAttrib(std::string("\3\0\3\0\x24\0\0\0", 8)), 0x24u);
  EXPECT_EQ(ParseDosAttrib("junk"), 0u);
  EXPECT_EQ(ParseDosAttrib(""), 0u);
}

TEST(FaultyFileSystem, FailsTheArmedCallOnceOrFromThenOn) {
  testing::TempDrives drives;
  FaultyFileSystem faulty(RealFileSystem());
  ScopedFileSystem use(faulty);
  faulty.Arm(2, FaultyFileSystem::Mode::kFailOnce, ENOSPC);
  auto file = Fs().OpenForWrite("C:\\f");  // call 1
  try {
    file->Write("abc");  // call 2
    FAIL();
  } catch (const FileError& e) {
    EXPECT_EQ(e.error_number(), ENOSPC);
  }
  file->Write("abc");  // call 3 succeeds
  file->Close();
  EXPECT_TRUE(faulty.fault_hit());
  EXPECT_EQ(drives.Read("f"), "abc");

  faulty.Arm(1, FaultyFileSystem::Mode::kFailFromOn);
  EXPECT_THROW(Fs().ReadFile("C:\\f"), FileError);
  EXPECT_THROW(Fs().ReadFile("C:\\f"), FileError);
  EXPECT_FALSE(Fs().Exists("C:\\f"));

  faulty.Arm(1, FaultyFileSystem::Mode::kCrash);
  EXPECT_THROW(Fs().Remove("C:\\f"), SimulatedCrash);
  EXPECT_THROW(Fs().ReadFile("C:\\f"), SimulatedCrash);
  EXPECT_EQ(drives.Read("f"), "abc");
}

TEST(FaultyFileSystem, ReplaceFileKeepsOldOrNewAtEveryFaultPoint) {
  testing::TempDrives drives;
  int points = 0;
  for (auto mode : {FaultyFileSystem::Mode::kFailOnce, FaultyFileSystem::Mode::kFailFromOn,
                    FaultyFileSystem::Mode::kShortWrite, FaultyFileSystem::Mode::kCrash}) {
    for (int call = 1;; ++call) {
      drives.Write("t/file", "old content");
      FaultyFileSystem faulty(RealFileSystem());
      faulty.Arm(call, mode, EIO);
      bool ok = true;
      {
        ScopedFileSystem use(faulty);
        try {
          ReplaceFile("C:\\t\\file", "new content");
        } catch (const std::exception&) {
          ok = false;
        }
      }
      std::string now = drives.Read("t/file");
      SCOPED_TRACE(call);
      if (ok) EXPECT_EQ(now, "new content");
      else EXPECT_TRUE(now == "old content" || now == "new content") << now;
      ++points;
      if (!faulty.fault_hit()) break;
      std::filesystem::remove(drives.c() / "t/file.tmp");
    }
  }
  std::printf("ReplaceFile fault points tried: %d\n", points);
}

}  // namespace
}  // namespace velmora::platform
