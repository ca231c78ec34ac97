// Operating-system services on POSIX hosts (system.h).
#include "platform/system.h"

#include <algorithm>
#include <ctime>
#include <thread>

#ifdef __GLIBC__
#include <malloc.h>
#endif
#ifdef __linux__
#include <sched.h>
#endif

#include "platform/file_error.h"
#include "platform/file_system.h"
#include "platform/internal/host.h"

namespace velmora::platform {

std::optional<std::string> DefaultPreferenceFile(std::string_view class_name) {
  std::optional<std::string> home = Fs().HomeDirectory();
  if (!home || home->empty())
    throw FileError("", 0,
                    "HOME is not set, so the preference file ." + std::string(class_name) +
                        " has no place");
  std::string file = std::move(*home);
  // The check above rules out an empty home, so back() has a character to look at. With class name
  // "Foo", "/home/u" gives "/home/u/.Foo" and "/" gives "/.Foo".
  if (file.back() != '/') file += '/';
  file += '.';
  file += class_name;
  return file;
}

unsigned AvailableProcessors() {
#ifdef __linux__
  cpu_set_t set;
  CPU_ZERO(&set);
  // Counts the processors this thread may run on, so a process pinned to 2 of 16 gets 2. A failed
  // call falls through to the count below.
  if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
    return static_cast<unsigned>(CPU_COUNT(&set));
#endif
  // hardware_concurrency() may return 0 when it cannot tell; the result is at least 1.
  return std::max(1u, std::thread::hardware_concurrency());
}

void SetUpAllocator() {
#ifdef __GLIBC__
  constexpr int kKeptBytes = 32 << 20;  // the largest threshold glibc takes
  // Setting a threshold also stops glibc from adjusting it as blocks are freed.
  mallopt(M_MMAP_THRESHOLD, kKeptBytes);
  mallopt(M_TRIM_THRESHOLD, kKeptBytes);
#endif
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  // Skips the program name; an argc of 0 gives an empty list.
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

std::tm internal::LocalTime(std::time_t when) {
  std::tm tm{};
  localtime_r(&when, &tm);
  return tm;
}

// No box without a toolkit here; the caller's line on stderr stands.
void ShowSystemMessage(std::string_view, std::string_view) {}

}  // namespace velmora::platform
