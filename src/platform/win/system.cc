// Operating-system services on Windows (system.h).
#include "platform/system.h"

#include <ctime>

#include "platform/internal/host.h"

namespace velmora::platform {

// The registry holds the preference stores on Windows.
std::optional<std::string> DefaultPreferenceFile(std::string_view) { return std::nullopt; }

// The system heap stays as it is.
void SetUpAllocator() {}

std::tm internal::LocalTime(std::time_t when) {
  std::tm tm{};
  localtime_s(&tm, &when);
  return tm;
}

}  // namespace velmora::platform
