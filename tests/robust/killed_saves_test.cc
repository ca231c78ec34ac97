// velmora-data killed with SIGKILL at random moments while it saves: an INI
// file through its "$$" and "X" names (ini replace), a new client's CLIENT
// file beside the index's "WORK" sibling (clients new), and preference pages
// that the typed store creates through ".tmp" siblings (prefs dict over a
// preference folder whose page files are missing). Each round starts the
// program, waits a random time of up to a little more than a whole run, and
// kills it if it still runs; some rounds finish. After every round each file
// is whole (the old or the new version) and reads without error, and after
// every successful run none of the siblings it used is left.
//
// VELMORA_KILL_ROUNDS sets the rounds per kind of save (8 by default, to keep
// the ordinary run short); VELMORA_KILL_SEED the random seed.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "clients/client_index.h"
#include "common/config_dict.h"
#include "common/text.h"
#include "inistore/ini.h"
#include "support/cli_run.h"
#include "support/host_files.h"
#include "support/temp_drives.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using testing::ReadHostFile;

#ifndef _WIN32

int EnvNumber(const char* name, int fallback) {
  const char* text = std::getenv(name);
  return text != nullptr && std::atoi(text) > 0 ? std::atoi(text) : fallback;
}

// Starts the built velmora-data with `args`, its output thrown away.
pid_t StartData(const std::vector<std::string>& args) {
  std::vector<std::string> argv{testing::BuiltProgram("velmora-data")};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> raw = testing::SpawnArgv(argv);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

// How one run ended.
enum class End { kFinished, kFailed, kKilled };

// Waits `delay`, then kills the program with SIGKILL unless it has ended.
End KillAfter(pid_t pid, std::chrono::microseconds delay) {
  const Clock::time_point until = Clock::now() + delay;
  int raw = 0;
  while (Clock::now() < until) {
    if (::waitpid(pid, &raw, WNOHANG) == pid)
      return WIFEXITED(raw) && WEXITSTATUS(raw) == 0 ? End::kFinished : End::kFailed;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  ::kill(pid, SIGKILL);
  while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(raw)) return End::kKilled;
  return WIFEXITED(raw) && WEXITSTATUS(raw) == 0 ? End::kFinished : End::kFailed;
}

// The names of the files in `dir` (none when it is missing).
std::set<std::string> NamesIn(const fs::path& dir) {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) names.insert(e.path().filename().string());
  return names;
}

bool EndsWith(const std::string& text, std::string_view tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The text without its "# Last updated: ..." line, which holds the time.
std::string WithoutTimeLine(const std::string& text) {
  std::string out;
  for (const std::string& line : Split(text, '\n'))
    if (line.rfind("# Last updated:", 0) != 0) out += line + "\n";
  return out;
}

// One kind of save. Prepare readies round `round` and gives the program's
// arguments; Check looks at the files after the round, whatever its end,
// and returns the siblings it found (a save cut in the middle leaves some;
// a finished run none).
struct Kind {
  std::string name;
  std::function<std::vector<std::string>(int round)> prepare;
  std::function<std::vector<std::string>(int round, End end)> check;
};

constexpr int kIniKeys = 3000;

std::string IniTag(int round) { return "round" + std::to_string(round) + std::string(40, '.'); }

class KilledSaves : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(drives_.c() / "Data");
    fs::create_directories(Settings());
    drives_.Write("Velmora/BIN/SETTINGS/prefdict.pkl", testing::ReadTestData("prefs/main.p2.pkl"));
  }

  fs::path Settings() const { return drives_.c() / "Velmora/Preferences/Settings"; }

  std::vector<Kind> Kinds() {
    return {
        {"ini replace",
         [this](int round) -> std::vector<std::string> {
           ini_before_ = ReadHostFile(drives_.c() / "set.ini");
           std::string json = "{";
           for (int i = 0; i < kIniKeys; ++i)
             json += std::string(i ? "," : "") + "\"s" + std::to_string(i / 50) + ".k" + std::to_string(i) +
                     "\":\"" + IniTag(round) + "\"";
           drives_.Write("dict.json", json + "}");
           return {"ini", "replace", (drives_.c() / "dict.json").string(), "C:\\set.ini"};
         },
         [this](int round, End end) {
           std::vector<std::string> left;
           for (const char* tail : {"$$", "X"})
             if (fs::exists(drives_.c() / ("set.ini" + std::string(tail)))) left.push_back("set.ini" + std::string(tail));
           if (!fs::exists(drives_.c() / "set.ini")) {
             ADD_FAILURE() << "set.ini went missing";
             return left;
           }
           ConfigDict dict;
           try {
             dict = ini::LoadConfig("C:\\set.ini");
           } catch (const std::exception& e) {
             ADD_FAILURE() << "set.ini does not read: " << e.what();
             return left;
           }
           std::set<std::string> tags;
           for (const auto& [key, value] : dict)
             if (key != ini::kFilenameKey) tags.insert(value);
           EXPECT_EQ(dict.size(), kIniKeys + 1u);
           EXPECT_EQ(tags.size(), 1u) << "a mix of versions";
           if (tags.size() == 1) {
             const std::string tag = *tags.begin();
             // Killed, the file holds the new version or exactly what it held before.
             if (end == End::kFinished) {
               EXPECT_EQ(tag, IniTag(round));
             } else if (tag != IniTag(round)) {
               EXPECT_EQ(ReadHostFile(drives_.c() / "set.ini"), ini_before_);
             }
           }
           return left;
         }},
        {"clients new",
         [](int round) -> std::vector<std::string> {
           return {"clients", "new", "C:\\Data", "k" + std::to_string(round), "--full", "Client " + std::to_string(round),
                   "--dob", "1/2/85", "--sex", "F"};
         },
         [this](int round, End end) {
           const fs::path data = drives_.c() / "Data";
           std::vector<std::string> left;
           for (const std::string& name : NamesIn(data)) {
             if (EndsWith(name, "WORK")) left.push_back(name);
             if (name != "Clients.index") continue;
             try {
               clients::DecodeClientIndex(ReadHostFile(data / name));
             } catch (const std::exception& e) {
               ADD_FAILURE() << "the client index does not read: " << e.what();
             }
           }
           const std::string id = "k" + std::to_string(round);
           const std::set<std::string> names = NamesIn(data / id);
           for (const std::string& name : names) {
             if (name == "CLIENT.$$") left.push_back(id + "/" + name);  // the sibling of "CLIENT."
             else EXPECT_EQ(name, "CLIENT") << "in " << id;
           }
           if (end == End::kFinished) {
             EXPECT_EQ(names, std::set<std::string>{"CLIENT"});
             EXPECT_FALSE(fs::exists(data / "Clients.index")) << "the index is dropped";
           }
           if (names.count("CLIENT") != 0) {
             try {
               ConfigDict client = ini::LoadConfig("C:\\Data\\" + id + "\\CLIENT");
               EXPECT_EQ(client.Get("client.clientid"), id);
               EXPECT_EQ(client.Get("client.fullname"), "Client " + std::to_string(round));
               EXPECT_EQ(client.Get("client.biologicalsex"), "F");
               EXPECT_EQ(client.Get("client.xguid").value_or("").size(), 26u);
             } catch (const std::exception& e) {
               ADD_FAILURE() << id << "'s CLIENT does not read: " << e.what();
             }
           }
           return left;
         }},
        {"prefs dict (pages created)",
         [this](int) -> std::vector<std::string> {
           // The page files go, so that every run creates them again; a
           // sibling left by a cut save stays for the next run to meet.
           for (const std::string& name : NamesIn(Settings()))
             if (EndsWith(name, ".nin")) fs::remove(Settings() / name);
           return {"prefs", "dict", "prefdict.pkl", "C:\\Velmora\\Preferences\\Settings", "--deffilebase",
                   "C:\\Velmora\\BIN\\SETTINGS\\"};
         },
         [this](int, End end) {
           std::vector<std::string> left;
           std::set<std::string> pages;
           for (const std::string& name : NamesIn(Settings())) {
             if (EndsWith(name, ".tmp")) {
               left.push_back(name);
               continue;
             }
             pages.insert(name);
             const std::string text = WithoutTimeLine(ReadHostFile(Settings() / name));
             auto [it, fresh] = page_texts_.emplace(name, text);
             if (!fresh) EXPECT_EQ(text, it->second) << name << " is not whole";
             else EXPECT_EQ(end, End::kFinished) << "the first run that writes " << name << " must be a whole one";
           }
           if (end == End::kFinished) {
             EXPECT_FALSE(pages.empty());
             for (const auto& [name, text] : page_texts_) EXPECT_EQ(pages.count(name), 1u) << name << " missing";
           }
           return left;
         }},
    };
  }

  testing::TempDrives drives_;
  std::map<std::string, std::string> page_texts_;  // each page as a whole run writes it
  std::string ini_before_;                          // set.ini before the round

  // Client folders without a CLIENT file: creations cut before it was in place.
  std::vector<std::string> ClientsWithoutFile() const {
    std::vector<std::string> names;
    for (const std::string& name : NamesIn(drives_.c() / "Data"))
      if (fs::is_directory(drives_.c() / "Data" / name) && !fs::exists(drives_.c() / "Data" / name / "CLIENT"))
        names.push_back(name);
    return names;
  }
};

TEST_F(KilledSaves, EveryFileStaysWholeAndSiblingsGoWithTheNextRun) {
  const int rounds = EnvNumber("VELMORA_KILL_ROUNDS", 8);
  std::mt19937 random(static_cast<unsigned>(EnvNumber("VELMORA_KILL_SEED", 25)));
  for (const Kind& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    // Round 0 runs to its end: how long a whole run takes sets the delays.
    const Clock::time_point start = Clock::now();
    pid_t pid = StartData(kind.prepare(0));
    ASSERT_GT(pid, 0);
    ASSERT_EQ(KillAfter(pid, std::chrono::seconds(60)), End::kFinished);
    const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
    EXPECT_TRUE(kind.check(0, End::kFinished).empty());

    int finished = 0, killed = 0, cut_mid_write = 0;
    std::uniform_int_distribution<long> delay(0, whole.count() * 5 / 4);
    for (int round = 1; round <= rounds; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      pid = StartData(kind.prepare(round));
      ASSERT_GT(pid, 0);
      const End end = KillAfter(pid, std::chrono::microseconds(delay(random)));
      ASSERT_NE(end, End::kFailed) << "the program failed on its own";
      const std::vector<std::string> left = kind.check(round, end);
      if (end == End::kFinished) {
        ++finished;
        EXPECT_TRUE(left.empty()) << "left after a successful run: " << left.front();
      } else {
        ++killed;
        if (!left.empty()) ++cut_mid_write;
      }
    }
    // A last run finishes after whatever the last kill left.
    pid = StartData(kind.prepare(rounds + 1));
    ASSERT_EQ(KillAfter(pid, std::chrono::seconds(60)), End::kFinished);
    const std::vector<std::string> left = kind.check(rounds + 1, End::kFinished);
    EXPECT_TRUE(left.empty()) << "left after a successful run: " << left.front();
    std::cout << kind.name << ": " << rounds << " rounds, " << finished << " finished, " << killed << " killed, "
              << cut_mid_write << " of them with a sibling left; a whole run took " << whole.count() / 1000
              << " ms; client folders without a CLIENT file: " << ClientsWithoutFile().size() << "\n";
  }
}

#else

TEST(KilledSaves, EveryFileStaysWholeAndSiblingsGoWithTheNextRun) {
  GTEST_SKIP() << "the kills use POSIX signals";
}

#endif

}  // namespace
}  // namespace velmora
