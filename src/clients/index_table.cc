// The client index table and its fast reader. The fast reader follows the
// shape of an index stream opcode by opcode and gives up (returns false) at
// the first thing it does not expect; Decode then takes the general reader's
// way, which either decodes the stream or refuses it with its error. So the
// fast reader never has to explain a refusal, only to be exact when it
// succeeds.
#include "clients/index_table.h"

#include <algorithm>

#include "pickle/opcode_cursor.h"

namespace velmora::clients {

using pickle::DecodeError;

// ---- the table ----

std::optional<size_t> IndexTable::Find(std::string_view key) const { return Find(key, HashBytes(key)); }

std::optional<size_t> IndexTable::Find(std::string_view key, uint32_t hash) const {
  return index_.Find(hash, [&](size_t at) { return Key(at) == key; });
}

void IndexTable::SetRecord(const Record& record, uint32_t hash) {
  if (std::optional<size_t> existing = Find(View(record.key), hash)) {
    Record& old = records_[*existing];
    Span key_span = old.key;
    old = record;
    old.key = key_span;
    return;
  }
  records_.push_back(record);
  index_.Insert(hash, records_.size() - 1);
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
  SetRecord(record, HashBytes(key));
}

Value IndexTable::ToValue() const {
  Value dict = Value::NewDict();
  DictData& data = dict.MutableDict();
  data.Reserve(size());
  for (size_t i = 0; i < size(); ++i) {
    ValueVector codes;
    codes.reserve(ClassCount(i));
    for (size_t k = 0; k < ClassCount(i); ++k) codes.push_back(Value::Bytes(std::string(ClassCode(i, k))));
    Value fields[] = {Value::Bytes(std::string(Id(i))), Value::Bytes(std::string(Full(i))),
                      Value::Bytes(std::string(Guid(i))), Value::List(std::move(codes))};
    Value record = Value::TupleOf(std::size(fields), [&](size_t f) { return std::move(fields[f]); });
    data.AppendNew(Value::Bytes(std::string(Key(i))), std::move(record));
  }
  return dict;
}

std::string IndexTable::Encode() const {
  pickle::IndexWriter writer(size());
  std::vector<std::string_view> codes;
  for (size_t i = 0; i < size(); ++i) {
    codes.clear();
    for (size_t k = 0; k < ClassCount(i); ++k) codes.push_back(ClassCode(i, k));
    writer.Add(Key(i), Id(i), Full(i), Guid(i), codes);
  }
  return writer.Finish();
}

namespace {

[[noreturn]] void NotAnIndex(const std::string& where, const std::string& problem) {
  throw DecodeError("not a client index: " + where + problem, "", SIZE_MAX);
}

// The longest text a record field may hold: a code name, full name, GUID or
// class code is far shorter. A longer one makes the index damaged (it is
// rebuilt), since a stream can share one long text among every record
// through its memo and so make each copy of it cost the whole text.
constexpr size_t kMaxFieldBytes = 4096;

void CheckFieldSize(size_t size, const std::string& where, const char* field) {
  if (size > kMaxFieldBytes)
    NotAnIndex(where, std::string(field) + " of " + std::to_string(size) + " bytes is longer than the " +
                          std::to_string(kMaxFieldBytes) + " a record field may hold");
}

std::string_view NeedText(const Value& v, const std::string& where, const char* field) {
  if (!v.IsString()) NotAnIndex(where, std::string(field) + " is not a text");
  CheckFieldSize(v.AsString().size(), where, field);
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
    const std::span<const Value> f = record.Items();
    if (!f[3].IsSequence()) NotAnIndex(where, "protocol classes are not a sequence");
    std::vector<std::string_view> classes;
    for (const Value& c : f[3].Items()) classes.push_back(NeedText(c, where, "protocol class"));
    table.Set(code, NeedText(f[0], where, "id"), NeedText(f[1], where, "full name"),
              NeedText(f[2], where, "guid"), classes);
  }
  return table;
}

void IndexTable::CheckFieldSizes() const {
  for (size_t n = 0; n < records_.size(); ++n) {
    const Record& r = records_[n];
    if (std::max({r.key.length, r.id.length, r.full.length, r.guid.length}) <= kMaxFieldBytes) {
      bool classes_fit = true;
      for (uint32_t k = 0; k < r.class_count; ++k) classes_fit &= classes_[r.first_class + k].length <= kMaxFieldBytes;
      if (classes_fit) continue;
    }
    const std::string where = "entry " + std::to_string(n) + ": ";
    CheckFieldSize(r.key.length, where, "key");
    CheckFieldSize(r.id.length, where, "id");
    CheckFieldSize(r.full.length, where, "full name");
    CheckFieldSize(r.guid.length, where, "guid");
    for (uint32_t k = 0; k < r.class_count; ++k)
      CheckFieldSize(classes_[r.first_class + k].length, where, "protocol class");
  }
}

// ---- the fast reader ----

class FastIndexReader {
 public:
  explicit FastIndexReader(IndexTable& table) : table_(table), cursor_(table.base_) {}

  // Reads the whole stream into the table; false when it is not of the
  // expected form (the table is then incomplete).
  bool Run() {
    // An entry takes 50 to 100 bytes. Reserving for the most entries the
    // input can hold saves regrowing (and copying) the big arrays; reserved
    // pages that stay unused cost no memory.
    size_t size = table_.base_.size();
    table_.records_.reserve(size / 48);
    table_.classes_.reserve(size / 32);
    table_.index_.Reserve(size / 128);  // touched all over: no more than needed
    memo_.reserve(size / 12);
    if (cursor_.Peek() == pickle::kProto) {
      std::optional<unsigned> protocol = cursor_.TakeProto();
      if (!protocol || *protocol > 2) return false;
    }
    if (!cursor_.Take(pickle::kEmptyDict) || !Puts(kNotText)) return false;
    for (;;) {
      int op = cursor_.Peek();
      if (op == pickle::kStop) return true;
      if (cursor_.Take(pickle::kMark)) {
        while (!cursor_.Take(pickle::kSetItems))
          if (!Entry()) return false;
      } else if (!Entry() || !cursor_.Take(pickle::kSetItem)) {
        return false;
      }
    }
  }

 private:
  using Span = IndexTable::Span;
  // A memo slot holds the stream offset of the opcode that wrote a text
  // (a text is read again from there), or:
  static constexpr uint32_t kNotText = UINT32_MAX;  // a container
  static constexpr uint32_t kEmptySlot = UINT32_MAX - 1;

  Span SpanOf(std::string_view text) const {
    return Span{static_cast<uint32_t>(text.data() - table_.base_.data()), static_cast<uint32_t>(text.size())};
  }

  // BINPUT/LONG_BINPUT after an object: stores `value` under each index.
  bool Puts(uint32_t value) {
    while (std::optional<uint32_t> index = cursor_.TakePut()) {
      if (*index == memo_.size()) {
        memo_.push_back(value);
      } else if (*index < memo_.size()) {
        memo_[*index] = value;
      } else {
        // Picklers number the memo from 0 up, one index per PUT of at least
        // two bytes; anything sparser goes the general way, which budgets
        // its memory.
        if (*index > table_.base_.size() / 2) return false;
        memo_.resize(*index + 1, kEmptySlot);
        memo_[*index] = value;
      }
    }
    return true;
  }
  // A byte text, written out or fetched from the memo.
  bool Text(Span& text) {
    if (std::optional<uint32_t> index = cursor_.TakeGet()) {
      if (*index >= memo_.size() || memo_[*index] >= kEmptySlot) return false;
      const uint32_t at = memo_[*index];
      pickle::OpcodeCursor again(table_.base_.substr(at));
      text = SpanOf(*again.TakeByteString());
      return Puts(at);
    }
    const uint32_t at = static_cast<uint32_t>(cursor_.offset());
    std::optional<std::string_view> bytes = cursor_.TakeByteString();
    if (!bytes) return false;
    text = SpanOf(*bytes);
    return Puts(at);
  }
  // key, then MARK id full guid plist TUPLE.
  bool Entry() {
    IndexTable::Record record;
    if (!Text(record.key)) return false;
    // The index slot is a likely cache miss: ask for it while the record is read.
    const uint32_t hash = HashBytes(table_.View(record.key));
    table_.index_.Prefetch(hash);
    if (!cursor_.Take(pickle::kMark) || !Text(record.id) || !Text(record.full) || !Text(record.guid) ||
        !Classes(record) || !cursor_.Take(pickle::kTuple) || !Puts(kNotText))
      return false;
    table_.SetRecord(record, hash);
    return true;
  }
  // EMPTY_LIST, then per batch a code and APPEND, or MARK codes APPENDS.
  bool Classes(IndexTable::Record& record) {
    if (!cursor_.Take(pickle::kEmptyList) || !Puts(kNotText)) return false;
    std::vector<Span>& classes = table_.classes_;
    record.first_class = static_cast<uint32_t>(classes.size());
    Span code;
    while (cursor_.Peek() != pickle::kTuple) {
      if (cursor_.Take(pickle::kMark)) {
        while (!cursor_.Take(pickle::kAppends)) {
          if (!Text(code)) return false;
          classes.push_back(code);
        }
      } else {
        if (!Text(code) || !cursor_.Take(pickle::kAppend)) return false;
        classes.push_back(code);
      }
    }
    record.class_count = static_cast<uint32_t>(classes.size() - record.first_class);
    return true;
  }

  IndexTable& table_;
  pickle::OpcodeCursor cursor_;
  std::vector<uint32_t> memo_;
};

IndexTable IndexTable::Decode(std::shared_ptr<const std::string> bytes) {
  if (bytes->size() >= UINT32_MAX - 2)
    throw DecodeError("client index of " + std::to_string(bytes->size()) + " bytes is too large", "",
                      SIZE_MAX);
  {
    IndexTable table;
    table.stream_ = bytes;
    table.base_ = *bytes;
    if (FastIndexReader(table).Run()) {
      table.CheckFieldSizes();
      return table;
    }
  }
  return FromValue(pickle::Decode(*bytes));
}

IndexTable IndexTable::Decode(std::string bytes) {
  return Decode(std::make_shared<const std::string>(std::move(bytes)));
}

}  // namespace velmora::clients
