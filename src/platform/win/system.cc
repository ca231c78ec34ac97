// Operating-system services on Windows (system.h).
#include "platform/system.h"

#include <windows.h>
// After windows.h, which it needs.
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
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

namespace {

UINT console_output_cp = 0;

void RestoreConsoleOutputCp() { SetConsoleOutputCP(console_output_cp); }

bool IsConsole(DWORD which) {
  DWORD mode = 0;
  HANDLE handle = GetStdHandle(which);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

// A program of the Windows subsystem has no standard handles of its own;
// started from a console (--help, --version), it writes to that console.
void UseParentConsoleWhenNoOutput() {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out != nullptr && out != INVALID_HANDLE_VALUE) return;
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
  std::freopen("CONOUT$", "w", stdout);
  std::freopen("CONOUT$", "w", stderr);
}

}  // namespace

void ShowSystemMessage(std::string_view title, std::string_view message) {
  const std::u16string wide_title = internal::Utf16FromUtf8(title);
  const std::u16string wide_message = internal::Utf16FromUtf8(message);
  MessageBoxW(nullptr, reinterpret_cast<const wchar_t*>(wide_message.c_str()),
              reinterpret_cast<const wchar_t*>(wide_title.c_str()), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  UseParentConsoleWhenNoOutput();
  // Text written to a console is UTF-8, as everywhere else; redirected
  // output is bytes either way.
  if ((IsConsole(STD_OUTPUT_HANDLE) || IsConsole(STD_ERROR_HANDLE)) && console_output_cp == 0) {
    console_output_cp = GetConsoleOutputCP();
    if (console_output_cp != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) std::atexit(RestoreConsoleOutputCp);
  }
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
