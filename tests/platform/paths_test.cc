#include "platform/paths.h"

#include <gtest/gtest.h>

#include "platform/file_error.h"
#include "support/temp_drives.h"

namespace velmora::platform {
namespace {

TEST(HostPath, MapsWindowsTextsOntoTheDrivesFolder) {
  testing::TempDrives drives;
  drives.Write("Velmora/Clients/jdoe/client", "x");
  drives.Write("Velmora/Clients/jdoe/SMR/lastlayout.ini", "x");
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
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.text);
    EXPECT_EQ(ExactHostPath(k.text), k.host);
  }
  EXPECT_THROW(ExactHostPath(std::string("C:\\a\0b", 6)), FileError);
  EXPECT_THROW(ExactHostPath("\\\\server\\share"), FileError);
}

TEST(HostPath, BadInput) {
  testing::TempDrives drives;
  EXPECT_THROW(HostPath(std::string("C:\\a\0b", 6)), FileError);
  EXPECT_THROW(HostPath("\\\\server\\share\\x"), FileError);
  try {
    HostPath("Q:\\x");
    FAIL();
  } catch (const FileError& e) {
    EXPECT_NE(std::string(e.what()).find("Q:\\x"), std::string::npos);
  }
}

TEST(HostPath, NoHomeAndNoDrivesIsAnError) {
  std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  ::unsetenv("HOME");
  ::unsetenv("VELMORA_DRIVES");
  EXPECT_THROW(HostPath("C:\\x"), FileError);
  if (!home.empty()) ::setenv("HOME", home.c_str(), 1);
}

TEST(PathText, JoinAndSplit) {
  EXPECT_EQ(JoinPath("C:\\Velmora", "BIN"), "C:\\Velmora\\BIN");
  EXPECT_EQ(JoinPath("C:\\", "x"), "C:\\x");
  EXPECT_EQ(JoinPath("", "x"), "x");
  EXPECT_EQ(BaseName("C:\\a\\b.ini"), "b.ini");
  EXPECT_EQ(DirName("C:\\a\\b.ini"), "C:\\a");
}

}  // namespace
}  // namespace velmora::platform
