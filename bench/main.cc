// velmora-bench TASK INPUT N: measures one task of the shared modules by the
// protocol of harness.h. Exit 2 for an unknown task, 1 for a failure.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <string>

#include "harness.h"
#include "common/version.h"
#include "platform/system.h"
#include "tasks.h"

int main(int argc, char** argv) {
  using namespace velmora::bench;
  // The programs' allocator set-up, so that what is measured is what they run.
  velmora::platform::SetUpAllocator();
  // Standard output passes bytes unchanged on Windows too (no LF -> CR LF).
  velmora::platform::ProgramArguments(argc, argv);
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::printf("Usage: velmora-bench TASK INPUT N\n"
                "Measures one task of the shared modules N times over INPUT (see the\n"
                "README's Benchmarks section).\n"
                "Tasks:");
    for (const auto& [name, task] : AllTasks()) std::printf(" %s", name.c_str());
    std::printf("\n");
    return 0;
  }
  if (argc == 2 && std::string(argv[1]) == "--version") {
    std::printf("velmora-bench %s\n", std::string(velmora::kVersion).c_str());
    return 0;
  }
  if (argc != 4) {
    std::fprintf(stderr, "usage: velmora-bench TASK INPUT N\n");
    return 2;
  }
  const std::map<std::string, Task> tasks = AllTasks();
  auto it = tasks.find(argv[1]);
  if (it == tasks.end()) {
    std::fprintf(stderr, "velmora-bench: unknown task %s\n", argv[1]);
    return 2;
  }
  char* end = nullptr;
  long n = std::strtol(argv[3], &end, 10);
  if (*argv[3] == '\0' || *end != '\0' || n < 1) {
    std::fprintf(stderr, "velmora-bench: N must be a positive whole number\n");
    return 2;
  }
  try {
    Iteration iteration = it->second(argv[2]);
    return Measure(iteration, n);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velmora-bench: %s: %s\n", argv[1], e.what());
    return 1;
  }
}
