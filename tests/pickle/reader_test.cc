/*
 * Feeds pickle streams of protocols 0 to 2 to Decode and compares the resulting Value, or the
 * opcode, offset and message of the DecodeError, with what is expected. Streams come from fixture
 * files, from literals written opcode by opcode, and from small generators that build very deep,
 * wide or shared structures. Equality of values does not tell every kind apart or show sharing, so
 * the tests also look at kinds, container identity and the sign of zero. The tables of good and
 * bad streams are each run by one loop, so a new case is usually one more row. The last test goes
 * through DecodeFile, which adds the file name to the error.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "pickle/pickle.h"
#include "support/decimal_comma_locale.h"
#include "support/host_files.h"
#include "support/temp_drives.h"

namespace velmora::pickle {
namespace {

using namespace std::string_literals;

// For literals without a zero byte, since a plain char pointer ends at the first one.
Value B(const char* s) { return Value::Bytes(s); }
// Keeps embedded zero bytes when the literal carries the s suffix, as in B("A\0~"s), which is
// three bytes long.
Value B(std::string s) { return Value::Bytes(std::move(s)); }
Value I(int64_t i) { return Value::Int(i); }
// For integers outside the int64_t range, which I() cannot take.
Value Big(const char* decimal) { return Value::IntFromDecimal(decimal); }

// VALUE of tests/data/pickle/make_fixtures.py.
Value ExpectedValue() {
  // Used for both elements of the "shared" tuple below, to mirror a stream that stores one list
  // and fetches it again.
  Value shared = Value::List({I(1), I(2)});
  Value nested = Value::NewDict();
  nested.DictSet(B("k"), Value::Tuple({Value::Tuple({I(1), Value::Tuple({I(2), Value::Tuple({I(3)})})}),
                                       Value::List({B("a"), Value::Tuple({B("b"), B("c")})})}));
  Value v = Value::NewDict();
  // The s suffix matters: without it the value would stop at the zero byte and lose the final
  // 0xff.
  v.DictSet(B("bytes"), B("caf\xe9\0\xff"s));
  v.DictSet(B("empty"), B(""));
  // The key is text while the other keys are bytes. The value holds a backslash and a line feed,
  // which a line-based protocol 0 text can carry only as escapes.
  v.DictSet(Value::Text("text"), Value::Text("h\u00e9 \u20ac \U0001F600 \\ \r\n end"));
  // The values sit on both sides of the one-byte, two-byte, 32-bit and 64-bit limits, where a
  // pickle changes to another integer form. The positions matter too: the fixture test reads
  // indexes 1, 14 and 15, the last two being 2^70 and -2^70.
  v.DictSet(B("ints"), Value::Tuple({I(0), I(1), I(-1), I(255), I(256), I(65535), I(65536), I(-300),
                                     I(2147483647), I(-2147483648LL), I(2147483648LL), I(INT64_MAX),
                                     I(INT64_MIN), Big("18446744073709551616"),
                                     Big("1180591620717411303424"), Big("-1180591620717411303424")}));
  // Index 1 is negative zero. It compares equal to 0.0, so the fixture test asks for its sign bit
  // separately.
  v.DictSet(B("floats"), Value::Tuple({Value::Float(1.5), Value::Float(-0.0), Value::Float(0.1),
                                       Value::Float(1e300), Value::Float(-2.5e-300),
                                       Value::Float(HUGE_VAL)}));
  v.DictSet(B("flags"), Value::Tuple({Value::Bool(true), Value::Bool(false), Value()}));
  v.DictSet(B("nested"), nested);
  v.DictSet(B("shared"), Value::Tuple({shared, shared}));
  // The same three letters twice as bytes and twice as text, so a memo entry fetched as the wrong
  // kind shows up.
  v.DictSet(B("repeat"), Value::List({B("SMR"), B("SMR"), Value::Text("SMR"), Value::Text("SMR")}));
  return v;
}

TEST(PickleReader, CPythonFixturesOfEveryProtocolDecodeToTheSameValue) {
  Value want = ExpectedValue();
  for (const char* name : {"value_p0.pkl", "value_p0_crlf.pkl", "value_p1.pkl", "value_p2.pkl"}) {
    SCOPED_TRACE(name);
    Value got = Decode(testing::ReadTestData(std::string("pickle/") + name));
    // Fatal on purpose: the lines below dereference DictGet results and index into tuples, which
    // is valid only once the value is known to have the expected keys and lengths.
    ASSERT_EQ(got, want) << got.DebugString();
    // Same order as CPython's dict, and kinds kept apart (== treats 1 and True alike).
    const auto& items = got.Dict().items();
    for (size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i].first, want.Dict().items()[i].first);
    EXPECT_TRUE(got.DictGet(B("bytes"))->IsBytes());
    EXPECT_TRUE(got.DictGet(Value::Text("text"))->IsText());
    const std::span<const Value> flags = got.DictGet(B("flags"))->Items();
    EXPECT_TRUE(flags[0].IsBool() && flags[1].IsBool() && flags[2].IsNull());
    const std::span<const Value> ints = got.DictGet(B("ints"))->Items();
    EXPECT_TRUE(ints[1].IsInt() && !ints[1].IsBool());
    EXPECT_TRUE(ints[14].IsBigInt());
    EXPECT_EQ(ints[15].IntDecimal(), "-1180591620717411303424");
    // A plain comparison with -0.0 would also accept 0.0.
    EXPECT_TRUE(std::signbit(got.DictGet(B("floats"))->Items()[1].AsFloat()));
    // The memo's shared list is one object, not two copies.
    const std::span<const Value> shared = got.DictGet(B("shared"))->Items();
    // Equal contents would pass the comparison above even for two separate lists; the container
    // identity does not.
    EXPECT_EQ(shared[0].ContainerId(), shared[1].ContainerId());
    const std::span<const Value> repeat = got.DictGet(B("repeat"))->Items();
    EXPECT_TRUE(repeat[1].IsBytes());
    EXPECT_TRUE(repeat[3].IsText());
  }
}

TEST(PickleReader, Python2StyleProtocol0WithLfOrCrLf) {
  Value want = Value::NewDict();
  want.DictSet(B("name"), B("it's A\n\\ \"q\""));
  want.DictSet(B("flag"), Value::Bool(true));
  want.DictSet(B("off"), Value::Bool(false));
  want.DictSet(B("n"), I(-12));
  want.DictSet(B("big"), Big("-12345678901234567890"));
  want.DictSet(B("f"), Value::Float(-2.5));
  want.DictSet(B("u"), Value::Text("caf\u00e9 \u20ac"));
  want.DictSet(B("again"), B("name"));
  for (const char* name : {"py2_p0.pkl", "py2_p0_crlf.pkl"}) {
    SCOPED_TRACE(name);
    Value got = Decode(testing::ReadTestData(std::string("pickle/") + name));
    EXPECT_EQ(got, want) << got.DebugString();
    // The equality above would also accept the integer 1 here, so the kind is asked for directly.
    EXPECT_TRUE(got.DictGet(B("flag"))->IsBool());
    EXPECT_TRUE(got.DictGet(B("n"))->IsInt());
  }
}

// One stream that must decode, with the value it must give; name appears in the failure trace.
struct Good {
  const char* name;
  std::string stream;
  Value want;
};

TEST(PickleReader, StackAndMemoOpcodes) {
  // Pairs arrive as 1:2, 3:4, 1:5. The second 1 overwrites the value in the first slot, which
  // leaves 1:5 before 3:4.
  Value dup_dict = Value::NewDict();
  dup_dict.DictSet(I(1), I(5));
  dup_dict.DictSet(I(3), I(4));
  // Streams with zero bytes need the s suffix, or they would end at the first one. Some literals
  // are split in two because a hex escape takes every hex digit that follows: "\x02" "0." is the
  // byte 2 and then POP, whereas "\x020." would be one escape. Binary LONG arguments are
  // little-endian two's complement: nine bytes ending in 80 00 give 2^63, as the final zero byte
  // keeps the sign positive, while the two bytes 00 80 give -32768.
  const Good cases[] = {
      {"trailing bytes after STOP are ignored", "K\x07.garbage"s, I(7)},
      {"POP drops the top", "K\x01K\x02" "0."s, I(1)},
      {"POP right after MARK drops the mark", "K\x01(0K\x02\x86."s, Value::Tuple({I(1), I(2)})},
      {"POP_MARK drops back to the mark", "K\x01(K\x02K\x03" "1."s, I(1)},
      {"DUP copies the top", "K\x09" "2\x86."s, Value::Tuple({I(9), I(9)})},
      {"PUT and GET in text form", "K\x05p7\ng7\n\x86."s, Value::Tuple({I(5), I(5)})},
      {"LONG_BINPUT and LONG_BINGET", "K\x05r\x00\x01\x00\x00j\x00\x01\x00\x00\x86."s,
       Value::Tuple({I(5), I(5)})},
      {"a repeated key keeps its place and takes the last value",
       "}(K\x01K\x02K\x03K\x04K\x01K\x05u."s, dup_dict},
      {"SETITEM and APPEND one at a time", "]K\x01" "a."s, Value::List({I(1)})},
      {"empty MARK batches", "](e."s, Value::List({})},
      {"protocol 0 containers", "(lI1\naI2\na."s, Value::List({I(1), I(2)})},
      {"PROTO 2 header", "\x80\x02N."s, Value()},
      {"BININT is signed, BININT2 not", "J\xff\xff\xff\xffM\xff\xff\x86."s, Value::Tuple({I(-1), I(65535)})},
      {"LONG1 of nine bytes", "\x8a\x09\x00\x00\x00\x00\x00\x00\x00\x80\x00."s,
       Big("9223372036854775808")},
      {"LONG1 of zero bytes", "\x8a\x00."s, I(0)},
      {"LONG4", "\x8b\x02\x00\x00\x00\x00\x80."s, I(-32768)},
      {"INT beyond 64 bits", "I99999999999999999999\n."s, Big("99999999999999999999")},
      {"FLOAT text with exponent and sign", "F+1e-3\n."s, Value::Float(0.001)},
      {"FLOAT beyond double range", "F1e999\n."s, Value::Float(HUGE_VAL)},
      {"BINFLOAT is big-endian", "G\x3f\xf8\x00\x00\x00\x00\x00\x00."s, Value::Float(1.5)},
      {"UNICODE escapes with an escaped backslash", "V\\\\u0041 \\u0041 \\U0001F600\n."s,
       Value::Text("\\\\u0041 A \U0001F600")},
      {"UNICODE surrogate pair becomes one character", "V\\ud83d\\ude00\n."s, Value::Text("\U0001F600")},
      {"STRING octal and double quotes", "S\"\\101\\0\\x7e\"\n."s, B("A\0~"s)},
      {"STRING keeps an unknown escape", "S'\\q'\n."s, B("\\q")},
      {"bytes() from CPython 3", "c__builtin__\nbytes\n)R."s, B("")},
      {"builtins.bytes()", "cbuiltins\nbytes\n)R."s, B("")},
      {"_codecs.encode reused through the memo",
       "c_codecs\nencode\nq\x00X\x02\x00\x00\x00\xc3\xa9X\x06\x00\x00\x00latin1\x86Rh\x00X\x01\x00\x00"
       "\x00" "aX\x06\x00\x00\x00latin1\x86R\x86."s,
       Value::Tuple({B("\xe9"), B("a")})},
  };
  for (const Good& c : cases) {
    SCOPED_TRACE(c.name);
    Value got = Decode(c.stream);
    EXPECT_EQ(got, c.want) << got.DebugString();
    // Catches a result that compares equal but has another kind, such as True for 1.
    EXPECT_EQ(got.kind(), c.want.kind());
  }
}

// Argument of LONG_BINPUT and LONG_BINGET, lowest byte first: Le32(500) gives f4 01 00 00.
std::string Le32(uint32_t v) {
  std::string out(4, '\0');
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>(v >> (8 * i));
  return out;
}

TEST(PickleReader, EachListHoldingThePreviousTwiceDecodesShared) {
  // L0 = []; L(i) = [L(i-1), L(i-1)]: 2^500 elements if it were copied out.
  std::string s = "]r" + Le32(0);
  // Fetch L(i-1) twice above a MARK, close the list, store it under i. Each result also stays on
  // the stack, so STOP finds L(500) on top with the earlier lists below it.
  for (uint32_t i = 1; i <= 500; ++i) s += "(j" + Le32(i - 1) + "j" + Le32(i - 1) + "lr" + Le32(i);
  s += ".";
  Value v = Decode(s);
  for (int depth = 0; depth < 500; ++depth) {
    ASSERT_EQ(v.Items().size(), 2u);
    // One identity for both elements at every level shows that the sharing survived; it also lets
    // the loop follow a single branch instead of 2^500.
    ASSERT_EQ(v.Items()[0].ContainerId(), v.Items()[1].ContainerId());
    // The element lives inside v, so it is copied out before v is overwritten and lets go of the
    // list that holds it.
    Value next = v.Items()[0];
    v = next;
  }
  // After 500 steps down, v is L0, the one empty list.
  EXPECT_TRUE(v.Items().empty());
}

// One stream that must be refused, with the parts of the DecodeError it must raise.
struct Bad {
  const char* name;
  std::string stream;
  const char* opcode;  // "" when the error names no opcode
  // Position of the refused opcode's own byte, not of its argument. When the input ends without
  // STOP it is the input's length: "K\x01" gives 2.
  size_t offset;
  const char* problem;  // a part of the message
};

// Reserves the full size first, since some streams here repeat a byte a million times. A count of
// zero gives an empty string.
std::string Repeat(const std::string& s, size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

constexpr size_t kAnyOffset = SIZE_MAX;

// A text or big integer fetched again shares the bytes of the first, so a
// stream that fetches a long one again and again stays within the memory
// budget: 2 input bytes buy one slot, not another 1,000 bytes.
TEST(PickleReader, FetchedCopiesShareTheirBytes) {
  // Within the reader's memory budget only when the copies are not charged
  // for their bytes again (5 MB of texts, 4 MB of digits).
  const std::string text(1000, 'x');
  // The length field e8 03 00 00 is 1000. The original text lies below the MARK, so the list holds
  // just the 5,000 fetched copies. The whole stream is 11,010 bytes, far less than the 5,000,000
  // bytes of text it stands for.
  const std::string copies = "T\xe8\x03\x00\x00"s + text + "q\x00("s + Repeat("h\x00"s, 5000) + "l.";
  const Value texts = Decode(copies);
  ASSERT_EQ(texts.Items().size(), 5000u);
  // Stops at the first mismatch rather than reporting up to 5,000 of them.
  for (const Value& v : texts.Items()) ASSERT_EQ(v.AsString(), text);

  // Stays under the limit of 4300 digits that the refusal test below expects, so only the memory
  // budget is in question.
  const std::string digits(4000, '9');
  const Value big = Decode("L" + digits + "L\nq\x00("s + Repeat("h\x00"s, 1000) + "l.");
  ASSERT_EQ(big.Items().size(), 1000u);
  EXPECT_EQ(big.Items().back().IntDecimal(), digits);
}

TEST(PickleReader, HostileStreamsAreRefusedWithOpcodeAndOffset) {
  // Each APPEND puts the top list into the one beneath it, so nesting grows from the inside out.
  // The first, at offset 2000, makes two levels; the thousandth, at 2999, makes 1001 and is
  // refused.
  std::string deep = Repeat("]", 2000) + Repeat("a", 1999) + ".";
  // The first TUPLE, at offset 100000, makes an empty tuple of one level and each later one wraps
  // it once more. Level 1001 is therefore reached at offset 101000.
  std::string deep_tuples = Repeat("(", 100000) + Repeat("t", 100000) + ".";
  std::string million_digits = "L" + std::string(1000000, '7') + "L\n.";
  // A list of a million None: one input byte per element.
  std::string wide = "(" + Repeat("N", 1000000) + "l.";
  // 2,000 lists, each appended to the next through the memo: the nesting
  // shows only when the finished object is walked.
  std::string chain = "]r" + Le32(0);
  // Each round makes L(i), stores it, then fetches L(i-1) and appends it. The last list is 2,000
  // levels deep, and the refusal is expected at STOP, the final byte of the stream.
  for (uint32_t i = 1; i < 2000; ++i) chain += "]r" + Le32(i) + "j" + Le32(i - 1) + "a";
  chain += ".";
  // In the self-holding cases, "]2a" makes a list, duplicates the reference and appends the list
  // to itself. Dropping it afterwards does not help the stream: in "]2a0N." the result would be a
  // plain None, yet STOP at offset 5 must still refuse it. If another error comes first, as with
  // the 0xff byte, that error is the one reported. A MARK is also a floor for the stack: in
  // "K\x01(\x85." the 1 lies below it, so TUPLE1 at offset 3 underflows.
  const Bad cases[] = {
      {"empty input", "", "", 0, "stream ends without STOP"},
      {"no STOP", "K\x01", "", 2, "stream ends without STOP"},
      {"truncated argument", "J\x01\x02", "BININT", 0, "runs past the end of input"},
      {"declared length beyond the input", "U\x09short.", "SHORT_BINSTRING", 0,
       "declared length of 9 bytes runs past the end of input (6 left)"},
      {"BINSTRING of negative length", "T\xff\xff\xff\xffx.", "BINSTRING", 0, "negative length"},
      {"BINUNICODE declaring 4 GB", "X\xff\xff\xff\xff" "abc.", "BINUNICODE", 0,
       "declared length of 4294967295 bytes"},
      {"LONG4 declaring 4 GB", "\x8b\xff\xff\xff\xff\x00."s, "LONG4", 0, "negative length"},
      {"LONG4 declaring 2 GB", "\x8b\xff\xff\xff\x7f\x00."s, "LONG4", 0, "exceeds the limit of 4300 digits"},
      {"a million-digit LONG", million_digits, "LONG", 0, "integer of 1000000 digits exceeds"},
      {"text line without line feed", "I12", "INT", 0, "no line feed"},
      {"stack underflow", "a.", "APPEND", 0, "stack underflow"},
      {"underflow below a MARK", "K\x01(\x85.", "TUPLE1", 3, "stack underflow"},
      {"TUPLE without MARK", "K\x01t.", "TUPLE", 2, "no MARK"},
      {"APPENDS without a list below the mark", "(K\x01" "e.", "APPENDS", 3, "stack underflow"},
      {"SETITEMS with an odd count", "}(K\x01u.", "SETITEMS", 4, "odd number"},
      {"APPEND to a tuple", ")K\x01" "a.", "APPEND", 3, "target is a tuple, not a list"},
      {"SETITEM on a list", "]K\x01K\x02s.", "SETITEM", 5, "not a dictionary"},
      {"memo GET of a missing index", "K\x01q\x03h\x04.", "BINGET", 4, "memo has no entry 4"},
      {"GET of an index beyond 64 bits", "g99999999999999999999999\n.", "GET", 0, "memo has no entry"},
      {"LONG_BINPUT 0xFFFFFFFF", "K\x01r\xff\xff\xff\xff.", "LONG_BINPUT", 2,
       "memo index 4294967295 needs more memory"},
      {"PUT with nothing to store", "q\x00."s, "BINPUT", 0, "stack underflow"},
      {"a list as dictionary key", "}]K\x01s.", "SETITEM", 4, "unhashable dictionary key (a list)"},
      {"a list inside a tuple key", "}]\x85K\x01s.", "SETITEM", 5, "unhashable dictionary key (a list)"},
      {"a tuple key of 300 values", "}(" + Repeat("N", 300) + "tK\x01s.", "SETITEM", 305,
       "dictionary key of more than 256 values"},
      {"2,000 nested lists", deep, "APPEND", 2000 + 999, "nested deeper than 1000 levels"},
      {"100,000 nested tuples", deep_tuples, "TUPLE", 100000 + 1000, "nested deeper than 1000 levels"},
      {"2,000 lists chained through the memo", chain, "STOP", chain.size() - 1,
       "nested deeper than 1000 levels"},
      {"a list that contains itself", "]q\x00h\x00" "a."s, "STOP", 6, "contains itself"},
      {"a dict that contains itself", "}q\x00K\x01h\x00s."s, "STOP", 8, "contains itself"},
      // Dropped by the stream, they would still hold themselves (and leak).
      {"a list holding itself, then popped", "]2a0N.", "STOP", 5, "contains itself"},
      {"a list holding itself, then popped to its MARK", "(]2a1N.", "STOP", 6, "contains itself"},
      {"a list holding itself, replaced as a dict value", "}K\x01]2asK\x01Ns."s, "STOP", 11,
       "contains itself"},
      {"a list holding itself, then a bad opcode", "]2a0\xff"s, "unknown opcode 0xff", 4,
       "builds plain data only"},
      {"a list of one-byte values, beyond 28 times the input", wide, "NONE", 262145, "more memory than 28 times"},
      {"GLOBAL of anything else", "cos\nsystem\n(S'ls'\ntR.", "GLOBAL", 0,
       "refused 'os system': the reader imports nothing"},
      {"REDUCE without GLOBAL", ")K\x01R.", "REDUCE", 3, "the reader calls nothing"},
      {"_codecs.encode left uncalled", "c_codecs\nencode\n.", "STOP", 16, "GLOBAL is left in the object"},
      {"_codecs.encode with another encoding",
       "c_codecs\nencode\nX\x01\x00\x00\x00" "aX\x05\x00\x00\x00utf-8\x86R."s, "REDUCE", 33,
       "only as encode(text, 'latin1')"},
      {"_codecs.encode of a character above U+00FF",
       "c_codecs\nencode\nX\x03\x00\x00\x00\xe2\x82\xacX\x06\x00\x00\x00latin1\x86R."s, "REDUCE", 36,
       "above U+00FF"},
      {"bytes() with an argument", "c__builtin__\nbytes\nK\x01\x85R.", "REDUCE", 22, "bytes() with no"},
      {"BUILD", "}}b.", "BUILD", 2, "builds plain data only"},
      {"INST", "(ios\nsystem\n.", "INST", 1, "builds plain data only"},
      {"OBJ", "(o.", "OBJ", 1, "builds plain data only"},
      {"NEWOBJ", "\x80\x02N)\x81.", "NEWOBJ", 4, "builds plain data only"},
      {"EXT1", "\x82\x01.", "EXT1", 0, "builds plain data only"},
      {"PERSID", "P1\n.", "PERSID", 0, "builds plain data only"},
      {"BINPERSID", "K\x01Q.", "BINPERSID", 2, "builds plain data only"},
      {"protocol 3", "\x80\x03N.", "PROTO", 0, "protocol 3 is not read"},
      {"a protocol 3 opcode", "C\x01x.", "SHORT_BINBYTES", 0, "protocol 3 or later"},
      {"an unknown opcode", "\xff.", "unknown opcode 0xff", 0, "builds plain data only"},
      {"BINUNICODE not UTF-8", "X\x01\x00\x00\x00\xff."s, "BINUNICODE", 0, "not valid UTF-8"},
      {"UNICODE lone surrogate", "V\\ud800\n.", "UNICODE", 0, "lone surrogate"},
      {"UNICODE truncated escape", "V\\u12\n.", "UNICODE", 0, "truncated \\u escape"},
      {"STRING not quoted", "Sabc\n.", "STRING", 0, "not a quoted string"},
      {"STRING with a bad \\x escape", "S'\\x4'\n.", "STRING", 0, "invalid \\x escape"},
      {"INT that is not a number", "I12a\n.", "INT", 0, "not a decimal integer"},
      {"FLOAT that is not a number", "Fabc\n.", "FLOAT", 0, "not a float"},
      {"memo index that is not a number", "K\x01p-1\n.", "PUT", 2, "memo index is not a number"},
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      Value v = Decode(c.stream);
      // Reached only if nothing was thrown. The text is cut to 200 characters because some of
      // these streams describe very large values.
      ADD_FAILURE() << "decoded: " << v.DebugString().substr(0, 200);
    } catch (const DecodeError& e) {
      EXPECT_EQ(e.opcode(), c.opcode) << e.what();
      if (c.offset != kAnyOffset) {
        EXPECT_EQ(e.offset(), c.offset) << e.what();
      }
      // A part is enough here, so a row names only the words that tell its error from others.
      EXPECT_NE(std::string(e.what()).find(c.problem), std::string::npos) << e.what();
      // The message opens with the opcode when there is one, as in "BININT at offset ", and
      // otherwise with "offset ". Only this opening is compared; the number is checked through
      // e.offset().
      std::string head = *c.opcode ? std::string(c.opcode) + " at offset " : "offset ";
      EXPECT_EQ(std::string(e.what()).substr(0, head.size()), head);
    }
  }
}

TEST(PickleReader, EveryOpcodeOfALaterProtocolIsRefusedByItsName) {
  // One row for each opcode byte, including the whole run from 0x8c to 0x98, with the name the
  // error must give.
  const std::pair<unsigned char, const char*> later[] = {
      {'B', "BINBYTES"},         {'C', "SHORT_BINBYTES"}, {0x8c, "SHORT_BINUNICODE"},
      {0x8d, "BINUNICODE8"},     {0x8e, "BINBYTES8"},     {0x8f, "EMPTY_SET"},
      {0x90, "ADDITEMS"},        {0x91, "FROZENSET"},     {0x92, "NEWOBJ_EX"},
      {0x93, "STACK_GLOBAL"},    {0x94, "MEMOIZE"},       {0x95, "FRAME"},
      {0x96, "BYTEARRAY8"},      {0x97, "NEXT_BUFFER"},   {0x98, "READONLY_BUFFER"},
  };
  for (const auto& [op, name] : later) {
    SCOPED_TRACE(name);
    // NONE and POP come first and leave the stack empty, so the opcode under test stands at offset
    // 2 and a reader that always reported 0 would fail.
    const std::string stream = "N0" + std::string(1, static_cast<char>(op)) + ".";
    try {
      Decode(stream);
      ADD_FAILURE() << "decoded";
    } catch (const DecodeError& e) {
      EXPECT_EQ(e.opcode(), name);
      EXPECT_EQ(e.offset(), 2u);
      EXPECT_NE(std::string(e.what()).find("protocol 3 or later"), std::string::npos) << e.what();
    }
  }
  // Bytes that are no opcode of any protocol.
  for (unsigned char op : {0x00, 0x7f, 0x99, 0xff}) {
    // Converted to int so that the trace prints a number and not a raw character.
    SCOPED_TRACE(static_cast<int>(op));
    try {
      // The count-and-character constructor keeps the 0x00 case as a real byte.
      Decode(std::string(1, static_cast<char>(op)) + ".");
      ADD_FAILURE() << "decoded";
    } catch (const DecodeError& e) {
      // The prefix is 17 characters long; the hex digits after it differ for each byte.
      EXPECT_EQ(std::string(e.opcode()).substr(0, 17), "unknown opcode 0x");
      // The hint about a later protocol belongs to known opcodes only and would mislead here.
      EXPECT_EQ(std::string(e.what()).find("protocol 3 or later"), std::string::npos) << e.what();
    }
  }
}

TEST(PickleReader, FloatTextsIgnoreADecimalCommaLocale) {
  testing::DecimalCommaLocale locale;
  // The host may have no such locale installed, and without one the test would prove nothing.
  if (!locale.found) GTEST_SKIP() << testing::kNoDecimalCommaLocale;
  // Under a decimal comma, strtod stops at the point and reads 1.5 as 1. The rows beyond double
  // range are there because they must still give signed infinity, or zero for 1.5e-999, rather
  // than an error.
  const std::pair<std::string, double> cases[] = {
      {"F1.5\n.", 1.5}, {"F-2.25e2\n.", -225.0}, {"F1.5e999\n.", HUGE_VAL}, {"F-1.5e999\n.", -HUGE_VAL},
      {"F1.5e-999\n.", 0.0},
  };
  for (const auto& [stream, value] : cases) {
    SCOPED_TRACE(stream);
    EXPECT_EQ(Decode(stream).AsFloat(), value);
  }
}

TEST(PickleReader, DecodeFileNamesTheFile) {
  testing::TempDrives drives;
  drives.Write("good.pkl", "K\x05.");
  // The same integer as the good file but without STOP, so the input ends at offset 2.
  drives.Write("bad.pkl", "K\x05");
  EXPECT_EQ(DecodeFile("C:\\good.pkl"), I(5));
  try {
    // The result is dropped because only the exception matters; the next line fails the test if
    // none comes.
    DecodeFile("C:\\bad.pkl");
    ADD_FAILURE();
  } catch (const DecodeError& e) {
    EXPECT_EQ(e.file(), "C:\\bad.pkl");
    // The file name goes in front of the message and the rest keeps the form Decode gives, here
    // without an opcode because the input simply ended.
    EXPECT_EQ(std::string(e.what()), "C:\\bad.pkl: offset 2: stream ends without STOP");
  }
}

}  // namespace
}  // namespace velmora::pickle
