// The client index table and its fast reader. The fast reader follows the
// shape of an index stream opcode by opcode and gives up (returns false) at
// the first thing it does not expect; DecodeIndex then takes the general
// reader's way, which either decodes the stream or refuses it with its error.
// So the fast reader never has to explain a refusal, only to be exact when it
// succeeds.
#include "pickle/index_table.h"

#include <cstring>

#include "pickle/internal/opcodes.h"

namespace velmora::pickle {

using namespace internal;

// ---- the table ----

namespace {

// A quick hash for short keys (client code names are a few bytes): eight
// bytes at a time, mixed by multiplication.
uint32_t KeyHash(std::string_view key) {
  const char* p = key.data();
  size_t n = key.size();
  uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
  while (n >= 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    h = (h ^ w) * 0xBF58476D1CE4E5B9ull;
    h ^= h >> 29;
    p += 8;
    n -= 8;
  }
  if (n > 0) {
    uint64_t w = 0;
    std::memcpy(&w, p, n);
    h = (h ^ w) * 0x94D049BB133111EBull;
  }
  h ^= h >> 31;
  return static_cast<uint32_t>((h * 0x9E3779B97F4A7C15ull) >> 32);
}

}  // namespace

size_t IndexTable::Probe(std::string_view key, uint32_t hash) const {
  size_t mask = slots_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    uint64_t slot = slots_[i];
    if (slot == 0) return i;
    if ((slot >> 32) == hash && Key((slot & 0xFFFFFFFFu) - 1) == key) return i;
  }
}

void IndexTable::GrowIndex() {
  if ((records_.size() + 1) * 2 > slots_.size()) ReserveIndex(records_.size() + 1);
}

void IndexTable::ReserveIndex(size_t entries) {
  size_t size = 64;
  while (size < entries * 2) size *= 2;
  if (size <= slots_.size()) return;
  std::vector<uint64_t> old = std::move(slots_);
  slots_.assign(size, 0);
  size_t mask = slots_.size() - 1;
  for (uint64_t slot : old) {
    if (slot == 0) continue;
    size_t i = (slot >> 32) & mask;
    while (slots_[i] != 0) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

std::optional<size_t> IndexTable::Find(std::string_view key) const {
  if (slots_.empty()) return std::nullopt;
  uint64_t slot = slots_[Probe(key, KeyHash(key))];
  if (slot == 0) return std::nullopt;
  return (slot & 0xFFFFFFFFu) - 1;
}

void IndexTable::SetRecord(const Record& record) { SetRecord(record, KeyHash(View(record.key))); }

void IndexTable::PrefetchSlot(uint32_t hash) {
  GrowIndex();
  __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
}

void IndexTable::SetRecord(const Record& record, uint32_t hash) {
  GrowIndex();
  std::string_view key = View(record.key);
  size_t i = Probe(key, hash);
  if (slots_[i] != 0) {
    Record& old = records_[(slots_[i] & 0xFFFFFFFFu) - 1];
    Span key_span = old.key;
    old = record;
    old.key = key_span;
    return;
  }
  records_.push_back(record);
  slots_[i] = (static_cast<uint64_t>(hash) << 32) | records_.size();
}

IndexTable::Span IndexTable::Keep(std::string_view text) {
  if (base_.size() + texts_.size() + text.size() > UINT32_MAX)
    throw DecodeError("client index texts exceed 4 GB", "", SIZE_MAX);
  Span span{static_cast<uint32_t>(base_.size() + texts_.size()), static_cast<uint32_t>(text.size())};
  texts_ += text;
  return span;
}

void IndexTable::Set(std::string_view key, std::string_view id, std::string_view full,
                     std::string_view guid, const std::vector<std::string_view>& classes) {
  Record record;
  record.key = Keep(key);
  record.id = Keep(id);
  record.full = Keep(full);
  record.guid = Keep(guid);
  record.first_class = static_cast<uint32_t>(classes_.size());
  record.class_count = static_cast<uint32_t>(classes.size());
  for (std::string_view code : classes) classes_.push_back(Keep(code));
  SetRecord(record);
}

Value IndexTable::ToValue() const {
  Value dict = Value::NewDict();
  DictData& data = dict.MutableDict();
  data.Reserve(size());
  for (size_t i = 0; i < size(); ++i) {
    ValueVector codes;
    codes.reserve(ClassCount(i));
    for (size_t k = 0; k < ClassCount(i); ++k) codes.push_back(Value::Bytes(std::string(ClassCode(i, k))));
    Value record = Value::Tuple({Value::Bytes(std::string(Id(i))), Value::Bytes(std::string(Full(i))),
                                 Value::Bytes(std::string(Guid(i))), Value::List(std::move(codes))});
    data.AppendNew(Value::Bytes(std::string(Key(i))), std::move(record));
  }
  return dict;
}

namespace {

[[noreturn]] void NotAnIndex(const std::string& where, const std::string& problem) {
  throw DecodeError("not a client index: " + where + problem, "", SIZE_MAX);
}

std::string_view NeedText(const Value& v, const std::string& where, const char* field) {
  if (!v.IsString()) NotAnIndex(where, std::string(field) + " is not a text");
  return v.AsString();
}

}  // namespace

IndexTable IndexTable::FromValue(const Value& index) {
  if (!index.IsDict()) NotAnIndex("", "the object is not a dictionary");
  IndexTable table;
  const auto& items = index.Dict().items();
  for (size_t n = 0; n < items.size(); ++n) {
    const auto& [key, record] = items[n];
    std::string where = "entry " + std::to_string(n) + ": ";
    std::string_view code = NeedText(key, where, "key");
    if (!record.IsSequence() || record.Items().size() != 4)
      NotAnIndex(where, "record is not a sequence of four fields");
    const ValueVector& f = record.Items();
    if (!f[3].IsSequence()) NotAnIndex(where, "protocol classes are not a sequence");
    std::vector<std::string_view> classes;
    for (const Value& c : f[3].Items()) classes.push_back(NeedText(c, where, "protocol class"));
    table.Set(code, NeedText(f[0], where, "id"), NeedText(f[1], where, "full name"),
              NeedText(f[2], where, "guid"), classes);
  }
  return table;
}

// ---- the fast reader ----

class FastIndexReader {
 public:
  explicit FastIndexReader(IndexTable& table)
      : table_(table),
        begin_(reinterpret_cast<const unsigned char*>(table.base_.data())),
        p_(begin_),
        end_(begin_ + table.base_.size()) {}

  // Reads the whole stream into the table; false when it is not of the
  // expected form (the table is then incomplete).
  bool Run() {
    // An entry takes 50 to 100 bytes. Reserving for the most entries the
    // input can hold saves regrowing (and copying) the big arrays; reserved
    // pages that stay unused cost no memory.
    size_t size = static_cast<size_t>(end_ - begin_);
    table_.records_.reserve(size / 48);
    table_.classes_.reserve(size / 32);
    table_.ReserveIndex(size / 128);  // touched all over: no more than needed
    memo_.reserve(size / 12);
    if (Peek() == kProto) {
      if (end_ - p_ < 2 || p_[1] > 2) return false;
      p_ += 2;
    }
    if (!Expect(kEmptyDict) || !Puts(kNotText)) return false;
    for (;;) {
      int op = Peek();
      if (op == kStop) return true;
      if (op == kMark) {
        ++p_;
        while (Peek() != kSetItems)
          if (!Entry()) return false;
        ++p_;
      } else if (!Entry() || !Expect(kSetItem)) {
        return false;
      }
    }
  }

 private:
  using Span = IndexTable::Span;
  // A memo slot holds the input offset of the opcode that wrote a text, or:
  static constexpr uint32_t kNotText = UINT32_MAX;  // a container
  static constexpr uint32_t kEmptySlot = UINT32_MAX - 1;

  static uint32_t Le32(const unsigned char* p) {
    return p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
  }
  int Peek() const { return p_ < end_ ? *p_ : -1; }
  bool Expect(unsigned char op) {
    if (Peek() != op) return false;
    ++p_;
    return true;
  }

  // BINPUT/LONG_BINPUT after an object: stores `value` under each index.
  bool Puts(uint32_t value) {
    while (p_ < end_) {
      uint32_t index;
      if (*p_ == kBinPut) {
        if (end_ - p_ < 2) return false;
        index = p_[1];
        p_ += 2;
      } else if (*p_ == kLongBinPut) {
        if (end_ - p_ < 5) return false;
        index = Le32(p_ + 1);
        p_ += 5;
      } else {
        break;
      }
      if (index == memo_.size()) {
        memo_.push_back(value);
      } else if (index < memo_.size()) {
        memo_[index] = value;
      } else {
        // Picklers number the memo from 0 up, one index per PUT of at least
        // two bytes; anything sparser goes the general way, which budgets
        // its memory.
        if (index > static_cast<size_t>(end_ - begin_) / 2) return false;
        memo_.resize(index + 1, kEmptySlot);
        memo_[index] = value;
      }
    }
    return true;
  }
  // The text written by the SHORT_BINSTRING or BINSTRING opcode at `op`;
  // false when it is another opcode or runs past the end.
  bool TextAt(const unsigned char* op, Span& text, const unsigned char*& after) const {
    uint32_t n;
    const unsigned char* start;
    if (*op == kShortBinString) {
      if (end_ - op < 2) return false;
      n = op[1];
      start = op + 2;
    } else if (*op == kBinString) {
      if (end_ - op < 5) return false;
      n = Le32(op + 1);
      if (n > INT32_MAX) return false;
      start = op + 5;
    } else {
      return false;
    }
    if (static_cast<size_t>(end_ - start) < n) return false;
    text = Span{static_cast<uint32_t>(start - begin_), n};
    after = start + n;
    return true;
  }
  // A byte text, written out or fetched from the memo.
  bool Text(Span& text) {
    if (p_ >= end_) return false;
    const unsigned char* op = p_;
    if (*op == kBinGet || *op == kLongBinGet) {
      bool small = *op == kBinGet;
      if (end_ - op < (small ? 2 : 5)) return false;
      uint32_t index = small ? op[1] : Le32(op + 1);
      p_ += small ? 2 : 5;
      if (index >= memo_.size() || memo_[index] >= kEmptySlot) return false;
      uint32_t at = memo_[index];
      const unsigned char* unused;
      TextAt(begin_ + at, text, unused);
      return Puts(at);
    }
    if (!TextAt(op, text, p_)) return false;
    return Puts(static_cast<uint32_t>(op - begin_));
  }
  // key, then MARK id full guid plist TUPLE.
  bool Entry() {
    IndexTable::Record record;
    if (!Text(record.key)) return false;
    // The index slot is a likely cache miss: ask for it while the record is read.
    uint32_t hash = KeyHash(table_.View(record.key));
    table_.PrefetchSlot(hash);
    if (!Expect(kMark) || !Text(record.id) || !Text(record.full) || !Text(record.guid) ||
        !Classes(record) || !Expect(kTuple) || !Puts(kNotText))
      return false;
    table_.SetRecord(record, hash);
    return true;
  }
  // EMPTY_LIST, then per batch a code and APPEND, or MARK codes APPENDS.
  bool Classes(IndexTable::Record& record) {
    if (!Expect(kEmptyList) || !Puts(kNotText)) return false;
    std::vector<Span>& classes = table_.classes_;
    record.first_class = static_cast<uint32_t>(classes.size());
    Span code;
    for (;;) {
      int op = Peek();
      if (op == kTuple) break;
      if (op == kMark) {
        ++p_;
        while (Peek() != kAppends) {
          if (!Text(code)) return false;
          classes.push_back(code);
        }
        ++p_;
      } else {
        if (!Text(code) || !Expect(kAppend)) return false;
        classes.push_back(code);
      }
    }
    record.class_count = static_cast<uint32_t>(classes.size() - record.first_class);
    return true;
  }

  IndexTable& table_;
  const unsigned char* begin_;
  const unsigned char* p_;
  const unsigned char* end_;
  std::vector<uint32_t> memo_;
};

IndexTable DecodeIndex(std::shared_ptr<const std::string> bytes) {
  if (bytes->size() >= UINT32_MAX - 2)
    throw DecodeError("client index of " + std::to_string(bytes->size()) + " bytes is too large", "",
                      SIZE_MAX);
  {
    IndexTable table;
    table.stream_ = bytes;
    table.base_ = *bytes;
    if (FastIndexReader(table).Run()) return table;
  }
  return IndexTable::FromValue(Decode(*bytes));
}

IndexTable DecodeIndex(std::string bytes) {
  return DecodeIndex(std::make_shared<const std::string>(std::move(bytes)));
}

}  // namespace velmora::pickle
