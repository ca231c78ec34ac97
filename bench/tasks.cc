#include "tasks.h"

namespace velmora::bench {

std::map<std::string, Task> AllTasks() {
  std::map<std::string, Task> tasks;
  return tasks;
}

}  // namespace velmora::bench
