// Value: the dynamic value of pickles, schemas, preferences and font literals.
//
// A Value is null, a boolean, an integer of any size, a floating-point number,
// a byte text, a Unicode text (held as UTF-8), a tuple, a list or a dictionary
// whose pairs keep their insertion order. Containers are shared, not copied:
// copying a Value copies a handle, so an object that a pickle memo refers to
// twice stays one object. Texts never change, and their copies share their
// bytes too (SharedText).
//
//   Value d = Value::NewDict();
//   d.DictSet(Value::Text("name"), Value::Int(5));
//   d.DictGet(Value::Text("name"))->AsInt();   // 5
#pragma once

#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "common/hash_index.h"
#include "common/shared_text.h"

namespace velmora {

class Value;
using ValueVector = std::vector<Value>;

// An integer too large for 64 bits: its canonical decimal text ("-" then
// digits, no leading zeros).
struct BigInt {
  SharedText decimal;
  bool operator==(const BigInt&) const = default;
};

// The hash of a dictionary key: equal values (also 1, 1.0 and True) hash
// alike; seeded per process (see HashBytes), all 64 bits mixed.
struct ValueHash {
  size_t operator()(const Value& v) const;
};

class DictData;

class Value {
 public:
  enum class Kind { kNull, kBool, kInt, kFloat, kBytes, kText, kTuple, kList, kDict };

  Value() = default;  // null
  static Value None() { return Value(); }
  static Value Bool(bool b);
  static Value Int(int64_t i);
  // Any decimal integer text ("-123", "12345678901234567890123"); stored as
  // int64 when it fits. Throws std::invalid_argument on anything else.
  static Value IntFromDecimal(std::string_view text);
  static Value Float(double d);
  static Value Bytes(std::string_view bytes);
  static Value Text(std::string_view utf8);
  static Value Tuple(ValueVector items);
  static Value Tuple(std::initializer_list<Value> items);
  // A tuple of `n` items, item i being `make(i)`: one allocation, and no
  // vector on the way (readers build every tuple this way).
  template <typename Make>
  static Value TupleOf(size_t n, Make&& make);
  static Value List(ValueVector items);
  static Value NewDict();

  // Inline: every predicate below asks it, and readers ask for each value.
  Kind kind() const {
    static constexpr Kind kKinds[] = {Kind::kNull,  Kind::kBool, Kind::kInt,   Kind::kInt,  Kind::kFloat,
                                      Kind::kBytes, Kind::kText, Kind::kTuple, Kind::kList, Kind::kDict};
    const size_t i = data_.index();
    return i < std::size(kKinds) ? kKinds[i] : Kind::kDict;
  }
  bool IsNull() const { return kind() == Kind::kNull; }
  bool IsBool() const { return kind() == Kind::kBool; }
  bool IsInt() const { return kind() == Kind::kInt; }
  bool IsFloat() const { return kind() == Kind::kFloat; }
  bool IsBytes() const { return kind() == Kind::kBytes; }
  bool IsText() const { return kind() == Kind::kText; }
  bool IsString() const { return IsBytes() || IsText(); }  // byte or Unicode text
  bool IsTuple() const { return kind() == Kind::kTuple; }
  bool IsList() const { return kind() == Kind::kList; }
  bool IsSequence() const { return IsTuple() || IsList(); }
  bool IsDict() const { return kind() == Kind::kDict; }

  // Accessors throw std::bad_variant_access (via std::get) on the wrong kind.
  bool AsBool() const;
  // The integer when it fits in 64 bits; throws std::out_of_range for a BigInt.
  int64_t AsInt() const;
  bool IsBigInt() const;
  // Decimal text of any integer (or boolean as 0/1).
  std::string IntDecimal() const;
  double AsFloat() const;
  // Bytes or Unicode (UTF-8) text; valid while this value or a copy of it
  // lives (copies share the bytes).
  std::string_view AsString() const;
  // Items of a tuple or list. A list's are shared: changing a list changes
  // every handle. A tuple's never change once it is built.
  std::span<const Value> Items() const;
  ValueVector& MutableItems();  // a list's storage
  // Moves the items of a tuple or list out: a list is left empty, a tuple
  // holding nulls (for taking apart what may contain itself).
  ValueVector TakeItems();
  const DictData& Dict() const;
  DictData& MutableDict();

  // Dictionary helpers (throw on a non-dictionary).
  const Value* DictGet(const Value& key) const;
  void DictSet(const Value& key, Value value);

  // Identity of the shared container (for cycle checks); null for scalars.
  const void* ContainerId() const;

  // Python-like equality: numbers compare by value across bool/int/float;
  // bytes and text never equal each other; containers compare by content.
  bool operator==(const Value& other) const;

  // Debug form, Python-like: None, True, 5, 2.5, b'ab', 'ab', (1,), [1], {k: v}.
  std::string DebugString() const;

 private:
  // A tuple's items sit in the block that holds their count of references.
  struct TupleTag {
    std::shared_ptr<Value[]> items;
    size_t size = 0;
  };
  struct ListTag { std::shared_ptr<ValueVector> items; };
  struct BytesTag { SharedText s; };
  struct TextTag { SharedText s; };
  std::variant<std::monostate, bool, int64_t, BigInt, double, BytesTag, TextTag, TupleTag, ListTag,
               std::shared_ptr<DictData>>
      data_;
};

// Insertion-ordered dictionary of Values. Setting an existing key replaces its
// value in place (the key keeps its position), as Python dictionaries do.
class DictData {
 public:
  using Item = std::pair<Value, Value>;
  const std::vector<Item>& items() const { return items_; }
  size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  const Value* Find(const Value& key) const;
  Value* Find(const Value& key);
  void Set(const Value& key, Value value);
  void Set(Value&& key, Value value);  // the same, taking the key over
  // Appends without looking for the key; only for keys known to be new.
  void AppendNew(Value key, Value value);
  bool Erase(const Value& key);
  void Reserve(size_t n) { items_.reserve(n); }
  size_t capacity() const { return items_.capacity(); }
  // Moves every pair out and leaves the dictionary empty (lets a caller take
  // apart a deep or self-containing structure without recursion).
  std::vector<Item> TakeItems();

 private:
  template <typename K>
  void SetImpl(K&& key, Value value);
  // Whether lookups go through index_ (a larger dictionary, or once built).
  bool UsesIndex() const;
  // Builds index_ over every entry; the first of equal keys is the one found.
  void BuildIndex() const;
  // Position of `key`, whose index hash is `hash`, through the index.
  std::optional<size_t> Lookup(const Value& key, uint32_t hash) const;

  std::vector<Item> items_;
  // Built on the first lookup of a larger dictionary and then kept in step.
  // Keys are not copied.
  mutable HashIndex index_;
  mutable bool indexed_ = false;
};

template <typename Make>
Value Value::TupleOf(size_t n, Make&& make) {
  std::shared_ptr<Value[]> items = std::make_shared<Value[]>(n);
  for (size_t i = 0; i < n; ++i) items[i] = make(i);
  Value v;
  v.data_.emplace<TupleTag>(TupleTag{std::move(items), n});
  return v;
}

}  // namespace velmora
