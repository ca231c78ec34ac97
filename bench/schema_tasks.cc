// The settings dictionary: PrefsDict over a schema and its page files, every
// page file read into typed values.
//
// The benchmark's generated schema (INPUT/schema.p2.pickle) spells its
// preference names with underscores and uses the Python peer's type names
// ("int", "bool", "str", "path"). Our stores read an underscore in a page
// file as a space and know the types "integer", "boolean" and "string", so
// with the schema as generated every line would be skipped and every page
// file rewritten. The task therefore runs on a copy made before timing: the
// same schema with spaces in its names and our type names (written as a
// protocol 2 stream again), and the page files copied unchanged.
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>

#include "pickle/pickle.h"
#include "platform/file_system.h"
#include "prefs/prefs_dict.h"
#include "tasks.h"

namespace velmora::bench {

namespace {

constexpr char kSchemaFile[] = "schema.p2.pickle";

Value SameKind(const Value& text, std::string s) {
  return text.IsBytes() ? Value::Bytes(std::move(s)) : Value::Text(std::move(s));
}

// A preference name with its underscores as spaces.
Value Spaced(const Value& name) {
  if (!name.IsString()) return name;
  std::string s = name.AsString();
  for (char& c : s)
    if (c == '_') c = ' ';
  return SameKind(name, std::move(s));
}

Value SpacedNames(const Value& names) {
  if (!names.IsSequence()) return names;
  ValueVector out;
  for (const Value& n : names.Items()) out.push_back(Spaced(n));
  return names.IsTuple() ? Value::Tuple(std::move(out)) : Value::List(std::move(out));
}

// A dictionary keyed by preference names, each value mapped by `f`.
template <typename F>
Value SpacedKeys(const Value& dict, F f) {
  if (!dict.IsDict()) return dict;
  Value out = Value::NewDict();
  for (const auto& [name, v] : dict.Dict().items()) out.DictSet(Spaced(name), f(v));
  return out;
}

Value OurEntry(const Value& entry) {
  static const std::map<std::string, std::string> kTypes = {
      {"int", "integer"}, {"bool", "boolean"}, {"str", "string"}, {"path", "string"}};
  if (!entry.IsSequence() || entry.Items().empty() || !entry.Items()[0].IsString()) return entry;
  ValueVector fields = entry.Items();
  auto it = kTypes.find(fields[0].AsString());
  if (it != kTypes.end()) fields[0] = SameKind(fields[0], it->second);
  return Value::Tuple(std::move(fields));
}

// The generated schema in our vocabulary (see the top of this file).
Value OurSchema(const Value& schema) {
  Value out = Value::NewDict();
  auto same = [](const Value& v) { return v; };
  for (const auto& [key, page] : schema.Dict().items()) {
    if (!page.IsSequence() || page.Items().size() < 5) {
      out.DictSet(key, page);
      continue;
    }
    ValueVector f = page.Items();
    f[2] = SpacedNames(f[2]);
    f[3] = SpacedKeys(f[3], same);
    f[4] = SpacedKeys(f[4], OurEntry);
    if (f.size() > 5) f[5] = SpacedNames(f[5]);
    if (f.size() > 6) f[6] = SpacedKeys(f[6], same);
    out.DictSet(key, Value::Tuple(std::move(f)));
  }
  return out;
}

std::shared_ptr<ScratchDir> PrepareCopy(const std::filesystem::path& input) {
  auto dir = std::make_shared<ScratchDir>();
  Value schema = pickle::DecodeFile((input / kSchemaFile).string());
  platform::WriteWholeFile((dir->path() / kSchemaFile).string(),
                           pickle::EncodeProtocol2(OurSchema(schema)));
  std::filesystem::copy(input / "prefs", dir->path() / "prefs");
  return dir;
}

uint64_t Checksum(const Value& settings) {
  uint64_t h = settings.Dict().size();
  for (const auto& [name, value] : settings.Dict().items())
    h = Fold(h, name.AsString().size() * 31 + static_cast<uint64_t>(value.kind()));
  return h;
}

Iteration LoadSchema(const std::string& input) {
  std::shared_ptr<ScratchDir> dir = PrepareCopy(input);
  auto base = std::make_shared<const std::string>(dir->path().string());
  return [dir, base]() -> uint64_t {
    std::optional<Value> settings =
        prefs::PrefsDict(kSchemaFile, *base + "/prefs", 1, Value(), *base);
    if (!settings) throw std::runtime_error("the schema cannot be read");
    return Checksum(*settings);
  };
}

}  // namespace

void AddSchemaTasks(TaskTable& tasks) { tasks["schema-load"] = LoadSchema; }

}  // namespace velmora::bench
