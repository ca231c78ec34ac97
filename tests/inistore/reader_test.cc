/*
 * Checks reading INI text and files into a flat dictionary with keys of the form section.option.
 * Tables of ReadCase rows go through CheckCase, which compares the result or expects one of the
 * store's errors. Other tests cover expansion depth, error details, files on temporary drives, and
 * very large or random input. LoadConfigString works on text alone, while LoadConfig and
 * LoadSingleConfig read through the drives that the IniFiles fixture holds. Pairs read are added
 * to a copy of the base dictionary, if one is given.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "inistore/ini.h"
#include "ini_test_support.h"
#include "platform/faulty_file_system.h"
#include "support/temp_drives.h"

namespace velmora::ini {
namespace {

using testing::Dict;
using testing::Show;

// Which outcome a case expects.
enum class Outcome { kDict, kMissingHeader, kSyntax, kInterpolation };

// One row of a table. The field what names the rule and appears in a failure; a row that expects
// an error leaves expected empty, and it is then not looked at.
struct ReadCase {
  const char* what;
  std::string text;
  ConfigDict expected;  // for kDict
  Outcome outcome = Outcome::kDict;
};

// Reads the row's text once and checks the one outcome it names. The trace is needed because many
// rows pass through the same few checks.
void CheckCase(const ReadCase& c) {
  SCOPED_TRACE(c.what);
  switch (c.outcome) {
    case Outcome::kDict: {
      ConfigDict got;
      // If the read throws, the assertion returns from this function, so the empty got is not
      // compared as well.
      ASSERT_NO_THROW(got = LoadConfigString(c.text)) << c.text;
      // The joined text comes first because it is easy to read in a failure. It cannot replace the
      // next check, since a value may itself contain the " | " that joins the pairs.
      EXPECT_EQ(Show(got), Show(c.expected));
      EXPECT_EQ(got, c.expected);  // same pairs in the same order
      break;
    }
    case Outcome::kMissingHeader:
      EXPECT_THROW(LoadConfigString(c.text), MissingSectionHeaderError);
      break;
    case Outcome::kSyntax: EXPECT_THROW(LoadConfigString(c.text), ParsingError); break;
    case Outcome::kInterpolation:
      EXPECT_THROW(LoadConfigString(c.text), InterpolationError);
      break;
  }
}

// Options of [DEFAULT] give no keys under that name but are added to each section after its own,
// so the empty [b] still gets b.x. A section that appears again adds to the first one: a.x takes
// the value 2 and stays ahead of a.y.
TEST(IniReader, EdgeCaseTable) {
  const std::vector<ReadCase> cases = {
      {"header and option are lower-cased", "[Settings]\nThreshold = 5\n",
       Dict({{"settings.threshold", "5"}})},
      {"inline comment after white space", "[s]\na=1 ;note\n", Dict({{"s.a", "1"}})},
      {"';' without white space before it", "[s]\na=1;note\n", Dict({{"s.a", "1;note"}})},
      {"only the first ';' is looked at", "[s]\na=x;y ;z\n", Dict({{"s.a", "x;y ;z"}})},
      {"two double quotes are the empty value", "[s]\nb= \"\"\n", Dict({{"s.b", ""}})},
      {"continuation line", "[s]\na=1\n  2\n", Dict({{"s.a", "1\n2"}})},
      {"indented line right after a header", "[s]\n  2\n", {}, Outcome::kSyntax},
      {"option line before any header", "a=1\n[s]\nb=2\n", {}, Outcome::kMissingHeader},
      {"malformed line inside a section", "[s]\na=1\nnonsense\nb=2\n", {}, Outcome::kSyntax},
      {"defaults belong to every section",
       "[DEFAULT]\nx=1\n[a]\ny=2\n[b]\n",
       Dict({{"a.y", "2"}, {"a.x", "1"}, {"b.x", "1"}})},
      {"a repeated section continues, the later option wins",
       "[a]\nx=1\ny=1\n[b]\nz=1\n[a]\nx=2\n",
       Dict({{"a.x", "2"}, {"a.y", "1"}, {"b.z", "1"}})},
  };
  for (const auto& c : cases) CheckCase(c);
}

// Many rows turn on which option is open. An indented line is joined to the open option with a
// line break, comments and blank lines leave it open, and a header closes it. The joined value is
// trimmed at the end: "a=" followed by "  b" would be a line break and b, and comes out as "b".
// Section names may hold dots, so different sections can produce the same full key; the later
// value then wins in the earlier place.
TEST(IniReader, LineRules) {
  const std::vector<ReadCase> cases = {
      {"empty input", "", {}},
      {"comments of every kind",
       "# c\n; c\nrem c\nREM\nRem\tc\n   \n\t\n[s]\n#x=1\n;y=2\nrEm z=3\na=1\n",
       Dict({{"s.a", "1"}})},
      {"'rem' must be the whole first word", "[s]\nremark=1\nrem=2\nrem;x=3\n",
       Dict({{"s.remark", "1"}, {"s.rem", "2"}, {"s.rem;x", "3"}})},
      {"an indented rem line continues the option", "[s]\na=1\n rem 2\n",
       Dict({{"s.a", "1\nrem 2"}})},
      {"an option stays open across comments and blank lines",
       "[s]\na=1\n# note\n\n  2\n; more\n\t3\n", Dict({{"s.a", "1\n2\n3"}})},
      {"continuation lines are trimmed, no inline comments in them",
       "[s]\na=\n   x ;y   \n", Dict({{"s.a", "x ;y"}})},
      {"a header closes the open option", "[s]\na=1\n[t]\n  2\n", {}, Outcome::kSyntax},
      {"CR LF line ends read like LF", "[S]\r\na = 1 \r\n  2\r\n", Dict({{"s.a", "1\n2"}})},
      {"last line without a line break", "[s]\na=1", Dict({{"s.a", "1"}})},
      {"text after the closing bracket is ignored", "[My Sec] ; about\nA=1\n",
       Dict({{"my sec.a", "1"}})},
      {"a section name keeps dots, blanks and other characters",
       "[Lay.Out 2/x]\nk=v\n", Dict({{"lay.out 2/x.k", "v"}})},
      {"'[]' is not a header", "[s]\n[]\n", {}, Outcome::kSyntax},
      {"an empty name between brackets is no header before the first one", "[]\n[s]\n", {},
       Outcome::kMissingHeader},
      {"only exactly DEFAULT is the defaults section", "[default]\nx=1\n",
       Dict({{"default.x", "1"}})},
      {"separator is the first ':' or '='", "[s]\na:b=c\nd=e:f\ng : h\n",
       Dict({{"s.a", "b=c"}, {"s.d", "e:f"}, {"s.g", "h"}})},
      {"name loses trailing white space, keeps inner blanks", "[s]\nSound File \t= x.wav\n",
       Dict({{"s.sound file", "x.wav"}})},
      {"a line starting with a separator is a syntax error", "[s]\n=1\n", {}, Outcome::kSyntax},
      {"a line without separator is a syntax error", "[s]\nabc\n", {}, Outcome::kSyntax},
      {"';' right after the separator's blanks opens a comment", "[s]\na= ;x\nb =\t;y\n",
       Dict({{"s.a", ""}, {"s.b", ""}})},
      {"';' right after the separator is part of the value", "[s]\na=;x\n",
       Dict({{"s.a", ";x"}})},
      {"a tab before ';' opens a comment", "[s]\na=1\t; c\n", Dict({{"s.a", "1"}})},
      {"'\"\"' only when it is the whole value", "[s]\na=\"\" x\nb=\"\"\"\"\n",
       Dict({{"s.a", "\"\" x"}, {"s.b", "\"\"\"\""}})},
      {"values keep '#' and inner blanks", "[s]\ncolour = #FF8800\nt = a  b\n",
       Dict({{"s.colour", "#FF8800"}, {"s.t", "a  b"}})},
      {"a replaced option keeps its place and drops old continuation lines",
       "[s]\na=1\n  x\nb=2\na=3\n", Dict({{"s.a", "3"}, {"s.b", "2"}})},
      {"sections differing in case share a prefix; the later wins",
       "[Layout]\nx=1\n[layout]\nx=2\n", Dict({{"layout.x", "2"}})},
      {"a dotted section and a dotted option giving one key: the later wins",
       "[a.b]\nc=1\nd=2\n[a]\nb.c=3\n", Dict({{"a.b.c", "3"}, {"a.b.d", "2"}})},
      {"an empty section gives no keys", "[a]\n[b]\nx=1\n", Dict({{"b.x", "1"}})},
      {"defaults: own option wins, defaults follow the own ones",
       "[DEFAULT]\nx=d\ny=d\n[a]\ny=own\nz=own\n",
       Dict({{"a.y", "own"}, {"a.z", "own"}, {"a.x", "d"}})},
      {"defaults continue like any section", "[DEFAULT]\nx=1\n  2\n[a]\n",
       Dict({{"a.x", "1\n2"}})},
      {"a value of continuation lines only is trimmed", "[s]\na=\n  b\n",
       Dict({{"s.a", "b"}})},
  };
  for (const auto& c : cases) CheckCase(c);
}

// A name in a reference is lower-cased and looked up in the section being read, including the
// defaults. That is why the one default "%(own)s!" becomes "1!" in [s] and "2!" in [t], and why
// another section's option is unknown. A value without a reference is not expanded at all, so its
// "%%" stays double. Self and mutual references never reach plain text and must end in an error,
// not in an endless loop.
TEST(IniReader, Expansion) {
  const std::vector<ReadCase> cases = {
      {"reference to the same section", "[s]\na=x\nb=%(a)s/y\n",
       Dict({{"s.a", "x"}, {"s.b", "x/y"}})},
      {"reference to a default", "[DEFAULT]\nbase=C:\\V\n[s]\np=%(base)s\\Data\n",
       Dict({{"s.p", "C:\\V\\Data"}, {"s.base", "C:\\V"}})},
      {"a default refers to the section's own option",
       "[DEFAULT]\nd=%(own)s!\n[s]\nown=1\n[t]\nown=2\n",
       Dict({{"s.own", "1"}, {"s.d", "1!"}, {"t.own", "2"}, {"t.d", "2!"}})},
      {"%% is a percent sign only in a value with a reference", "[s]\na=1\nb=%(a)s 50%%\nc=50%%\n",
       Dict({{"s.a", "1"}, {"s.b", "1 50%"}, {"s.c", "50%%"}})},
      {"other percent sequences stay", "[s]\na=1\nb=%(a)s %d %\n",
       Dict({{"s.a", "1"}, {"s.b", "1 %d %"}})},
      {"a reference in upper case finds the option", "[s]\nab=1\nc=%(AB)s\n",
       Dict({{"s.ab", "1"}, {"s.c", "1"}})},
      {"references expand again inside the referenced value",
       "[s]\na=%(b)s\nb=%(c)s\nc=end\n", Dict({{"s.a", "end"}, {"s.b", "end"}, {"s.c", "end"}})},
      {"a multi-line value is referenced with its line break", "[s]\na=1\n 2\nb=<%(a)s>\n",
       Dict({{"s.a", "1\n2"}, {"s.b", "<1\n2>"}})},
      {"unknown reference", "[s]\nb=%(nope)s\n", {}, Outcome::kInterpolation},
      {"reference to another section", "[s]\na=1\n[t]\nb=%(a)s\n", {}, Outcome::kInterpolation},
      {"self reference", "[s]\na=%(a)s\n", {}, Outcome::kInterpolation},
      {"mutual references", "[s]\na=%(b)s\nb=%(a)s\n", {}, Outcome::kInterpolation},
      {"unclosed reference", "[s]\na=1\nb=%(a\n", {}, Outcome::kInterpolation},
      {"reference without the s", "[s]\na=1\nb=%(a)d\n", {}, Outcome::kInterpolation},
  };
  for (const auto& c : cases) CheckCase(c);
}

// A chain s.v -> a1 -> a2 ... -> a<n> = "end" needs n levels of expansion.
std::string Chain(int n) {
  std::string text = "[s]\nv=%(a1)s\n";
  // Links each name to the next and stops one short, since the last name holds the plain text.
  // Chain(3) writes a1=%(a2)s and a2=%(a3)s here, then a3=end.
  for (int i = 1; i < n; ++i)
    text += "a" + std::to_string(i) + "=%(a" + std::to_string(i + 1) + ")s\n";
  return text + "a" + std::to_string(n) + "=end\n";
}

// The limit itself is still allowed: 10 levels expand and 11 do not. In the longer chain a1 needs
// only 10, so v is the one option that is too deep, and the error must name it.
TEST(IniReader, ExpansionDepthIsTen) {
  EXPECT_EQ(LoadConfigString(Chain(kMaxInterpolationDepth)).Get("s.v"), "end");
  try {
    LoadConfigString(Chain(kMaxInterpolationDepth + 1));
    // Reached only if nothing was thrown. Without it the test would pass although no check in the
    // handler had run.
    FAIL() << "11 levels expanded";
  } catch (const InterpolationError& e) {
    EXPECT_EQ(e.section(), "s");
    EXPECT_EQ(e.option(), "v");
    // Text that does not come from a file is called "<string>" where a message would give the
    // path.
    EXPECT_NE(std::string(e.what()).find("<string>"), std::string::npos) << e.what();
  }
}

TEST(IniReader, ErrorsNameFileAndLines) {
  try {
    LoadConfigString("[s]\na=1\nbad one\n# c\nbad two\nb=2\n");
    FAIL();
  } catch (const ParsingError& e) {
    // A bad line inside a section does not stop the read, so one error carries both. The numbers
    // count each line of the text, comments too: the header is 1, "# c" is 4 and "bad two" is 5.
    ASSERT_EQ(e.lines().size(), 2u);
    EXPECT_EQ(e.count(), 2u);
    EXPECT_EQ(e.lines()[0].line, 3u);
    EXPECT_EQ(e.lines()[0].text, "bad one");
    EXPECT_EQ(e.lines()[1].line, 5u);
    std::string what = e.what();
    EXPECT_NE(what.find("<string>"), std::string::npos) << what;
    EXPECT_NE(what.find("line 3: 'bad one'"), std::string::npos) << what;
    EXPECT_NE(what.find("line 5: 'bad two'"), std::string::npos) << what;
  }
  // The missing header stops the read at that line, before later bad lines.
  try {
    LoadConfigString("# c\r\nkey=1\r\n[s]\r\nbad\r\n");
    FAIL();
  } catch (const MissingSectionHeaderError& e) {
    EXPECT_EQ(e.line(), 2u);
    EXPECT_EQ(e.text(), "key=1");
  }
}

// The count covers each bad line, but only the first kMaxListedErrors are kept with their text,
// which bounds the size of the error for hopeless input.
TEST(IniReader, ManyBadLinesAreCountedButListedBriefly) {
  std::string text = "[s]\n";
  for (int i = 0; i < 5000; ++i) text += "bad\n";
  try {
    LoadConfigString(text);
    FAIL();
  } catch (const ParsingError& e) {
    EXPECT_EQ(e.count(), 5000u);
    EXPECT_EQ(e.lines().size(), kMaxListedErrors);
    EXPECT_EQ(e.lines().back().line, kMaxListedErrors + 1);
    EXPECT_NE(std::string(e.what()).find("and 4900 more"), std::string::npos);
  }
}

TEST(IniReader, BaseDictionaryIsCopiedNeverChanged) {
  const ConfigDict base = Dict({{"s.a", "old"}, {"pcode", "SMR"}, {"__filename", "C:\\x.ini"}});
  ConfigDict got = LoadConfigString("[s]\nb=2\na=new\n", base);
  // s.a is already in the base, so its new value goes into the old place even though b is read
  // first; s.b is new and goes to the end.
  EXPECT_EQ(Show(got), "s.a=new | pcode=SMR | __filename=C:\\x.ini | s.b=2");
  EXPECT_EQ(Show(base), "s.a=old | pcode=SMR | __filename=C:\\x.ini");
  // A failing read leaves no partial result anywhere.
  EXPECT_THROW(LoadConfigString("[s]\nb=2\nbad\n", base), ParsingError);
  EXPECT_EQ(base.size(), 3u);
}

TEST(IniReader, BytesAreNeverDecoded) {
  // The length 3 is needed because the value holds a zero byte, where a plain literal would end.
  std::string text = "[S\xe9]\r\nN\xc3\xa4me=" + std::string("\x01\0\xff", 3) + "\r\nc=1\r2\r\n";
  ConfigDict got = LoadConfigString(text);
  // Lower-casing changes ASCII letters only: S and N become small, while the bytes E9 and C3 A4
  // pass through as they are.
  EXPECT_EQ(got.Get(std::string("s\xe9.n\xc3\xa4me")), std::string("\x01\x00\xff", 3));
  // A lone CR is no line break: it stays inside the value.
  EXPECT_EQ(got.Get(std::string("s\xe9.c")), "1\r2");
  // ... and a header line swallows what follows a lone CR.
  EXPECT_TRUE(LoadConfigString("[s]\ra=1\n").empty());
}

// ---- LoadConfig and LoadSingleConfig on files --------------------------------

class IniFiles : public ::testing::Test {
 protected:
  // Made anew for each test, so no test sees another's files.
  velmora::testing::TempDrives drives_;
};

TEST_F(IniFiles, LoadConfigReadsAWindowsPathAndNamesIt) {
  drives_.Write("Velmora/Clients/jdoe/SMR/lastlayout.ini",
                "; by the suite\r\n[Layout]\r\nLayout = bar\r\n");
  // Differs from the written file in upper and lower case only, and must still find it.
  const std::string path = "C:\\VELMORA\\clients\\jdoe\\smr\\LastLayout.ini";
  ConfigDict got = LoadConfig(path, Dict({{"pcode", "SMR"}}));
  // The base comes first, then the file's keys, and __filename last. It holds the path as the
  // caller wrote it, not the spelling on the drive.
  EXPECT_EQ(Show(got), "pcode=SMR | layout.layout=bar | __filename=" + path);
}

TEST_F(IniFiles, LoadConfigFailures) {
  try {
    LoadConfig("C:\\missing.ini");
    FAIL();
  } catch (const IoError& e) {
    EXPECT_EQ(std::string(e.what()), "no config file: C:\\missing.ini");
    // The path is also available by itself, so a caller need not take it out of the message.
    EXPECT_EQ(e.file(), "C:\\missing.ini");
  }
  drives_.Write("bad.ini", "[s]\nok=1\n!!\n");
  try {
    LoadConfig("C:\\bad.ini");
    FAIL();
  } catch (const ParsingError& e) {
    // For a file the message begins its position with the path, where text from a string has
    // "<string>".
    EXPECT_NE(std::string(e.what()).find("C:\\bad.ini: syntax error in line 3: '!!'"),
              std::string::npos)
        << e.what();
  }
}

TEST_F(IniFiles, ADirectoryReadsAsAnEmptyFile) {
  std::filesystem::create_directories(drives_.c() / "dir.ini");
  // Nothing is read from a directory and nothing is thrown, but __filename is still set.
  EXPECT_EQ(Show(LoadConfig("C:\\dir.ini")), "__filename=C:\\dir.ini");
}

// The file exists and can be read, so the fault has to come from the read itself. If it were
// treated as empty, a caller could take a disk error for a file without settings.
TEST_F(IniFiles, AReadFailureIsAnErrorNotAnEmptyFile) {
  drives_.Write("a.ini", "[s]\nx=1\n");
  platform::FaultyFileSystem faulty(platform::RealFileSystem());
  // LoadConfig takes no file system argument, so the faulty one is put in place around the real
  // one here.
  platform::ScopedFileSystem use(faulty);
  // Calls: CanRead, IsDirectory, ReadFile.
  faulty.Arm(3, platform::FaultyFileSystem::Mode::kFailOnce, EIO);
  EXPECT_THROW(LoadConfig("C:\\a.ini"), IoError);
  // The same file reads normally once the fault is off, which shows that the error came from the
  // injected EIO and not from the file.
  faulty.Disarm();
  EXPECT_EQ(LoadConfig("C:\\a.ini").Get("s.x"), "1");
}

TEST_F(IniFiles, LoadSingleConfig) {
  drives_.Write("Velmora/keys.txt", "Path = C:\\x\r\nmode=2\r\n");
  // No header is needed, the keys carry no section prefix, and no __filename is added.
  EXPECT_EQ(Show(LoadSingleConfig("C:\\Velmora\\keys.txt")), "path=C:\\x | mode=2");

  // Lines before the first header form a section of their own. The defaults join it and can refer
  // to its options, so d=%(a)s? becomes "1?". The section [other] is read past and gives no keys.
  drives_.Write("defaults.txt", "a=1\n[DEFAULT]\nd=%(a)s?\n[other]\nb=2\n");
  EXPECT_EQ(Show(LoadSingleConfig("C:\\defaults.txt", Dict({{"z", "0"}}))), "z=0 | a=1 | d=1?");

  // An unopenable file gives the base dictionary back.
  const ConfigDict base = Dict({{"k", "v"}});
  // Unlike LoadConfig, which throws IoError for a missing file.
  EXPECT_EQ(LoadSingleConfig("C:\\nothing.txt", base), base);

  drives_.Write("broken.txt", "a=1\n\nno separator\n");
  try {
    LoadSingleConfig("C:\\broken.txt");
    FAIL();
  } catch (const ParsingError& e) {
    EXPECT_EQ(e.lines().at(0).line, 3u);  // the file's own numbering
  }
}

TEST_F(IniFiles, LoadSingleConfigReadsTheFirstCharactersOnly) {
  // 1000 CR LF lines of 5 characters each, then one long line cut at the
  // limit: with CR LF counted as one character the value keeps exactly the
  // characters before the cut, and the line after it is never read.
  std::string text;
  for (int i = 0; i < 1000; ++i) {
    char line[16];
    // Two digits for each number keep the lines equally long, which the sum below relies on. Six
    // characters and the closing zero fit the 16 bytes.
    std::snprintf(line, sizeof line, "c%02d=\r\n", i % 100);
    text += line;
  }
  size_t used = 1000 * 5;
  // The value alone is as long as the limit, so the cut is certain to fall inside it.
  text += "long=" + std::string(kSingleConfigLimit, 'y') + "\r\nafter=1\r\n";
  drives_.Write("long.txt", text);
  ConfigDict got = LoadSingleConfig("C:\\long.txt");
  // Each short line has 6 bytes but counts as 5, so 1000 of them use up 5000 characters. "long="
  // takes 5 more, and what is left of the limit is the value.
  EXPECT_EQ(got.Get("long")->size(), kSingleConfigLimit - used - 5);
  EXPECT_FALSE(got.Contains("after"));
  EXPECT_EQ(got.size(), 101u);  // c00..c99 and long (names repeat past 99)
}

// ---- Bad input: bounded time and memory, store errors only -------------------

TEST(IniBadInput, AMillionContinuationLines) {
  // With this many lines, copying the whole value again for each one would take far too long; the
  // test finishes quickly only if the value grows in place.
  std::string text = "[s]\na=first\n";
  text.reserve(text.size() + 1000000 * 4);
  for (int i = 0; i < 1000000; ++i) text += " x\n";
  ConfigDict got = LoadConfigString(text);
  // "first" has 5 characters, and each further line adds a line break and an x, 2000005 in all.
  EXPECT_EQ(got.Get("s.a")->size(), 5 + 1000000 * 2u);
}

TEST(IniBadInput, A100MegabyteLine) {
  std::string line(100u << 20, 'v');
  // A long value must come back whole; only messages are shortened.
  EXPECT_EQ(LoadConfigString("[s]\nk=" + line + "\n").Get("s.k")->size(), line.size());
  try {
    // The same text without a header or separator makes the whole 100 MB line the one to report.
    LoadConfigString(line);
    FAIL();
  } catch (const MissingSectionHeaderError& e) {
    EXPECT_LT(std::string(e.what()).size(), 400u);  // the message shows a short excerpt
  }
}

TEST(IniBadInput, ExpansionAndDefaultsAreBounded) {
  // Each level doubles the value: 2^10 copies of a 1 MB value.
  std::string doubling = "[s]\nbig=" + std::string(1 << 20, 'x') + "\n";
  // a0 holds 2 copies of big and each name after it doubles that, so a9 would hold 1024 copies,
  // about 1 GB. From a9 down to big there are exactly 10 levels, which the depth limit allows, so
  // it is the size that has to stop the expansion.
  doubling += "a0=%(big)s%(big)s\n";
  for (int i = 1; i < 10; ++i)
    doubling += "a" + std::to_string(i) + "=%(a" + std::to_string(i - 1) + ")s%(a" +
                std::to_string(i - 1) + ")s\n";
  EXPECT_THROW(LoadConfigString(doubling), InterpolationError);

  // A large default listed with a great many sections.
  std::string wide = "[DEFAULT]\nd=" + std::string(1 << 20, 'x') + "\n";
  // The text stays under 3 MB, but one copy of the default for each of the 200000 sections would
  // come to about 200 GB. The read has to give up before it builds them.
  for (int i = 0; i < 200000; ++i) wide += "[" + std::to_string(i) + "]\n";
  EXPECT_THROW(LoadConfigString(wide), LimitError);
}

TEST(IniBadInput, RandomBytesReadOrFailWithTheStoresError) {
  // Made of the characters that the reader's rules look for and the letters of DEFAULT and rem, so
  // that short random texts often meet those rules. The zero byte is added separately because it
  // cannot be part of the literal's 28 characters.
  const std::string alphabet = std::string("[]=:;# \t\r\n%()sdaDEFAULTrem\"x", 28) + '\0';
  // The fixed seed gives the same texts on each run, so a failure can be repeated.
  std::mt19937 rng(12345);
  int read = 0, failed = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string text(rng() % 80, ' ');
    for (char& c : text) c = alphabet[rng() % alphabet.size()];
    // Every second text starts inside a section. Otherwise many would end at their first line for
    // want of a header and never reach the later rules.
    if (round % 2 == 0) text = "[s]\n" + text;
    // Handlers are tried in order: the store's own Error is counted by the first, and any other
    // standard exception reaches the second and fails the test with the text that caused it.
    try {
      LoadConfigString(text);
      ++read;
    } catch (const Error&) {
      ++failed;
    } catch (const std::exception& e) {
      FAIL() << "foreign error " << e.what() << " for " << ::testing::PrintToString(text);
    }
  }
  // Both outcomes must be common among the 20000 rounds; if nearly all texts failed, or nearly all
  // were read, the test would prove little.
  EXPECT_GT(read, 1000);
  EXPECT_GT(failed, 1000);
}

}  // namespace
}  // namespace velmora::ini
