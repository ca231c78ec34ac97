// velmora-data pickle, run as a person or a script would run it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/cli_run.h"
#include "support/host_files.h"

namespace velmora::pickle {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

using velmora::testing::CliRun;

CliRun VelmoraData(const std::vector<std::string>& args) { return velmora::testing::RunVelmoraData(args); }

// Little-endian bytes of a memo index, as LONG_BINPUT and LONG_BINGET take it: Le32(258) gives 02
// 01 00 00. The cast keeps the low eight bits of each shift.
std::string Le32(uint32_t v) {
  std::string out(4, '\0');
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>(v >> (8 * i));
  return out;
}

TEST(PickleCli, PrintsValueJsonOrTheDecodeError) {
  fs::path dir = velmora::testing::MakeTempFolder("velmora-pickle-cli");
  std::string data = std::string(VELMORA_TEST_DATA) + "/pickle/";
  // L(i) = [L(i-1), L(i-1)] for 60 levels: small to decode, 2^60 values to print.
  std::string doubling = "]r" + Le32(0);
  // One round fetches the previous list twice between MARK and LIST and stores the result under i,
  // 17 bytes in all, so 60 rounds make a file of 1,027 bytes.
  for (uint32_t i = 1; i <= 60; ++i) doubling += "(j" + Le32(i - 1) + "j" + Le32(i - 1) + "lr" + Le32(i);
  velmora::testing::WriteHostFile(dir / "doubling.pkl", doubling + ".");
  // MARK, then BININT1 with its argument: three bytes, so the missing STOP is noticed at offset 3.
  velmora::testing::WriteHostFile(dir / "cut.pkl", "(K\x01");
  struct Case {
    std::vector<std::string> args;
    int status;
    // Compared whole, but only when not empty; a success with an empty value here is held to the
    // prefix check below alone.
    std::string out;
    std::string err;
  } cases[] = {
      {{"pickle", data + "py2_p0_crlf.pkl"},
       0,
       R"({"dict":[[{"bytes":"name"},{"bytes":"it's A\n\\ \"q\""}],[{"bytes":"flag"},true],)"
       R"([{"bytes":"off"},false],[{"bytes":"n"},{"int":"-12"}],)"
       R"([{"bytes":"big"},{"int":"-12345678901234567890"}],[{"bytes":"f"},{"float":"-2.5"}],)"
       R"([{"bytes":"u"},"café €"],[{"bytes":"again"},{"bytes":"name"}]]})"
       "\n",
       ""},
      {{"pickle", data + "index_p1.pkl"}, 0, "", ""},
      {{"pickle", (dir / "cut.pkl").string()},
       1,
       "",
       "velmora-data: " + (dir / "cut.pkl").string() + ": offset 3: stream ends without STOP\n"},
      {{"pickle", (dir / "doubling.pkl").string()}, 1, "", "too large to print"},
      {{"pickle", (dir / "missing.pkl").string()}, 1, "", "missing.pkl"},
      {{"pickle"}, 2, "", "missing argument"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    CliRun run = VelmoraData(c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    if (!c.out.empty()) {
      EXPECT_EQ(run.out, c.out);
    }
    if (c.status == 0) {
      // Both streams that succeed hold a dict at the top. A successful case of another kind would
      // fail here.
      EXPECT_EQ(run.out.substr(0, 9), "{\"dict\":[");
      EXPECT_EQ(run.err, "");
    } else {
      // Nothing may reach standard output on failure, even for doubling.pkl, which is refused for
      // its printed size.
      EXPECT_EQ(run.out, "");
      EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    }
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace velmora::pickle
