/*
 * Exercises the file system through Windows path texts and checks the outcome on the host's disk
 * through TempDrives, which maps drive C: to a temporary folder. The path functions and the
 * directory handles run over the real file system and over FaultyFileSystem, a wrapper that counts
 * calls and can fail the one it is armed for. ScopedFileSystem makes a wrapper the one that Fs()
 * and the free functions use until the scope ends, so it has to be declared after the file system
 * it installs. Arming also restarts the count, and call numbers in a test are counted from there.
 */
#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "platform/dos_attributes.h"
#include "platform/faulty_file_system.h"
#include "platform/fixed_services.h"
#include "support/fault_loop.h"
#include "support/temp_drives.h"

namespace velmora::platform {
namespace {

TEST(FileSystem, ReadWriteRenameRemove) {
  testing::TempDrives drives;
  FileSystem& fs = Fs();
  fs.MakeDirectory("C:\\Data");
  // The folder was made as "Data", so the write has to find it without regard to case. The
  // trailing dot is dropped, which is why the host file read next is Data/CLIENT.
  WriteWholeFile("C:\\data\\CLIENT.", "a\r\nb");
  EXPECT_EQ(drives.Read("Data/CLIENT"), "a\r\nb");
  EXPECT_TRUE(fs.CanRead("C:\\DATA\\client"));
  EXPECT_TRUE(fs.IsDirectory("c:\\data"));
  EXPECT_FALSE(fs.IsDirectory("c:\\data\\client"));
  // An empty text names nothing (the working directory is not meant).
  EXPECT_FALSE(fs.IsDirectory(""));
  EXPECT_FALSE(fs.Exists(""));
  EXPECT_FALSE(fs.CanRead(""));
  // Writing under another spelling replaces the existing file, as on Windows.
  WriteWholeFile("C:\\Data\\Client", "new");
  EXPECT_EQ(fs.ReadFile("C:\\data\\CLIENT."), "new");
  fs.Rename("C:\\Data\\client", "C:\\Data\\moved");
  EXPECT_FALSE(fs.Exists("C:\\Data\\client"));
  fs.Remove("C:\\Data\\moved");
  EXPECT_FALSE(fs.Exists("C:\\Data\\moved"));
  EXPECT_THROW(fs.ReadFile("C:\\Data\\nothing"), FileError);
  // A directory exists but has no contents to read, so it has to fail with the same error type as
  // a missing file.
  EXPECT_THROW(fs.ReadFile("C:\\Data"), FileError);
}

TEST(FileSystem, WildcardListing) {
  testing::TempDrives drives;
  for (const char* name : {"Stages.SMR", "stages.at", "xstages.1", "stages_old.txt", "b.zip", "A.ZIP"})
    drives.Write(std::string("p/") + name, "");
  // Results join the pattern's folder text, as spelled there, with the names as spelled on disk.
  // They come in byte order: "Stages.SMR" precedes "stages.at" because 'S' sorts before 's', while
  // an order without regard to case would put ".at" first. The pattern must cover the whole name,
  // so "xstages.1" is out, and "stages_old.txt" has no dot after "stages".
  EXPECT_EQ(ListPattern("C:\\P\\stages.*"),
            (std::vector<std::string>{"C:\\P\\Stages.SMR", "C:\\P\\stages.at"}));
  EXPECT_EQ(ListPattern("C:/p/*.zip"), (std::vector<std::string>{"C:/p/A.ZIP", "C:/p/b.zip"}));
  EXPECT_EQ(ListPattern("C:\\p\\?.zip").size(), 2u);
  // A missing folder gives an empty list, not an error.
  EXPECT_TRUE(ListPattern("C:\\nowhere\\*").empty());
#ifdef _WIN32
  constexpr bool kDotStarMatchesNoDot = true;  // Windows' own rule
#else
  constexpr bool kDotStarMatchesNoDot = false;
#endif
  // A star may stand for no characters and two in a row act as one, while a question mark needs
  // exactly one character, so it does not match the empty name.
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {{"*", ".hidden", true},        {"a*b", "aXXb", true},
               {"a*b", "aXXc", false},        {"*.*", "noext", kDotStarMatchesNoDot},
               {"x.*", "x", kDotStarMatchesNoDot}, {"x.*", "xy", false},
               {"?", "", false},              {"**x", "abx", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " " + c.name);
    EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.match);
  }
}

TEST(FileSystem, ReadFileReadsWholeFilesOfEverySize) {
  testing::TempDrives drives;
  // The marks make the pieces of the big text differ: offset 0 holds 'a' and offset 997 holds 'j',
  // since 997 % 26 is 9. A text of one letter would still compare equal if a piece were read twice
  // and another left out.
  std::string big(200000, 'x');
  for (size_t i = 0; i < big.size(); i += 997) big[i] = static_cast<char>('a' + i % 26);
  const std::vector<std::string> contents = {"", "a", std::string(65536, 'y'), big};
  for (size_t i = 0; i < contents.size(); ++i) {
    SCOPED_TRACE(contents[i].size());
    drives.Write("f" + std::to_string(i), contents[i]);
    EXPECT_EQ(Fs().ReadFile("C:\\f" + std::to_string(i)), contents[i]);
  }
}

// The entries of a handle's listing, sorted, as "name" or "name/".
std::vector<std::string> Names(DirectoryHandle& dir) {
  std::vector<std::string> names;
  for (const DirEntry& e : dir.List()) names.push_back(e.name + (e.is_directory ? "/" : ""));
  // Sorting keeps the expectations free of the order in which a handle happens to list its
  // entries.
  std::sort(names.begin(), names.end());
  return names;
}

// Both kinds of handle: the real one (descriptors) and the default one over
// a file system's path operations (here counted by a FaultyFileSystem).
TEST(DirectoryHandle, ListsOpensAndReadsByExactNames) {
  testing::TempDrives drives;
  drives.Write("Data/jdoe/CLIENT", "[client]\r\n");
  drives.Write("Data/jdoe/SMR/Stages.1", "");
  drives.Write("Data/jdoe/SMR/notes", "");
  // It is never armed, so it passes each call on and only counts.
  FaultyFileSystem counting(RealFileSystem());
  // The cast gives both list elements the type FileSystem*, without which the braced list has no
  // common type to loop over.
  for (FileSystem* fs : {&RealFileSystem(), static_cast<FileSystem*>(&counting)}) {
    SCOPED_TRACE(fs == &counting ? "path operations" : "descriptors");
    std::unique_ptr<DirectoryHandle> data = fs->OpenDirectory("C:\\Data");
    EXPECT_EQ(Names(*data), std::vector<std::string>{"jdoe/"});
    std::unique_ptr<DirectoryHandle> client = data->OpenSubdirectory("jdoe");
    EXPECT_EQ(Names(*client), (std::vector<std::string>{"CLIENT", "SMR/"}));
    EXPECT_EQ(Names(*client), (std::vector<std::string>{"CLIENT", "SMR/"}));  // again, whole
    EXPECT_EQ(client->ReadFile("CLIENT"), "[client]\r\n");
    // The bit is masked out because the host may report further attributes for a directory.
    EXPECT_EQ(client->Attributes() & kAttributeDirectory, kAttributeDirectory);
    std::unique_ptr<DirectoryHandle> smr = client->OpenSubdirectory("SMR");
    int visited = 0;
    // The visitor returns false at the first entry, as 1 < 1 does not hold. SMR holds two files,
    // so a walk that ignored the answer would end with 2.
    smr->Walk([&](const DirEntry&) { return ++visited < 1; });
    EXPECT_EQ(visited, 1);  // stopped when asked
    // Nothing but files for ReadFile, directories for OpenSubdirectory; the
    // descriptors take exact names only (paths resolve without regard to case;
    // on Windows every name does, so there it is not checked).
#ifndef _WIN32
    if (fs == &RealFileSystem()) {
      EXPECT_THROW(client->ReadFile("client"), FileError);
    }
#endif
    EXPECT_THROW(client->ReadFile("SMR"), FileError);
    EXPECT_THROW(client->OpenSubdirectory("CLIENT"), FileError);
    EXPECT_THROW(client->OpenSubdirectory("nothing"), FileError);
    EXPECT_THROW(fs->OpenDirectory("C:\\Nowhere"), FileError);
  }
  EXPECT_GT(counting.calls(), 10);  // every access went through the path operations
}

TEST(DirectoryHandle, NamesThatLeaveTheDirectoryAreRefused) {
  testing::TempDrives drives;
  // The file exists in the sibling folder, so "../a/secret" would succeed if the name were simply
  // joined to C:\Data\b. The error therefore comes from the refusal and not from a missing file.
  // Both separators are tried, since a backslash in a name would also lead elsewhere once it is
  // read as a path.
  drives.Write("Data/a/secret", "s");
  drives.Write("Data/b/x", "x");
  FaultyFileSystem paths(RealFileSystem());
  for (FileSystem* fs : {&RealFileSystem(), static_cast<FileSystem*>(&paths)}) {
    std::unique_ptr<DirectoryHandle> b = fs->OpenDirectory("C:\\Data\\b");
    for (const char* name : {"../a/secret", "..\\a\\secret", "..", ".", "", "a/b", "a\\b"}) {
      SCOPED_TRACE(name);
      EXPECT_THROW(b->ReadFile(name), FileError);
      EXPECT_THROW(b->OpenSubdirectory(name), FileError);
    }
#ifdef _WIN32
    // A drive-relative text or a stream of a file in this directory.
    EXPECT_THROW(b->ReadFile("C:secret"), FileError);
    EXPECT_THROW(b->ReadFile("x:stream"), FileError);
#endif
  }
}

// Attributes, the home directory, GUIDs and the clock come from the file
// system in use, through a FaultyFileSystem stacked on it, which neither
// counts nor fails them.
TEST(FileSystem, ServicesComeFromTheFileSystemInUse) {
  testing::TempDrives drives;
  drives.Write("Data/hid/CLIENT", "");
  testing::FixedServices fixed;
  // FixedServices looks attributes up by the exact text, so the reads below also show that the
  // path arrives unchanged.
  fixed.attributes["C:\\Data\\hid"] = kAttributeHidden | kAttributeDirectory;
  fixed.home = "/home/fixed";
  fixed.now = 1797414060;
  FaultyFileSystem faulty(fixed);
  ScopedFileSystem use(faulty);
  for (FaultyFileSystem::Mode mode : {FaultyFileSystem::Mode::kNone, FaultyFileSystem::Mode::kFailFromOn,
                                      FaultyFileSystem::Mode::kCrash}) {
    SCOPED_TRACE(static_cast<int>(mode));
    // The first counted call would be the faulty one. With the count still 0 at the end of the
    // turn, the services cannot have used up or set off the fault, even in crash mode.
    faulty.Arm(1, mode);
    EXPECT_EQ(ReadDosAttributes("C:\\Data\\hid"), kAttributeHidden | kAttributeDirectory);
    EXPECT_EQ(ReadDosAttributes("C:\\Data\\none"), kInvalidFileAttributes);
    WriteDosAttributes("C:\\Data\\plain", kAttributeSystem);
    EXPECT_EQ(fixed.attributes.at("C:\\Data\\plain"), kAttributeSystem);
    EXPECT_EQ(Fs().HomeDirectory(), std::optional<std::string>("/home/fixed"));
    EXPECT_EQ(Fs().NewGuid(), fixed.guid);
    EXPECT_EQ(Fs().Now(), fixed.now);
    EXPECT_EQ(faulty.calls(), 0);
    EXPECT_FALSE(faulty.fault_hit());
  }
  // A directory handle over path operations asks the same file system, for
  // the path it joined.
  faulty.Disarm();
  // The handle joins its path and the name with a slash, so it asks for "C:\Data/hid". That is
  // another key in the map than "C:\Data\hid" above and needs an entry of its own.
  fixed.attributes["C:\\Data/hid"] = kAttributeHidden | kAttributeDirectory;
  EXPECT_EQ(Fs().OpenDirectory("C:\\Data")->OpenSubdirectory("hid")->Attributes(),
            kAttributeHidden | kAttributeDirectory);
}

TEST(FaultyFileSystem, FailsTheArmedCallOnceOrFromThenOn) {
  testing::TempDrives drives;
  FaultyFileSystem faulty(RealFileSystem());
  ScopedFileSystem use(faulty);
  // Only the second call fails, with the error number given here. The open before it and the
  // repeated write after it go through, so the file ends up with "abc" once.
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
  // Exists answers false under a fault instead of throwing, although the file is still there.
  EXPECT_FALSE(Fs().Exists("C:\\f"));

  faulty.Arm(1, FaultyFileSystem::Mode::kCrash);
  // The crash comes before the operation takes effect, and each later call crashes as well. The
  // file is still on disk afterwards, which drives.Read can see because it does not go through the
  // armed file system.
  EXPECT_THROW(Fs().Remove("C:\\f"), SimulatedCrash);
  EXPECT_THROW(Fs().ReadFile("C:\\f"), SimulatedCrash);
  EXPECT_EQ(drives.Read("f"), "abc");
}

TEST(FaultyFileSystem, StacksOnAnotherInsteadOfCopyingIt) {
  testing::TempDrives drives;
  drives.Write("f", "x");
  FaultyFileSystem inner(RealFileSystem());
  FaultyFileSystem outer(inner);
  // Only the inner file system is armed, so the error number can reach the caller only if the
  // outer one forwards its calls to it. A failed call counts like any other, which gives 2 on both
  // for one failure and one success.
  inner.Arm(1, FaultyFileSystem::Mode::kFailOnce, EACCES);
  try {
    outer.ReadFile("C:\\f");
    ADD_FAILURE() << "the inner fault did not reach the outer file system";
  } catch (const FileError& e) {
    EXPECT_EQ(e.error_number(), EACCES);
  }
  EXPECT_EQ(outer.ReadFile("C:\\f"), "x");
  EXPECT_EQ(outer.calls(), 2);
  EXPECT_EQ(inner.calls(), 2);
}

TEST(FileSystem, ReplaceFileSyncsTheDirectoryUnlessToldNot) {
  testing::TempDrives drives;
  drives.Write("t/file", "old");
  FaultyFileSystem counting(RealFileSystem());
  ScopedFileSystem use(counting);
  // Arming with kNone fails nothing and sets the count back to 0, so each ReplaceFile is counted
  // alone.
  counting.Arm(0, FaultyFileSystem::Mode::kNone);
  ReplaceFile("C:\\t\\file", "new");
  const int with_sync = counting.calls();
  EXPECT_EQ(drives.Read("t/file"), "new");
  counting.Arm(0, FaultyFileSystem::Mode::kNone);
  ReplaceFile("C:\\t\\file", "newer", ".tmp", SyncDirectory::kNo);
  EXPECT_EQ(drives.Read("t/file"), "newer");
  EXPECT_EQ(counting.calls(), with_sync - 1);  // the same calls but the directory sync
  EXPECT_FALSE(std::filesystem::exists(drives.c() / "t/file.tmp"));
}

TEST(FaultyFileSystem, ReplaceFileKeepsOldOrNewAtEveryFaultPoint) {
  testing::TempDrives drives;
  const std::filesystem::path dir = drives.c() / "t";
  // The loop runs the operation with the fault placed at one call after another. Setup empties the
  // folder first, so that a sibling left by an earlier run cannot affect the next one.
  int points = testing::RunFaultLoop(
      "ReplaceFile",
      {.setup =
           [&] {
             std::filesystem::remove_all(dir);
             drives.Write("t/file", "old content");
           },
       .op =
           [] {
             ReplaceFile("C:\\t\\file", "new content");
             return true;
           },
       .check =
           [&](const testing::FaultRun& run) {
             std::string now = drives.Read("t/file");
             // After a reported failure both contents are allowed, because the fault may strike
             // before or after the new file takes the old one's place. A mix, a shortened text or
             // an empty file is never allowed.
             if (run.reported_success) EXPECT_EQ(now, "new content");
             else EXPECT_TRUE(now == "old content" || now == "new content") << now;
           },
       .recover =
           [&] {
             // The next write takes the place of any sibling a crash left.
             ReplaceFile("C:\\t\\file", "newer content");
             EXPECT_EQ(drives.Read("t/file"), "newer content");
             EXPECT_EQ(testing::FilesUnder(dir), std::vector<std::string>{"file"});
           }});
  // A lower bound on the fault points, so that a loop that tried only a few of them does not pass
  // unnoticed.
  EXPECT_GT(points, 20);
}

}  // namespace
}  // namespace velmora::platform
