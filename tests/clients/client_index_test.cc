/*
 * Exercises ClientIndex as an insertion-ordered table keyed by code name, and as data written to
 * and read from pickle bytes. Records go in through Set and come back by position or through Find,
 * which gives nullopt for an absent key. Bytes can be made by way of a Value or straight from the
 * index, and the two routes have to agree byte for byte. A decoded index shares the stream it was
 * read from, so the tests also follow who keeps those bytes alive.
 */
#include "clients/client_index.h"

#include <gtest/gtest.h>

#include <memory>

#include "clients/error.h"
#include "index_print.h"
#include "pickle/pickle.h"

namespace velmora::clients {
namespace {

TEST(ClientIndex, SetReplacesInPlaceAndFindsAfterGrowth) {
  ClientIndex index;
  for (int i = 0; i < 5000; ++i) {
    std::string code = "c" + std::to_string(i);
    index.Set(code, {code, "full " + code, "Unknown", {}});
  }
  // This key is already present, so the size stays 5000 and the record keeps position 17, where
  // the loop first put it.
  index.Set("c17", {"c17", "again", "G", {"AT"}});
  ASSERT_EQ(index.size(), 5000u);
  EXPECT_EQ(index[17].code(), "c17");
  EXPECT_EQ(index[17].full(), "again");
  EXPECT_EQ(index[17].plist()[0], "AT");
  // Steps of 499 sample eleven keys from c0 to c4990, so early entries are looked up after all the
  // growth that followed them.
  for (int i = 0; i < 5000; i += 499) {
    SCOPED_TRACE(i);
    std::optional<ClientRecord> r = index.Find("c" + std::to_string(i));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->id, "c" + std::to_string(i));
  }
  EXPECT_EQ(index.Find("c5000"), std::nullopt);
  EXPECT_EQ(index.Find(""), std::nullopt);
  EXPECT_EQ(ClientIndex().Find("x"), std::nullopt);
}

TEST(ClientIndex, ValueFormRoundTripsThroughTheIndexWriter) {
  ClientIndex index;
  index.Set("jdoe", {"jdoe", "Jane Doe", "LX1WJ59BCH6GH7QWAEQCDN2A4U", {"SMR", "EXP"}});
  // The key "X" and the id "x" differ, so neither may be derived from the other. The name runs
  // past 255 bytes and ends in a lone 0xE9, which is not valid UTF-8 and must survive as a raw
  // byte.
  index.Set("X", {"x", std::string(300, 'n') + "\xe9", "Unknown", {}});
  Value value = IndexToValue(index);
  EXPECT_EQ(IndexFromValue(pickle::Decode(pickle::EncodeIndex(value))), index);
  EXPECT_TRUE(value.Dict().items()[0].first.IsBytes());
  // The table path gives the same bytes and reads them back.
  EXPECT_EQ(EncodeClientIndex(index), pickle::EncodeIndex(value));
  EXPECT_EQ(DecodeClientIndex(EncodeClientIndex(index)), index);
  EXPECT_EQ(DecodeClientIndex(EncodeClientIndex(ClientIndex())), ClientIndex());
  // This is a well-formed pickle of an empty list, so it is the shape that gets refused.
  EXPECT_THROW(DecodeClientIndex("(lp0\n."), pickle::DecodeError);
}

TEST(ClientIndex, ADecodedIndexHoldsItsBytesAndTakesNewRecords) {
  ClientIndex index;
  index.Set("jdoe", {"jdoe", "Jane Doe", "G1", {"SMR", "EXP"}});
  index.Set("ann", {"Ann", "Ann Other", "Unknown", {}});
  auto bytes = std::make_shared<const std::string>(EncodeClientIndex(index));
  ClientIndex decoded = DecodeClientIndex(bytes);
  bytes.reset();  // the index views the stream it shares
  decoded.Set("ann", {"Ann", "Ann Renamed", "G2", {"AT"}});
  decoded.Set("new", {"new", "New Client", "G3", {}});
  // The copy must stand alone: its source is overwritten next, while it still needs both the
  // shared stream and the two records set after decoding.
  const ClientIndex copy = decoded;
  decoded = ClientIndex();
  ASSERT_EQ(copy.size(), 3u);
  EXPECT_EQ(copy[0].code(), "jdoe");
  EXPECT_EQ(copy[0].full(), "Jane Doe");
  EXPECT_TRUE(copy[0].plist().Contains("EXP"));
  EXPECT_FALSE(copy[0].plist().Contains("AT"));
  EXPECT_EQ(copy.Find("ann"), (ClientRecord{"Ann", "Ann Renamed", "G2", {"AT"}}));
  EXPECT_EQ(copy[2].record(), (ClientRecord{"new", "New Client", "G3", {}}));
  EXPECT_EQ(DecodeClientIndex(EncodeClientIndex(copy)), copy);
}

TEST(ClientIndex, OtherShapesAreRefusedNamingTheEntry) {
  // Puts a good record ahead of the bad one, so the messages must say "entry 2", counting from 1.
  auto dict_of = [](Value record) {
    Value d = Value::NewDict();
    d.DictSet(Value::Bytes("ok"), Value::Tuple({Value::Bytes("ok"), Value::Bytes(""), Value::Bytes(""),
                                               Value::List({})}));
    d.DictSet(Value::Bytes("bad"), std::move(record));
    return d;
  };
  struct Case {
    const char* what;
    Value value;
    const char* message_part;
  } cases[] = {
      {"not a dict", Value::List({}), "no dictionary"},
      {"short record", dict_of(Value::Tuple({Value::Bytes("a")})), "entry 2 (bad) is not a record of four"},
      {"number as name", dict_of(Value::Tuple({Value::Bytes("a"), Value::Int(5), Value::Bytes(""), Value::List({})})),
       "entry 2 has a full name that is not a text"},
      {"classes not a list",
       dict_of(Value::Tuple({Value::Bytes("a"), Value::Bytes(""), Value::Bytes(""), Value::Bytes("SMR")})),
       "entry 2 (bad) has no list of classes"},
      {"class not a text",
       dict_of(Value::Tuple({Value::Bytes("a"), Value::Bytes(""), Value::Bytes(""), Value::List({Value::None()})})),
       "entry 2 has a class code that is not a text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      IndexFromValue(c.value);
      // Records the failure without leaving the test, so the remaining cases still run.
      ADD_FAILURE() << "accepted";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace velmora::clients
