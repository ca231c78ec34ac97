// Hostile files met where the system meets them: INI files with a UTF-8
// byte-order mark, lone CRs, NUL bytes and 10 MB lines, read with LoadConfig
// and written back with WriteConfig; client index files that no reader
// should act on, met by the client list's load. Each case is small in time
// and memory (the largest input is 10 MB).
//
// The byte-order mark: the suite's files have none, but Windows Notepad
// writes one; the readers pass over a mark at the very start (LoadConfig and
// LoadSingleConfig alike), and WriteConfig never writes one.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "clients/guid.h"
#include "clients/store.h"
#include "common/config_dict.h"
#include "inistore/ini.h"
#include "pickle/pickle.h"
#include "support/temp_drives.h"

namespace velmora {
namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

const std::string k10MB(10u << 20, 'v');

enum class Outcome { kReads, kMissingHeader, kSyntaxError };

std::map<std::string, std::string> AsMap(const ConfigDict& d) { return {d.begin(), d.end()}; }

struct IniCase {
  const char* name;
  std::string bytes;
  Outcome outcome;
  std::vector<std::pair<std::string, std::string>> keys;  // what a read must hold, exactly
};

std::vector<IniCase> IniCases() {
  return {
      {"byte-order mark before the first header", "\xef\xbb\xbf[Settings]\r\nThreshold=5\r\n", Outcome::kReads,
       {{"settings.threshold", "5"}}},
      {"byte-order mark before a comment", "\xef\xbb\xbf; saved\r\n[s]\r\na=1\r\n", Outcome::kReads, {{"s.a", "1"}}},
      {"byte-order mark after the start", "[s]\r\n\xef\xbb\xbf" "a=1\r\n", Outcome::kReads, {{"s.\xef\xbb\xbf" "a", "1"}}},
      {"lone CR inside a value", "[s]\r\na=1\r2\r\nb=3\r\n", Outcome::kReads, {{"s.a", "1\r2"}, {"s.b", "3"}}},
      {"lone CRs as the only line ends", "[s]\ra=1\rb=2\r", Outcome::kReads, {}},
      {"lone CR ending a value", "[s]\na=1\r\r\nb=x\ry\r\r\n", Outcome::kReads, {{"s.a", "1"}, {"s.b", "x\ry"}}},
      {"NUL bytes in names and values", "[s\0x]\r\nk\0=v\0w\r\n"s, Outcome::kReads, {{"s\0x.k\0"s, "v\0w"s}}},
      {"NUL byte before the first header", "\0[s]\r\nx=1\r\n"s, Outcome::kMissingHeader, {}},
      {"NUL byte line inside a section", "[s]\r\n\0\r\n"s, Outcome::kSyntaxError, {}},
      {"10 MB value", "[s]\r\nbig=" + k10MB + "\r\nafter=1\r\n", Outcome::kReads,
       {{"s.big", k10MB}, {"s.after", "1"}}},
      {"10 MB section name", "[" + k10MB + "]\r\nx=1\r\n", Outcome::kReads, {{k10MB + ".x", "1"}}},
      {"10 MB option name", "[s]\r\n" + k10MB + "=1\r\n", Outcome::kReads, {{"s." + k10MB, "1"}}},
      {"10 MB comment line", "; " + k10MB + "\r\n[s]\r\nx=1\r\n", Outcome::kReads, {{"s.x", "1"}}},
      {"10 MB continuation line", "[s]\r\nx=1\r\n " + k10MB + "\r\n", Outcome::kReads, {{"s.x", "1\n" + k10MB}}},
      {"10 MB line before the first header", k10MB + "\r\n[s]\r\n", Outcome::kMissingHeader, {}},
      {"10 MB line that is no option", "[s]\r\n" + k10MB + "\r\n", Outcome::kSyntaxError, {}},
  };
}

TEST(HostileIniFiles, ReadAsTheRulesSayAndRewriteToTheSameKeys) {
  testing::TempDrives drives;
  for (const IniCase& c : IniCases()) {
    SCOPED_TRACE(c.name);
    fs::remove(drives.c() / "case.ini");
    drives.Write("case.ini", c.bytes);
    try {
      ConfigDict dict = ini::LoadConfig("C:\\case.ini");
      ASSERT_EQ(c.outcome, Outcome::kReads) << "read " << dict.size() << " keys";
      EXPECT_EQ(dict.size(), c.keys.size() + 1);  // and "__filename"
      for (const auto& [key, value] : c.keys) EXPECT_EQ(dict.Get(key), value) << key.substr(0, 40);
      // Rewritten from the dictionary, the file reads back to the same keys
      // and begins with the empty line of the writer, never with a mark.
      ASSERT_EQ(ini::WriteConfig(dict), 0);
      const std::string written = drives.Read("case.ini");
      if (!c.keys.empty()) {
        EXPECT_EQ(written.substr(0, 2), "\r\n");
      }
      EXPECT_EQ(AsMap(ini::LoadConfig("C:\\case.ini")), AsMap(dict));
    } catch (const ini::MissingSectionHeaderError& e) {
      EXPECT_EQ(c.outcome, Outcome::kMissingHeader) << e.what();
      EXPECT_EQ(e.line(), 1u);
      EXPECT_LT(std::string(e.what()).size(), 1000u);  // an excerpt of the line, not all of it
    } catch (const ini::ParsingError& e) {
      EXPECT_EQ(c.outcome, Outcome::kSyntaxError) << e.what();
      EXPECT_LT(std::string(e.what()).size(), 1000u);
    }
  }
}

TEST(HostileIniFiles, AByteOrderMarkIsPassedOverInASectionlessFile) {
  testing::TempDrives drives;
  drives.Write("paths.txt", "\xef\xbb\xbfPath = C:\\x\r\nmode=2\r\n");
  ConfigDict dict = ini::LoadSingleConfig("C:\\paths.txt");
  EXPECT_EQ(dict.Get("path"), "C:\\x");
  EXPECT_EQ(dict.Get("mode"), "2");
  EXPECT_EQ(dict.size(), 2u);
}

// An index file that no reader should act on is treated like a missing one:
// the data directory is scanned and the file rewritten. Nothing in it runs.
TEST(HostileIndexFiles, AreRebuiltFromTheDataDirectoryAndNeverRun) {
  testing::TempDrives drives;
  const std::string guid = *clients::xconvert("{A7C3E915-2B64-4D08-9F1E-53B0C6D84A27}");
  drives.Write("Data/jdoe/CLIENT", "[Client]\r\nClientID = jdoe\r\nFullName = Jane Doe\r\nxguid = " + guid + "\r\n");
  clients::Edict edict = Value::NewDict();
  edict.DictSet(Value::Text("DATAPATH"), Value::Text("C:\\Data"));
  clients::ClientIndex expected;
  expected.Set("jdoe", {"jdoe", "Jane Doe", guid, {}});
  const std::string good = clients::EncodeClientIndex(expected);
  const fs::path ran = drives.root() / "ran";
  const std::string deep = std::string(100000, ']') + std::string(99999, 'a') + ".";

  const std::pair<const char*, std::string> cases[] = {
      {"GLOBAL os.system with REDUCE", "cos\nsystem\n(S'touch " + ran.string() + "'\ntR."},
      {"GLOBAL of a builtin with BUILD", "c__builtin__\neval\n}b."},
      {"100,000 nested lists", deep},
      {"BINUNICODE declaring 4 GB", "X\xff\xff\xff\xff" "abc."},
      {"a list that contains itself", "]q\x00h\x00" "a."s},
      {"the index cut in half", good.substr(0, good.size() / 2)},
      {"a dictionary of integers", "}K\x01K\x02s."},
      {"an empty file", ""},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    drives.Write("Data/Clients.index", bytes);
    EXPECT_EQ(clients::_loadCdict({}, edict), expected);
    EXPECT_EQ(drives.Read("Data/Clients.index"), good);
    EXPECT_FALSE(fs::exists(ran));
  }
}

}  // namespace
}  // namespace velmora
