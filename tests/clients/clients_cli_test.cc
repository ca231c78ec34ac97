// velmora-data guid compress/expand and clients scan/index, run as a person
// or a script would run them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "support/cli_run.h"
#include "support/temp_drives.h"

namespace velmora::clients {
namespace {

namespace fs = std::filesystem;

using testing::CliRun;

CliRun VelmoraData(const std::vector<std::string>& args) { return testing::RunVelmoraData(args); }

// Status 0 means a result on stdout, 1 a value that was refused and 2 a malformed command line.
// Lower-case input to expand is refused, not folded to upper case.
TEST(ClientsCli, GuidCompressAndExpand) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err_part;
  } cases[] = {
      {{"guid", "compress", "{A7C3E915-2B64-4D08-9F1E-53B0C6D84A27}"}, 0, "LX1WJ59BCH6GH7QWAEQCDN2A4U\n", ""},
      {{"guid", "expand", "LX1WJ59BCH6GH7QWAEQCDN2A4U"}, 0, "{A7C3E915-2B64-4D08-9F1E-53B0C6D84A27}\n", ""},
      {{"guid", "compress", std::string(22, 'a')}, 1, "", "22 hexadecimal digits or fewer"},
      {{"guid", "expand", "lx1wj59bch6gh7qwaeqcdn2a4u"}, 1, "", "velmora-data: Not a compressed GUID"},
      {{"guid", "expand"}, 2, "", "missing argument"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    CliRun run = VelmoraData(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.out);
    // An empty err_part is found at position 0, so the successful rows put no condition on stderr.
    EXPECT_NE(run.err.find(c.err_part), std::string::npos) << run.err;
  }
}

TEST(ClientsCli, ScanAndIndex) {
  testing::TempDrives drives;
  drives.Write("Data/jdoe/CLIENT", "[client]\r\nclientid=jdoe\r\nfullname=Jane\r\nxguid=" +
                                       std::string(26, '0') + "\r\n");
  drives.Write("Data/jdoe/AT/stages.1", "");
  const std::string index_json =
      R"({"dict":[[{"bytes":"jdoe"},{"tuple":[{"bytes":"jdoe"},{"bytes":"Jane"},{"bytes":")" +
      std::string(26, '0') + R"("},[{"bytes":"AT"}]]}]]})"
      "\n";
  CliRun scan = VelmoraData({"clients", "scan", "C:\\Data\\"});
  EXPECT_EQ(scan.status, 0) << scan.err;
  EXPECT_EQ(scan.out, index_json);
  EXPECT_FALSE(fs::exists(drives.c() / "Data/Clients.index"));  // every client had a GUID

  CliRun sham = VelmoraData({"clients", "scan", (drives.c() / "Data").string(), "--sham"});
  EXPECT_EQ(sham.out, "{\"dict\":[]}\n");

  CliRun load = VelmoraData({"clients", "index", "C:\\Data"});
  EXPECT_EQ(load.status, 0) << load.err;
  EXPECT_EQ(load.out, index_json);
  EXPECT_TRUE(fs::exists(drives.c() / "Data/Clients.index"));
  EXPECT_EQ(VelmoraData({"clients", "index", "C:\\Data", "--drop"}).out, "");
  EXPECT_FALSE(fs::exists(drives.c() / "Data/Clients.index"));
  EXPECT_EQ(VelmoraData({"clients", "index", "C:\\Data", "--rebuild"}).out, index_json);

  CliRun missing = VelmoraData({"clients", "scan", "C:\\Nowhere"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "");  // a failing command prints nothing on standard output
  EXPECT_NE(missing.err.find("velmora-data: no data directory C:\\Nowhere"), std::string::npos) << missing.err;
  CliRun missing_index = VelmoraData({"clients", "index", "C:\\Nowhere"});
  EXPECT_EQ(missing_index.status, 1);
  EXPECT_EQ(missing_index.out, "");
  EXPECT_FALSE(fs::exists(drives.c() / "Nowhere"));
  EXPECT_EQ(VelmoraData({"clients", "index", "C:\\Data", "--drop", "--rebuild"}).status, 2);
  EXPECT_EQ(VelmoraData({"clients", "scan", "C:\\Data", "--live"}).status, 2);
}

#ifndef _WIN32
// A client folder that cannot be read (here its client file is a FIFO, which
// no reader may wait on; root reads past permissions) is named on stderr,
// the command fails with nothing on stdout, and the complete index stays.
TEST(ClientsCli, UnreadableClientFolderFailsTheIndexAndKeepsTheOldOne) {
  testing::TempDrives drives;
  for (const char* code : {"jdoe", "zed"})
    drives.Write(std::string("Data/") + code + "/CLIENT", std::string("[client]\r\nclientid=") + code +
                                                             "\r\nxguid=" + std::string(26, '0') + "\r\n");
  drives.Write("Data/empty/notes.txt", "no client here");
  ASSERT_EQ(VelmoraData({"clients", "index", "C:\\Data", "--rebuild"}).status, 0);
  const std::string complete = drives.Read("Data/Clients.index");
  fs::remove(drives.c() / "Data/zed/CLIENT");
  ASSERT_EQ(::mkfifo((drives.c() / "Data/zed/CLIENT").c_str(), 0644), 0);

  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"clients", "index", "C:\\Data", "--rebuild"},
        std::vector<std::string>{"clients", "scan", "C:\\Data"}}) {
    SCOPED_TRACE(args[1] + " " + args.back());
    CliRun run = VelmoraData(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err.starts_with("velmora-data: ")) << run.err;
    EXPECT_NE(run.err.find("/Data/zed/CLIENT"), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(drives.Read("Data/Clients.index"), complete);
  }
  fs::remove(drives.c() / "Data/Clients.index");
  CliRun load = VelmoraData({"clients", "index", "C:\\Data"});
  EXPECT_EQ(load.status, 1);
  EXPECT_EQ(load.out, "");
  EXPECT_NE(load.err.find("/Data/zed/CLIENT"), std::string::npos) << load.err;
  EXPECT_FALSE(fs::exists(drives.c() / "Data/Clients.index"));
}
#endif

// A client file that cannot be parsed leaves its folder out of every list,
// as before, but the listing commands name it on stderr, once each; they
// still succeed, and the index is written without it.
TEST(ClientsCli, ClientFileThatCannotBeParsedIsNamedAndLeftOut) {
  testing::TempDrives drives;
  drives.Write("Data/jdoe/CLIENT", "[client]\r\nclientid=jdoe\r\nxguid=" + std::string(26, '0') + "\r\n");
  drives.Write("Data/broken/CLIENT", "[client]\r\nclientid=broken\r\nthis line is no option\r\n");
  drives.Write("Data/empty/notes.txt", "no client here");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"clients", "index", "C:\\Data", "--rebuild"},
        std::vector<std::string>{"clients", "scan", "C:\\Data"},
        std::vector<std::string>{"clients", "lines", "C:\\Data"}}) {
    SCOPED_TRACE(args[1] + " " + args.back());
    fs::remove(drives.c() / "Data/Clients.index");
    CliRun run = VelmoraData(args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("jdoe"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("broken"), std::string::npos) << run.out;
    EXPECT_TRUE(run.err.starts_with("velmora-data: The client file ")) << run.err;
    EXPECT_NE(run.err.find("broken"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("cannot be parsed"), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;  // the empty folder is no client
  }
  // From the index written, the lines need no scan, so nothing is said.
  ASSERT_EQ(VelmoraData({"clients", "index", "C:\\Data", "--rebuild"}).status, 0);
  EXPECT_EQ(VelmoraData({"clients", "lines", "C:\\Data"}).err, "");
}

}  // namespace
}  // namespace velmora::clients
