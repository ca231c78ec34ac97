/*
 * Tests Value, the variant type that holds numbers, strings, tuples, lists and dictionaries with
 * Python-like rules for equality and printing. The tests build values through the static
 * factories, read them back through the accessors, and check that an accessor of the wrong kind
 * throws. Copies of a container refer to the same container, so several tests change one handle
 * and look through another. Dictionaries are also compared with a plain list model over many
 * random steps.
 */
#include "common/value.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <variant>
#include <vector>

#include "support/dict_model.h"

namespace velmora {
namespace {

TEST(Value, IntegersOfAnySize) {
  EXPECT_EQ(Value::IntFromDecimal("-9223372036854775808").AsInt(), INT64_MIN);
  // Leading zeros are dropped and the sign kept; the remaining 30 digits do not fit in 64 bits, so
  // AsInt throws instead of truncating.
  Value big = Value::IntFromDecimal("-000123456789012345678901234567890");
  EXPECT_TRUE(big.IsBigInt());
  EXPECT_EQ(big.IntDecimal(), "-123456789012345678901234567890");
  EXPECT_THROW(big.AsInt(), std::out_of_range);
  // One more than INT64_MAX, the first positive number that needs the big form.
  EXPECT_EQ(Value::IntFromDecimal("9223372036854775808").IntDecimal(), "9223372036854775808");
  EXPECT_THROW(Value::IntFromDecimal("12a"), std::invalid_argument);
}

TEST(Value, PythonLikeEquality) {
  EXPECT_EQ(Value::Int(1), Value::Bool(true));
  EXPECT_EQ(Value::Int(2), Value::Float(2.0));
  EXPECT_FALSE(Value::Bytes("a") == Value::Text("a"));
  EXPECT_EQ(Value::Tuple({Value::Int(1)}), Value::Tuple({Value::Int(1)}));
  EXPECT_FALSE(Value::Tuple({Value::Int(1)}) == Value::List({Value::Int(1)}));
}

TEST(Value, DictKeepsInsertionOrderAndReplacesInPlace) {
  Value d = Value::NewDict();
  // Keys run down from 39 while values run up from 0, so key 5 is set at i = 34 and key 0 at i =
  // 39. The later checks use these positions.
  for (int i = 0; i < 40; ++i) d.DictSet(Value::Int(39 - i), Value::Int(i));
  d.DictSet(Value::Int(5), Value::Text("five"));
  EXPECT_EQ(d.Dict().size(), 40u);
  EXPECT_EQ(d.Dict().items()[0].first, Value::Int(39));
  EXPECT_EQ(*d.DictGet(Value::Int(5)), Value::Text("five"));
  EXPECT_EQ(d.Dict().items()[34].second, Value::Text("five"));
  // Erasing the front entry must not disturb lookups of the entries behind it; key 0, the last one
  // set, still gives 39.
  EXPECT_TRUE(d.MutableDict().Erase(Value::Int(39)));
  EXPECT_EQ(d.DictGet(Value::Int(39)), nullptr);
  EXPECT_EQ(*d.DictGet(Value::Int(0)), Value::Int(39));
}

// Against a plain list, with keys that are equal across kinds (1, 1.0 and
// True are one key, as in Python), in dictionaries that stay small, cross
// into the index, or grow large. The key first set stays (1 stays 1 when 1.0
// replaces its value).
TEST(Value, DictAgreesWithAPlainListThroughSetsAppendsAndErases) {
  for (int keys : {5, 12, 400}) {
    SCOPED_TRACE(keys);
    const auto key_of = [keys](uint32_t r) {
      const int64_t k = static_cast<int64_t>(r % static_cast<uint32_t>(keys));
      // The remainder of r picks the key and r / 7 % 4 its kind. With k = 1, the first two kinds
      // and the bool are one equal key, while the text "k1" is a separate one.
      switch (r / 7 % 4) {
        case 0: return Value::Int(k);
        case 1: return Value::Float(static_cast<double>(k));
        case 2: return Value::Text("k" + std::to_string(k));
        default: return k < 2 ? Value::Bool(k == 1) : Value::Bytes("k" + std::to_string(k));
      }
    };
    // Every key of every kind once (a float and a bool are equal to an
    // integer), and one never set.
    std::vector<Value> probes = {Value::Text("absent")};
    for (int64_t k = 0; k < keys; ++k) {
      probes.push_back(Value::Int(k));
      probes.push_back(Value::Text("k" + std::to_string(k)));
      // key_of yields bools in place of bytes for 0 and 1, so the bytes keys start at "k2".
      if (k >= 2) probes.push_back(Value::Bytes("k" + std::to_string(k)));
    }
    // The number of steps grows with the keys: 100, 240 and 8000. The comparison of kept keys also
    // checks the kind, because == alone would accept 1.0 where 1 was set first.
    testing::ExpectAgreesWithAPlainList<DictData>(
        20 * keys, 11, key_of, [](int step) { return Value::Int(step); },
        [](const Value& kept, const Value& set) { return kept.kind() == set.kind() && kept == set; }, probes);
  }
}

TEST(Value, ContainersAreShared) {
  Value inner = Value::List({});
  Value outer = Value::Tuple({inner, inner});
  // The push goes through inner after outer was built, and both items of the tuple must show it.
  inner.MutableItems().push_back(Value::Int(1));
  EXPECT_EQ(outer.Items()[0].Items().size(), 1u);
  EXPECT_EQ(outer.Items()[0].ContainerId(), outer.Items()[1].ContainerId());
}

// Copies share what they hold, a moved-from value is null, and a value can
// be assigned what only it holds (the item is taken before the container goes).
TEST(Value, CopiesMovesAndAssignmentFromInside) {
  const std::string long_text(100, 'x');
  for (const Value& original : {Value::Text(long_text), Value::Bytes("short"),
                                Value::IntFromDecimal("123456789012345678901234567890"), Value::Float(0.5),
                                Value::Tuple({}), Value::List({Value::Int(1)}), Value::NewDict()}) {
    SCOPED_TRACE(original.DebugString());
    Value copy = original;
    EXPECT_EQ(copy, original);
    EXPECT_EQ(copy.ContainerId(), original.ContainerId());
    if (original.IsString()) {
      const bool shares_bytes = copy.AsString().data() == original.AsString().data();
      // Only strings longer than the in-place limit share their bytes; a short one is copied into
      // each value, so the addresses differ.
      EXPECT_EQ(shares_bytes, original.AsString().size() > SharedText::kInlineSize);
    }
    Value moved = std::move(copy);
    EXPECT_TRUE(copy.IsNull());
    EXPECT_EQ(moved, original);
    // Moving a value onto itself must not empty it.
    moved = moved;
    EXPECT_EQ(moved, original);
  }

  Value list = Value::List({Value::Tuple({Value::Text(long_text), Value::Int(2)})});
  // The list holds the only reference to the tuple that is being assigned over it. Releasing the
  // list first would destroy the source of the assignment.
  list = std::move(list.MutableItems()[0]);
  ASSERT_TRUE(list.IsTuple());
  EXPECT_EQ(list.Items()[0].AsString(), long_text);
  // The same hazard with a copy: the text lives inside the tuple that this assignment releases.
  // Afterwards the variable holds a text, so Items() below throws.
  list = list.Items()[0];
  EXPECT_EQ(list.AsString(), long_text);
  EXPECT_THROW(list.Items(), ValueKindError);
  EXPECT_THROW(Value::Int(1).AsString(), ValueKindError);
}

TEST(Value, AccessorsOfTheWrongKindThrowValueKindError) {
  const Value text = Value::Text("x");
  const Value dict = Value::NewDict();
  EXPECT_THROW(text.AsBool(), ValueKindError);
  EXPECT_THROW(text.AsInt(), ValueKindError);
  EXPECT_THROW(text.AsFloat(), ValueKindError);
  EXPECT_THROW(text.Items(), ValueKindError);
  EXPECT_THROW(text.Dict(), ValueKindError);
  EXPECT_THROW(dict.AsString(), ValueKindError);
  // A tuple can be read through Items(), but only a list hands out its items for changing.
  EXPECT_THROW(Value::Tuple({}).MutableItems(), ValueKindError);
  // Callers that catch any std::exception still catch it, with a message.
  try {
    dict.Items();
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()), "");
  }
}

TEST(Value, DebugForm) {
  Value d = Value::NewDict();
  d.DictSet(Value::Text("k"), Value::Tuple({Value::Bytes("a'b"), Value::Float(2.5)}));
  d.DictSet(Value::Int(3), Value::List({Value(), Value::Bool(false)}));
  // A quote inside bytes is escaped, a default Value prints as None, and entries appear in
  // insertion order. The one-item tuple below keeps its trailing comma, as in Python.
  EXPECT_EQ(d.DebugString(), "{'k': (b'a\\'b', 2.5), 3: [None, False]}");
  EXPECT_EQ(Value::Tuple({Value::Int(1)}).DebugString(), "(1,)");
}

}  // namespace
}  // namespace velmora
