// Fault loops for the tests of every rewrite: an operation runs again and
// again under the fault-injecting file system, with one fault armed at the
// first call, then the second, and so on, until a run completes without
// meeting its fault; and that for every kind of fault:
//   fail once and fail from then on, each with EIO, ENOSPC and EACCES;
//   a short write (half the bytes, then ENOSPC); a crash (that call and every
//   later one stop without touching the disk).
// After each run that met its fault the test looks at the files (`check`),
// then may run the operation again without faults and look again
// (`recover`): the place to check that nothing stale is left behind.
//
//   int tried = testing::RunFaultLoop("client file write", {
//       .setup = [&] { ... old files ... },
//       .op = [&] { WriteClientFile(client, edict); return true; },
//       .check = [&](const testing::FaultRun& run) { ... old or new ... },
//       .recover = [&] { ... op again, no stale files ... }});
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/faulty_file_system.h"
#include "platform/file_system.h"

namespace velmora::testing {

struct FaultKind {
  platform::FaultyFileSystem::Mode mode;
  int error_number;
  const char* name;
};

inline const std::vector<FaultKind>& AllFaultKinds() {
  using Mode = platform::FaultyFileSystem::Mode;
  static const std::vector<FaultKind> kinds = {
      {Mode::kFailOnce, EIO, "fail once EIO"},
      {Mode::kFailOnce, ENOSPC, "fail once ENOSPC"},
      {Mode::kFailOnce, EACCES, "fail once EACCES"},
      {Mode::kFailFromOn, EIO, "fail from then on EIO"},
      {Mode::kFailFromOn, ENOSPC, "fail from then on ENOSPC"},
      {Mode::kFailFromOn, EACCES, "fail from then on EACCES"},
      {Mode::kShortWrite, ENOSPC, "short write"},
      {Mode::kCrash, 0, "crash"},
  };
  return kinds;
}

// One run that met its fault.
struct FaultRun {
  const FaultKind& kind;
  int call;               // the call the fault was armed at (1 = first)
  bool reported_success;  // op returned true without throwing
  bool crashed;           // op stopped with SimulatedCrash
  std::string error;      // what() of the FileError it threw, if any
};

struct FaultLoop {
  // Puts the files in their starting state before every run.
  std::function<void()> setup;
  // The operation; returns false when it reports failure by its result
  // (WriteConfig's -3, say). FileError and SimulatedCrash count as failure;
  // any other exception fails the test.
  std::function<bool()> op;
  // Looks at the files after a run that met its fault (real file system).
  std::function<void(const FaultRun&)> check;
  // Optional: runs after `check`, without faults (typically the operation
  // again, then a look for stale sibling files).
  std::function<void()> recover;
};

// Runs `loop` for every fault kind and returns how many fault points were
// tried (runs that met their fault); prints "<name>: N fault points tried".
// The run that meets no fault must report success.
inline int RunFaultLoop(const std::string& name, const FaultLoop& loop) {
  constexpr int kMaxCalls = 100000;  // a runaway operation is a failure, not a hang
  int tried = 0;
  for (const FaultKind& kind : AllFaultKinds()) {
    for (int call = 1;; ++call) {
      SCOPED_TRACE(name + ": " + kind.name + " at call " + std::to_string(call));
      if (call > kMaxCalls) {
        ADD_FAILURE() << "the operation never completed without meeting its fault";
        break;
      }
      loop.setup();
      platform::FaultyFileSystem faulty(platform::RealFileSystem());
      bool success = false, crashed = false, hit = false;
      std::string error;
      {
        platform::ScopedFileSystem use(faulty);
        faulty.Arm(call, kind.mode, kind.error_number);
        try {
          success = loop.op();
        } catch (const platform::FileError& e) {
          error = e.what();
        } catch (const platform::SimulatedCrash&) {
          crashed = true;
        } catch (const std::exception& e) {
          ADD_FAILURE() << "unexpected error: " << e.what();
        }
        hit = faulty.fault_hit();
      }
      if (!hit) {
        EXPECT_TRUE(success) << "a run without faults failed: " << error;
        break;
      }
      ++tried;
      loop.check(FaultRun{kind, call, success, crashed, error});
      if (loop.recover) loop.recover();
    }
  }
  std::printf("%s: %d fault points tried\n", name.c_str(), tried);
  std::fflush(stdout);
  return tried;
}

// Every regular file under `dir`, as paths relative to it ("a/CLIENT"),
// sorted: what a test compares with the files it expects, so that a stale
// "$$", "X", "WORK" or ".tmp" sibling shows up.
inline std::vector<std::string> FilesUnder(const std::filesystem::path& dir) {
  std::vector<std::string> files;
  if (!std::filesystem::exists(dir)) return files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
    if (e.is_regular_file()) files.push_back(std::filesystem::relative(e.path(), dir).generic_string());
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace velmora::testing
