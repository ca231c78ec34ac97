// The benchmark tasks by name (see harness.h for the protocol).
#pragma once

#include <map>
#include <string>

#include "harness.h"

namespace velmora::bench {

std::map<std::string, Task> AllTasks();

}  // namespace velmora::bench
