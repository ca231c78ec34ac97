// INI reading: LoadConfigString on a file's bytes, the DEFAULT merge and the
// %(name)s expansion included. The reader has no cheaper mode, so ini-parse
// and ini-resolve run the same code.
#include <memory>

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
    return h;
  };
}

}  // namespace

void AddIniTasks(TaskTable& tasks) {
  tasks["ini-parse"] = ReadIni;
  tasks["ini-resolve"] = ReadIni;
}

}  // namespace velmora::bench
