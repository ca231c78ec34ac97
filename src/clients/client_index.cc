#include "clients/client_index.h"

#include "clients/error.h"
#include "common/text.h"

namespace velmora::clients {

void ClientIndex::Set(std::string code, ClientRecord record) {
  if (auto it = positions_.find(code); it != positions_.end()) {
    items_[it->second].second = std::move(record);
    return;
  }
  positions_.emplace(code, items_.size());
  items_.emplace_back(std::move(code), std::move(record));
}

const ClientRecord* ClientIndex::Find(std::string_view code) const {
  auto it = positions_.find(code);
  return it == positions_.end() ? nullptr : &items_[it->second].second;
}

void ClientIndex::Reserve(size_t n) {
  items_.reserve(n);
  positions_.reserve(n);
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
