// The safe pickle reader: one loop over the opcodes with an explicit stack,
// so nesting never becomes recursion, and a running count of the memory it
// builds, so a hostile stream is refused before it can exhaust memory.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/number_text.h"
#include "common/text.h"
#include "pickle/internal/bigint.h"
#include "pickle/internal/opcodes.h"
#include "pickle/internal/text_codecs.h"
#include "pickle/pickle.h"
#include "platform/file_system.h"

namespace velmora::pickle {

namespace {

std::string FormatDecodeError(const std::string& problem, const std::string& opcode, size_t offset,
                              const std::string& file) {
  std::string out = file.empty() ? "" : file + ": ";
  if (offset == SIZE_MAX) return out + problem;  // about the decoded object, not a place
  out += opcode.empty() ? "offset " : opcode + " at offset ";
  return out + std::to_string(offset) + ": " + problem;
}

}  // namespace

DecodeError::DecodeError(std::string problem, std::string opcode, size_t offset, std::string file)
    : std::runtime_error(FormatDecodeError(problem, opcode, offset, file)),
      problem_(std::move(problem)),
      opcode_(std::move(opcode)),
      offset_(offset),
      file_(std::move(file)) {}

namespace {

using namespace internal;

// A stack or memo entry: the object and how deeply its containers nest
// (0 for scalars). The memo marks an empty slot with kAbsent.
struct Item {
  Item(Value&& v, uint32_t d) : value(std::move(v)), depth(d) {}
  Value value;
  uint32_t depth = 0;
};
constexpr uint32_t kAbsent = UINT32_MAX;

// What the reader's blocks take from the heap: the block rounded up to the
// allocator's 16 bytes, and its header. The memory budget counts these, so
// that what it counts bounds what the decode really holds.
constexpr size_t HeapCost(size_t bytes) { return ((bytes + 15) & ~size_t{15}) + 16; }
// A vector's block for `capacity` elements of `each` bytes.
constexpr size_t VectorCost(size_t capacity, size_t each) {
  return capacity == 0 ? 0 : HeapCost(capacity * each);
}
constexpr size_t kListCost = HeapCost(sizeof(size_t) + sizeof(ValueVector));  // count, items
constexpr size_t kDictCost = HeapCost(sizeof(size_t) + sizeof(DictData));
constexpr size_t TupleCost(size_t n) { return HeapCost(2 * sizeof(size_t) + n * sizeof(Value)); }
// A dictionary's room for one entry: its pair, and its hash index's slots
// (a power of two of at least twice the room, so up to four 8-byte slots,
// and while the index is rebuilt, the old one's two more).
constexpr size_t kDictSlotBytes = sizeof(DictData::Item) + 6 * sizeof(uint64_t);
// A freed block at least this large goes back to the system at once: the
// allocator maps it apart (the programs' allocator set-up keeps smaller ones,
// up to this much, in the process).
constexpr size_t kReturnedBlockBytes = size_t{32} << 20;
// The final check's record of one container it walked (a node of its map
// and the map's share of buckets).
constexpr size_t kWalkedCost = 64;
constexpr size_t kMaxKeyValues = 256;  // values in one tuple key, nested ones included

// A new text of n bytes: its block, when it is too long to be held in place
// (copies share it).
size_t TextCost(size_t n) { return n > SharedText::kInlineSize ? HeapCost(2 * sizeof(size_t) + n) : 0; }

size_t PayloadCost(const Value& v) {
  // A big integer holds its decimal text (at most kMaxIntDigits long): charged
  // at its real length, so that a stream of many big integers, such as the
  // writer makes of a value that shares one, is not refused for memory it
  // does not use.
  if (v.IsBigInt()) return TextCost(v.IntDecimal().size());
  return v.IsString() ? TextCost(v.AsString().size()) : 0;
}

bool IsMutableContainer(const Value& v) { return v.IsList() || v.IsDict(); }
bool IsContainer(const Value& v) { return v.IsSequence() || v.IsDict(); }

const char* KindName(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::kNull: return "None";
    case Value::Kind::kBool: return "a boolean";
    case Value::Kind::kInt: return "an integer";
    case Value::Kind::kFloat: return "a float";
    case Value::Kind::kBytes: return "a byte text";
    case Value::Kind::kText: return "a Unicode text";
    case Value::Kind::kTuple: return "a tuple";
    case Value::Kind::kList: return "a list";
    case Value::Kind::kDict: return "a dictionary";
  }
  return "a value";
}

// Whether `v` is a container that holds a container: one whose destruction
// could recurse.
bool HoldsContainer(const Value& v) {
  if (v.IsSequence()) return std::any_of(v.Items().begin(), v.Items().end(), IsContainer);
  if (!v.IsDict()) return false;
  for (const auto& [key, value] : v.Dict().items())
    if (IsContainer(key) || IsContainer(value)) return true;
  return false;
}

// Takes apart everything reachable from `root` without recursion. Used when
// decoding fails: what was built may nest deeply or contain itself, which
// plain destruction would recurse through or leak. The items of each
// container being taken apart are moved out whole, not copied, so that this
// needs next to no memory beyond what is taken apart (a refusal for memory
// comes here with the budget spent).
void Dismantle(Value root) {
  struct Level {
    ValueVector items;
    std::vector<DictData::Item> pairs;
  };
  std::vector<Level> levels;
  auto open = [&](Value& v) {
    if (!HoldsContainer(v)) return;  // freed without recursion
    if (v.IsSequence()) {
      levels.push_back(Level{v.TakeItems(), {}});
    } else {
      levels.push_back(Level{{}, v.MutableDict().TakeItems()});
    }
  };
  open(root);
  while (!levels.empty()) {
    Level& level = levels.back();
    if (!level.items.empty()) {
      Value v = std::move(level.items.back());
      level.items.pop_back();
      open(v);  // may add a level: `level` is not used after it
    } else if (!level.pairs.empty()) {
      DictData::Item pair = std::move(level.pairs.back());
      level.pairs.pop_back();
      open(pair.first);
      open(pair.second);
    } else {
      levels.pop_back();
    }
  }
}

class Reader {
 public:
  explicit Reader(std::string_view input)
      : in_(reinterpret_cast<const unsigned char*>(input.data())),
        size_(input.size()),
        budget_(input.size() > (SIZE_MAX - kMemoryFloor) / kMemoryFactor
                    ? SIZE_MAX
                    : input.size() * kMemoryFactor + kMemoryFloor) {}

  Value Run() {
    try {
      // Room for what a small stream needs, so that the stack and the memo
      // do not grow step by step (each step moves every value held).
      Reserve(stack_, 64);
      Reserve(objects_, std::min<size_t>(size_ / 32, 1024));
      Reserve(memo_, std::min<size_t>(size_ / 32, 1024));
      return Loop();
    } catch (...) {
      for (Item& item : stack_) Dismantle(std::move(item.value));
      for (Item& item : objects_) Dismantle(std::move(item.value));
      for (Value& value : copied_) Dismantle(std::move(value));
      Dismantle(std::move(result_));
      stack_.clear();
      objects_.clear();
      copied_.clear();
      throw;
    }
  }

 private:
  // ---- errors and the memory budget ----

  [[noreturn, gnu::cold, gnu::noinline]] void Fail(const std::string& problem) const {
    throw DecodeError(problem, OpcodeName(op_), op_offset_);
  }
  [[noreturn, gnu::cold, gnu::noinline]] void FailOverBudget() const {
    Fail("needs more memory than " + std::to_string(kMemoryFactor) +
         " times the input size allows");
  }
  void Charge(size_t bytes) {
    if (bytes > budget_ - used_) [[unlikely]]
      FailOverBudget();
    used_ += bytes;
  }
  // The room to give a vector of `capacity` elements of `each` bytes that
  // must hold `need`: twice as much, but no more than the rest of the input
  // can fill (each element takes a byte of it at least) nor than the budget
  // has left. Charged while the old block is still counted, as both live
  // until the elements have moved; then the old block is let go if it is
  // large enough to go back to the system (smaller ones stay in the process
  // for the allocator to hand out again, and stay counted).
  size_t Grow(size_t capacity, size_t need, size_t each) {
    size_t room = std::min(std::max(need, capacity * 2), need + Left());
    const size_t left = budget_ - used_;
    if (VectorCost(room, each) > left) {
      if (VectorCost(need, each) > left) [[unlikely]]
        FailOverBudget();
      room = std::max(need, (left - 32) / each);
    }
    used_ += VectorCost(room, each);
    if (VectorCost(capacity, each) >= kReturnedBlockBytes) used_ -= VectorCost(capacity, each);
    return room;
  }
  // Grows `vec` to hold `extra` more elements.
  template <typename T>
  void Reserve(std::vector<T>& vec, size_t extra) {
    size_t need = vec.size() + extra;
    if (need <= vec.capacity()) return;
    vec.reserve(Grow(vec.capacity(), need, sizeof(T)));
  }

  // ---- input ----

  size_t Left() const { return size_ - pos_; }
  const unsigned char* Take(size_t n, const char* what) {
    if (n > Left()) [[unlikely]]
      FailPastEnd(n, what);
    const unsigned char* p = in_ + pos_;
    pos_ += n;
    return p;
  }
  // Kept out of line, so that Take stays small enough to inline everywhere.
  [[noreturn, gnu::cold, gnu::noinline]] void FailPastEnd(size_t n, const char* what) const {
    Fail(std::string(what) + " of " + std::to_string(n) + " bytes runs past the end of input (" +
         std::to_string(Left()) + " left)");
  }
  uint32_t ReadU8() { return *Take(1, "argument"); }
  uint32_t ReadU16() {
    const unsigned char* p = Take(2, "argument");
    return p[0] | (uint32_t{p[1]} << 8);
  }
  uint32_t ReadU32() {
    const unsigned char* p = Take(4, "argument");
    return p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
  }
  // One text line of the argument, without its LF and a CR before it.
  std::string_view Line() {
    const void* nl = std::memchr(in_ + pos_, '\n', Left());
    if (nl == nullptr) Fail("argument line runs past the end of input (no line feed)");
    size_t end = static_cast<const unsigned char*>(nl) - in_;
    std::string_view line(reinterpret_cast<const char*>(in_ + pos_), end - pos_);
    pos_ = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
  }

  // ---- stack ----

  size_t Fence() const { return marks_.empty() ? 0 : marks_.back(); }
  // Values are taken by reference and moved once, into their stack slot: a
  // Value's move visits its variant twice (move, then reset of the source).
  void Push(Value&& value, uint32_t depth) {
    if (stack_.size() == stack_.capacity()) Reserve(stack_, 1);
    stack_.emplace_back(std::move(value), depth);
  }
  // Pushes a newly made scalar, charging its text (slots are charged as the
  // stack grows).
  void PushNew(Value&& value) {
    Charge(PayloadCost(value));
    Push(std::move(value), 0);
  }
  void PushContainer(Value&& value, uint32_t depth, size_t cost) {
    CheckDepth(depth);
    Charge(cost);
    Push(std::move(value), depth);
  }
  void NeedItems(size_t n) const {
    if (stack_.size() - Fence() < n) [[unlikely]]
      FailUnderflow();
  }
  [[noreturn, gnu::cold, gnu::noinline]] void FailUnderflow() const { Fail("stack underflow"); }
  Item Pop() {
    NeedItems(1);
    Item item = std::move(stack_.back());
    stack_.pop_back();
    return item;
  }
  // Removes the innermost MARK; returns the stack position it stood at.
  size_t PopMark() {
    if (marks_.empty()) Fail("no MARK before it");
    size_t mark = marks_.back();
    marks_.pop_back();
    return mark;
  }
  void CheckDepth(uint32_t depth) const {
    if (depth > kMaxNesting) [[unlikely]]
      FailTooDeep();
  }
  [[noreturn, gnu::cold, gnu::noinline]] void FailTooDeep() const {
    Fail("containers nested deeper than " + std::to_string(kMaxNesting) + " levels");
  }

  // ---- building objects ----

  // Every check comes before the first item is moved off the stack, so a
  // refusal leaves the stack whole for Dismantle.

  // The deepest nesting of the items from stack position `from` to the top.
  uint32_t ItemsDepth(size_t from) const {
    uint32_t depth = 0;
    for (size_t i = from; i < stack_.size(); ++i) depth = std::max(depth, stack_[i].depth);
    return depth;
  }
  // The items from stack position `from` to the top, moved into a vector
  // (their places stay on the stack).
  ValueVector TakeItems(size_t from) {
    ValueVector items;
    items.reserve(stack_.size() - from);
    for (size_t i = from; i < stack_.size(); ++i) items.push_back(std::move(stack_[i].value));
    return items;
  }
  void BuildSequence(size_t from, bool tuple) {
    uint32_t depth = ItemsDepth(from) + 1;
    CheckDepth(depth);
    const size_t n = stack_.size() - from;
    Charge(tuple ? TupleCost(n) : kListCost + VectorCost(n, sizeof(Value)));
    Value sequence = tuple ? Value::TupleOf(stack_.size() - from,
                                            [&](size_t i) { return std::move(stack_[from + i].value); })
                           : Value::List(TakeItems(from));
    stack_.erase(stack_.begin() + static_cast<std::ptrdiff_t>(from), stack_.end());
    Push(std::move(sequence), depth);
  }
  void AppendItems(size_t target, size_t from) {
    Item& list = stack_[target];
    if (!list.value.IsList()) Fail(std::string("target is ") + KindName(list.value) + ", not a list");
    uint32_t depth = std::max(list.depth, ItemsDepth(from) + 1);
    CheckDepth(depth);
    ValueVector& items = list.value.MutableItems();
    size_t n = stack_.size() - from;
    if (items.size() + n > items.capacity())
      items.reserve(Grow(items.capacity(), items.size() + n, sizeof(Value)));
    for (size_t i = from; i < stack_.size(); ++i) items.push_back(std::move(stack_[i].value));
    list.depth = depth;
    stack_.erase(stack_.begin() + static_cast<std::ptrdiff_t>(from), stack_.end());
  }
  void SetItems(size_t target, size_t from) {
    if ((stack_.size() - from) % 2 != 0) Fail("odd number of items for the dictionary");
    Item& dict = stack_[target];
    if (!dict.value.IsDict()) Fail(std::string("target is ") + KindName(dict.value) + ", not a dictionary");
    uint32_t depth = std::max(dict.depth, ItemsDepth(from) + 1);
    CheckDepth(depth);
    size_t n = (stack_.size() - from) / 2;
    for (size_t i = from; i < stack_.size(); i += 2) CheckHashable(stack_[i].value);
    DictData& data = dict.value.MutableDict();
    if (data.size() + n > data.capacity())
      data.Reserve(Grow(data.capacity(), data.size() + n, kDictSlotBytes));
    for (size_t i = from; i < stack_.size(); i += 2)
      data.Set(std::move(stack_[i].value), std::move(stack_[i + 1].value));
    dict.depth = depth;
    stack_.erase(stack_.begin() + static_cast<std::ptrdiff_t>(from), stack_.end());
  }
  // Dictionary keys must be hashable as in Python: no lists or dictionaries,
  // also not inside a tuple. A key is hashed and compared whole on every
  // insertion, so a tuple key is kept small: a stream cannot make each
  // insertion walk a huge shared tuple.
  void CheckHashable(const Value& key) {
    if (!IsContainer(key)) return;
    std::vector<const Value*> todo{&key};
    size_t walked = 0;
    while (!todo.empty()) {
      const Value* v = todo.back();
      todo.pop_back();
      if (IsMutableContainer(*v))
        Fail(std::string("unhashable dictionary key (") + KindName(*v) + ")");
      if (++walked > kMaxKeyValues)
        Fail("dictionary key of more than " + std::to_string(kMaxKeyValues) + " values");
      if (v->IsTuple())
        for (const Value& item : v->Items()) todo.push_back(&item);
    }
  }

  // ---- memo ----

  // A memo slot names an object of objects_ (kAbsent when empty). Texts are
  // shared by their copies, so memoising and fetching one copies no bytes.
  void Put(uint64_t index) {
    NeedItems(1);
    if (index >= memo_.size()) {
      if (index >= (budget_ - used_) / sizeof(uint32_t)) FailOverBudgetMemo(index);
      Reserve(memo_, index + 1 - memo_.size());
      if (index == memo_.size()) {
        memo_.push_back(kAbsent);  // the usual case: the next index
      } else {
        memo_.resize(index + 1, kAbsent);
      }
    }
    if (memo_[index] != kAbsent) {  // a slot set again: its object is replaced
      objects_[memo_[index]] = stack_.back();
      return;
    }
    if (objects_.size() == objects_.capacity()) Reserve(objects_, 1);
    if (objects_.size() >= kAbsent) FailOverBudgetMemo(index);
    objects_.push_back(stack_.back());
    memo_[index] = static_cast<uint32_t>(objects_.size() - 1);
  }
  [[noreturn]] void FailOverBudgetMemo(uint64_t index) const {
    Fail("memo index " + std::to_string(index) + " needs more memory than " +
         std::to_string(kMemoryFactor) + " times the input size allows");
  }
  void Get(uint64_t index) {
    if (index >= memo_.size() || memo_[index] == kAbsent)
      Fail("memo has no entry " + std::to_string(index));
    PushCopy(objects_[memo_[index]]);
  }
  // Pushes another handle to `item`'s object (GET, DUP). A list or dict held
  // twice may later be changed through one handle, so the nesting and self-
  // containment of the result are checked once at the end.
  void PushCopy(const Item& item) {
    if (IsMutableContainer(item.value)) {
      shared_ = true;
      // Kept until the end, so that a cycle through it is found (and broken)
      // even when the stream drops every other handle (POP, a replaced
      // dictionary value): every cycle passes through a container fetched
      // again.
      if (copied_.empty() || copied_.back().ContainerId() != item.value.ContainerId()) {
        if (copied_.size() == copied_.capacity()) Reserve(copied_, 1);
        copied_.push_back(item.value);
      }
    }
    Push(Value(item.value), item.depth);
  }
  uint64_t LineIndex() {
    std::string_view line = Line();
    uint64_t index = 0;
    auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), index);
    if (ec == std::errc::result_out_of_range) return UINT64_MAX;
    if (line.empty() || ec != std::errc() || end != line.data() + line.size())
      Fail("memo index is not a number");
    return index;
  }

  // ---- scalars ----

  void PushBytes(const unsigned char* p, size_t n) {
    Charge(TextCost(n));
    Push(Value::Bytes(std::string_view(reinterpret_cast<const char*>(p), n)), 0);
  }
  void PushUtf8(const unsigned char* p, size_t n) {
    std::string_view s(reinterpret_cast<const char*>(p), n);
    if (!IsValidUtf8(s)) Fail("text is not valid UTF-8");
    Charge(TextCost(n));
    Push(Value::Text(s), 0);
  }
  void PushIntText(std::string_view digits_text, bool long_form) {
    std::string_view t = digits_text;
    if (long_form && !t.empty() && t.back() == 'L') t.remove_suffix(1);
    std::string_view digits = t;
    if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) digits.remove_prefix(1);
    if (digits.size() > kMaxIntDigits) {
      Fail("integer of " + std::to_string(digits.size()) + " digits exceeds the limit of " +
           std::to_string(kMaxIntDigits) + " digits");
    }
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
      Fail("not a decimal integer: '" + std::string(digits_text.substr(0, 40)) + "'");
    bool negative = t[0] == '-';
    PushNew(Value::IntFromDecimal((negative ? "-" : "") + std::string(digits)));
  }
  void PushBinaryLong(size_t n) {
    // 1786 bytes hold about 4300 decimal digits; the exact digit count is
    // checked after the (quadratic) conversion, which this bound keeps small.
    if (n > kMaxIntDigits * 10 / 24 + 8) {
      Fail("integer of " + std::to_string(n) + " bytes exceeds the limit of " +
           std::to_string(kMaxIntDigits) + " digits");
    }
    const unsigned char* p = Take(n, "integer");
    std::string decimal = TwosComplementToDecimal(std::string_view(reinterpret_cast<const char*>(p), n));
    if (decimal.size() - (decimal[0] == '-') > kMaxIntDigits)
      Fail("integer exceeds the limit of " + std::to_string(kMaxIntDigits) + " digits");
    PushNew(Value::IntFromDecimal(decimal));
  }
  void PushFloatText(std::string_view text) {
    std::string_view t = text;
    if (!t.empty() && t[0] == '+') t.remove_prefix(1);
    double d = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), d);
    // Out-of-range texts become inf or 0, as Python's float() makes them
    // (ParseDecimal, which no C locale can make stop at the point).
    if (ec == std::errc::result_out_of_range) {
      d = ParseDecimal(t).value_or(0.0);
    } else if (ec != std::errc() || end != t.data() + t.size() || t.empty()) {
      Fail("not a float: '" + std::string(text.substr(0, 40)) + "'");
    }
    PushNew(Value::Float(d));
  }
  void PushBinFloat() {
    const unsigned char* p = Take(8, "argument");
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits = (bits << 8) | p[i];
    double d;
    std::memcpy(&d, &bits, sizeof d);
    PushNew(Value::Float(d));
  }
  void PushQuotedString(std::string_view line) {
    if (line.size() < 2 || line.front() != line.back() || (line[0] != '\'' && line[0] != '"'))
      Fail("argument is not a quoted string");
    std::string out;
    std::string problem = DecodeStringEscape(line.substr(1, line.size() - 2), out);
    if (!problem.empty()) Fail(problem);
    PushNew(Value::Bytes(std::move(out)));
  }
  void PushRawUnicode(std::string_view line) {
    std::string out;
    std::string problem = DecodeRawUnicodeEscape(line, out);
    if (!problem.empty()) Fail(problem);
    PushNew(Value::Text(std::move(out)));
  }

  // ---- the two calls CPython 3 writes byte texts with ----

  void Global() {
    std::string module(Line());
    std::string name(Line());
    bool builtins = module == "__builtin__" || module == "builtins";
    if (module == "_codecs" && name == "encode") {
      saw_global_ = true;
      if (encode_marker_.IsNull()) encode_marker_ = Value::Tuple({});
      Push(Value(encode_marker_), 1);
    } else if (builtins && name == "bytes") {
      saw_global_ = true;
      if (bytes_marker_.IsNull()) bytes_marker_ = Value::Tuple({});
      Push(Value(bytes_marker_), 1);
    } else {
      Fail("refused '" + DisplayText(module.substr(0, 80)) + " " + DisplayText(name.substr(0, 80)) +
           "': the reader imports nothing");
    }
  }
  void Reduce() {
    NeedItems(2);
    Item args = Pop();
    Item callable = Pop();
    const void* id = callable.value.ContainerId();
    if (id != nullptr && id == encode_marker_.ContainerId()) {
      const std::span<const Value> a =
          args.value.IsTuple() ? args.value.Items() : std::span<const Value>();
      if (a.size() != 2 || !a[0].IsText() || !a[1].IsText() || a[1].AsString() != "latin1")
        Fail("_codecs.encode is read only as encode(text, 'latin1')");
      std::string bytes;
      if (!Utf8ToLatin1(a[0].AsString(), bytes))
        Fail("_codecs.encode text has characters above U+00FF");
      PushNew(Value::Bytes(std::move(bytes)));
    } else if (id != nullptr && id == bytes_marker_.ContainerId()) {
      if (!args.value.IsTuple() || !args.value.Items().empty())
        Fail("bytes is read only as bytes() with no arguments");
      PushNew(Value::Bytes(""));
    } else {
      Fail("refused: the reader calls nothing but _codecs.encode(text, 'latin1') and bytes()");
    }
  }

  // ---- the loop ----

  Value Loop() {
    for (;;) {
      if (pos_ >= size_) [[unlikely]] {
        op_offset_ = pos_;
        throw DecodeError("stream ends without STOP", "", pos_);
      }
      op_offset_ = pos_;
      op_ = in_[pos_++];
      switch (op_) {
        case kMark:
          if (marks_.size() == marks_.capacity()) Reserve(marks_, 1);
          marks_.push_back(stack_.size());
          break;
        case kStop:
          return Stop();
        case kPop:
          if (!marks_.empty() && marks_.back() == stack_.size()) {
            marks_.pop_back();  // a POP right after MARK drops the mark, as CPython does
          } else {
            Pop();
          }
          break;
        case kPopMark:
          stack_.erase(stack_.begin() + static_cast<std::ptrdiff_t>(PopMark()), stack_.end());
          break;
        case kDup:
          NeedItems(1);
          PushCopy(Item(stack_.back()));
          break;
        case kNone: PushNew(Value()); break;
        case kNewTrue: PushNew(Value::Bool(true)); break;
        case kNewFalse: PushNew(Value::Bool(false)); break;
        case kInt: {
          std::string_view line = Line();
          if (line == "01" || line == "00") {
            PushNew(Value::Bool(line == "01"));
          } else {
            PushIntText(line, false);
          }
          break;
        }
        case kBinInt: PushNew(Value::Int(static_cast<int32_t>(ReadU32()))); break;
        case kBinInt1: PushNew(Value::Int(ReadU8())); break;
        case kBinInt2: PushNew(Value::Int(ReadU16())); break;
        case kLong: PushIntText(Line(), true); break;
        case kLong1: PushBinaryLong(ReadU8()); break;
        case kLong4: {
          int32_t n = static_cast<int32_t>(ReadU32());
          if (n < 0) Fail("negative length");
          PushBinaryLong(static_cast<size_t>(n));
          break;
        }
        case kFloat: PushFloatText(Line()); break;
        case kBinFloat: PushBinFloat(); break;
        case kString: PushQuotedString(Line()); break;
        case kBinString: {
          int32_t n = static_cast<int32_t>(ReadU32());
          if (n < 0) Fail("negative length");
          PushBytes(Take(static_cast<size_t>(n), "declared length"), static_cast<size_t>(n));
          break;
        }
        case kShortBinString: {
          size_t n = ReadU8();
          PushBytes(Take(n, "declared length"), n);
          break;
        }
        case kUnicode: PushRawUnicode(Line()); break;
        case kBinUnicode: {
          size_t n = ReadU32();
          PushUtf8(Take(n, "declared length"), n);
          break;
        }
        case kEmptyTuple: PushContainer(Value::Tuple({}), 1, TupleCost(0)); break;
        case kTuple1:
        case kTuple2:
        case kTuple3: {
          size_t n = op_ - kTuple1 + 1;
          NeedItems(n);
          BuildSequence(stack_.size() - n, true);
          break;
        }
        case kTuple: BuildSequence(PopMark(), true); break;
        case kEmptyList: PushContainer(Value::List({}), 1, kListCost); break;
        case kList: BuildSequence(PopMark(), false); break;
        case kEmptyDict: PushContainer(Value::NewDict(), 1, kDictCost); break;
        case kDict: {
          size_t mark = PopMark();
          Value dict = Value::NewDict();
          Charge(kDictCost);
          if (stack_.size() == stack_.capacity()) Reserve(stack_, 1);
          stack_.insert(stack_.begin() + static_cast<std::ptrdiff_t>(mark), Item{std::move(dict), 1});
          SetItems(mark, mark + 1);
          break;
        }
        case kAppend:
          NeedItems(2);
          AppendItems(stack_.size() - 2, stack_.size() - 1);
          break;
        case kAppends: {
          size_t mark = PopMark();
          if (mark == 0 || mark <= Fence()) Fail("stack underflow (no list before the MARK)");
          AppendItems(mark - 1, mark);
          break;
        }
        case kSetItem:
          NeedItems(3);
          SetItems(stack_.size() - 3, stack_.size() - 2);
          break;
        case kSetItems: {
          size_t mark = PopMark();
          if (mark == 0 || mark <= Fence()) Fail("stack underflow (no dictionary before the MARK)");
          SetItems(mark - 1, mark);
          break;
        }
        case kPut: Put(LineIndex()); break;
        case kBinPut: Put(ReadU8()); break;
        case kLongBinPut: Put(ReadU32()); break;
        case kGet: Get(LineIndex()); break;
        case kBinGet: Get(ReadU8()); break;
        case kLongBinGet: Get(ReadU32()); break;
        case kProto: {
          uint32_t proto = ReadU8();
          if (proto > 2) Fail("protocol " + std::to_string(proto) + " is not read (only 0 to 2)");
          break;
        }
        case kGlobal: Global(); break;
        case kReduce: Reduce(); break;
        default:
          if (IsLaterProtocolOpcode(op_)) Fail("refused: an opcode of protocol 3 or later");
          Fail("refused: the reader builds plain data only");
      }
    }
  }

  Value Stop() {
    result_ = Pop().value;
    if (shared_ || saw_global_) Validate();
    objects_.clear();
    stack_.clear();
    copied_.clear();
    return std::move(result_);
  }

  // ---- the final check of a stream that shared a list or dictionary ----

  // Walks the result, then whatever else the memo and stack hold and every
  // container fetched again, once per container: refuses a container that
  // holds itself (also one the stream has dropped), nesting deeper than
  // kMaxNesting, and a GLOBAL left in the result instead of being called.
  void Validate() {
    std::unordered_map<const void*, uint32_t> depth_of;  // kAbsent while on the path
    Walk(result_, true, depth_of);
    for (const Item& item : objects_) Walk(item.value, false, depth_of);
    for (const Item& item : stack_) Walk(item.value, false, depth_of);
    for (const Value& value : copied_) Walk(value, false, depth_of);
  }
  void Walk(const Value& root, bool in_result, std::unordered_map<const void*, uint32_t>& depth_of) {
    if (!IsContainer(root) || depth_of.count(root.ContainerId())) return;
    struct Frame {
      const Value* value;
      size_t next;
      uint32_t depth;
    };
    std::vector<Frame> path;
    auto enter = [&](const Value& v) {
      const void* id = v.ContainerId();
      if (in_result && (id == encode_marker_.ContainerId() || id == bytes_marker_.ContainerId()))
        Fail("a GLOBAL is left in the object instead of being called by REDUCE");
      auto [it, fresh] = depth_of.try_emplace(id, kAbsent);
      if (!fresh) {
        if (it->second == kAbsent) Fail("the object contains itself");
        return it->second;
      }
      Charge(kWalkedCost);
      if (path.size() >= kMaxNesting) CheckDepth(kMaxNesting + 1);
      path.push_back(Frame{&v, 0, 1});
      return kAbsent;
    };
    enter(root);
    while (!path.empty()) {
      Frame& frame = path.back();
      const Value& v = *frame.value;
      size_t count = v.IsDict() ? 2 * v.Dict().size() : v.Items().size();
      if (frame.next == count) {
        uint32_t depth = frame.depth;
        depth_of[v.ContainerId()] = depth;
        path.pop_back();
        if (!path.empty()) path.back().depth = std::max(path.back().depth, depth + 1);
        CheckDepth(depth);
        continue;
      }
      size_t i = frame.next++;
      const Value& child = v.IsDict() ? (i % 2 == 0 ? v.Dict().items()[i / 2].first
                                                     : v.Dict().items()[i / 2].second)
                                      : v.Items()[i];
      if (!IsContainer(child)) continue;
      size_t parent = path.size() - 1;
      uint32_t known = enter(child);  // may grow `path`
      if (known != kAbsent) path[parent].depth = std::max(path[parent].depth, known + 1);
    }
  }

  const unsigned char* in_;
  size_t size_;
  size_t pos_ = 0;
  size_t budget_;
  size_t used_ = 0;
  size_t op_offset_ = 0;
  unsigned char op_ = 0;
  std::vector<Item> stack_;
  std::vector<size_t> marks_;
  std::vector<uint32_t> memo_;  // index into objects_, or kAbsent
  std::vector<Item> objects_;  // memoised objects
  std::vector<Value> copied_;  // lists and dicts fetched again (GET, DUP)
  Value result_;
  bool shared_ = false;      // a list or dict was fetched again (GET, DUP)
  bool saw_global_ = false;  // one of the markers below was pushed
  // Stand-ins for the two callables, told apart by their identity; made when
  // the stream first names one (null until then, and never a container's id).
  Value encode_marker_;
  Value bytes_marker_;
};

}  // namespace

Value Decode(std::string_view bytes) { return Reader(bytes).Run(); }

Value DecodeFile(const std::string& path) {
  std::string bytes = platform::Fs().ReadFile(path, platform::FileKind::kPickle);
  try {
    return Decode(bytes);
  } catch (const DecodeError& e) {
    throw DecodeError(e.problem(), e.opcode(), e.offset(), path);
  }
}

}  // namespace velmora::pickle
