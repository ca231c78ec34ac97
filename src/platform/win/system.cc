// Operating-system services on Windows (system.h).
#include "platform/system.h"

#include <windows.h>
// After windows.h, which it needs.
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <ctime>

#include "platform/internal/host.h"
#include "platform/internal/utf16.h"

namespace velmora::platform {

// The registry holds the preference stores on Windows.
std::optional<std::string> DefaultPreferenceFile(std::string_view) { return std::nullopt; }

// The system heap stays as it is.
unsigned AvailableProcessors() {
  DWORD_PTR process = 0, system = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system) || process == 0) return 1;
  unsigned count = 0;
  for (; process != 0; process &= process - 1) ++count;
  return count;
}

void SetUpAllocator() {}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::vector<std::string> out;
  for (int i = 1; i < count; ++i)
    out.push_back(internal::Utf8FromUtf16(reinterpret_cast<const char16_t*>(wide[i])));
  LocalFree(wide);
  return out;
}

std::tm internal::LocalTime(std::time_t when) {
  std::tm tm{};
  localtime_s(&tm, &when);
  return tm;
}

}  // namespace velmora::platform
