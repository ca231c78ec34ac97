// The client scan: NewClientIndexNeeded with the flag set on a data
// directory given as a host path, without a busy window. Each iteration
// lists every client, reads every client file, looks for stage files in the
// class directories and writes INPUT/Clients.index.
#include <sys/stat.h>

#include <memory>

#include "clients/store.h"
#include "tasks.h"

namespace velmora::bench {

namespace {

Iteration Scan(const std::string& input) {
  auto edict = std::make_shared<clients::Edict>(Value::NewDict());
  edict->DictSet(Value::Text("DATAPATH"), Value::Text(input));
  auto index_file = std::make_shared<const std::string>(input + "/" +
                                                        std::string(clients::kIndexFileName));
  return [edict, index_file]() -> uint64_t {
    clients::NewClientIndexNeeded(clients::BusyFactory(), *edict, true);
    struct stat st;
    if (::stat(index_file->c_str(), &st) != 0) throw std::runtime_error("no index written");
    return static_cast<uint64_t>(st.st_size);
  };
}

}  // namespace

void AddScanTasks(TaskTable& tasks) { tasks["scan"] = Scan; }

}  // namespace velmora::bench
