// Saving on a disk that is really full: a small tmpfs is mounted (this needs
// root; otherwise the tests are skipped and say why), filled to the last
// byte, and then each rewrite of the system is tried on it. Each must report
// the failure and leave the old file complete, with no sibling left behind;
// once space is freed, the same save succeeds.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "clients/creation.h"
#include "clients/store.h"
#include "common/value.h"
#include "inistore/ini.h"
#include "platform/file_error.h"
#include "prefs/user_prefs.h"
#include "support/fault_loop.h"
#include "support/host_files.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

class DiskFull : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef _WIN32
    GTEST_SKIP() << "a full disk is made from a small Linux tmpfs, which Windows lacks";
#else
    if (::geteuid() != 0) GTEST_SKIP() << "not run as root: no tmpfs can be mounted for a full disk";
    mount_point_ = velmora::testing::MakeTempFolder("velmora-full");
    if (::mount("tmpfs", mount_point_.c_str(), "tmpfs", 0, "size=256k,mode=0755") != 0) {
      std::string why = std::strerror(errno);
      fs::remove(mount_point_);
      mount_point_.clear();
      GTEST_SKIP() << "a small tmpfs cannot be mounted here (" << why << "): no full disk to test on";
    }
#endif
  }

  void TearDown() override {
    if (mount_point_.empty()) return;
#ifndef _WIN32
    ::umount2(mount_point_.c_str(), MNT_DETACH);
#endif
    std::error_code ec;
    fs::remove(mount_point_, ec);
  }

  // A host path inside the small file system (host paths are path texts too).
  std::string Path(const std::string& relative) const { return (mount_point_ / relative).string(); }
  void Write(const std::string& relative, const std::string& bytes) const {
    testing::WriteHostFile(mount_point_ / relative, bytes);
  }
  std::string Read(const std::string& relative) const { return testing::ReadHostFile(mount_point_ / relative); }

  // Fills the file system to the last byte with the file "filler".
  void Fill() const {
#ifndef _WIN32  // the fixture skips on Windows
    int fd = ::open(Path("filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'f');
    for (size_t size = block.size(); size > 0; size /= 2)
      while (::write(fd, block.data(), size) == static_cast<ssize_t>(size)) {
      }
    EXPECT_EQ(errno, ENOSPC);
    ::close(fd);
#endif
  }
  void Free() const { fs::remove(mount_point_ / "filler"); }

  // Runs `save` on the full disk: it must throw (or return false) and leave
  // `file` holding `old_content`, with exactly `files` in the file system
  // (besides the filler); after Free() it must succeed.
  void SaveOnFullDisk(const std::function<bool()>& save, const std::string& file,
                      const std::string& old_content, const std::vector<std::string>& files) {
    Fill();
    bool saved = false;
    try {
      saved = save();
    } catch (const platform::FileError& e) {
      EXPECT_EQ(e.error_number(), ENOSPC) << e.what();
    }
    EXPECT_FALSE(saved) << "success reported on a full disk";
    EXPECT_EQ(Read(file), old_content);
    Free();
    EXPECT_EQ(velmora::testing::FilesUnder(mount_point_), files);
    EXPECT_TRUE(save());
    EXPECT_NE(Read(file), old_content);
    EXPECT_EQ(velmora::testing::FilesUnder(mount_point_), files);
  }

  fs::path mount_point_;
};

TEST_F(DiskFull, LastsetFileKeepsItsOldContent) {
  const std::string old_content = "[settings]\r\nthreshold=5 5\r\nscale=10 10\r\n";
  Write("SMR/lastset.bar", old_content);
  ConfigDict dict = ini::LoadConfig(Path("SMR/lastset.bar"));
  dict.Set("settings.threshold", "7 7");
  SaveOnFullDisk([&] { return ini::WriteConfig(dict) >= 0; }, "SMR/lastset.bar", old_content,
                 {"SMR/lastset.bar"});
}

TEST_F(DiskFull, ClientFileKeepsItsOldContent) {
  const std::string old_content = "[Client]\r\nClientID = jdoe\r\nFullName = Jane Doe\r\n";
  Write("Data/jdoe/CLIENT", old_content);
  clients::Edict edict = Value::NewDict();
  edict.DictSet(Value::Text("DATAPATH"), Value::Text(Path("Data")));
  ConfigDict client = ini::LoadConfig(Path("Data/jdoe/CLIENT."));
  client.Set("client.fullname", "Jane Q. Doe");
  SaveOnFullDisk([&] { return clients::WriteClientFile(client, edict) == 0; }, "Data/jdoe/CLIENT",
                 old_content, {"Data/jdoe/CLIENT"});
}

TEST_F(DiskFull, NewClientLeavesNoHalfMadeClient) {
  fs::create_directories(mount_point_ / "Data");
  clients::Edict edict = Value::NewDict();
  edict.DictSet(Value::Text("DATAPATH"), Value::Text(Path("Data")));
  Fill();
  try {
    clients::CreateNewClientEntry("kim", "Kim Lee", "1/2/85", "F", edict);
    ADD_FAILURE() << "success reported on a full disk";
  } catch (const platform::FileError& e) {
    EXPECT_EQ(e.error_number(), ENOSPC) << e.what();
  }
  Free();
  // No client directory, so no scan can list a half-made client.
  EXPECT_EQ(velmora::testing::FilesUnder(mount_point_), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(mount_point_ / "Data" / "kim"));
  clients::CreateNewClientEntry("kim", "Kim Lee", "1/2/85", "F", edict);
  EXPECT_EQ(velmora::testing::FilesUnder(mount_point_), std::vector<std::string>{"Data/kim/CLIENT"});
}

TEST_F(DiskFull, IndexFileKeepsItsOldContent) {
  Write("Data/jdoe/CLIENT", "[Client]\r\nClientID = jdoe\r\nFullName = Jane Doe\r\nxguid = x\r\n");
  Write("Data/Clients.index", "old index");
  clients::Edict edict = Value::NewDict();
  edict.DictSet(Value::Text("DATAPATH"), Value::Text(Path("Data")));
  SaveOnFullDisk(
      [&] {
        clients::NewClientIndexNeeded({}, edict, true);
        return true;
      },
      "Data/Clients.index", "old index", {"Data/Clients.index", "Data/jdoe/CLIENT"});
}

TEST_F(DiskFull, PreferenceFileKeepsItsOldContent) {
  Value allowed = Value::NewDict();
  allowed.DictSet(Value::Text("Client info"),
                  Value::Tuple({Value::Text("string"), Value::Text("C:\\Velmora\\CLIENTS"), Value::Text("Data")}));
  const prefs::UserPrefsArgs page{.filename = Path("Settings/page.nin"),
                                  .withorder = Value::List({Value::Text("Client info")}),
                                  .withallowedValues = allowed};
  fs::create_directories(mount_point_ / "Settings");
  std::string old_content;
  {
    prefs::UserPrefs created(page);  // writes the defaults
    old_content = Read("Settings/page.nin");
  }
  prefs::UserPrefs prefs(page);
  prefs.storeOnChange = 0;
  prefs.Set("Client info", Value::Text("D:\\Elsewhere"));
  SaveOnFullDisk(
      [&] {
        prefs.store();
        return true;
      },
      "Settings/page.nin", old_content, {"Settings/page.nin"});
}

}  // namespace
}  // namespace velmora
