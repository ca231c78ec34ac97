/*
 * Builds, compares, hashes and prints dynamically typed values, and implements the dictionary
 * keyed by them. A tag says which member of a value is live: numbers are stored in the value
 * itself, strings in a SharedText, and containers in a counted block that FreeBlock later releases
 * according to the same tag. Accessors check the kind first and throw through WrongKind. DictData
 * keeps its items in a vector and searches them one by one while there are few; from kIndexFrom
 * items on it finds them by hash and confirms with operator==.
 */
#include "common/value.h"

#include "common/block_cache.h"
#include "common/text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <variant>

namespace velmora {

namespace {

// The digits must come without leading zeros: then a shorter text is a smaller number, and texts
// of equal length compare as their numbers do. 9223372036854775808 fits only when negative.
bool FitsInt64(std::string_view digits, bool negative) {
  static constexpr std::string_view kMax = "9223372036854775807";
  static constexpr std::string_view kMin = "9223372036854775808";
  std::string_view limit = negative ? kMin : kMax;
  if (digits.size() != limit.size()) return digits.size() < limit.size();
  return digits <= limit;
}

void AppendQuoted(std::string& out, std::string_view s, char quote) {
  out += quote;
  for (unsigned char c : s) {
    if (c == '\\' || c == static_cast<unsigned char>(quote)) {
      out += '\\';
      out += static_cast<char>(c);
    } else if (IsAsciiControl(c)) {
      AppendHexEscape(out, c);
    } else {
      out += static_cast<char>(c);
    }
  }
  out += quote;
}

}  // namespace

// The container blocks: the count of references, then the contents. A
// tuple's items follow its header in the same allocation.
struct Value::TupleBlock : Counted {
  size_t size = 0;
  Value* items() { return reinterpret_cast<Value*>(this + 1); }
};
struct Value::ListBlock : Counted {
  ValueVector items;
};
struct Value::DictBlock : Counted {
  DictData dict;
};

namespace {

template <typename Block>
Block* New() {
  void* memory = AllocateSmallBlock(sizeof(Block));
  return new (memory) Block;  // cannot throw: its members' defaults allocate nothing
}

template <typename Block>
void Delete(Block* block) noexcept {
  block->~Block();
  FreeSmallBlock(block, sizeof(Block));
}

}  // namespace

void Value::WrongKind() { throw ValueKindError("a value of another kind than the one asked for"); }

Value Value::NewTuple(size_t n, Value*& items) {
  static_assert(sizeof(TupleBlock) % alignof(Value) == 0, "the items follow the header");
  // Without this test a huge n would wrap the size below, and the items would be written past a
  // block that is too small.
  if (n > (SIZE_MAX - sizeof(TupleBlock)) / sizeof(Value)) throw std::bad_alloc();
  void* memory = AllocateSmallBlock(sizeof(TupleBlock) + n * sizeof(Value));
  auto* block = new (memory) TupleBlock;
  block->size = n;
  items = block->items();
  // Every slot holds a constructed Value before the tuple is returned, because FreeBlock runs the
  // destructor on all n of them, filled in or not.
  for (size_t i = 0; i < n; ++i) new (&items[i]) Value();
  Value v;
  v.counted_ = block;
  v.tag_ = Tag::kTuple;
  return v;
}

void Value::FreeBlock() noexcept {
  switch (tag_) {
    case Tag::kTuple: {
      auto* block = static_cast<TupleBlock*>(counted_);
      Value* items = block->items();
      // Read before the header is destroyed; it is needed again to free as many bytes as NewTuple
      // allocated.
      const size_t size = block->size;
      for (size_t i = 0; i < size; ++i) items[i].~Value();
      block->~TupleBlock();
      FreeSmallBlock(block, sizeof(TupleBlock) + size * sizeof(Value));
      break;
    }
    case Tag::kList: Delete(static_cast<ListBlock*>(counted_)); break;
    case Tag::kDict: Delete(static_cast<DictBlock*>(counted_)); break;
    default: break;
  }
}

Value Value::Bool(bool b) {
  Value v;
  v.bool_ = b;
  v.tag_ = Tag::kBool;
  return v;
}

Value Value::Int(int64_t i) {
  Value v;
  v.int_ = i;
  v.tag_ = Tag::kInt;
  return v;
}

// A leading minus is the only sign taken, and leading zeros are dropped: "-007" gives -7 and "-0"
// gives 0. Whatever fits 64 bits becomes a plain integer, so one number gets one stored form
// however it is written.
Value Value::IntFromDecimal(std::string_view text) {
  bool negative = !text.empty() && text[0] == '-';
  std::string_view digits = text.substr(negative ? 1 : 0);
  if (digits.empty()) throw std::invalid_argument("empty integer text");
  for (char c : digits)
    if (c < '0' || c > '9') throw std::invalid_argument("not an integer: " + std::string(text));
  size_t first = digits.find_first_not_of('0');
  digits = first == std::string_view::npos ? std::string_view("0") : digits.substr(first);
  if (digits == "0") return Int(0);
  if (FitsInt64(digits, negative)) {
    // Accumulate negatively so INT64_MIN is representable.
    int64_t acc = 0;
    for (char c : digits) acc = acc * 10 - (c - '0');
    return Int(negative ? acc : -acc);
  }
  Value v;
  // The text is built in place and the tag set after it, so the tag never names a text that is not
  // there yet. With the zeros gone, big integers can be compared as strings.
  new (&v.text_) SharedText((negative ? "-" : "") + std::string(digits));
  v.tag_ = Tag::kBigInt;
  return v;
}

Value Value::Float(double d) {
  Value v;
  v.float_ = d;
  v.tag_ = Tag::kFloat;
  return v;
}

Value Value::Bytes(std::string_view bytes) {
  Value v;
  new (&v.text_) SharedText(bytes);
  v.tag_ = Tag::kBytes;
  return v;
}

Value Value::Text(std::string_view utf8) {
  Value v;
  new (&v.text_) SharedText(utf8);
  v.tag_ = Tag::kText;
  return v;
}

Value Value::Tuple(ValueVector items) {
  return TupleOf(items.size(), [&](size_t i) { return std::move(items[i]); });
}

Value Value::Tuple(std::initializer_list<Value> items) {
  return TupleOf(items.size(), [&](size_t i) { return items.begin()[i]; });
}

Value Value::List(ValueVector items) {
  auto* block = New<ListBlock>();
  block->items = std::move(items);
  Value v;
  v.counted_ = block;
  v.tag_ = Tag::kList;
  return v;
}

Value Value::NewDict() {
  Value v;
  v.counted_ = New<DictBlock>();
  v.tag_ = Tag::kDict;
  return v;
}

bool Value::AsBool() const {
  if (!IsBool()) WrongKind();
  return bool_;
}

int64_t Value::AsInt() const {
  // A bool reads as 1 or 0. Big integers get out_of_range rather than the wrong-kind error, so a
  // caller can tell a number that is too large from something that is no integer.
  if (IsBool()) return bool_ ? 1 : 0;
  if (IsBigInt()) throw std::out_of_range("integer exceeds 64 bits");
  if (tag_ != Tag::kInt) WrongKind();
  return int_;
}

std::string Value::IntDecimal() const {
  if (IsBigInt()) return std::string(text_.view());
  return std::to_string(AsInt());
}

double Value::AsFloat() const {
  if (!IsFloat()) WrongKind();
  return float_;
}

// The span points into the block, so it must not be used after the block is freed or after a
// list's items are added to or removed.
std::span<const Value> Value::Items() const {
  if (IsTuple()) {
    auto* block = static_cast<TupleBlock*>(counted_);
    return {block->items(), block->size};
  }
  if (!IsList()) WrongKind();
  return static_cast<const ListBlock*>(counted_)->items;
}

// Hands out the block's own vector, not a copy: a change shows in every value that refers to the
// same block.
ValueVector& Value::MutableItems() {
  if (!IsList()) WrongKind();
  return static_cast<ListBlock*>(counted_)->items;
}

ValueVector Value::TakeItems() {
  if (IsTuple()) {
    auto* block = static_cast<TupleBlock*>(counted_);
    // The items are moved from but stay in place and the size is unchanged, so FreeBlock still has
    // that many values to destroy. A list is left empty instead.
    return ValueVector(std::make_move_iterator(block->items()),
                       std::make_move_iterator(block->items() + block->size));
  }
  return std::exchange(MutableItems(), {});
}

const DictData& Value::Dict() const {
  if (!IsDict()) WrongKind();
  return static_cast<const DictBlock*>(counted_)->dict;
}

DictData& Value::MutableDict() {
  if (!IsDict()) WrongKind();
  return static_cast<DictBlock*>(counted_)->dict;
}

const Value* Value::DictGet(const Value& key) const { return Dict().Find(key); }
void Value::DictSet(const Value& key, Value value) { MutableDict().Set(key, std::move(value)); }

namespace {

bool IsNumber(const Value& v) { return v.IsBool() || v.IsInt() || v.IsFloat(); }

bool NumbersEqual(const Value& a, const Value& b) {
  if (a.IsFloat() || b.IsFloat()) {
    if (a.IsBigInt() || b.IsBigInt()) {
      const Value& f = a.IsFloat() ? a : b;
      const Value& i = a.IsFloat() ? b : a;
      if (!i.IsBigInt()) return false;
      double d = f.AsFloat();
      // Infinity, NaN and fractions equal no integer. The rest is written out in full and compared
      // as digits: 1e20 gives "100000000000000000000". The largest double has 309 digits, which
      // buf can hold.
      if (!std::isfinite(d) || d != std::floor(d)) return false;
      char buf[400];
      std::snprintf(buf, sizeof buf, "%.0f", d);
      return i.IntDecimal() == buf;
    }
    double x = a.IsFloat() ? a.AsFloat() : static_cast<double>(a.AsInt());
    double y = b.IsFloat() ? b.AsFloat() : static_cast<double>(b.AsInt());
    return x == y;
  }
  return a.IntDecimal() == b.IntDecimal();
}

}  // namespace

bool Value::operator==(const Value& other) const {
  // Texts first: dictionary keys are, and they are compared most.
  if (const Kind k = kind(); k == other.kind() && (k == Kind::kText || k == Kind::kBytes))
    return AsString() == other.AsString();
  // Must come before the kind test, as 1, 1.0 and True are equal but of three kinds.
  if (IsNumber(*this) && IsNumber(other)) return NumbersEqual(*this, other);
  if (kind() != other.kind()) return false;
  switch (kind()) {
    case Kind::kNull: return true;
    case Kind::kBytes:
    case Kind::kText: return AsString() == other.AsString();
    case Kind::kTuple:
    case Kind::kList: {
      // A block equals itself without a walk, even when it holds a NaN, which is not equal to
      // itself.
      if (ContainerId() == other.ContainerId()) return true;
      return std::ranges::equal(Items(), other.Items());
    }
    case Kind::kDict: {
      if (ContainerId() == other.ContainerId()) return true;
      const DictData& a = Dict();
      const DictData& b = other.Dict();
      if (a.size() != b.size()) return false;
      // With equal sizes it is enough that every key of a is in b with an equal value; the order
      // of the items does not count.
      for (const auto& [k, v] : a.items()) {
        const Value* w = b.Find(k);
        if (w == nullptr || !(*w == v)) return false;
      }
      return true;
    }
    default: return false;
  }
}

size_t ValueHash::operator()(const Value& v) const {
  // Equal numbers hash alike across bool, int and float, as in Python; every
  // kind goes through the seeded mixers, so crafted keys cannot share a hash.
  switch (v.kind()) {
    case Value::Kind::kNull: return HashWord(0x9e3779b9);
    case Value::Kind::kBool:
    case Value::Kind::kInt:
      if (v.IsBigInt()) return HashWord(HashBytes(v.IntDecimal()));
      return HashWord(static_cast<uint64_t>(v.AsInt()));
    case Value::Kind::kFloat: {
      double d = v.AsFloat();
      // Whole floats in this range hash as an integer: 1.0 as 1, -0.0 as 0. The bounds keep the
      // cast within int64_t. NaN fails the first comparison and infinity a bound, so both go on to
      // hash their bits.
      if (d == std::floor(d) && d >= -9.2e18 && d <= 9.2e18) return HashWord(static_cast<uint64_t>(static_cast<int64_t>(d)));
      uint64_t bits;
      std::memcpy(&bits, &d, sizeof bits);
      return HashWord(bits ^ 0x7FF0000000000001ull);
    }
    case Value::Kind::kBytes: return HashWord(HashBytes(v.AsString()) ^ 0x5bd1e99500000000ull);
    case Value::Kind::kText: return HashWord(HashBytes(v.AsString()));
    case Value::Kind::kTuple:
    case Value::Kind::kList: {
      // The running hash enters each step, so order counts. A list and a tuple of the same items
      // hash alike though they are unequal; the comparison that follows a hash match tells them
      // apart.
      uint64_t h = HashWord(v.Items().size());
      for (const Value& item : v.Items()) h = HashWord(h ^ ValueHash()(item));
      return h;
    }
    // Equality ignores the order of the items, so the hash must too. The size alone meets that, at
    // the price of one shared hash for all dictionaries of a size.
    case Value::Kind::kDict: return HashWord(v.Dict().size());
  }
  return 0;
}

std::string Value::DebugString() const {
  std::string out;
  switch (kind()) {
    case Kind::kNull: return "None";
    case Kind::kBool: return AsBool() ? "True" : "False";
    case Kind::kInt: return IntDecimal();
    case Kind::kFloat: {
      char buf[40];
      // 17 significant digits are enough to read the same double back: 0.1 shows as
      // 0.10000000000000001, and 1.0 as 1.
      std::snprintf(buf, sizeof buf, "%.17g", AsFloat());
      return buf;
    }
    case Kind::kBytes:
      out = "b";
      AppendQuoted(out, AsString(), '\'');
      return out;
    case Kind::kText:
      AppendQuoted(out, AsString(), '\'');
      return out;
    case Kind::kTuple:
    case Kind::kList: {
      bool tuple = IsTuple();
      out = tuple ? "(" : "[";
      const std::span<const Value> items = Items();
      for (size_t i = 0; i < items.size(); ++i) {
        if (i) out += ", ";
        out += items[i].DebugString();
      }
      if (tuple && items.size() == 1) out += ",";
      out += tuple ? ")" : "]";
      return out;
    }
    case Kind::kDict: {
      out = "{";
      bool first = true;
      for (const auto& [k, v] : Dict().items()) {
        if (!first) out += ", ";
        first = false;
        out += k.DebugString() + ": " + v.DebugString();
      }
      return out + "}";
    }
  }
  return out;
}

namespace {

// Small dictionaries are searched in place; an index pays off only beyond this.
constexpr size_t kIndexFrom = 8;

uint32_t IndexHash(const Value& key) { return static_cast<uint32_t>(ValueHash()(key) >> 32); }

}  // namespace

// Once built, the index stays in use even if erasing brings the count below kIndexFrom.
bool DictData::UsesIndex() const { return indexed_ || items_.size() >= kIndexFrom; }

// Runs at the first lookup that needs it, even on a const dictionary, so the const Find can write
// to index_ and indexed_.
void DictData::BuildIndex() const {
  index_.Clear();
  // Sized for the room reserved, so that filling a reserved dictionary does
  // not regrow the index step by step.
  index_.Reserve(std::max(items_.size() + 1, items_.capacity()));
  for (size_t pos = 0; pos < items_.size(); ++pos) {
    const uint32_t hash = IndexHash(items_[pos].first);
    if (!index_.Find(hash, [&](size_t at) { return items_[at].first == items_[pos].first; }))
      index_.Insert(hash, pos);
  }
  indexed_ = true;
}

std::optional<size_t> DictData::Lookup(const Value& key, uint32_t hash) const {
  if (!indexed_) BuildIndex();
  return index_.Find(hash, [&](size_t pos) { return items_[pos].first == key; });
}

// The pointer leads into items_, so adding or erasing an item can leave it dangling.
const Value* DictData::Find(const Value& key) const {
  if (!UsesIndex()) {
    for (const auto& item : items_)
      if (item.first == key) return &item.second;
    return nullptr;
  }
  const std::optional<size_t> pos = Lookup(key, IndexHash(key));
  return pos ? &items_[*pos].second : nullptr;
}

Value* DictData::Find(const Value& key) {
  return const_cast<Value*>(static_cast<const DictData*>(this)->Find(key));
}

template <typename K>
void DictData::SetImpl(K&& key, Value value) {
  if (!UsesIndex()) {
    // An equal key already present stays as it was and only its value changes: setting True where
    // 1 is a key keeps 1.
    if (Value* found = Find(key)) *found = std::move(value);
    else items_.emplace_back(std::forward<K>(key), std::move(value));
    return;
  }
  // Taken before the key can be moved from below. Lookup then makes sure the index exists, so a
  // new item only needs its own entry.
  const uint32_t hash = IndexHash(key);
  if (const std::optional<size_t> pos = Lookup(key, hash)) {
    items_[*pos].second = std::move(value);
    return;
  }
  items_.emplace_back(std::forward<K>(key), std::move(value));
  index_.Insert(hash, items_.size() - 1);
}

void DictData::Set(const Value& key, Value value) { SetImpl(key, std::move(value)); }
void DictData::Set(Value&& key, Value value) { SetImpl(std::move(key), std::move(value)); }

// Does not look for the key, so the caller must know that it is new. Until a lookup builds the
// index, appending costs no hashing.
void DictData::AppendNew(Value key, Value value) {
  items_.emplace_back(std::move(key), std::move(value));
  if (indexed_) index_.Insert(IndexHash(items_.back().first), items_.size() - 1);
}

std::vector<DictData::Item> DictData::TakeItems() {
  std::vector<Item> taken = std::move(items_);
  items_.clear();
  // The index holds positions of the items just taken, so it is dropped with them and a later
  // lookup builds it anew.
  index_.Clear();
  indexed_ = false;
  return taken;
}

bool DictData::Erase(const Value& key) {
  std::optional<size_t> pos;
  if (!UsesIndex()) {
    for (size_t i = 0; i < items_.size() && !pos; ++i)
      if (items_[i].first == key) pos = i;
  } else {
    const uint32_t hash = IndexHash(key);
    pos = Lookup(key, hash);
    if (pos) index_.Erase(hash, *pos);
  }
  if (!pos) return false;
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(*pos));
  return true;
}

}  // namespace velmora
