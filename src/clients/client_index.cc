#include "clients/client_index.h"

#include <algorithm>
#include <bit>

#include "clients/error.h"
#include "common/text.h"
#include "pickle/index_table.h"

namespace velmora::clients {

namespace {

uint32_t HashOf(std::string_view code) {
  uint64_t h = std::hash<std::string_view>()(code);
  return static_cast<uint32_t>(h ^ (h >> 32));
}

void Place(std::vector<uint64_t>& slots, uint32_t hash, size_t position) {
  const size_t mask = slots.size() - 1;
  size_t slot = hash & mask;
  while (slots[slot] != 0) slot = (slot + 1) & mask;
  slots[slot] = (static_cast<uint64_t>(hash) << 32) | (position + 1);
}

}  // namespace

size_t ClientIndex::Position(std::string_view code, uint32_t hash) const {
  if (items_.empty()) return 0;
  if (slots_.empty()) Rehash(std::bit_ceil(std::max<size_t>(16, 4 * items_.size())));
  const size_t mask = slots_.size() - 1;
  for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    uint64_t entry = slots_[slot];
    if (entry == 0) return items_.size();
    size_t at = (entry & 0xFFFFFFFFu) - 1;
    if ((entry >> 32) == hash && items_[at].first == code) return at;
  }
}

void ClientIndex::Rehash(size_t slot_count) const {
  slots_.assign(slot_count, 0);
  for (size_t i = 0; i < items_.size(); ++i) Place(slots_, HashOf(items_[i].first), i);
}

void ClientIndex::Append(std::string code, ClientRecord record, uint32_t hash) {
  items_.emplace_back(std::move(code), std::move(record));
  if (slots_.empty()) return;  // built on the next lookup
  // At most half the slots in use keeps the probes short.
  if (2 * items_.size() > slots_.size()) {
    Rehash(std::bit_ceil(std::max<size_t>(16, 4 * items_.size())));
    return;
  }
  Place(slots_, hash, items_.size() - 1);
}

void ClientIndex::Set(std::string code, ClientRecord record) {
  uint32_t hash = HashOf(code);
  if (size_t at = Position(code, hash); at < items_.size()) {
    items_[at].second = std::move(record);
    return;
  }
  Append(std::move(code), std::move(record), hash);
}

const ClientRecord* ClientIndex::Find(std::string_view code) const {
  size_t at = Position(code, HashOf(code));
  return at < items_.size() ? &items_[at].second : nullptr;
}

void ClientIndex::Reserve(size_t n) {
  items_.reserve(n);
  if (!slots_.empty() && 2 * n > slots_.size()) Rehash(std::bit_ceil(std::max<size_t>(16, 2 * n)));
}

std::string EncodeClientIndex(const ClientIndex& index) {
  pickle::IndexTable table;
  std::vector<std::string_view> classes;
  for (const auto& [code, record] : index) {
    classes.assign(record.plist.begin(), record.plist.end());
    table.Set(code, record.id, record.full, record.guid, classes);
  }
  return pickle::EncodeIndex(table);
}

ClientIndex DecodeClientIndex(std::string bytes) {
  pickle::IndexTable table = pickle::DecodeIndex(std::move(bytes));
  ClientIndex index;
  index.Reserve(table.size());
  for (size_t i = 0; i < table.size(); ++i) {
    ClientRecord record{std::string(table.Id(i)), std::string(table.Full(i)),
                        std::string(table.Guid(i)), {}};
    record.plist.reserve(table.ClassCount(i));
    for (size_t k = 0; k < table.ClassCount(i); ++k) record.plist.emplace_back(table.ClassCode(i, k));
    // The table's keys are distinct already.
    index.items_.emplace_back(std::string(table.Key(i)), std::move(record));
  }
  return index;
}

Value IndexToValue(const ClientIndex& index) {
  Value dict = Value::NewDict();
  DictData& data = dict.MutableDict();
  data.Reserve(index.size());
  for (const auto& [code, record] : index) {
    ValueVector plist;
    plist.reserve(record.plist.size());
    for (const std::string& cls : record.plist) plist.push_back(Value::Bytes(cls));
    data.AppendNew(Value::Bytes(code),
                   Value::Tuple({Value::Bytes(record.id), Value::Bytes(record.full),
                                 Value::Bytes(record.guid), Value::List(std::move(plist))}));
  }
  return dict;
}

namespace {

[[noreturn]] void Refuse(size_t entry, const std::string& problem) {
  throw Error("Not a client index: entry " + std::to_string(entry + 1) + " " + problem);
}

const std::string& TextOf(const Value& v, size_t entry, const char* what) {
  if (!v.IsString()) Refuse(entry, std::string("has a ") + what + " that is not a text");
  return v.AsString();
}

}  // namespace

ClientIndex IndexFromValue(const Value& value) {
  if (!value.IsDict()) throw Error("Not a client index: the file holds no dictionary");
  ClientIndex index;
  const auto& items = value.Dict().items();
  index.Reserve(items.size());
  for (size_t n = 0; n < items.size(); ++n) {
    const auto& [key, record] = items[n];
    const std::string& code = TextOf(key, n, "key");
    if (!record.IsSequence() || record.Items().size() != 4)
      Refuse(n, "(" + DisplayText(code) + ") is not a record of four fields");
    const ValueVector& fields = record.Items();
    ClientRecord r;
    r.id = TextOf(fields[0], n, "code name");
    r.full = TextOf(fields[1], n, "full name");
    r.guid = TextOf(fields[2], n, "GUID");
    if (!fields[3].IsSequence()) Refuse(n, "(" + DisplayText(code) + ") has no list of classes");
    for (const Value& cls : fields[3].Items()) r.plist.push_back(TextOf(cls, n, "class code"));
    index.Set(code, std::move(r));
  }
  return index;
}

}  // namespace velmora::clients
