// The settings dictionary: PrefsDict over the generated schema
// (INPUT/schema.p2.pickle) and its page files (INPUT/prefs/), every page file
// read into typed values.
#include <memory>
#include <stdexcept>

#include "prefs/prefs_dict.h"
#include "tasks.h"

namespace velmora::bench {

namespace {

constexpr char kSchemaFile[] = "schema.p2.pickle";

uint64_t Checksum(const Value& settings) {
  uint64_t h = settings.Dict().size();
  for (const auto& [name, value] : settings.Dict().items())
    h = Fold(h, name.AsString().size() * 31 + static_cast<uint64_t>(value.kind()));
  return h;
}

Iteration LoadSchema(const std::string& input) {
  auto base = std::make_shared<const std::string>(input);
  return [base]() -> uint64_t {
    std::optional<Value> settings =
        prefs::PrefsDict(kSchemaFile, *base + "/prefs", 1, Value(), *base);
    if (!settings) throw std::runtime_error("the schema cannot be read");
    return Checksum(*settings);
  };
}

}  // namespace

void AddSchemaTasks(TaskTable& tasks) { tasks["schema-load"] = LoadSchema; }

}  // namespace velmora::bench
