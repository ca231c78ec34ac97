#include "common/value.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(Value, IntegersOfAnySize) {
  EXPECT_EQ(Value::IntFromDecimal("-9223372036854775808").AsInt(), INT64_MIN);
  Value big = Value::IntFromDecimal("-000123456789012345678901234567890");
  EXPECT_TRUE(big.IsBigInt());
  EXPECT_EQ(big.IntDecimal(), "-123456789012345678901234567890");
  EXPECT_THROW(big.AsInt(), std::out_of_range);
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
  for (int i = 0; i < 40; ++i) d.DictSet(Value::Int(39 - i), Value::Int(i));
  d.DictSet(Value::Int(5), Value::Text("five"));
  EXPECT_EQ(d.Dict().size(), 40u);
  EXPECT_EQ(d.Dict().items()[0].first, Value::Int(39));
  EXPECT_EQ(*d.DictGet(Value::Int(5)), Value::Text("five"));
  EXPECT_EQ(d.Dict().items()[34].second, Value::Text("five"));
  EXPECT_TRUE(d.MutableDict().Erase(Value::Int(39)));
  EXPECT_EQ(d.DictGet(Value::Int(39)), nullptr);
  EXPECT_EQ(*d.DictGet(Value::Int(0)), Value::Int(39));
}

TEST(Value, ContainersAreShared) {
  Value inner = Value::List({});
  Value outer = Value::Tuple({inner, inner});
  inner.MutableItems().push_back(Value::Int(1));
  EXPECT_EQ(outer.Items()[0].Items().size(), 1u);
  EXPECT_EQ(outer.Items()[0].ContainerId(), outer.Items()[1].ContainerId());
}

TEST(Value, DebugForm) {
  Value d = Value::NewDict();
  d.DictSet(Value::Text("k"), Value::Tuple({Value::Bytes("a'b"), Value::Float(2.5)}));
  d.DictSet(Value::Int(3), Value::List({Value(), Value::Bool(false)}));
  EXPECT_EQ(d.DebugString(), "{'k': (b'a\\'b', 2.5), 3: [None, False]}");
  EXPECT_EQ(Value::Tuple({Value::Int(1)}).DebugString(), "(1,)");
}

}  // namespace
}  // namespace velmora
