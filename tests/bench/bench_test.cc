// velmora-bench as compare.sh drives it: exit statuses, the median as the
// last line of standard output, a checksum on standard error, and every task
// run on a small input of its kind.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "clients/client_index.h"
#include "common/value.h"
#include "pickle/pickle.h"
#include "support/cli_run.h"
#include "support/host_files.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::CliRun;

CliRun RunBench(const std::vector<std::string>& args) { return testing::RunBuilt("velmora-bench", args); }

// The last line of `out`, without its line end (CR LF on Windows, where
// standard output is in text mode).
std::string LastLine(std::string out) {
  // The LF must go first, as the CR stands before it. Only one line end is removed, so a blank
  // last line would give an empty result.
  if (!out.empty() && out.back() == '\n') out.pop_back();
  if (!out.empty() && out.back() == '\r') out.pop_back();
  // With no LF left, find_last_of returns npos, and npos + 1 wraps to 0, which keeps the whole
  // text.
  return out.substr(out.find_last_of('\n') + 1);
}

class BenchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = velmora::testing::MakeTempFolder("velmora-bench-test");
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Ini() {
    // The data value refers to base in the DEFAULT section, so resolving it takes an interpolation
    // step, giving C:\T\Data.
    testing::WriteHostFile(dir_ / "s.ini", "[DEFAULT]\nbase = C:\\T\n[paths]\ndata = %(base)s\\Data\n");
    return (dir_ / "s.ini").string();
  }
  std::string Index() {
    clients::ClientIndex index;
    index.Set("jdoe", {"jdoe", "Jane Doe", "0A1B", {"SMR"}});
    testing::WriteHostFile(dir_ / "c.index", clients::EncodeClientIndex(index));
    return (dir_ / "c.index").string();
  }
  // A data directory of one client who has SMR stages.
  std::string Clients() {
    testing::WriteHostFile(dir_ / "data" / "jdoe" / "CLIENT",
              "[client]\r\nclientid = jdoe\r\nfullname = Jane Doe\r\nxguid = 0A1B\r\n");
    // The stages file is empty, yet the scan test expects SMR in the client's list, so its content
    // is not needed for that.
    testing::WriteHostFile(dir_ / "data" / "jdoe" / "SMR" / "Stages.1", "");
    return (dir_ / "data").string();
  }
  // A schema as the peers' generator writes it (names with spaces, the typed
  // store's type names) and its one page file (spaces written as underscores).
  std::string Schema() {
    Value allowed = Value::NewDict();
    allowed.DictSet(Value::Text("sample rate"),
                    Value::Tuple({Value::Text("integer"), Value::Int(256), Value::Text("Sample rate")}));
    Value schema = Value::NewDict();
    // The names have to agree: "sample rate" is both listed for the page and a key of the allowed
    // dictionary, and general.prefs is the file written under prefs below.
    schema.DictSet(Value::Text("general"),
                   Value::Tuple({Value::Text("general.prefs"), Value::Text("General"),
                                 Value::List({Value::Text("sample rate")}), Value::NewDict(),
                                 allowed, Value::List({})}));
    testing::WriteHostFile(dir_ / "schema" / "schema.p2.pickle", pickle::EncodeProtocol2(schema));
    testing::WriteHostFile(dir_ / "schema" / "prefs" / "general.prefs", "sample_rate = 512\n");
    return (dir_ / "schema").string();
  }

  fs::path dir_;
};

TEST_F(BenchTest, RefusesAnUnknownTaskOrABadCountWithStatusTwo) {
  // The input file is a good one, so a refusal can only come from the task name or the count. The
  // rows are an unknown task, a zero, non-numeric, empty and absent count, and no arguments.
  const std::string ini = Ini();
  const std::vector<std::vector<std::string>> cases = {
      {"no-such-task", ini, "3"}, {"ini-parse", ini, "0"}, {"ini-parse", ini, "x"},
      {"ini-parse", ini, ""},     {"ini-parse", ini},      {}};
  for (const auto& args : cases) {
    CliRun run = RunBench(args);
    EXPECT_EQ(run.status, 2) << ::testing::PrintToString(args) << ": " << run.err;
    // The last output line is read as the median, so a refused run must leave standard output
    // empty.
    EXPECT_TRUE(run.out.empty()) << run.out;
    EXPECT_FALSE(run.err.empty());
  }
}

TEST_F(BenchTest, EveryTaskFailsWithStatusOneOnInputItCannotUse) {
  testing::WriteHostFile(dir_ / "garbage", "not an index, not a schema directory");
  for (const char* task : {"ini-parse", "index-decode", "index-load", "index-encode",
                           "schema-load"}) {
    // The command line itself is well formed here, which is why status 1 is expected and not the 2
    // of a wrong one.
    CliRun missing = RunBench({task, (dir_ / "missing").string(), "2"});
    EXPECT_EQ(missing.status, 1) << task << ": " << missing.err;
    EXPECT_NE(missing.err.find(task), std::string::npos) << missing.err;
    EXPECT_TRUE(missing.out.empty()) << task << ": " << missing.out;
  }
  // This file exists and can be opened, so the failure has to come from decoding its content.
  for (const char* task : {"index-decode", "index-load", "index-encode"}) {
    CliRun bad = RunBench({task, (dir_ / "garbage").string(), "2"});
    EXPECT_EQ(bad.status, 1) << task << ": " << bad.err;
  }
  // Text before the first section header is a parse error in an INI file.
  testing::WriteHostFile(dir_ / "bad.ini", "no header\n");
  EXPECT_EQ(RunBench({"ini-resolve", (dir_ / "bad.ini").string(), "2"}).status, 1);
}

TEST_F(BenchTest, EveryTaskRunsAndPrintsItsMedianLast) {
  // The whole table is built before the first run. Repeated Ini() and Index() calls rewrite the
  // same file with the same content, so sharing it does no harm.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"ini-parse", Ini()},      {"ini-resolve", Ini()},     {"index-decode", Index()},
      {"index-load", Index()},   {"index-encode", Index()},  {"scan", Clients()},
      {"schema-load", Schema()}};
  for (const auto& [task, input] : cases) {
    CliRun run = RunBench({task, input, "3"});
    // Must stop the test here: a failed run may print no median, and std::stod throws on text that
    // is no number.
    ASSERT_EQ(run.status, 0) << task << ": " << run.err;
    const std::string median = LastLine(run.out);
    size_t used = 0;
    double seconds = std::stod(median, &used);
    // The number must fill the whole line; "0.0123 s" would parse but use only 6 of its 8
    // characters.
    EXPECT_EQ(used, median.size()) << task << ": " << run.out;
    EXPECT_GT(seconds, 0.0) << task;
    EXPECT_NE(run.err.find("checksum "), std::string::npos) << task << ": " << run.err;
  }
}

TEST_F(BenchTest, ScanWritesTheIndexOfTheDataDirectory) {
  const std::string data = Clients();
  ASSERT_EQ(RunBench({"scan", data, "2"}).status, 0);
  // The scan puts its result inside the data directory it was given, so the test reads
  // Clients.index from there.
  clients::ClientIndex index =
      clients::DecodeClientIndex(testing::ReadHostFile(fs::path(data) / "Clients.index"));
  // Fatal on purpose, since the next line dereferences begin(); the plist size check below guards
  // plist()[0] in the same way.
  ASSERT_EQ(index.size(), 1u);
  const auto& entry = *index.begin();
  EXPECT_EQ(entry.code(), "jdoe");
  EXPECT_EQ(entry.full(), "Jane Doe");
  EXPECT_EQ(entry.guid(), "0A1B");
  ASSERT_EQ(entry.plist().size(), 1u);
  EXPECT_EQ(entry.plist()[0], "SMR");
}

}  // namespace
}  // namespace velmora
