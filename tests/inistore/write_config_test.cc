/*
 * Tests WriteConfig as a whole: which file it writes, what it returns, and what is left on disk
 * when a step fails. The fixture provides a temporary directory that stands for drive C:, so tests
 * pass "C:\\a.ini" to the code and look at plain "a.ini" on disk. New content goes to a "$$" file
 * that is then renamed over the target, while an "X" file keeps the old content for that moment.
 * One test records the order of the file operations, and the last one makes them fail one after
 * another and checks that no content is lost.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "inistore/ini.h"
#include "ini_test_support.h"
#include "platform/faulty_file_system.h"
#include "platform/paths.h"
#include "support/fault_loop.h"
#include "support/temp_drives.h"

namespace velmora::ini {
namespace {

using platform::FaultyFileSystem;
using testing::CrLf;
using testing::Dict;
using testing::Show;

namespace fs = std::filesystem;

class WriteConfigTest : public ::testing::Test {
 protected:
  bool Exists(const std::string& name) const { return fs::exists(drives_.c() / name); }
  // Sorted because directory iteration has no fixed order. Comparing the whole list also catches
  // any leftover "$$" or "X" file.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(drives_.c())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  velmora::testing::TempDrives drives_;
};

TEST_F(WriteConfigTest, RewritesAReadFileWithoutComments) {
  drives_.Write("lastset.bar",
                "; saved by the suite\r\n[Settings]\r\nThreshold = 5 ; old\r\n\r\n"
                "# trace 2\r\nScale=10\r\n[extra]\r\nx=1\r\n");
  // LoadConfig stores the path under "__filename", which is how WriteConfig finds its target
  // without a name being passed.
  ConfigDict dict = LoadConfig("C:\\lastset.bar");
  dict.Set("settings.threshold", "7");
  dict.Set("pcode", "SMR");
  // The result counts the keys without a dot, which have no section to go to: here only "pcode".
  EXPECT_EQ(WriteConfig(dict), 1);
  EXPECT_EQ(drives_.Read("lastset.bar"),
            CrLf({"", "[settings]", "threshold=7", "scale=10", "", "[extra]", "x=1"}));
  ConfigDict reread = LoadConfig("C:\\lastset.bar");
  // "pcode" was not written, so it is set again before the two dictionaries are compared. It goes
  // last in both, as Show prints in order.
  reread.Set("pcode", "SMR");
  EXPECT_EQ(Show(reread), Show(dict));
  EXPECT_EQ(Files(), std::vector<std::string>{"lastset.bar"});  // no "$$", no "X" left
}

TEST_F(WriteConfigTest, NewNameWritesThereOnly) {
  drives_.Write("a.ini", "[s]\nx=1\n");
  ConfigDict dict = LoadConfig("C:\\a.ini");
  dict.Set("s.x", "2");
  // The new name takes precedence over "__filename", and a.ini keeps its old text byte for byte.
  EXPECT_EQ(WriteConfig(dict, false, std::string("C:\\b.ini")), 0);
  EXPECT_EQ(drives_.Read("a.ini"), "[s]\nx=1\n");
  EXPECT_EQ(drives_.Read("b.ini"), CrLf({"", "[s]", "x=2"}));
  EXPECT_EQ(Files(), (std::vector<std::string>{"a.ini", "b.ini"}));
  // A dictionary without "__filename" can be written to a new name too.
  EXPECT_EQ(WriteConfig(Dict({{"t.y", "1"}}), false, std::string("C:\\c.ini"), "n"), 0);
  EXPECT_EQ(drives_.Read("c.ini"), CrLf({"", "[t]", "y=1"}));
}

TEST_F(WriteConfigTest, ResultCodesAndErrors) {
  // Neither "__filename" nor a new name: -1, nothing created.
  EXPECT_EQ(WriteConfig(Dict({{"s.x", "1"}})), -1);
  EXPECT_EQ(WriteConfig(ConfigDict()), -1);
  // The last argument, exc, turns the result codes into exceptions.
  EXPECT_THROW(WriteConfig(Dict({{"s.x", "1"}}), false, std::nullopt, {}, true), NoFileNameError);
  EXPECT_TRUE(Files().empty());
  // The output cannot be created: -3, or the file system's error with exc.
  const ConfigDict nowhere = Dict({{"s.x", "1"}, {"__filename", "C:\\no\\such\\dir.ini"}});
  // The directory C:\no\such does not exist, so already opening the output fails and no file may
  // appear.
  EXPECT_EQ(WriteConfig(nowhere), -3);
  EXPECT_EQ(WriteConfig(nowhere, false, std::string("C:\\no\\x.ini")), -3);
  EXPECT_THROW(WriteConfig(nowhere, false, std::nullopt, {}, true), platform::FileError);
  EXPECT_TRUE(Files().empty());
}

TEST_F(WriteConfigTest, ReplacesAStaleBackupAndCreatesAMissingFile) {
  drives_.Write("a.iniX", "stale backup");
  drives_.Write("a.ini", "old");
  // The leftover "X" file must not block the backup of a.ini, and it is gone afterwards.
  EXPECT_EQ(WriteConfig(Dict({{"s.x", "1"}, {"__filename", "C:\\a.ini"}})), 0);
  EXPECT_EQ(drives_.Read("a.ini"), CrLf({"", "[s]", "x=1"}));
  // Without an old file there is nothing to back up; the missing target is no error and the result
  // is again 0.
  EXPECT_EQ(WriteConfig(Dict({{"s.x", "2"}, {"__filename", "C:\\new.ini"}})), 0);
  EXPECT_EQ(drives_.Read("new.ini"), CrLf({"", "[s]", "x=2"}));
  EXPECT_EQ(Files(), (std::vector<std::string>{"a.ini", "new.ini"}));
}

// Records the order of file operations.
class RecordingFileSystem : public FaultyFileSystem {
 public:
  using FaultyFileSystem::FaultyFileSystem;
  // Each override logs before it forwards the call, so an operation that throws is in the log as
  // well. The returned file is wrapped, so that its writes, syncs and closes are logged too.
  std::unique_ptr<platform::WritableFile> OpenForWrite(const std::string& path) override {
    log.push_back("open " + platform::BaseName(path));
    return std::make_unique<File>(*this, path, FaultyFileSystem::OpenForWrite(path));
  }
  std::unique_ptr<platform::WritableFile> OpenExclusive(const std::string& path,
                                                        const std::string& replacing) override {
    // Logged as "hold" to tell an exclusive open from a plain one in the expected order.
    log.push_back("hold " + platform::BaseName(path));
    return std::make_unique<File>(*this, path, FaultyFileSystem::OpenExclusive(path, replacing));
  }
  void Link(const std::string& existing, const std::string& alias) override {
    log.push_back("link " + platform::BaseName(existing) + " " + platform::BaseName(alias));
    FaultyFileSystem::Link(existing, alias);
  }
  bool Exists(const std::string& path) override {
    log.push_back("exists " + platform::BaseName(path));
    return FaultyFileSystem::Exists(path);
  }
  void Remove(const std::string& path) override {
    log.push_back("remove " + platform::BaseName(path));
    FaultyFileSystem::Remove(path);
  }
  void Rename(const std::string& from, const std::string& to) override {
    log.push_back("rename " + platform::BaseName(from) + " " + platform::BaseName(to));
    FaultyFileSystem::Rename(from, to);
  }
  void SyncDirectory(const std::string& path) override {
    log.push_back("syncdir");
    FaultyFileSystem::SyncDirectory(path);
  }
  std::vector<std::string> log;

 private:
  // Wraps an open file, which it owns. It keeps a reference to the recording file system, which
  // must therefore outlive every file it opened.
  struct File : platform::WritableFile {
    File(RecordingFileSystem& owner, std::string path, std::unique_ptr<platform::WritableFile> file)
        : fs(owner), name(platform::BaseName(path)), inner(std::move(file)) {}
    void Write(std::string_view b) override {
      fs.log.push_back("write " + name);
      inner->Write(b);
    }
    void Sync() override {
      fs.log.push_back("sync " + name);
      inner->Sync();
    }
    void Close() override {
      fs.log.push_back("close " + name);
      inner->Close();
    }
    RecordingFileSystem& fs;
    std::string name;
    std::unique_ptr<platform::WritableFile> inner;
  };
};

TEST_F(WriteConfigTest, FlushesTheNewFileBeforeItReplacesTheOldOne) {
  drives_.Write("a.ini", "old");
  drives_.Write("a.iniX", "stale");
  RecordingFileSystem recording(platform::RealFileSystem());
  // Declared after the recorder, so it is destroyed first and the recorder is never in use after
  // its end.
  platform::ScopedFileSystem use(recording);
  WriteConfig(Dict({{"s.x", "1"}, {"__filename", "C:\\a.ini"}}));
  // The order is what protects the data. The sync comes before the rename, or a crash could leave
  // a.ini naming content that never reached the disk. The stale "X" goes before the link, which
  // cannot replace an existing name. The link keeps the old content reachable, and it is removed
  // only after the directory sync has made the rename durable. The whole log is compared, so an
  // extra operation fails the test as well.
  EXPECT_EQ(recording.log,
            (std::vector<std::string>{"hold a.ini$$", "write a.ini$$", "sync a.ini$$",
                                      "remove a.iniX", "link a.ini a.iniX",
                                      "rename a.ini$$ a.ini", "syncdir", "remove a.iniX"}));
}

// Every file operation of WriteConfig fails in turn (once and from then on
// with EIO, ENOSPC and EACCES, as a short write, as a crash). Afterwards the
// target holds its complete old or complete new content, or it is missing
// while "X" holds the complete old content; a call that reported success
// left the new content; and the next WriteConfig without faults puts the new
// content in place and leaves no "$$" or "X" file.
TEST_F(WriteConfigTest, FaultLoop) {
  // The old content has y where the new one has z, so a mixture of the two, or a cut-off text,
  // equals neither.
  const std::string old_content = CrLf({"", "[s]", "x=old", "y=old"});
  const ConfigDict dict = Dict({{"s.x", "new"}, {"s.z", "new"}, {"__filename", "C:\\a.ini"}});
  const std::string new_content = CrLf({"", "[s]", "x=new", "z=new"});
  const char* const setups[] = {"old file", "old file and stale X", "no file yet"};
  int points = 0;
  for (int setup = 0; setup < 3; ++setup) {
    std::optional<int> result;
    points += velmora::testing::RunFaultLoop(
        std::string("WriteConfig, ") + setups[setup],
        {.setup =
             [&] {
               // Runs leave files behind on purpose, so each one starts from an empty directory.
               fs::remove_all(drives_.c());
               fs::create_directories(drives_.c());
               if (setup < 2) drives_.Write("a.ini", old_content);
               if (setup == 1) drives_.Write("a.iniX", "stale");
               // Cleared so that no result of an earlier run remains.
               result.reset();
             },
         .op =
             [&] {
               result = WriteConfig(dict);
               // Negative codes are failures. Without exc, WriteConfig reports a failed operation
               // through its result.
               return *result >= 0;
             },
         .check =
             [&](const velmora::testing::FaultRun& run) {
               const bool has_target = Exists("a.ini");
               const std::string target = has_target ? drives_.Read("a.ini") : "";
               if (run.reported_success) {
                 EXPECT_EQ(target, new_content) << "success reported without the new content";
               } else if (!has_target) {
                 // Stopped between the two renames: the old content is under "X".
                 if (setup < 2) {
                   // In the third setup there was no old file, so a missing target loses nothing
                   // and needs no check.
                   EXPECT_EQ(drives_.Read("a.iniX"), old_content);
                 }
               } else if (target != new_content) {
                 // In the third setup the old content never existed, so any partly written a.ini
                 // fails here too.
                 EXPECT_EQ(target, old_content);
               }
             },
         .recover =
             [&] {
               // Runs on whatever the fault left behind, including "$$" and "X" files, and must
               // still succeed with nothing to clean up by hand.
               EXPECT_EQ(WriteConfig(dict), 0);
               EXPECT_EQ(drives_.Read("a.ini"), new_content);
               EXPECT_EQ(Files(), std::vector<std::string>{"a.ini"});
             }});
  }
  // A lower bound on the fault points over all three setups; a loop that injected few or no faults
  // would otherwise pass unnoticed.
  EXPECT_GE(points, 120);
}

}  // namespace
}  // namespace velmora::ini
