// Two processes rewriting one file at once, while this process reads it:
// every read finds one writer's whole version (never a mix of the two, never
// an empty or missing file), the file ends as the last write left it, and no
// sibling ("$$", "X", "WORK", ".tmp") is left behind. Each writer is a forked
// child that calls the library the programs use. VELMORA_TWO_WRITERS_ROUNDS
// sets the rewrites per writer (100 by default, to keep the ordinary run
// short).
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "clients/client_index.h"
#include "clients/store.h"
#include "common/config_dict.h"
#include "common/value.h"
#include "inistore/ini.h"
#include "platform/file_system.h"
#include "prefs/user_prefs.h"
#include "support/host_files.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::MakeTempFolder;
using testing::ReadHostFile;

constexpr int kEntries = 40;  // lines per version: a mix shows as two tags

// The helpers below are left unused on Windows, where the test skips.
[[maybe_unused]] int Rounds() {
  const char* text = std::getenv("VELMORA_TWO_WRITERS_ROUNDS");
  return text != nullptr && std::atoi(text) > 0 ? std::atoi(text) : 100;
}

// The tag every entry of one version carries: the writer and its round.
[[maybe_unused]] std::string Tag(int writer, int round) {
  return "w" + std::to_string(writer) + "r" + std::to_string(round);
}

// One kind of file: how a writer writes version (writer, round) to `path`,
// and which tag the bytes read back carry when they are one whole version
// (nothing when they are not).
struct Target {
  std::string name;
  std::string file;  // under the test's folder
  std::function<void(const std::string& path, const std::string& tag)> write;
  std::function<std::optional<std::string>(const std::string& bytes)> version;
};

// The tag all of `values` share, when there are kEntries of them.
std::optional<std::string> SharedTag(const std::vector<std::string>& values) {
  if (values.size() != kEntries) return std::nullopt;
  for (const std::string& v : values)
    if (v != values.front()) return std::nullopt;
  return values.front();
}

std::optional<std::string> IniVersion(const std::string& bytes) {
  ConfigDict dict = ini::LoadConfigString(bytes);
  std::vector<std::string> tags;
  for (const auto& [key, value] : dict.items())
    if (key.rfind("lastset.", 0) == 0) tags.push_back(value);
  return SharedTag(tags);
}

[[maybe_unused]] std::vector<Target> Targets() {
  return {
      {"lastset file (WriteConfig)", "LASTSET.INI",
       [](const std::string& path, const std::string& tag) {
         ConfigDict dict;
         dict.Set(std::string(ini::kFilenameKey), path);
         for (int i = 0; i < kEntries; ++i) dict.Set("lastset.entry" + std::to_string(i), tag);
         ini::WriteConfig(dict, false, std::nullopt, {}, true);
       },
       IniVersion},
      {"client file (the \"$$\" sibling)", "CLIENT",
       [](const std::string& path, const std::string& tag) {
         std::string text = "[lastset]\r\n";
         for (int i = 0; i < kEntries; ++i) text += "entry" + std::to_string(i) + " = " + tag + "\r\n";
         platform::ReplaceFile(path, text, clients::kClientFileSuffix);
       },
       IniVersion},
      {"client index (the \"WORK\" sibling)", "Clients.index",
       [](const std::string& path, const std::string& tag) {
         clients::ClientIndex index;
         for (int i = 0; i < kEntries; ++i) {
           clients::ClientRecord record;
           record.full = tag;
           index.Set("client" + std::to_string(i), record);
         }
         platform::ReplaceFile(path, clients::EncodeClientIndex(index), clients::kIndexWorkSuffix,
                               platform::SyncDirectory::kNo);
       },
       [](const std::string& bytes) -> std::optional<std::string> {
         try {
           clients::ClientIndex index = clients::DecodeClientIndex(bytes);
           std::vector<std::string> tags;
           for (const auto& entry : index) tags.push_back(std::string(entry.full()));
           return SharedTag(tags);
         } catch (const std::exception&) {
           return std::nullopt;
         }
       }},
      {"preference file (the typed store)", "display.prefs",
       [](const std::string& path, const std::string& tag) {
         Value allowed = Value::NewDict();
         for (int i = 0; i < kEntries; ++i)
           allowed.DictSet(Value::Text("entry" + std::to_string(i)),
                           Value::Tuple({Value::Text("string"), Value::Text(""), Value::Text("an entry")}));
         Value order = Value::List({});
         for (int i = 0; i < kEntries; ++i) order.MutableItems().push_back(Value::Text("entry" + std::to_string(i)));
         prefs::UserPrefsArgs args;
         args.filename = path;
         args.withallowedValues = allowed;
         args.withorder = order;
         prefs::UserPrefs store(args);
         store.storeOnChange = 0;  // one write of the whole version
         for (int i = 0; i < kEntries; ++i) store.Set("entry" + std::to_string(i), Value::Text(tag));
         store.store();
       },
       [](const std::string& bytes) -> std::optional<std::string> {
         std::vector<std::string> tags;
         size_t at = 0;
         while (at < bytes.size()) {
           size_t end = bytes.find('\n', at);
           if (end == std::string::npos) return std::nullopt;  // a cut line
           std::string line = bytes.substr(at, end - at);
           at = end + 1;
           if (!line.empty() && line.back() == '\r') line.pop_back();
           size_t eq = line.find('=');
           if (line.empty() || line[0] == '#' || eq == std::string::npos) continue;
           std::string value = line.substr(eq + 1);
           value.erase(0, value.find_first_not_of(' '));
           tags.push_back(value);
         }
         return SharedTag(tags);
       }},
  };
}

TEST(TwoWriters, EveryReadFindsOneWritersWholeVersion) {
#ifdef _WIN32
  GTEST_SKIP() << "the writers are forked processes; Windows has no fork";
#else
  const int rounds = Rounds();
  for (const Target& target : Targets()) {
    SCOPED_TRACE(target.name);
    const fs::path dir = MakeTempFolder("velmora-writers");
    const std::string path = (dir / target.file).string();
    target.write(path, Tag(0, 0));  // a first version, so that no read finds nothing

    std::vector<pid_t> writers;
    for (int writer = 1; writer <= 2; ++writer) {
      pid_t pid = ::fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        int status = 0;
        try {
          for (int round = 1; round <= rounds; ++round) target.write(path, Tag(writer, round));
        } catch (const std::exception& e) {
          std::fprintf(stderr, "writer %d: %s\n", writer, e.what());
          status = 1;
        }
        ::_exit(status);
      }
      writers.push_back(pid);
    }

    // Read while they write; a read between two renames must still find a file.
    int reads = 0, bad = 0, running = 2;
    std::string first_bad;
    while (running > 0) {
      const std::string bytes = ReadHostFile(path);
      ++reads;
      if (!target.version(bytes)) {
        if (bad++ == 0) first_bad = bytes.substr(0, 200);
      }
      running = 0;
      for (pid_t pid : writers) {
        int raw = 0;
        if (::waitpid(pid, &raw, WNOHANG) == 0) ++running;
      }
    }
    int failed_writers = 0;
    for (pid_t pid : writers) {
      int raw = 0;
      if (::waitpid(pid, &raw, 0) == pid && !(WIFEXITED(raw) && WEXITSTATUS(raw) == 0)) ++failed_writers;
    }
    EXPECT_EQ(failed_writers, 0);
    EXPECT_EQ(bad, 0) << "of " << reads << " reads; the first: [" << first_bad << "]";

    // The last write wins: one writer's last round, whole.
    std::optional<std::string> last = target.version(ReadHostFile(path));
    EXPECT_TRUE(last == Tag(1, rounds) || last == Tag(2, rounds)) << last.value_or("(not whole)");
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir))
      if (entry.path().filename() != target.file) left.push_back(entry.path().filename().string());
    EXPECT_TRUE(left.empty()) << "left behind: " << ::testing::PrintToString(left);
    fs::remove_all(dir);
  }
#endif
}

}  // namespace
}  // namespace velmora
