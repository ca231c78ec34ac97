// INI reading: LoadConfigString on a file's bytes, the DEFAULT merge and the
// %(name)s expansion included. The reader has no cheaper mode, so ini-parse
// and ini-resolve run the same code.
#include <memory>
#include <stdexcept>

#include "inistore/ini.h"
#include "tasks.h"

namespace velmora::bench {

namespace {

Iteration ReadIni(const std::string& input) {
  auto text = std::make_shared<const std::string>(ReadInput(input));
  return [text]() -> uint64_t {
    ConfigDict dict = ini::LoadConfigString(*text);
    uint64_t h = dict.size();
    for (const auto& [key, value] : dict) h = Fold(h, key.size() * 31 + value.size());
    // A reader looks keys up: one lookup, so that a dictionary which builds
    // its lookup table late pays for it here.
    if (!dict.empty() && dict.Find(dict.items().back().first) == nullptr)
      throw std::runtime_error("a key of the dictionary is not found");
    return h;
  };
}

}  // namespace

void AddIniTasks(TaskTable& tasks) {
  tasks["ini-parse"] = ReadIni;
  tasks["ini-resolve"] = ReadIni;
}

}  // namespace velmora::bench
