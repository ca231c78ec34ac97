/*
 * Pins down two pickle writers, the compact index form and general protocol 2, by exact bytes, by
 * opcode counts, by reading back with Decode, and by comparison with Python's own pickle module.
 * Index tests build a dict of byte-text keys and four-part records, then pass it to EncodeIndex or
 * feed the same entries to IndexWriter. Protocol 2 tests share one value that covers many kinds
 * and width limits. The Python checks write the stream and a literal of the expected value to a
 * temporary folder, and a script there compares the two; without python3 they are skipped.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "pickle/pickle.h"
#include "support/cli_run.h"
#include "support/host_files.h"
#include "support/index_records.h"

namespace velmora::pickle {
namespace {

using namespace std::string_literals;

using testing::B;
using testing::Record;

// The opcodes of an index-form stream, by name; an opcode outside that form
// ends the walk with "OTHER".
std::vector<std::string> IndexOpcodes(const std::string& s) {
  std::vector<std::string> ops;
  size_t i = 0;
  // Reads a little-endian length. Each byte goes through unsigned char first, since a plain char
  // above 0x7f could be negative and would spoil the sum.
  auto le32 = [&](size_t at) {
    return static_cast<size_t>(static_cast<unsigned char>(s[at])) |
           static_cast<size_t>(static_cast<unsigned char>(s[at + 1])) << 8 |
           static_cast<size_t>(static_cast<unsigned char>(s[at + 2])) << 16 |
           static_cast<size_t>(static_cast<unsigned char>(s[at + 3])) << 24;
  };
  // After the opcode is taken, i stands on its operand. Each case with an operand has to step over
  // it, or text and memo bytes would be counted as opcodes.
  while (i < s.size()) {
    char op = s[i++];
    switch (op) {
      case '}': ops.push_back("EMPTY_DICT"); break;
      case '(': ops.push_back("MARK"); break;
      case 'u': ops.push_back("SETITEMS"); break;
      case 's': ops.push_back("SETITEM"); break;
      case 't': ops.push_back("TUPLE"); break;
      case ']': ops.push_back("EMPTY_LIST"); break;
      case 'a': ops.push_back("APPEND"); break;
      case 'e': ops.push_back("APPENDS"); break;
      case '.': ops.push_back("STOP"); return ops;
      // The length byte is skipped together with the text: for "U\x04jdoe" i moves by 1 + 4 = 5.
      case 'U': ops.push_back("SHORT_BINSTRING"); i += 1 + static_cast<unsigned char>(s[i]); break;
      case 'T': ops.push_back("BINSTRING"); i += 4 + le32(i); break;
      case 'q': ops.push_back("BINPUT"); i += 1; break;
      case 'h': ops.push_back("BINGET"); i += 1; break;
      case 'r': ops.push_back("LONG_BINPUT"); i += 4; break;
      case 'j': ops.push_back("LONG_BINGET"); i += 4; break;
      default: ops.push_back("OTHER"); return ops;
    }
  }
  // Reached when the bytes run out before a STOP; the last name is then not "STOP", which callers
  // can check.
  return ops;
}

// Compares whole names, so counting "SETITEM" leaves out "SETITEMS".
size_t Count(const std::vector<std::string>& ops, const std::string& name) {
  return static_cast<size_t>(std::count(ops.begin(), ops.end(), name));
}

TEST(PickleIndexWriter, WritesTheIndexFormByteForByte) {
  Value index = Value::NewDict();
  index.DictSet(B("jdoe"), Record("jdoe", "John Doe", "g1", {"SMR", "AT"}));
  index.DictSet(B("ann"), Record("Ann", "Ann", "Unknown", {"SMR"}));
  index.DictSet(B("x"), Record("x", "", "Unknown", {}));
  // The s suffix keeps the zero bytes of memo index 0 in the string. The literals are split where
  // a hex escape meets a letter that is also a hex digit: "\x02" followed by "AT" in one literal
  // would be read as \x2A and T. Memo indices run in stream order: jdoe 0, SMR 1, AT 2, x 3. A
  // list of two codes uses MARK and APPENDS, a single code a bare APPEND, and an empty list
  // neither.
  std::string want =
      "}("                                       // dict, one batch of three
      "U\x04jdoe" "q\x00"                        // key, memo 0
      "(h\x00" "U\x08John DoeU\x02g1"            // its id is the key
      "](U\x03SMRq\x01U\x02" "ATq\x02" "e" "t"   // class codes written once
      "U\x03" "ann"                              // id differs from the key: no memo
      "(U\x03" "AnnU\x03" "AnnU\x07Unknown]h\x01" "a" "t"
      "U\x01xq\x03(h\x03U\x00U\x07Unknown]t"
      "u."s;
  EXPECT_EQ(EncodeIndex(index), want);
}

TEST(PickleIndexWriter, BatchesLongTextsAndMemoIndicesBeyond255) {
  Value index = Value::NewDict();
  // 1001 is one more than a full batch of 1000, which leaves a last entry to be set alone.
  for (int i = 0; i < 1001; ++i) {
    std::string code = "c" + std::to_string(i);
    // A class code first seen after 300 entries gets a memo index above 255.
    std::vector<std::string> classes = {"SMR"};
    // Each key here equals its id and so takes a memo index, and SMR takes one more. Key 300
    // therefore gets index 301 and EXP 302, too large for the one-byte operand of BINPUT and
    // BINGET.
    if (i >= 300) classes.push_back("EXP");
    if (i == 500) classes.assign(1200, "AT");  // more than one APPENDS batch
    // Entry 7 alone has a name of 300 bytes, which no one-byte length can give, hence the single
    // BINSTRING counted below.
    index.DictSet(B(code), Record(code, i == 7 ? std::string(300, 'L') : "N", "G", classes));
  }
  std::string bytes = EncodeIndex(index);
  std::vector<std::string> ops = IndexOpcodes(bytes);
  ASSERT_EQ(ops.back(), "STOP");
  EXPECT_EQ(Count(ops, "OTHER"), 0u);
  EXPECT_EQ(Count(ops, "SETITEMS"), 1u);  // the first 1000 entries
  EXPECT_EQ(Count(ops, "SETITEM"), 1u);   // the last one alone
  EXPECT_EQ(Count(ops, "TUPLE"), 1001u);
  EXPECT_EQ(Count(ops, "BINSTRING"), 1u);
  // Entries 300 to 1000 are 701. Entry 500 trades its two codes for 1200, which leaves 700 lists
  // of two.
  EXPECT_EQ(Count(ops, "APPENDS"), 700u + 2u);  // entries with two codes, and 1200 = 1000 + 200
  EXPECT_GT(Count(ops, "LONG_BINPUT"), 0u);
  EXPECT_GT(Count(ops, "LONG_BINGET"), 0u);
  // Each key is written once, and only the three distinct class codes.
  EXPECT_EQ(Count(ops, "SHORT_BINSTRING") + Count(ops, "BINSTRING"), 1001u * 3 + 3);
  // The counts say nothing about which text went where, so the content is checked by reading it
  // back.
  EXPECT_EQ(Decode(bytes), index);
}

TEST(PickleIndexWriter, OneEntryAndEmptyIndex) {
  Value one = Value::NewDict();
  one.DictSet(B("k"), Record("k", "F", "G", {"SMR"}));
  // A lone entry needs no MARK before its key and ends in SETITEM, just as a lone class code ends
  // in APPEND.
  EXPECT_EQ(EncodeIndex(one), "}U\x01kq\x00(h\x00U\x01" "FU\x01G]U\x03SMRq\x01" "ats."s);
  // An empty dict is followed directly by STOP, with no empty batch between.
  EXPECT_EQ(EncodeIndex(Value::NewDict()), "}.");
}

// Entry by entry, the writer gives EncodeIndex's bytes, and holds its
// caller to the number of entries it announced.
TEST(PickleIndexWriter, AddsEntriesOneByOneAsAnnounced) {
  Value index = Value::NewDict();
  index.DictSet(B("jdoe"), Record("jdoe", "John Doe", "g1", {"SMR", "AT"}));
  index.DictSet(B("ann"), Record("Ann", "Ann", "Unknown", {"AT"}));
  IndexWriter writer(2);
  // The codes, and the Add calls below, follow the order in which the dict was filled; the
  // comparison is by bytes, so another order would fail it.
  const std::string_view jdoe_codes[] = {"SMR", "AT"}, ann_codes[] = {"AT"};
  writer.Add("jdoe", "jdoe", "John Doe", "g1", jdoe_codes);
  writer.Add("ann", "Ann", "Ann", "Unknown", ann_codes);
  // The refused third entry must leave nothing behind: Finish afterwards still has to give the
  // bytes of the two accepted ones.
  EXPECT_THROW(writer.Add("x", "x", "", "", {}), std::logic_error);
  EXPECT_EQ(writer.Finish(), EncodeIndex(index));

  // Too few entries can only be noticed at the end, so here Finish throws and not Add.
  IndexWriter short_of_one(2);
  short_of_one.Add("k", "k", "", "", {});
  EXPECT_THROW(short_of_one.Finish(), std::logic_error);
}

TEST(PickleIndexWriter, RefusesOtherShapes) {
  struct Case {
    const char* name;
    Value key;
    Value record;
    const char* problem;
  };
  Value text_class = Value::Tuple({B("k"), B("f"), B("g"), Value::List({Value::Text("SMR")})});
  // Each case departs from the accepted shape in one point. Three parts in a tuple and four parts
  // in a list get the same message, because length and container kind are tested as one condition
  // of the record.
  const Case cases[] = {
      {"Unicode key", Value::Text("k"), Record("k", "f", "g", {}), "key is not a byte text"},
      {"record of three", B("k"), Value::Tuple({B("k"), B("f"), B("g")}), "not a tuple of four"},
      {"record as list", B("k"), Value::List({B("k"), B("f"), B("g"), Value::List({})}),
       "not a tuple of four"},
      {"Unicode full name", B("k"), Value::Tuple({B("k"), Value::Text("f"), B("g"), Value::List({})}),
       "full name is not a byte text"},
      {"classes as tuple", B("k"), Value::Tuple({B("k"), B("f"), B("g"), Value::Tuple({})}),
       "protocol classes are not a list"},
      {"Unicode class code", B("k"), text_class, "protocol class is not a byte text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Value index = Value::NewDict();
    index.DictSet(c.key, c.record);
    try {
      EncodeIndex(index);
      // Not a fatal failure, so the remaining cases still run.
      ADD_FAILURE();
    } catch (const EncodeError& e) {
      EXPECT_NE(std::string(e.what()).find(c.problem), std::string::npos) << e.what();
      // The message must also tell the position of the entry, counted from 0; each dict here holds
      // just one.
      EXPECT_NE(std::string(e.what()).find("index entry 0"), std::string::npos) << e.what();
    }
  }
  // The outermost value has to be a dict, and even an empty list is refused.
  EXPECT_THROW(EncodeIndex(Value::List({})), EncodeError);
}

// ---- protocol 2 ----

Value AllKinds() {
  // Placed twice in the tuple under "shared", so that a reader can be asked whether both places
  // still hold one list.
  Value shared = Value::List({Value::Int(1)});
  Value d = Value::NewDict();
  d.DictSet(B("bytes"), B("caf\xe9\0\xff"s));
  d.DictSet(Value::Text("text"), Value::Text("h\u00e9 \u20ac \U0001F600"));
  // The values sit on both sides of the limits of one, two, four and eight bytes, then go past 64
  // bits: INT64_MIN - 1, 2 to the power of 128, and 700 nines. The last takes 291 bytes in two's
  // complement, more than the one-byte length of LONG1 can state.
  d.DictSet(B("ints"),
            Value::Tuple({Value::Int(0), Value::Int(255), Value::Int(256), Value::Int(65535),
                          Value::Int(65536), Value::Int(-1), Value::Int(-129), Value::Int(INT32_MIN),
                          Value::Int(INT32_MAX), Value::Int(int64_t{INT32_MAX} + 1), Value::Int(INT64_MIN),
                          Value::Int(INT64_MAX), Value::IntFromDecimal("-9223372036854775809"),
                          Value::IntFromDecimal("340282366920938463463374607431768211456"),
                          Value::IntFromDecimal("-" + std::string(700, '9'))}));
  d.DictSet(B("floats"), Value::Tuple({Value::Float(0.1), Value::Float(-0.0), Value::Float(HUGE_VAL),
                                       Value::Float(-1e-310)}));
  d.DictSet(B("flags"), Value::Tuple({Value::Bool(true), Value::Bool(false), Value()}));
  // Protocol 2 has separate opcodes for tuples of none, one, two and three items, so each length
  // appears.
  d.DictSet(B("small tuples"), Value::Tuple({Value::Tuple({}), Value::Tuple({Value::Int(1)}),
                                             Value::Tuple({Value::Int(1), Value::Int(2)}),
                                             Value::Tuple({Value::Int(1), Value::Int(2), Value::Int(3)})}));
  d.DictSet(B("shared"), Value::Tuple({shared, shared}));
  ValueVector many;
  // More than two batches of 1000, the batch size of CPython's pickler.
  for (int i = 0; i < 2500; ++i) many.push_back(Value::Int(i));
  d.DictSet(Value::Int(7), Value::List(many));
  Value big = Value::NewDict();
  for (int i = 0; i < 1001; ++i) big.DictSet(Value::Int(i), B(std::string(i == 3 ? 300 : 1, 'x')));
  d.DictSet(Value::Tuple({B("tuple"), Value::Int(1)}), big);
  return d;
}

TEST(PickleProtocol2Writer, RoundTripKeepsKindsAndSharing) {
  Value value = AllKinds();
  std::string bytes = EncodeProtocol2(value);
  ASSERT_EQ(bytes.substr(0, 2), "\x80\x02");
  Value back = Decode(bytes);
  EXPECT_EQ(back, value) << back.DebugString().substr(0, 400);
  // Two equal copies would pass the comparison above; only the container ids show that the list is
  // still shared.
  const std::span<const Value> shared = back.DictGet(B("shared"))->Items();
  EXPECT_EQ(shared[0].ContainerId(), shared[1].ContainerId());
  EXPECT_TRUE(back.DictGet(B("bytes"))->IsBytes());
  EXPECT_TRUE(back.DictGet(Value::Text("text"))->IsText());
  EXPECT_TRUE(back.DictGet(B("flags"))->Items()[0].IsBool());
  // As doubles -0.0 == 0.0, so the sign has to be asked for separately.
  EXPECT_TRUE(std::signbit(back.DictGet(B("floats"))->Items()[1].AsFloat()));
  // The exact forms for a few scalars, as CPython writes them.
  EXPECT_EQ(EncodeProtocol2(Value::Int(-129)), "\x80\x02J\x7f\xff\xff\xff."s);
  // One past INT32_MAX, so it no longer fits BININT and becomes LONG1. Four bytes would end in
  // 0x80 and read as negative; the fifth, a zero, keeps the number positive.
  EXPECT_EQ(EncodeProtocol2(Value::Int(int64_t{1} << 31)), "\x80\x02\x8a\x05\x00\x00\x00\x80\x00."s);
  // The lowest 64-bit value needs no such extra byte: its top bit is the sign, and eight bytes are
  // enough.
  EXPECT_EQ(EncodeProtocol2(Value::IntFromDecimal("-9223372036854775808")),
            "\x80\x02\x8a\x08\x00\x00\x00\x00\x00\x00\x00\x80."s);
  EXPECT_EQ(EncodeProtocol2(B("ab")), "\x80\x02U\x02" "ab."s);
}

// Each big integer takes eleven bytes of the stream: the reader's memory budget
// must charge the few bytes of its decimal text, not the longest one allowed.
TEST(PickleProtocol2Writer, ManyBigIntegersReadBack) {
  ValueVector items;
  // Adding 1000 to i keeps the suffix at four digits, so each number has twenty. They lie around 2
  // to the power of 64 and take nine bytes after the opcode and the length byte.
  for (int i = 0; i < 2000; ++i) items.push_back(Value::IntFromDecimal("1844674407370955" + std::to_string(1000 + i)));
  const Value value = Value::List(std::move(items));
  EXPECT_EQ(Decode(EncodeProtocol2(value)), value);
}

TEST(PickleProtocol2Writer, RefusesSelfContainingDeepAndBadText) {
  Value list = Value::List({});
  // The list now holds itself; the writer must end with an error and not descend for ever.
  list.MutableItems().push_back(list);
  EXPECT_THROW(EncodeProtocol2(list), EncodeError);
  list.MutableItems().clear();  // break the cycle so the test does not leak

  // A thousand wraps around an empty list make 1001 levels, which is refused. The 999 wraps below
  // make 1000 levels, the deepest that must still be written and read.
  Value deep = Value::List({});
  for (int i = 0; i < 1000; ++i) deep = Value::List({deep});
  EXPECT_THROW(EncodeProtocol2(deep), EncodeError);
  Value ok = Value::List({});
  for (int i = 0; i < 999; ++i) ok = Value::List({ok});
  EXPECT_EQ(Decode(EncodeProtocol2(ok)), ok);

  // The byte 0xff occurs nowhere in valid UTF-8, so this text cannot be written as Unicode.
  EXPECT_THROW(EncodeProtocol2(Value::Text("\xff")), EncodeError);
}

// ---- CPython cross-check ----

// `value` as a Python literal for ast.literal_eval.
std::string PyLiteral(const Value& v) {
  auto quoted = [](std::string_view s, bool text) {
    std::string out = text ? "'" : "b'";
    for (unsigned char c : s) {
      char buf[8];
      // Apart from letters, digits and spaces, ASCII is escaped, so a quote or backslash in the
      // data cannot end or alter the literal.
      if (std::isalnum(c) || c == ' ') {
        out += static_cast<char>(c);
      } else if (text && c >= 0x80) {
        out += static_cast<char>(c);  // the file is read as UTF-8
      } else {
        std::snprintf(buf, sizeof buf, "\\x%02x", c);
        out += buf;
      }
    }
    return out + "'";
  };
  switch (v.kind()) {
    case Value::Kind::kNull: return "None";
    case Value::Kind::kBool: return v.AsBool() ? "True" : "False";
    case Value::Kind::kInt: return v.IntDecimal();
    case Value::Kind::kFloat: {
      // literal_eval knows no name for infinity, but a literal too large for a double reads as
      // one.
      if (std::isinf(v.AsFloat())) return v.AsFloat() > 0 ? "1e999" : "-1e999";
      char buf[40];
      // Seventeen significant digits are enough to get the same double back.
      std::snprintf(buf, sizeof buf, "%.17g", v.AsFloat());
      std::string s = buf;
      // A whole number prints without a point and Python would read an int: -0.0 prints as "-0"
      // and becomes "-0.0".
      return s.find_first_of(".en") == std::string::npos ? s + ".0" : s;
    }
    case Value::Kind::kBytes: return quoted(v.AsString(), false);
    case Value::Kind::kText: return quoted(v.AsString(), true);
    case Value::Kind::kTuple:
    case Value::Kind::kList: {
      // The comma after the last item is needed: "(1, )" is a tuple, while "(1)" would be a plain
      // number.
      std::string out = v.IsTuple() ? "(" : "[";
      for (const Value& item : v.Items()) out += PyLiteral(item) + ", ";
      return out + (v.IsTuple() ? ")" : "]");
    }
    case Value::Kind::kDict: {
      std::string out = "{";
      for (const auto& [k, x] : v.Dict().items()) out += PyLiteral(k) + ": " + PyLiteral(x) + ", ";
      return out + "}";
    }
  }
  return "";
}

// Gives each test its own folder and hands the comparison to the Python script.
class CPythonCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    if (velmora::testing::RunProgram({"python3", "-c", "import pickle, pickletools"}).status != 0)
      GTEST_SKIP() << "python3 is not available";
    dir_ = velmora::testing::MakeTempFolder("velmora-pickle");
  }
  void TearDown() override {
    std::error_code ec;
    // TearDown also runs after a skip in SetUp, when dir_ is still empty and nothing may be
    // removed. With the error code, a failed removal does not throw.
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  // Runs cpython_check.py; returns its exit status (and shows its output
  // when that is not 0).
  int Check(const std::string& stream, const Value& expected, bool index) {
    velmora::testing::WriteHostFile(dir_ / "stream.pkl", stream);
    velmora::testing::WriteHostFile(dir_ / "expected.txt", PyLiteral(expected));
    std::vector<std::string> argv = {"python3", std::string(VELMORA_TEST_DATA) + "/pickle/cpython_check.py",
                                     (dir_ / "stream.pkl").string(), (dir_ / "expected.txt").string()};
    // Makes the script also hold the stream to the opcodes of the index form.
    if (index) argv.push_back("--index");
    velmora::testing::CliRun run = velmora::testing::RunProgram(argv);
    if (run.status != 0) std::cout << run.out << run.err;
    return run.status;
  }
  std::filesystem::path dir_;
};

TEST_F(CPythonCheck, ReadsOurIndexAsTheSameDictWithIndexOpcodesOnly) {
  Value index = Value::NewDict();
  for (int i = 0; i < 1300; ++i) {
    // The byte 0xe9 keeps the keys outside ASCII, so they must come back as bytes and not as
    // decoded text.
    std::string code = "c\xe9" + std::to_string(i);
    std::vector<std::string> classes = {"SMR"};
    if (i >= 400) classes = {"SMR", "AT", "EXP"};
    if (i == 9) classes.clear();
    // Every fifth id differs from its key, which mixes keys with and without a memo entry.
    std::string id = i % 5 == 0 ? "C" + std::to_string(i) : code;
    index.DictSet(B(code), Record(id, i == 3 ? std::string(256, 'n') : "Name \xff", "G", classes));
  }
  Value one = Value::NewDict();
  EXPECT_EQ(Check(EncodeIndex(one), one, true), 0);
  one.DictSet(B("k"), Record("k", "F", "G", {"SMR"}));
  EXPECT_EQ(Check(EncodeIndex(one), one, true), 0);
  EXPECT_EQ(Check(EncodeIndex(index), index, true), 0);
}

TEST_F(CPythonCheck, ReadsOurProtocol2Stream) {
  Value value = AllKinds();
  EXPECT_EQ(Check(EncodeProtocol2(value), value, false), 0);
}

}  // namespace
}  // namespace velmora::pickle
