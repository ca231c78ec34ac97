// The benchmark tasks by name (see harness.h for the protocol), grouped by
// the module they measure.
#pragma once

#include <map>
#include <string>

#include "harness.h"

namespace velmora::bench {

using TaskTable = std::map<std::string, Task>;

// Every task of velmora-bench.
TaskTable AllTasks();

// ini-parse, ini-resolve: the INI store's reader on a file's bytes.
void AddIniTasks(TaskTable& tasks);
// index-decode, index-load, index-encode: the client index file.
void AddIndexTasks(TaskTable& tasks);
// scan: the client scan and index rebuild of a data directory.
void AddScanTasks(TaskTable& tasks);
// schema-load: the settings dictionary of a schema and its page files.
void AddSchemaTasks(TaskTable& tasks);

}  // namespace velmora::bench
