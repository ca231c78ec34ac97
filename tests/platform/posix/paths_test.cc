// Path texts on POSIX hosts: the drive map and the case-insensitive look-up.
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/file_error.h"
#include "platform/file_system.h"
#include "platform/fixed_services.h"
#include "support/temp_drives.h"

namespace velmora::platform {
namespace {

TEST(HostPath, MapsWindowsTextsOntoTheDrivesFolder) {
  testing::TempDrives drives;
  drives.Write("Velmora/Clients/jdoe/client", "x");
  drives.Write("Velmora/Clients/jdoe/SMR/lastlayout.ini", "x");
  // Drive D has a folder but nothing in it, so the names of its case cannot be matched on disk and
  // keep the spelling given.
  std::filesystem::create_directories(drives.root() / "d");
  const std::string c = drives.c().string();
  struct Case {
    const char* text;
    std::string host;
  } cases[] = {
      {"C:\\Velmora\\CLIENTS\\jdoe\\CLIENT.", c + "/Velmora/Clients/jdoe/client"},
      {"c:/velmora/clients/JDOE/smr/LASTLAYOUT.INI", c + "/Velmora/Clients/jdoe/SMR/lastlayout.ini"},
      {"C:\\Velmora/Clients\\\\jdoe\\", c + "/Velmora/Clients/jdoe"},
      {"C:\\", c},
      {"C:", c},
      {"D:\\new\\File.", (drives.root() / "d").string() + "/new/File"},
      {"C:\\Velmora\\..\\..\\..\\etc\\passwd", c + "/etc/passwd"},
      {"C:\\Velmora\\Clients\\.\\jdoe\\..\\JDOE\\client", c + "/Velmora/Clients/jdoe/client"},
      {"C:\\Velmora\\Missing\\Deeper.txt", c + "/Velmora/Missing/Deeper.txt"},
      {"\\Velmora", c + "/Velmora"},
  };
  // Parts found on disk take the disk's spelling; from the first missing part on, the given one
  // stays. Trailing dots and doubled separators go. A ".." at the drive's root stays there, so
  // three of them after C:\Velmora still end in the C folder. A text without a drive letter
  // belongs to C.
  for (const auto& k : cases) {
    SCOPED_TRACE(k.text);
    EXPECT_EQ(HostPath(k.text), k.host);
  }
  // A host path gets the same case and separator rules.
  EXPECT_EQ(HostPath(c + "/VELMORA\\clients\\jdoe\\CLIENT."), c + "/Velmora/Clients/jdoe/client");
}

TEST(HostPath, FirstMatchInCharacterOrderWins) {
  testing::TempDrives drives;
  drives.Write("dir/b", "");
  drives.Write("dir/B", "");
  EXPECT_EQ(HostPath("C:\\dir\\b"), drives.c().string() + "/dir/b");  // exact first
  drives.Write("two/aB", "");
  drives.Write("two/Ab", "");
  // Neither name is spelled "ab", so character order decides: 'A' (0x41) comes before 'a' (0x61),
  // and "Ab" wins over "aB".
  EXPECT_EQ(HostPath("C:\\two\\ab"), drives.c().string() + "/two/Ab");
}

TEST(ExactHostPath, MapsTheSpellingGivenWithoutLookingAtTheDisk) {
  testing::TempDrives drives;
  drives.Write("Velmora/Clients/jdoe/client", "x");
  const std::string c = drives.c().string();
  struct Case {
    const char* text;
    std::string host;
  } cases[] = {
      {"C:\\Velmora\\Clients\\jdoe\\client.", c + "/Velmora/Clients/jdoe/client"},
      {"C:\\VELMORA\\clients\\JDOE\\CLIENT", c + "/VELMORA/clients/JDOE/CLIENT"},
      {"C:\\Velmora\\..\\..\\etc\\.\\passwd", c + "/etc/passwd"},
      {"\\Velmora", c + "/Velmora"},
      {"Q:\\x", (drives.root() / "q").string() + "/x"},  // no drive folder: not noticed here
      {"a\\..\\..\\b", "../b"},
      {"", "."},
      // Plain names after the root, and texts that only look plain.
      {"c:/Velmora\\x.ini", c + "/Velmora/x.ini"},
      {"C:a\\b", c + "/a/b"},
      {"C:\\", c},
      {"/tmp/a\\b.c\\d", "/tmp/a/b.c/d"},
      {"/.x/..y\\z", "/.x/..y/z"},
      {"/tmp/a.\\b..", "/tmp/a/b"},
      {"/tmp/./a/../b", "/tmp/b"},
      {"/tmp//a/", "/tmp/a"},
      {"/", "/"},
  };
  // Separators, dots and drive letters are handled as in HostPath, but case is kept even where the
  // disk differs. A relative text has no root to stop at, so "a\..\..\b" becomes "../b". Only
  // trailing dots are dropped: ".x" and "..y" keep their leading ones.
  for (const auto& k : cases) {
    SCOPED_TRACE(k.text);
    EXPECT_EQ(ExactHostPath(k.text), k.host);
  }
  // The explicit length carries the zero byte into the string; a plain literal would end at
  // "C:\a".
  EXPECT_THROW(ExactHostPath(std::string("C:\\a\0b", 6)), FileError);
  EXPECT_THROW(ExactHostPath(std::string("/a\0b", 4)), FileError);
  // Server shares have no place in the drive map, with either kind of slash.
  EXPECT_THROW(ExactHostPath("\\\\server\\share"), FileError);
  EXPECT_THROW(ExactHostPath("//server/share"), FileError);
}

TEST(HostPath, BadInput) {
  testing::TempDrives drives;
  EXPECT_THROW(HostPath(std::string("C:\\a\0b", 6)), FileError);
  EXPECT_THROW(HostPath("\\\\server\\share\\x"), FileError);
  try {
    // HostPath refuses a drive without a folder, which ExactHostPath maps unnoticed, and its
    // message has to repeat the path asked for.
    HostPath("Q:\\x");
    FAIL();
  } catch (const FileError& e) {
    EXPECT_NE(std::string(e.what()).find("Q:\\x"), std::string::npos);
  }
}

TEST(HostPath, NoHomeAndNoDrivesIsAnError) {
  // Copied before unsetenv, because the pointer from getenv need not stay valid after the change.
  std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  ::unsetenv("HOME");
  ::unsetenv("VELMORA_DRIVES");
  EXPECT_THROW(HostPath("C:\\x"), FileError);
  // Put back for the tests that run later in this process.
  if (!home.empty()) ::setenv("HOME", home.c_str(), 1);
}

TEST(DrivesRoot, VelmoraDrivesElseTheHomeDirectoryOfTheFileSystemInUse) {
  testing::TempDrives drives;
  testing::FixedServices fixed;
  fixed.home = "/home/fixed";
  // Declared after fixed, so it is destroyed first, while the object it refers to still exists.
  ScopedFileSystem use(fixed);
  // The environment variable wins although a home directory is set.
  EXPECT_EQ(DrivesRoot(), drives.root().string());
  ::unsetenv("VELMORA_DRIVES");  // put back by TempDrives
  EXPECT_EQ(DrivesRoot(), "/home/fixed/.velmora/drives");
  EXPECT_EQ(ExactHostPath("C:\\Velmora\\x"), "/home/fixed/.velmora/drives/c/Velmora/x");
  // With neither source left there is no root, and the exact mapping, which needs it for drive
  // paths, fails too.
  fixed.home.reset();
  EXPECT_THROW(DrivesRoot(), FileError);
  EXPECT_THROW(ExactHostPath("C:\\x"), FileError);
}

}  // namespace
}  // namespace velmora::platform
