/*
 * Feeds the same pickle streams to two readers of client indexes and requires the same result from
 * both, be it a table or an error message. The general path decodes to a Value and converts that,
 * while the fast path builds the IndexTable straight from the bytes. Both results become plain
 * strings, so a single comparison covers values and failures alike. Other tests fix the table's
 * own behaviour: row order, replacement, copying, and an encoding equal byte for byte to that of
 * the Value writer. The last test damages valid streams at random, with a fixed seed, and repeats
 * the comparison.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "clients/index_table.h"
#include "support/host_files.h"
#include "support/index_records.h"

namespace velmora::clients {
namespace {

using pickle::Decode;
using pickle::DecodeError;
using pickle::EncodeIndex;
using pickle::EncodeProtocol2;

using namespace std::string_literals;

using testing::B;
using testing::Record;

// What Decode must give: the general reader's value, as a table.
std::string Outcome(const std::string& stream) {
  // FromValue stands inside the try as well, because a stream can be valid pickle and still not
  // have the shape of an index; that refusal must also come out as text.
  try {
    return IndexTable::FromValue(Decode(stream)).ToValue().DebugString();
  } catch (const DecodeError& e) {
    return std::string("error: ") + e.what();
  }
}

// Uses the same "error: " prefix and the same DebugString form as Outcome, since the tests compare
// the two strings directly.
std::string FastOutcome(const std::string& stream) {
  try {
    return IndexTable::Decode(stream).ToValue().DebugString();
  } catch (const DecodeError& e) {
    return std::string("error: ") + e.what();
  }
}

TEST(IndexTable, ReadsTheUsualFormsLikeTheGeneralReader) {
  Value index = Value::NewDict();
  index.DictSet(B("jdoe"), Record("jdoe", "John Doe", "G1", {"SMR", "AT"}));
  index.DictSet(B("ann"), Record("Ann", std::string(300, 'A'), "Unknown", {"SMR"}));
  index.DictSet(B("x"), Record("x", "", "Unknown", {}));
  // Python 2 wrote the same file with a shared record: the general way.
  std::string shared_record = "}q\x00(U\x01" "aq\x01(h\x01U\x01" "fU\x01g]tq\x02U\x01" "bh\x02u."s;
  // A repeated key keeps its first place and takes the last record.
  std::string repeated = "}(U\x01" "a(U\x01" "aU\x01" "1U\x01g]tU\x01" "b(U\x01" "bU\x01" "2U\x01g]t"
                         "U\x01" "a(U\x01" "aU\x01" "3U\x01g]U\x03SMRatu."s;
  // In the hand-written streams a literal is split after \x01 where a, b or f follows, because a
  // hex escape would otherwise swallow that letter as another digit. The s suffix keeps NUL bytes,
  // at which a plain C string would end.
  const std::pair<const char*, std::string> streams[] = {
      {"our writer", EncodeIndex(index)},
      {"memoising protocol 1 pickler", testing::ReadTestData("pickle/index_p1.pkl")},
      {"protocol 2 of the same", EncodeProtocol2(index)},
      {"shared record", shared_record},
      {"repeated key", repeated},
      {"protocol 0", "(dp0\nS'k'\np1\n(S'k'\np2\nS'F'\np3\nS'G'\np4\n(lp5\nS'SMR'\np6\natp7\ns."s},
      {"Unicode texts", "}X\x01\x00\x00\x00k(X\x01\x00\x00\x00kU\x01" "FU\x01G]ts."s},
  };
  for (const auto& [name, stream] : streams) {
    SCOPED_TRACE(name);
    std::string want = Outcome(stream);
    // Two equal errors would satisfy the comparison below, so the general reader must first be
    // shown to succeed. rfind with position 0 matches only at the start of the text.
    EXPECT_EQ(want.rfind("error", 0), std::string::npos) << want;
    EXPECT_EQ(FastOutcome(stream), want);
  }
  IndexTable table = IndexTable::Decode(EncodeIndex(index));
  // The row checks below index into the table, so a wrong size has to stop the test here.
  ASSERT_EQ(table.size(), 3u);
  EXPECT_EQ(table.Key(1), "ann");
  EXPECT_EQ(table.Id(1), "Ann");
  // 300 characters do not fit the one-byte length of pickle's short string form, so this text
  // takes the form with a four-byte length.
  EXPECT_EQ(table.Full(1), std::string(300, 'A'));
  EXPECT_EQ(table.ClassCount(0), 2u);
  EXPECT_EQ(table.ClassCode(0, 1), "AT");
  EXPECT_EQ(table.ClassCount(2), 0u);
  EXPECT_EQ(table.Find("x"), 2u);
  // Keys are matched with regard to case: "x" is row 2, "X" is absent.
  EXPECT_EQ(table.Find("X"), std::nullopt);
  EXPECT_EQ(table.ToValue(), index);

  // The stream holds the keys a, b, a. Row 0 therefore stays "a" but carries the third record,
  // with full "3" and the class SMR, where the first record had "1" and no classes.
  IndexTable repeated_table = IndexTable::Decode(repeated);
  ASSERT_EQ(repeated_table.size(), 2u);
  EXPECT_EQ(repeated_table.Key(0), "a");
  EXPECT_EQ(repeated_table.Full(0), "3");
  EXPECT_EQ(repeated_table.ClassCode(0, 0), "SMR");
}

TEST(IndexTable, SetAppendsOrReplacesInPlaceAndSurvivesCopies) {
  IndexTable decoded;
  decoded.Set("s0", "id", "stream full", "guid", {"EXP"});
  decoded.Set("s1", "id1", "other", "guid1", {});
  // Texts of the decoded stream are viewed in place, later ones kept aside.
  IndexTable table = IndexTable::Decode(decoded.Encode());
  // s0 and s1 hold rows 0 and 1, so k0 to k99 land in rows 2 to 101. That is why k5 is looked up
  // in row 7 below and k99 is found at 101.
  for (int i = 0; i < 100; ++i) table.Set("k" + std::to_string(i), "id", "full", "guid", {"SMR"});
  table.Set("k5", "id5", "new", "g", {"AT", "EXP"});
  // Replaces a record that came from the decoded stream, whereas k5 above was added by Set; both
  // must keep their row.
  table.Set("s1", "id1", "replaced", "g", {"SMR"});
  IndexTable copy = table;  // texts are held by offset: a copy stays valid
  // Emptying the source before the checks would expose a copy that still referred to the source's
  // texts.
  table = IndexTable();
  ASSERT_EQ(copy.size(), 102u);
  EXPECT_EQ(copy.Full(0), "stream full");
  EXPECT_EQ(copy.ClassCode(0, 0), "EXP");
  EXPECT_EQ(copy.Full(1), "replaced");
  EXPECT_EQ(copy.Key(7), "k5");
  EXPECT_EQ(copy.Full(7), "new");
  EXPECT_EQ(copy.ClassCode(7, 1), "EXP");
  EXPECT_EQ(copy.Find("k99"), 101u);
  EXPECT_EQ(copy.Find("s0"), 0u);
  EXPECT_EQ(Decode(copy.Encode()), copy.ToValue());
}

// The table writes the bytes that the Value writer writes for the same
// index, batches, long texts and memo indices beyond 255 included.
TEST(IndexTable, EncodesTheBytesOfTheValueWriter) {
  Value index = Value::NewDict();
  // Python's pickler writes items in batches of 1000, so 1001 entries, and the 1200 classes of
  // entry 500, each run past one batch.
  for (int i = 0; i < 1001; ++i) {
    std::string code = "c" + std::to_string(i);
    std::vector<std::string> classes = {"SMR"};
    if (i >= 300) classes.push_back("EXP");
    if (i == 500) classes.assign(1200, "AT");
    // Every fourth entry, c0, c4 and so on, shares the id "ID", while the others use their own key
    // as id. Entry 7 alone has a text longer than 255 bytes.
    index.DictSet(B(code), Record(i % 4 ? code : "ID", i == 7 ? std::string(300, 'L') : "N", "G", classes));
  }
  const Value indexes[] = {Value::NewDict(), Decode(testing::ReadTestData("pickle/index_p1.pkl")), index};
  for (const Value& value : indexes) {
    SCOPED_TRACE(value.Dict().size());
    std::string bytes = EncodeIndex(value);
    // Checks the table filled from bytes, and the next line the table filled from a Value, as the
    // two ways in may store texts differently but must write the same stream.
    EXPECT_EQ(IndexTable::Decode(bytes).Encode(), bytes);
    EXPECT_EQ(IndexTable::FromValue(value).Encode(), bytes);
  }
}

TEST(IndexTable, RefusesWhatTheGeneralReaderRefusesAndOtherShapes) {
  std::string good = testing::ReadTestData("pickle/index_p1.pkl");
  // The first two cases cut a valid file short, the second by its last byte only. The others are
  // small streams that break off at a memo index, a missing reference, or a shape that is no
  // index.
  const std::pair<const char*, std::string> cases[] = {
      {"truncated", good.substr(0, good.size() / 2)},
      {"without STOP", good.substr(0, good.size() - 1)},
      {"LONG_BINPUT 0xFFFFFFFF", "}r\xff\xff\xff\xff."s},
      {"GET of a missing text", "}(U\x01k(h\x07U\x01" "fU\x01g]tu."s},
      {"not a dictionary", "]."s},
      {"record of three", "}(U\x01k(U\x01kU\x01" "ftu."s},
      {"number as text", "}(U\x01k(K\x01U\x01" "fU\x01g]tu."s},
  };
  for (const auto& [name, stream] : cases) {
    SCOPED_TRACE(name);
    std::string want = Outcome(stream);
    // The general reader has to refuse the stream; the next check then demands the same message,
    // not merely some error.
    EXPECT_EQ(want.rfind("error: ", 0), 0u) << want;
    EXPECT_EQ(FastOutcome(stream), want);
  }
  // Pins the wording itself, which the loop cannot do: there, a change made to both readers would
  // pass unnoticed.
  EXPECT_EQ(FastOutcome("]."), "error: not a client index: the object is not a dictionary");
}

// Random damage to index streams: the fast reader must give exactly what
// the general reader gives, value or error, for every damaged stream.
TEST(IndexTable, DamagedStreamsReadLikeTheGeneralReader) {
  Value index = Value::NewDict();
  for (int i = 0; i < 40; ++i) {
    std::string code = "c" + std::to_string(i);
    index.DictSet(B(code), Record(i % 3 ? code : "ID", "Name", "G", i % 2 ? std::vector<std::string>{"SMR", "AT"}
                                                                          : std::vector<std::string>{"EXP"}));
  }
  const std::string bases[] = {EncodeIndex(index), testing::ReadTestData("pickle/index_p1.pkl")};
  const char kOps[] = "}(ust]aeUTqrhj.NK0";
  // The fixed seed gives the same damage on each run, so a reported round can be reproduced.
  std::mt19937 rng(12345);
  int fast_kept = 0;
  for (const std::string& base : bases) {
    for (int round = 0; round < 3000; ++round) {
      std::string s = base;
      int edits = 1 + static_cast<int>(rng() % 3);
      for (int e = 0; e < edits; ++e) {
        size_t at = rng() % s.size();
        switch (rng() % 4) {
          case 0: s[at] = static_cast<char>(rng()); break;
          // sizeof counts the terminating NUL of kOps, hence the minus one.
          case 1: s[at] = kOps[rng() % (sizeof kOps - 1)]; break;
          case 2: s.erase(at, 1 + rng() % 4); break;
          default: s.insert(at, 1, kOps[rng() % (sizeof kOps - 1)]);
        }
        // An emptied stream would make the next rng() % s.size() a division by zero.
        if (s.empty()) s = ".";
      }
      std::string want = Outcome(s);
      std::string got = FastOutcome(s);
      // Stops at the first difference and prints the damaged bytes, which are enough to replay the
      // case alone.
      ASSERT_EQ(got, want) << "round " << round << " stream " << Value::Bytes(s).DebugString();
      fast_kept += want.rfind("error", 0) != 0;
    }
  }
  // Guards against an empty success: if nearly all damaged streams were refused, the agreement on
  // values would hardly be tested.
  EXPECT_GT(fast_kept, 100);  // many damaged streams still decode, and agree
}

}  // namespace
}  // namespace velmora::clients
