// velmora-data ini ...: runs the built command and checks its exact output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ini_test_support.h"
#include "support/cli_run.h"
#include "support/temp_drives.h"

namespace velmora::ini {
namespace {

using testing::CrLf;

using Result = velmora::testing::CliRun;

// gtest builds a new fixture for each test, so each has its own drives. The tests pass JSON
// dictionaries by host path and most INI files by their path on drive C.
class IniCli : public ::testing::Test {
 protected:
  static Result Data(const std::vector<std::string>& args) { return velmora::testing::RunVelmoraData(args); }
  // The host path of a file on drive C.
  std::string Host(const std::string& name) const { return (drives_.c() / name).string(); }

  velmora::testing::TempDrives drives_;
};

// The old file sets the order and the dictionary decides what stays. The comment is kept,
// threshold becomes 7 and loses its continuation line, and scale joins its section. The option old
// and the section extra go, since the dictionary lacks them, and new.key opens a section at the
// end.
TEST_F(IniCli, WriteReproducesTheWorkedMergeExample) {
  drives_.Write("old.ini",
                "; last run\r\n[settings]\r\nthreshold = 5\r\n  6\r\nold=1\r\n[display]\r\n"
                "mode=2\r\n[extra]\r\nx=1\r\n");
  drives_.Write("dict.json",
                R"({"settings.threshold": "7", "settings.scale": "10", "display.mode": "3",)"
                R"( "new.key": "v"})");
  Result r = Data({"ini", "write", Host("dict.json"), "--old", "C:\\old.ini"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, CrLf({"; last run", "[settings]", "threshold=7", "scale=10", "", "[display]",
                         "mode=3", "", "[new]", "key=v"}));
  EXPECT_EQ(r.err, "keys without a dot: 0\n");

  // Without --old: the append pass alone, sorted, with the count.
  drives_.Write("d2.json", R"({"10.a": "1", "pcode": "SMR", "9.b": "2"})");
  // Sort n puts 9 before 10, where plain text order would put 10 first. pcode has no dot and so no
  // section: it is left out of the output and only counted.
  r = Data({"ini", "write", Host("d2.json"), "--sort", "n"});
  EXPECT_EQ(r.out, CrLf({"", "[9]", "b=2", "", "[10]", "a=1"}));
  EXPECT_EQ(r.err, "keys without a dot: 1\n");
}

// The file's byte E9 is printed as C3 A9, its UTF-8 form. The default d follows the section's own
// k. Only reading by path adds __filename; read-string leaves it out.
TEST_F(IniCli, ReadCommandsPrintConfigDictJson) {
  drives_.Write("a.ini", "[DEFAULT]\nd=1\n[S]\nK = v\xe9\n");
  Result r = Data({"ini", "read", "C:\\a.ini"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "{\"s.k\":\"v\xc3\xa9\",\"s.d\":\"1\",\"__filename\":\"C:\\\\a.ini\"}\n");
  r = Data({"ini", "read-string", Host("a.ini")});
  EXPECT_EQ(r.out, "{\"s.k\":\"v\xc3\xa9\",\"s.d\":\"1\"}\n");
  // A file without a header gives keys without a section prefix.
  drives_.Write("single.txt", "Path = C:\\x\r\nmode=2\r\n");
  r = Data({"ini", "read-single", "C:\\single.txt"});
  EXPECT_EQ(r.out, "{\"path\":\"C:\\\\x\",\"mode\":\"2\"}\n");
}

// The result goes to the file and nothing to standard output. The old comment is gone afterwards,
// as nothing of the old file is merged in.
TEST_F(IniCli, ReplaceWritesTheFileOrFails) {
  drives_.Write("set.ini", "; c\r\n[s]\r\nx=1\r\n");
  drives_.Write("dict.json", R"({"s.x": "2", "s.y": "3"})");
  Result r = Data({"ini", "replace", Host("dict.json"), "C:\\set.ini"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(drives_.Read("set.ini"), CrLf({"", "[s]", "x=2", "y=3"}));

  r = Data({"ini", "replace", Host("dict.json"), "C:\\no\\dir\\set.ini"});
  EXPECT_EQ(r.status, 1);
  // Finding the prefix at position 0 means that the message begins with the program's name.
  EXPECT_EQ(r.err.rfind("velmora-data: ", 0), 0u) << r.err;
}

TEST_F(IniCli, ErrorsAndUsage) {
  Result r = Data({"ini", "read", "C:\\missing.ini"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "velmora-data: no config file: C:\\missing.ini\n");
  drives_.Write("bad.ini", "[s]\nbad\n");
  r = Data({"ini", "read", "C:\\bad.ini"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "velmora-data: C:\\bad.ini: syntax error in line 2: 'bad'\n");
  // Status 2 marks wrong usage, here a missing argument or an unknown option, while a run that
  // fails on its input gives 1.
  EXPECT_EQ(Data({"ini", "write"}).status, 2);
  EXPECT_EQ(Data({"ini", "write", "a.json", "--bogus"}).status, 2);
  EXPECT_EQ(Data({"ini", "replace", "a.json"}).status, 2);
  r = Data({"ini", "write", "--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("ini write DICT.json [--old FILE] [--sort S]"), std::string::npos);
}

}  // namespace
}  // namespace velmora::ini
