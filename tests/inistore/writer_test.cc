#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "common/text.h"
#include "inistore/ini.h"
#include "ini_test_support.h"
#include "support/temp_drives.h"

namespace velmora::ini {
namespace {

using testing::CrLf;
using testing::Dict;
using testing::MemoryFile;
using testing::Show;

class IniWriter : public ::testing::Test {
 protected:
  // WriteConfigFD of `dict` merged into the old file `old_text` (written to
  // C:\old.ini and named by "__filename"); returns the text written.
  std::string Merge(const std::string& old_text, ConfigDict dict, std::string_view sorted = {},
                    int* count = nullptr) {
    // A fresh file each time: truncating one makes ext4 flush it to disk.
    std::filesystem::remove(drives_.c() / "old.ini");
    drives_.Write("old.ini", old_text);
    dict.Set("__filename", "C:\\old.ini");
    MemoryFile out;
    int n = WriteConfigFD(out, dict, false, sorted);
    if (count != nullptr) *count = n;
    return out.text;
  }
  // WriteConfigFD without an old file.
  static std::string Fresh(const ConfigDict& dict, std::string_view sorted = {}) {
    MemoryFile out;
    WriteConfigFD(out, dict, false, sorted);
    return out.text;
  }

  velmora::testing::TempDrives drives_;
};

TEST_F(IniWriter, WorkedMergeExample) {
  const std::string old_file =
      "; last run\r\n[settings]\r\nthreshold = 5\r\n  6\r\nold=1\r\n[display]\r\nmode=2\r\n"
      "[extra]\r\nx=1\r\n";
  int count = -1;
  std::string got = Merge(old_file,
                          Dict({{"settings.threshold", "7"},
                                {"settings.scale", "10"},
                                {"display.mode", "3"},
                                {"new.key", "v"}}),
                          {}, &count);
  EXPECT_EQ(got, CrLf({"; last run", "[settings]", "threshold=7", "scale=10", "", "[display]",
                       "mode=3", "", "[new]", "key=v"}));
  EXPECT_EQ(count, 0);
}

TEST_F(IniWriter, MergeEdgeCases) {
  struct Case {
    const char* what;
    std::string old_file;
    ConfigDict dict;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"the last section's new options come under a second header", "[a]\nx=1\n",
       Dict({{"a.x", "2"}, {"a.y", "3"}}), CrLf({"[a]", "x=2", "", "[a]", "y=3"})},
      {"comments, blank lines and an option line before the first header are copied",
       "# top\n\nstray=1\n  indented\n[a]\nx=1",
       Dict({{"a.x", "2"}}), CrLf({"# top", "", "stray=1", "  indented", "[a]", "x=2"})},
      {"name case kept, separator and blanks normalised", "[s]\nX : 1\n",
       Dict({{"s.x", "2"}}), CrLf({"[s]", "X=2"})},
      {"an option whose name holds a blank is flushed at the end of its section",
       "[s]\nmy opt = 1\n; note\n[t]\ny=1\n",
       Dict({{"s.my opt", "5"}, {"t.y", "1"}}),
       CrLf({"[s]", "; note", "my opt=5", "", "[t]", "y=1"})},
      {"... or appended for the last section", "[s]\nmy opt = 1\n",
       Dict({{"s.my opt", "5"}}), CrLf({"[s]", "", "[s]", "my opt=5"})},
      {"a dotted section name is known; its new keys go under the first part",
       "[a.b]\nc=1\n",
       Dict({{"a.b.c", "2"}, {"a.b.d", "4"}}), CrLf({"[a.b]", "c=2", "", "[a]", "b.d=4"})},
      {"sections and options the dictionary lacks are dropped, comments inside too",
       "[gone]\n# about gone\nz=1\n\n[a]\n# keep\nold=1\n  more\nx=1\n",
       Dict({{"a.x", "2"}}), CrLf({"[a]", "# keep", "x=2"})},
      {"a key with upper-case letters never matches an old line", "[S]\nX=1\n",
       Dict({{"S.X", "2"}}), CrLf({"", "[S]", "X=2"})},
      {"a new option joins its section at the next header",
       "[a]\nx=1\n[b]\ny=1\n",
       Dict({{"a.x", "1"}, {"b.y", "1"}, {"a.n", "new"}}),
       CrLf({"[a]", "x=1", "n=new", "", "[b]", "y=1"})},
      {"continuation lines of a replaced option are dropped, later lines kept",
       "[a]\nx=1\n 2\n\t3\n\n 4\ny=1\n",
       Dict({{"a.x", "9"}, {"a.y", "8"}}), CrLf({"[a]", "x=9", "", "y=8"})},
      {"an old last line without line break gets one", "[a]\nx=1", Dict({{"a.x", "1"}}),
       CrLf({"[a]", "x=1"})},
      {"an empty dictionary keeps only the lines before the first header",
       "; c\n[a]\nx=1\n", {}, CrLf({"; c"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Merge(c.old_file, c.dict), c.expected);
  }
}

TEST_F(IniWriter, SortOptions) {
  const ConfigDict dict = Dict({{"x.b", "1"},
                                {"10.z", "2"},
                                {"9.b", "3"},
                                {"x.a", "4"},
                                {"10.a", "5"},
                                {"9.c", "6"},
                                {"9.a", "7"}});
  EXPECT_EQ(Fresh(dict), CrLf({"", "[x]", "b=1", "a=4", "", "[10]", "z=2", "a=5", "", "[9]",
                               "b=3", "c=6", "a=7"}));
  // 'n': sections by numsort of their first key; after the first, options
  // in byte order.
  EXPECT_EQ(Fresh(dict, "n"), CrLf({"", "[9]", "b=3", "a=7", "c=6", "", "[10]", "z=2", "a=5",
                                    "", "[x]", "a=4", "b=1"}));
  // Any other option: byte order throughout.
  EXPECT_EQ(Fresh(dict, "s"), CrLf({"", "[10]", "a=5", "z=2", "", "[9]", "a=7", "b=3", "c=6",
                                    "", "[x]", "a=4", "b=1"}));
}

TEST_F(IniWriter, KeysWithoutADotAreCountedNotWritten) {
  int count = -1;
  std::string got = Merge("[a]\nx=1\n", Dict({{"pcode", "SMR"}, {"a.x", "2"}, {"other", "1"}}),
                          "n", &count);
  EXPECT_EQ(got, CrLf({"[a]", "x=2"}));
  EXPECT_EQ(count, 2);
  MemoryFile out;
  EXPECT_EQ(WriteConfigFD(out, Dict({{"__filename", "C:\\none.ini"}, {"pcode", "1"}})), 1);
  EXPECT_EQ(out.text, "");
}

TEST_F(IniWriter, AFileOpenedForWritingFirstGivesTheAppendPassAlone) {
  drives_.Write("client", "; comment\r\n[client]\r\nclientid=jd\r\n");
  const ConfigDict dict = Dict({{"client.clientid", "jdoe"}, {"__filename", "C:\\client"}});
  auto file = platform::Fs().OpenForWrite("C:\\client");
  EXPECT_EQ(WriteConfigFD(*file, dict), 0);
  file->Close();
  EXPECT_EQ(drives_.Read("client"), CrLf({"", "[client]", "clientid=jdoe"}));
}

TEST_F(IniWriter, CallerDictionaryIsNotChanged) {
  const ConfigDict dict = Dict({{"a.x", "1"}, {"b.y", "2"}, {"__filename", "C:\\old.ini"}});
  const ConfigDict copy = dict;
  drives_.Write("old.ini", "[a]\nx=0\n");
  MemoryFile out;
  WriteConfigFD(out, dict, false, "n");
  EXPECT_EQ(dict, copy);
}

// After a merge the file must read back to exactly the dictionary: no value
// of an old line may come back or shadow another section's value.
TEST_F(IniWriter, RepeatedAndForeignLinesNeverBringOldValuesBack) {
  struct Case {
    const char* what;
    std::string old_file;
    ConfigDict dict;
  };
  const std::vector<Case> cases = {
      {"a repeated option", "[a]\nx=1\nx=2\n  more\n", Dict({{"a.x", "9"}})},
      {"a repeated section", "[a]\nx=1\n[b]\ny=1\n[a]\nx=5\nz=5\n",
       Dict({{"a.x", "9"}, {"b.y", "8"}, {"a.z", "7"}})},
      {"a key reachable through a dotted section and its first part",
       "[a.b]\nc=1\n[a]\nb.c=5\nz=1\n", Dict({{"a.b.c", "9"}, {"a.z", "2"}})},
      {"the same, the other way round", "[a]\nb.c=5\nz=1\n[a.b]\nc=1\n",
       Dict({{"a.b.c", "9"}, {"a.z", "2"}})},
      {"a header with characters outside the writer's class",
       "[a]\nx=1\n[b/c]\nx=5\n[d]\ny=1\n",
       Dict({{"a.x", "1"}, {"b/c.x", "6"}, {"d.y", "1"}})},
      {"... whose section the dictionary no longer holds", "[b/c]\nx=5\n[a]\nx=1\n",
       Dict({{"a.x", "1"}})},
      {"a non-ASCII header first", "[\xc3\xa9t\xc3\xa9]\nx=1\n[a]\ny=1\n",
       Dict({{"\xc3\xa9t\xc3\xa9.x", "2"}, {"a.y", "1"}})},
      {"a defaults section in the old file", "[DEFAULT]\nd=1\n[a]\nx=%(d)s\n",
       Dict({{"a.x", "1"}})},
      {"sections differing in case", "[Layout]\nx=1\n[layout]\nx=2\n",
       Dict({{"layout.x", "3"}})},
      {"an option of a dropped key continues across a comment",
       "[a]\nold=1\n# c\n  x=2\n", Dict({{"a.y", "1"}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string merged = Merge(c.old_file, c.dict);
    ConfigDict reread;
    ASSERT_NO_THROW(reread = LoadConfigString(merged)) << merged;
    ConfigDict expected;
    for (const auto& [k, v] : c.dict) expected.Set(k, v);
    for (const auto& [k, v] : expected)
      EXPECT_EQ(reread.Get(k), v) << k << " in\n" << merged;
    EXPECT_EQ(reread.size(), expected.size()) << Show(reread) << " from\n" << merged;
  }
}

TEST_F(IniWriter, ValuesWithLineBreaksReadBackAndCannotOpenSections) {
  const ConfigDict dict = Dict({{"a.text", "line 1\nline 2\r\nline 3"},
                                {"a.evil", "x\n[b]\ny=1"}});
  std::string text = Fresh(dict);
  EXPECT_EQ(text, CrLf({"", "[a]", "text=line 1", "\tline 2", "\tline 3", "evil=x", "\t[b]",
                        "\ty=1"}));
  ConfigDict reread = LoadConfigString(text);
  EXPECT_EQ(reread.Get("a.text"), "line 1\nline 2\nline 3");
  EXPECT_EQ(reread.Get("a.evil"), "x\n[b]\ny=1");
  EXPECT_EQ(reread.size(), 2u);
}

// ---- Round trip ---------------------------------------------------------------

// A random INI text that uses the reader's rules broadly: comments of every
// kind, repeated sections and options, a defaults section, ':' and '=',
// inline comments, odd names. Values hold no line break and no "%(".
std::string RandomIni(std::mt19937& rng) {
  auto pick = [&](std::initializer_list<const char*> xs) {
    return std::string(*(xs.begin() + rng() % xs.size()));
  };
  std::string text = pick({"", "# top\n", "; top\r\n", "rem top\n", "\n"});
  int sections = 1 + rng() % 6;
  for (int s = 0; s < sections; ++s) {
    text += "[" + pick({"Settings", "display", "a.b", "Sound 1", "DEFAULT", "x/y", "\xc3\xa9",
                        "10", "9", "layout", "Layout"}) +
            "]" + pick({"", " ; c"}) + pick({"\n", "\r\n"});
    int options = rng() % 6;
    for (int o = 0; o < options; ++o) {
      text += pick({"", "# c\n", "\n", "rem x\n"});
      text += pick({"Threshold", "scale", "low Freq", "b.c", "x", "Y", "mode", "n(1)"});
      text += pick({"=", " = ", ":", " : ", "\t=\t"});
      text += pick({"5", "", "\"\"", "a;b", "1 ;c", "#FF8800", "50%%", "C:\\x\\y", "x  y",
                    "\xff\x01", "a=b", "v:w"});
      text += pick({"\n", "\r\n"});
    }
  }
  return text;
}

std::map<std::string, std::string> AsMap(const ConfigDict& d) {
  return std::map<std::string, std::string>(d.begin(), d.end());
}

// A section name may hold dots followed by text that cannot start an option
// line. Its keys are written under the whole section name, so they read back
// as themselves instead of as another option (or a comment).
TEST_F(IniWriter, DottedSectionNamesWhoseRestIsNoOptionNameReadBack) {
  struct Case {
    const char* header;
    const char* written;
  } cases[] = {
      {"[a.b:c]", "[a.b:c]"}, {"[a.b=c]", "[a.b=c]"}, {"[a. b]", "[a. b]"},
      {"[a.#b]", "[a.#b]"},   {"[a.;b]", "[a.;b]"},   {"[a.rem b]", "[a.rem b]"},
      {"[a.[b]", "[a]"},      {"[a.b c]", "[a]"},     {"[a.b.c:d]", "[a.b.c:d]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    const std::string old_text = std::string(c.header) + "\nx=1\n[a]\ny=2\n";
    const ConfigDict dict = LoadConfigString(old_text);
    std::string fresh = Fresh(dict);
    EXPECT_NE(fresh.find(std::string("\r\n") + c.written + "\r\n"), std::string::npos) << fresh;
    EXPECT_EQ(AsMap(LoadConfigString(fresh)), AsMap(dict)) << fresh;
    // Merged into a file that has only [a]: not flushed into it.
    ConfigDict changed = dict;
    changed.Set("a.y", "3");
    std::string merged = Merge("[a]\ny=2\n", changed);
    EXPECT_EQ(AsMap(LoadConfigString(merged)), AsMap(changed)) << merged;
  }
}

// A value whose first line the reader would change on the option line (an
// inline comment after white space, the two double quotes of an empty value,
// a "]" after a name that starts with "[") is written on a continuation line
// after an empty option line, and reads back unchanged.
TEST_F(IniWriter, ValuesThatTheOptionLineWouldChangeGoToAContinuationLine) {
  struct Case {
    const char* key;
    const char* value;
    std::string written;
  } cases[] = {
      {"info.remark", "see notes ; urgent", "remark=\r\n\tsee notes ; urgent\r\n"},
      {"info.remark", "a;b ;c", "remark=a;b ;c\r\n"},  // only the first ";" counts
      {"info.remark", ";x", "remark=;x\r\n"},
      {"info.remark", "\"\"", "remark=\r\n\t\"\"\r\n"},
      {"info.remark", "x \t; y\nz", "remark=\r\n\tx \t; y\r\n\tz\r\n"},
      {"info.[x", "y]", "[x=\r\n\ty]\r\n"},
      {"info.[x", "y", "[x=y\r\n"},
      {"info.[]x", "y]", "[]x=y]\r\n"},  // "[]" never opens a header
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const ConfigDict dict = Dict({{c.key, c.value}});
    std::string text = Fresh(dict);
    EXPECT_EQ(text, "\r\n[info]\r\n" + c.written);
    EXPECT_EQ(AsMap(LoadConfigString(text)), AsMap(dict)) << text;
    // The same when the value replaces an old line in place.
    std::string merged = Merge("[info]\nremark = old\n", Dict({{"info.remark", c.value}}));
    EXPECT_EQ(LoadConfigString(merged).Get("info.remark"), c.value) << merged;
  }
}

// Values are read back trimmed; two double quotes with blanks around them
// must still read back as the quotes, not as the empty value.
TEST_F(IniWriter, QuotesWithBlanksAroundThemReadBackAsQuotes) {
  for (const char* value : {"\"\" ", " \"\"", "\t\"\"\t"}) {
    SCOPED_TRACE(::testing::PrintToString(value));
    const std::string want = std::string(Trim(value));
    std::string text = Fresh(Dict({{"info.remark", value}}));
    EXPECT_EQ(LoadConfigString(text).Get("info.remark"), want) << text;
    std::string merged = Merge("[info]\nremark = old\n", Dict({{"info.remark", value}}));
    EXPECT_EQ(LoadConfigString(merged).Get("info.remark"), want) << merged;
  }
}

// A line that the writer does not take for an option but the reader does
// (a name with a blank) is dropped with its continuation lines, which would
// otherwise join the option written before it.
TEST_F(IniWriter, ContinuationsOfADroppedLineDoNotJoinTheOptionBefore) {
  const std::string old_text = "[s]\nx=1\nlow freq=4\n 8\ny=2\n";
  const ConfigDict dict = LoadConfigString(old_text);
  ASSERT_EQ(dict.Get("s.low freq"), "4\n8");
  std::string merged = Merge(old_text, dict);
  EXPECT_EQ(merged, CrLf({"[s]", "x=1", "y=2", "", "[s]", "low freq=4", "\t8"}));
  EXPECT_EQ(AsMap(LoadConfigString(merged)), AsMap(dict)) << merged;
}

// The defaults section of an old file is never the section "default" of a
// key (from a section named Default, say): written there, the key would
// read back as a default of every section instead of as itself.
TEST_F(IniWriter, TheDefaultsSectionIsNeverAKnownSection) {
  const std::string old_text = "[DEFAULT]\nd=1\n[s]\ny=3\n";
  ConfigDict dict = LoadConfigString(old_text);
  dict.Set("default.z", "9");
  std::string merged = Merge(old_text, dict);
  EXPECT_EQ(merged, CrLf({"[s]", "y=3", "", "[s]", "d=1", "", "[default]", "z=9"}));
  EXPECT_EQ(AsMap(LoadConfigString(merged)), AsMap(dict)) << merged;
}

TEST_F(IniWriter, RoundTripOfFilesThatRead) {
  std::mt19937 rng(2024);
  for (int round = 0; round < 3000; ++round) {
    std::string text = RandomIni(rng);
    ConfigDict first = LoadConfigString(text);
    SCOPED_TRACE(::testing::PrintToString(text));
    // Written from scratch with every sort option (what WriteConfig puts in
    // the file), and merged into the file itself.
    for (const char* sorted : {"", "n", "s"}) {
      std::string written = Fresh(first, sorted);
      EXPECT_EQ(AsMap(LoadConfigString(written)), AsMap(first)) << written;
    }
    std::string merged = Merge(text, first);
    EXPECT_EQ(AsMap(LoadConfigString(merged)), AsMap(first)) << merged;
    if (::testing::Test::HasFailure()) break;
  }
}

// The same through the files themselves, for a few of them.
TEST_F(IniWriter, RoundTripThroughWriteConfigAndLoadConfig) {
  std::mt19937 rng(7);
  for (int round = 0; round < 8; ++round) {
    std::string text = RandomIni(rng);
    drives_.Write("rt.ini", text);
    ConfigDict first = LoadConfig("C:\\rt.ini");
    SCOPED_TRACE(::testing::PrintToString(text));
    ASSERT_GE(WriteConfig(first, false, std::nullopt, round % 2 ? "n" : ""), 0);
    EXPECT_EQ(AsMap(LoadConfig("C:\\rt.ini")), AsMap(first));
  }
}

}  // namespace
}  // namespace velmora::ini
