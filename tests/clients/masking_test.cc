/*
 * Runs table-driven checks of how client names are masked, which mode the settings select, how
 * protocol classes translate between codes and names, and how list lines are laid out and ordered.
 * A mode reaches the masking either as an argument or through the module's current dictionary, and
 * both routes are covered. That dictionary is state shared by the whole process, so the one test
 * that replaces it puts the previous one back when it ends. In most tables a trace names the row,
 * so a failure inside the loop can be told apart.
 */
#include "clients/masking.h"

#include <gtest/gtest.h>

#include "clients/client_lines.h"
#include "clients/internal/igsort.h"
#include "clients/protocol_classes.h"
#include "chooser_fixture.h"
#include "common/text.h"

namespace velmora::clients {
namespace {

using testing_support::Settings;

// Resembles no masked form of the names below, so getting it back shows that GUID mode returned
// this argument unchanged.
constexpr const char* kGuid = "0123456789ABCDEFGHJKMNPQRS";

// Restores the module state after a test that replaced it.
class LocalEdictGuard {
 public:
  // Declare the guard before the first SetEdict of a test; a later one would save the test's own
  // dictionary.
  LocalEdictGuard() : saved_(localedict()) {}
  // Runs on an early return from the test body too, so later tests in the process don't inherit
  // the replaced dictionary.
  ~LocalEdictGuard() { SetEdict(saved_); }

 private:
  Edict saved_;
};

// An unrecognised mode masks every word; it does not fall back to showing the name. First-name
// mode spares only the first word, even an empty one: " John Doe" splits into "", "John" and
// "Doe", so the empty word is spared and John becomes "J***".
TEST(Masking, ModesAndWordRules) {
  struct Case {
    const char* full;
    const char* mode;
    const char* shown;
  } cases[] = {
      // The examples for John Quincy Doe.
      {"John Quincy Doe", "All", "John Quincy Doe"},
      {"John Quincy Doe", "First name", "John Q***** D**"},
      {"John Quincy Doe", "Masked", "J*** Q***** D**"},
      {"John Quincy Doe", "all", "J*** Q***** D**"},
      {"John Quincy Doe", "GUID", kGuid},
      // Only the first character counts, letter case included.
      {"John Quincy Doe", "A", "John Quincy Doe"},
      {"John Quincy Doe", "Anything", "John Quincy Doe"},
      {"John Quincy Doe", "g", "J*** Q***** D**"},
      {"John Quincy Doe", "f", "J*** Q***** D**"},
      {"John Quincy Doe", "", "J*** Q***** D**"},
      {"John Quincy Doe", " All", "J*** Q***** D**"},
      // Runs of spaces collapse; leading and trailing spaces give empty words.
      {"John   Doe ", "None", "J*** D** "},
      {" John Doe", "F", " J*** D**"},
      {"  John  Doe  ", "F", " J*** D** "},
      {"John   Doe ", "All", "John   Doe "},  // "A" leaves spaces alone
      {"   ", "F", " "},
      {"", "F", ""},
      {"", "None", ""},
      // Only the space separates: a tab is an ordinary character.
      {"John\tDoe", "None", "J*******"},
      {"J Doe", "None", "J D**"},
      {"Doe", "First", "Doe"},
      // Characters, not bytes: UTF-8 names mask each character once.
      {"Zo\xC3\xAB \xC3\x85ngstr\xC3\xB6m", "None", "Z** \xC3\x85*******"},
      {"Zo\xC3\xAB \xC3\x85ngstr\xC3\xB6m", "F", "Zo\xC3\xAB \xC3\x85*******"},
      {"\xE6\x9D\x8E \xE5\xB0\x8F\xE9\xBE\x99", "None", "\xE6\x9D\x8E \xE5\xB0\x8F*"},
      {"\xF0\x9F\x98\x80x y", "None", "\xF0\x9F\x98\x80* y"},
      // A Windows-1252 name is one byte per character.
      {"Zo\xEB \xC5ngstr\xF6m", "None", "Z** \xC5*******"},
      // Metacharacters are ordinary characters.
      {"[exit] $x {\\", "None", "[***** $* {*"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.full) + " / " + c.mode);
    EXPECT_EQ(HIPAAstring(c.full, kGuid, std::string(c.mode)), c.shown);
  }
}

TEST(Masking, LongNamesAndControlCharactersAreMaskedWhole) {
  std::string full(10000, 'x');
  full[5000] = ' ';
  std::string shown = HIPAAstring(full, kGuid, "None");
  EXPECT_EQ(shown.size(), full.size());
  EXPECT_EQ(shown.substr(0, 2), "x*");
  // Index 4999 is the last star of the first word, 5000 the space, and 5001 the "x" that starts
  // the second word.
  EXPECT_EQ(shown.substr(4999, 4), "* x*");
  // Thousands of spaces collapse to one, in linear time.
  EXPECT_EQ(HIPAAstring("Ann" + std::string(200000, ' ') + "Lee", kGuid, "None"), "A** L**");
  // The literal is split because "\x01C" would be read as a single hex escape. The five characters
  // form one word, since neither the newline nor the control character separates words.
  EXPECT_EQ(HIPAAstring(std::string("A\nB\x01" "C", 5), kGuid, "None"), "A****");
}

TEST(Masking, ModeWithoutArgumentComesFromHipTitleOfLocalEdict) {
  LocalEdictGuard guard;
  Edict edict = InitialLocalEdict();
  SetEdict(edict);
  EXPECT_EQ(HIPAAstring("John Doe", kGuid), "John Doe");  // no SETTINGS: "All"
  // The two settings differ on purpose: "First" gives "John D**", while taking "None" by mistake
  // would give "J*** D**".
  edict.DictSet(Value::Text("SETTINGS"), Settings("None", "First"));
  // Set again after each change, so the test need not assume that the module sees edits made to
  // this dictionary.
  SetEdict(edict);
  EXPECT_EQ(HIPAAstring("John Doe", kGuid), "John D**");
  edict.DictSet(Value::Text("SETTINGS"), Settings("None"));
  SetEdict(edict);
  EXPECT_EQ(HIPAAstring("John Doe", kGuid), "John Doe");  // no HipTitle: "All"
  SetEdict(Value());
  EXPECT_EQ(HIPAAstring("John Doe", kGuid), "John Doe");  // no dictionary at all
}

// A missing or unusable setting gives "All", but an empty text counts as set and comes back as it
// is.
TEST(Masking, SettingsModeFallsBackToAll) {
  struct Case {
    const char* what;
    Value edict;
    const char* mode;
  };
  auto with_settings = [](Value settings) {
    Value edict = Value::NewDict();
    edict.DictSet(Value::Text("SETTINGS"), settings);
    return edict;
  };
  // Key and value are both byte texts here, yet the lookup by setting name must find them and
  // return an ordinary text.
  Value bytes_key = Value::NewDict();
  bytes_key.DictSet(Value::Bytes("HipSelect"), Value::Bytes("GUID"));
  Value number = Value::NewDict();
  number.DictSet(Value::Text("HipSelect"), Value::Int(3));
  Case cases[] = {
      {"no dictionary", Value(), "All"},
      {"no SETTINGS", Value::NewDict(), "All"},
      {"SETTINGS not a dictionary", with_settings(Value::Text("x")), "All"},
      {"no HipSelect", with_settings(Settings(std::nullopt, "None")), "All"},
      {"HipSelect set", with_settings(Settings("First")), "First"},
      {"empty HipSelect", with_settings(Settings("")), ""},
      {"byte texts", with_settings(bytes_key), "GUID"},
      {"not a text", with_settings(number), "All"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SettingsMode(c.edict, kListModeSetting), c.mode);
  }
}

// The dictionary grows step by step, so the order of the checks matters: without a full name even
// "All" gives an empty text, and without a GUID the "G" mode gives a fixed placeholder.
TEST(Masking, HipaaOfAClientDictionary) {
  ConfigDict client;
  client.Set("client.clientid", "jdoe");
  EXPECT_EQ(HIPAA(client, "All"), "");  // no full name
  client.Set("client.fullname", "John Quincy Doe");
  EXPECT_EQ(HIPAA(client, "F"), "John Q***** D**");
  EXPECT_EQ(HIPAA(client, "G"), "UnknownGuid");
  client.Set("client.xguid", kGuid);
  EXPECT_EQ(HIPAA(client, "G"), kGuid);
}

// Each function translates one way only and matches letter case exactly. "_ALL_" is the one input
// both accept, and their comma-separated lists run in the same order.
TEST(ProtocolClasses, NamesAndCodes) {
  struct Case {
    const char* in;
    std::optional<std::string> name;  // ProtocolName(in)
    std::optional<std::string> code;  // ProtocolCode(in)
  } cases[] = {
      {"SMR", "BetaSMR", std::nullopt},
      {"AT", "Alpha-Theta", std::nullopt},
      {"EXP", "Experimental", std::nullopt},
      {"BetaSMR", std::nullopt, "SMR"},
      {"Alpha-Theta", std::nullopt, "AT"},
      {"Experimental", std::nullopt, "EXP"},
      {"_ALL_", "BetaSMR,Alpha-Theta,Experimental", "SMR,AT,EXP"},
      {"at", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
      {"_all_", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(ProtocolName(c.in), c.name);
    EXPECT_EQ(ProtocolCode(c.in), c.code);
  }
}

// A client line pads the code name to 32 characters and adds a blank, so the name is at index 33.
// The protocol prefix takes five characters (33 + 5 = 38), and an archive line has two blanks
// after the padding (32 + 2 = 34).
TEST(ListLines, ColumnsOfClientProtocolAndArchiveLines) {
  EXPECT_EQ(_makecname("jdoe", "John Doe"), "jdoe" + std::string(28, ' ') + " John Doe");
  EXPECT_EQ(_makecline("AT", _makecname("jdoe", "J")), "AT   jdoe" + std::string(28, ' ') + " J");
  EXPECT_EQ(_makecline("SMRX", "ln"), "SMR  ln");  // three characters of the code
  EXPECT_EQ(_makecline("", "ln"), "     ln");
  EXPECT_EQ(MakeArchiveLine("jdoe", "J"), "jdoe" + std::string(28, ' ') + "  J");

  // The name starts in column 34 (client), 39 (protocol), 35 (archive).
  EXPECT_EQ(_makecname("a", "N").find('N'), 33u);
  EXPECT_EQ(_makecline("EXP", _makecname("a", "N")).find('N'), 38u);
  EXPECT_EQ(MakeArchiveLine("a", "N").find('N'), 34u);
  // A 32-character code name still gets its blank; a longer one pushes the name.
  EXPECT_EQ(_makecname(std::string(32, 'c'), "N").find('N'), 33u);
  EXPECT_EQ(_makecname(std::string(33, 'c'), "N").find('N'), 34u);
  EXPECT_EQ(_makecname(std::string(40, 'c'), "N"), std::string(40, 'c') + " N");

  // Padding counts characters: a UTF-8 or Windows-1252 code name lines up
  // with an ASCII one, and every line is valid UTF-8.
  std::string utf8 = _makecname("j\xC3\xB6rg", "N");
  std::string cp1252 = _makecname("j\xF6rg", "N\xE9");
  EXPECT_EQ(utf8, "j\xC3\xB6rg" + std::string(28, ' ') + " N");
  EXPECT_EQ(cp1252, "j\xC3\xB6rg" + std::string(28, ' ') + " N\xC3\xA9");
  // Characters are counted because find gives a byte offset: the two-byte letter puts "N" at byte
  // 34, though only 33 characters precede it.
  EXPECT_EQ(Utf8Length(utf8.substr(0, utf8.find('N'))), 33u);
}

// The result lists positions in the input, not the texts. Lower-casing decides the "a_" and "aZ"
// row: "_" sorts before "z" but after "Z", so upper-casing would reverse it.
TEST(ListLines, IgsortOrdersByLowerCasedTextsKeepingTies) {
  struct Case {
    const char* a;
    const char* b;
    int result;
  } cases[] = {{"abc", "ABD", -1}, {"ABD", "abe", -1}, {"abe", "abc", 1}, {"Abc", "aBC", 0},
               {"", "a", -1},      {"a", "", 1},       {"a_", "aZ", -1},  {"a[", "aZ", -1}, {"b", "A", 1}};
  using Order = std::vector<size_t>;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(internal::_igsort({c.a, c.b}), (c.result > 0 ? Order{1, 0} : Order{0, 1}));
    // The swapped pair must give the mirrored order, except for a tie, which keeps input order
    // both ways.
    EXPECT_EQ(internal::_igsort({c.b, c.a}), (c.result < 0 ? Order{1, 0} : Order{0, 1}));
  }
  // The three spellings of alice tie and stay in input order 1, 3, 4, followed by bob at 0 and
  // carl at 2.
  EXPECT_EQ(internal::_igsort({"bob", "Alice", "carl", "alice", "ALICE"}), (Order{1, 3, 4, 0, 2}));
  EXPECT_EQ(internal::_igsort({}), Order{});
}

}  // namespace
}  // namespace velmora::clients
