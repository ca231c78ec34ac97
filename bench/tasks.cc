/*
 * Gathers every group's tasks into one map for main's lookup by name.
 */
#include "tasks.h"

namespace velmora::bench {

TaskTable AllTasks() {
  TaskTable tasks;
  AddIniTasks(tasks);
  AddIndexTasks(tasks);
  AddScanTasks(tasks);
  AddSchemaTasks(tasks);
  return tasks;
}

}  // namespace velmora::bench
