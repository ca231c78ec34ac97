// The Windows side of cli_run.h: programs started with CreateProcessW, their
// arguments quoted so that the C runtime's parser gives them back as they
// were, their output caught in files. Included by cli_run.h only.
#pragma once

#include <windows.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/host_files.h"

namespace velmora::testing {

inline std::wstring WideText(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  return wide;
}

// One argument as CommandLineToArgvW and the C runtime read it back.
inline std::wstring QuotedArgument(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled and the quote escaped.
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out.push_back(c);
  }
  out.append(backslashes * 2, L'\\');
  out.push_back(L'"');
  return out;
}

inline std::wstring CommandLine(const std::vector<std::string>& argv) {
  if (argv.empty()) throw std::invalid_argument("no program to run");
  std::wstring line;
  for (const std::string& a : argv) {
    if (!line.empty()) line.push_back(L' ');
    line += QuotedArgument(WideText(a));
  }
  return line;
}

// A handle the started program inherits, or INVALID_HANDLE_VALUE.
inline HANDLE InheritableFile(const std::filesystem::path& path) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return CreateFileW(path.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Starts the command line with the given standard handles; false when it
// cannot start.
inline bool StartProcess(const std::vector<std::string>& argv, HANDLE out, HANDLE err, PROCESS_INFORMATION& pi) {
  std::wstring line = CommandLine(argv);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = out;
  si.hStdError = err;
  return CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi) != 0;
}

// True when `name` (or `name`.exe) is a file in one of PATH's folders.
inline bool OnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string_view rest = path != nullptr ? path : "";
  while (!rest.empty()) {
    size_t semicolon = rest.find(';');
    std::filesystem::path dir(std::string(rest.substr(0, semicolon)));
    rest = semicolon == std::string_view::npos ? "" : rest.substr(semicolon + 1);
    std::error_code ec;
    if (!dir.empty() && (std::filesystem::is_regular_file(dir / name, ec) ||
                         std::filesystem::is_regular_file(dir / (name + ".exe"), ec)))
      return true;
  }
  return false;
}

// Runs argv[0] with the rest of argv to its end, as on POSIX.
inline CliRun RunProgram(const std::vector<std::string>& argv) {
  const std::filesystem::path dir = MakeTempFolder("velmora-run");
  CliRun run;
  {
    HANDLE out = InheritableFile(dir / "out");
    HANDLE err = InheritableFile(dir / "err");
    PROCESS_INFORMATION pi{};
    if (out != INVALID_HANDLE_VALUE && err != INVALID_HANDLE_VALUE && StartProcess(argv, out, err, pi)) {
      WaitForSingleObject(pi.hProcess, INFINITE);
      DWORD code = 0;
      if (GetExitCodeProcess(pi.hProcess, &code)) run.status = static_cast<int>(code);
      CloseHandle(pi.hThread);
      CloseHandle(pi.hProcess);
    } else {
      run.err = argv.empty() ? "no program" : argv[0] + ": cannot run: Windows error " + std::to_string(GetLastError());
    }
    if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
    if (err != INVALID_HANDLE_VALUE) CloseHandle(err);
  }
  if (run.status >= 0 || run.err.empty()) {
    run.out = ReadHostFile(dir / "out");
    run.err = ReadHostFile(dir / "err");
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return run;
}

// A program that runs beside the test, as on POSIX; when the object goes,
// the program is ended if it still runs.
class ChildProcess {
 public:
  enum Output { kInheritOutput, kPipeOutput };

  explicit ChildProcess(const std::vector<std::string>& argv, Output output = kInheritOutput) {
    HANDLE write_end = GetStdHandle(STD_OUTPUT_HANDLE);
    if (output == kPipeOutput) {
      SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
      if (!CreatePipe(&output_, &write_end, &inherit, 0)) return;
      SetHandleInformation(output_, HANDLE_FLAG_INHERIT, 0);
    }
    started_ = StartProcess(argv, write_end, GetStdHandle(STD_ERROR_HANDLE), pi_);
    if (output == kPipeOutput) CloseHandle(write_end);
  }
  ~ChildProcess() {
    if (started_) {
      if (!ended_) {
        TerminateProcess(pi_.hProcess, 1);
        WaitForSingleObject(pi_.hProcess, INFINITE);
      }
      CloseHandle(pi_.hThread);
      CloseHandle(pi_.hProcess);
    }
    if (output_ != nullptr) CloseHandle(output_);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return started_; }

  std::string ReadLine() {
    std::string line;
    char c;
    DWORD n = 0;
    while (output_ != nullptr && ReadFile(output_, &c, 1, &n, nullptr) && n == 1 && c != '\n') line += c;
    return line;
  }

  int Wait(int seconds) {
    if (!started_ || ended_) return -1;
    if (WaitForSingleObject(pi_.hProcess, static_cast<DWORD>(seconds) * 1000) != WAIT_OBJECT_0) return -1;
    ended_ = true;
    DWORD code = 0;
    return GetExitCodeProcess(pi_.hProcess, &code) ? static_cast<int>(code) : -1;
  }

  // Whether the program is still running (without waiting).
  bool Running() {
    if (!started_ || ended_) return false;
    if (WaitForSingleObject(pi_.hProcess, 0) == WAIT_OBJECT_0) ended_ = true;
    return !ended_;
  }

 private:
  PROCESS_INFORMATION pi_{};
  bool started_ = false;
  bool ended_ = false;
  HANDLE output_ = nullptr;
};

}  // namespace velmora::testing
