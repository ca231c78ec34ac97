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

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/hash_index.h"
#include "common/shared_text.h"

namespace velmora {

class Value;

// What a Value's accessor throws when the value is not of the kind asked for
// (AsString of an integer, Items of a dictionary).
class ValueKindError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};
using ValueVector = std::vector<Value>;

// The hash of a dictionary key: equal values (also 1, 1.0 and True) hash
// alike; seeded per process (see HashBytes), all 64 bits mixed.
struct ValueHash {
  size_t operator()(const Value& v) const;
};

class DictData;

class Value {
 public:
  enum class Kind { kNull, kBool, kInt, kFloat, kBytes, kText, kTuple, kList, kDict };

  Value() noexcept : int_(0), tag_(Tag::kNull) {}  // null
  Value(const Value& other) noexcept { CopyFrom(other); }
  Value(Value&& other) noexcept { MoveFrom(other); }
  Value& operator=(const Value& other) noexcept {
    if (this != &other) *this = Value(other);
    return *this;
  }
  Value& operator=(Value&& other) noexcept {
    // Taken over before this value is released: `other` may live inside it.
    Value taken(std::move(other));
    Release();
    MoveFrom(taken);
    return *this;
  }
  ~Value() { Release(); }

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
    static constexpr Kind kKinds[] = {Kind::kNull,  Kind::kBool, Kind::kInt,   Kind::kFloat, Kind::kInt,
                                      Kind::kBytes, Kind::kText, Kind::kTuple, Kind::kList,  Kind::kDict};
    return kKinds[static_cast<size_t>(tag_)];
  }
  bool IsNull() const { return tag_ == Tag::kNull; }
  bool IsBool() const { return tag_ == Tag::kBool; }
  bool IsInt() const { return tag_ == Tag::kInt || tag_ == Tag::kBigInt; }
  bool IsFloat() const { return tag_ == Tag::kFloat; }
  bool IsBytes() const { return tag_ == Tag::kBytes; }
  bool IsText() const { return tag_ == Tag::kText; }
  bool IsString() const { return IsBytes() || IsText(); }  // byte or Unicode text
  bool IsTuple() const { return tag_ == Tag::kTuple; }
  bool IsList() const { return tag_ == Tag::kList; }
  bool IsSequence() const { return IsTuple() || IsList(); }
  bool IsDict() const { return tag_ == Tag::kDict; }

  // Accessors throw ValueKindError on the wrong kind.
  bool AsBool() const;
  // The integer when it fits in 64 bits; throws std::out_of_range for a big one.
  int64_t AsInt() const;
  bool IsBigInt() const { return tag_ == Tag::kBigInt; }
  // Decimal text of any integer (or boolean as 0/1).
  std::string IntDecimal() const;
  double AsFloat() const;
  // Bytes or Unicode (UTF-8) text; valid while this value or a copy of it
  // lives (copies share the bytes).
  std::string_view AsString() const {
    if (!IsString()) [[unlikely]]
      WrongKind();
    return text_.view();
  }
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
  const void* ContainerId() const { return IsCounted() ? counted_ : nullptr; }

  // Python-like equality: numbers compare by value across bool/int/float;
  // bytes and text never equal each other; containers compare by content.
  bool operator==(const Value& other) const;

  // Debug form, Python-like: None, True, 5, 2.5, b'ab', 'ab', (1,), [1], {k: v}.
  std::string DebugString() const;

 private:
  // What the value holds. Texts (also a big integer's decimal text) are
  // SharedTexts; containers are blocks with a count of references, so that
  // copying or moving a value is a copy of its words and, at most, one
  // count changed.
  enum class Tag : uint8_t { kNull, kBool, kInt, kFloat, kBigInt, kBytes, kText, kTuple, kList, kDict };
  struct Counted {
    std::atomic<size_t> refs{1};
  };
  struct TupleBlock;
  struct ListBlock;
  struct DictBlock;

  bool IsTextual() const { return tag_ >= Tag::kBigInt && tag_ <= Tag::kText; }
  bool IsCounted() const { return tag_ >= Tag::kTuple; }

  void CopyFrom(const Value& other) noexcept {
    tag_ = other.tag_;
    if (other.IsTextual()) {
      new (&text_) SharedText(other.text_);
    } else {
      std::memcpy(static_cast<void*>(&int_), &other.int_, sizeof int_);  // the scalar or block pointer
      if (IsCounted()) counted_->refs.fetch_add(1, std::memory_order_relaxed);
    }
  }
  void MoveFrom(Value& other) noexcept {
    tag_ = other.tag_;
    if (other.IsTextual()) {
      new (&text_) SharedText(std::move(other.text_));
      other.text_.~SharedText();
    } else {
      std::memcpy(static_cast<void*>(&int_), &other.int_, sizeof int_);
    }
    other.tag_ = Tag::kNull;
  }
  void Release() noexcept {
    if (IsTextual()) {
      text_.~SharedText();
    } else if (IsCounted() && counted_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      FreeBlock();
    }
  }
  // Frees the block of a container whose last handle is going.
  void FreeBlock() noexcept;
  // A tuple of `n` nulls, and where its items are.
  static Value NewTuple(size_t n, Value*& items);
  [[noreturn]] static void WrongKind();

  union {
    bool bool_;
    int64_t int_;
    double float_;
    SharedText text_;  // kBytes, kText, kBigInt (canonical decimal text)
    Counted* counted_;
  };
  Tag tag_;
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
  Value* items = nullptr;
  Value tuple = NewTuple(n, items);
  // Each slot holds a null, which needs no release: the item is built in it.
  for (size_t i = 0; i < n; ++i) new (&items[i]) Value(make(i));
  return tuple;
}

}  // namespace velmora
