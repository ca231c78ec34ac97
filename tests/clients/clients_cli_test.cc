// velmora-data guid compress/expand and clients scan/index, run as a person
// or a script would run them.
#include <gtest/gtest.h>

#include <filesystem>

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
  // An empty stages file is enough for the client to count as using AT.
  drives.Write("Data/jdoe/AT/stages.1", "");
  // The dictionary is printed as a list of key and record pairs. Byte strings and tuples are
  // wrapped in tagged objects, while the class list is a bare array.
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

  // Prints the same JSON as scan but leaves Clients.index behind, which the drop and rebuild steps
  // below depend on.
  CliRun load = VelmoraData({"clients", "index", "C:\\Data"});
  EXPECT_EQ(load.status, 0) << load.err;
  EXPECT_EQ(load.out, index_json);
  EXPECT_TRUE(fs::exists(drives.c() / "Data/Clients.index"));
  EXPECT_EQ(VelmoraData({"clients", "index", "C:\\Data", "--drop"}).out, "");
  EXPECT_FALSE(fs::exists(drives.c() / "Data/Clients.index"));
  EXPECT_EQ(VelmoraData({"clients", "index", "C:\\Data", "--rebuild"}).out, index_json);

  // For a missing directory, scan still prints an empty dictionary beside its error, whereas index
  // prints nothing. Both exit with 1, and the folder must not be created as a side effect.
  CliRun missing = VelmoraData({"clients", "scan", "C:\\Nowhere"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "{\"dict\":[]}\n");
  EXPECT_NE(missing.err.find("velmora-data: no data directory C:\\Nowhere"), std::string::npos) << missing.err;
  CliRun missing_index = VelmoraData({"clients", "index", "C:\\Nowhere"});
  EXPECT_EQ(missing_index.status, 1);
  EXPECT_EQ(missing_index.out, "");
  EXPECT_FALSE(fs::exists(drives.c() / "Nowhere"));
  // Dropping and rebuilding exclude each other, so giving both is a usage error.
  EXPECT_EQ(VelmoraData({"clients", "index", "C:\\Data", "--drop", "--rebuild"}).status, 2);
  EXPECT_EQ(VelmoraData({"clients", "scan", "C:\\Data", "--live"}).status, 2);
}

}  // namespace
}  // namespace velmora::clients
