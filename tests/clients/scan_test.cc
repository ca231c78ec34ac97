// The scan on its pool of workers: the same index as a scan on one thread,
// and client directories that cannot be read named, not dropped quietly.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>

#include "clients/store.h"
#include "pickle/pickle.h"
#include "platform/file_system.h"
#include "support/forwarding_file_system.h"
#include "support/temp_drives.h"

namespace velmora::clients {
namespace {

namespace fs = std::filesystem;

Edict EdictFor(const std::string& datapath) {
  Edict edict = Value::NewDict();
  edict.DictSet(Value::Text("DATAPATH"), Value::Text(datapath));
  return edict;
}

std::string ClientText(const std::string& id, const std::string& full) {
  return "[Client]\r\nClientID = " + id + "\r\nFullName = " + full +
         "\r\nxguid = 0123456789ABCDEFGHJKMNPQRS\r\n";
}

// What fails where: the client directory's name and the step.
enum class Step { kOpen, kList, kReadClient, kOpenClass };
using Faults = std::map<std::pair<std::string, Step>, int>;

platform::FileError Failure(const std::string& path, const char* what, int err) {
  return platform::FileError(path, err, std::string(what) + " " + path + ": " + std::strerror(err));
}

// The host's file system with chosen steps of chosen client directories
// failing as a share's can (a dropped connection, a stale handle, a denied
// permission). Its faults are fixed before the scan, so it is as safe from
// threads as the host's, and the scan runs on its workers.
class FailingShare : public testing::ForwardingFileSystem {
 public:
  // Each client directory takes about a millisecond to open, as on a share,
  // so that the scan hands the directories to its workers.
  explicit FailingShare(Faults faults) : faults_(std::move(faults)) {}
  bool ThreadSafe() override { return true; }
  // How many threads opened client directories.
  size_t Threads() {
    std::lock_guard<std::mutex> lock(mutex_);
    return threads_.size();
  }
  std::unique_ptr<platform::DirectoryHandle> OpenDirectory(const std::string& path) override {
    return std::make_unique<Handle>(*this, inner().OpenDirectory(path), path, "");
  }

 private:
  class Handle : public platform::DirectoryHandle {
   public:
    Handle(FailingShare& share, std::unique_ptr<platform::DirectoryHandle> inner, std::string path,
           std::string client)
        : share_(share), inner_(std::move(inner)), path_(std::move(path)), client_(std::move(client)) {}
    void Walk(const std::function<bool(const platform::DirEntry&)>& visit) override {
      share_.Check(client_, Step::kList, path_, "Cannot list");
      inner_->Walk(visit);
    }
    std::unique_ptr<platform::DirectoryHandle> OpenSubdirectory(const std::string& name) override {
      const std::string path = path_ + "/" + name;
      if (client_.empty()) {
        share_.RoundTrip();
        share_.Check(name, Step::kOpen, path, "Cannot open directory");
        return std::make_unique<Handle>(share_, inner_->OpenSubdirectory(name), path, name);
      }
      share_.Check(client_, Step::kOpenClass, path, "Cannot open directory");
      return inner_->OpenSubdirectory(name);
    }
    std::string ReadFile(const std::string& name, platform::FileKind kind) override {
      share_.Check(client_, Step::kReadClient, path_ + "/" + name, "Cannot read");
      return inner_->ReadFile(name, kind);
    }
    uint32_t Attributes() override { return inner_->Attributes(); }

   private:
    FailingShare& share_;
    std::unique_ptr<platform::DirectoryHandle> inner_;
    std::string path_, client_;
  };

  void Check(const std::string& client, Step step, const std::string& path, const char* what) const {
    auto it = faults_.find({client, step});
    if (it != faults_.end()) throw Failure(path, what, it->second);
  }

  void RoundTrip() {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::lock_guard<std::mutex> lock(mutex_);
    threads_.insert(std::this_thread::get_id());
  }

  Faults faults_;
  std::mutex mutex_;
  std::set<std::thread::id> threads_;
};

// The host's file system, declared unsafe from threads: the scan then runs
// on the calling thread alone.
struct OneThread : testing::ForwardingFileSystem {
  std::unique_ptr<platform::DirectoryHandle> OpenDirectory(const std::string& path) override {
    return inner().OpenDirectory(path);
  }
};

class Scan : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(data()); }
  fs::path data() const { return drives.c() / "Data"; }
  void Client(const std::string& dir, const std::string& text) const {
    drives.Write("Data/" + dir + "/CLIENT", text);
  }
  void Entry(const std::string& relative) const { drives.Write("Data/" + relative, "x"); }
  std::string IndexBytes() const { return drives.Read("Data/Clients.index"); }

  testing::TempDrives drives;
  Edict edict = EdictFor("C:\\Data");
};

// Many clients, with names that differ only in case (the later in name
// order wins), class directories in every state, broken and foreign
// directories between them: the index bytes are those of a scan on one
// thread, and so is every client's record.
TEST_F(Scan, OnWorkersGivesTheIndexOfOneThread) {
  for (int i = 0; i < 300; ++i) {
    const std::string code = "c" + std::to_string(i * 7919 % 1000);
    Client(code, ClientText(code, "Client " + std::to_string(i)));
    if (i % 2 == 0) Entry(code + "/SMR/stages." + std::to_string(i));
    if (i % 3 == 0) Entry(code + "/at/Stages.x");
    if (i % 5 == 0) Entry(code + "/EXP/xstages.1");
    if (i % 7 == 0) Entry(code + "/EXP/STAGES.y");
    if (i % 11 == 0) fs::create_directories(data() / (code + "x"));          // no client file
    if (i % 13 == 0) Client(code + "y", "[client]\r\nfullname = no id\r\n");  // no client.clientid
    if (i % 17 == 0) Client(code + "z", ClientText("other", "Wrong directory"));
  }
  for (const char* dir : {"Same", "sAme", "same", "SAME"})
    Client(dir, ClientText("same", std::string("in ") + dir));
  Entry("plainfile");

  OneThread one;
  std::string serial;
  {
    platform::ScopedFileSystem use(one);
    NewClientIndexNeeded({}, edict, true);
    serial = IndexBytes();
  }
  fs::remove(data() / "Clients.index");
  FailingShare pooled{Faults{}};
  platform::ScopedFileSystem use(pooled);
  TakeUnreadableClientDirs();
  ClientIndex index = _loadCdict({}, edict);
  EXPECT_TRUE(TakeUnreadableClientDirs().empty());
  EXPECT_EQ(IndexBytes(), serial);
  EXPECT_EQ(EncodeClientIndex(index), serial);
  ASSERT_EQ(index.size(), 301u);
  // SAME, Same, sAme, same in name order; where names ignore case they are one
  // folder, which holds what was written last.
  const bool one_folder = fs::equivalent(data() / "Same", data() / "same");
  EXPECT_EQ(index.Find("same")->full, one_folder ? "in SAME" : "in same");
  EXPECT_GT(pooled.Threads(), 2u);
}

// A client directory that cannot be read (for any reason but a missing
// entry) is named, each once, in name order; the clients that could be read
// are returned, and no index replaces the complete one. A directory that
// went away since the listing, or holds no client, is passed over quietly.
TEST_F(Scan, UnreadableClientDirectoriesAreNamedAndNoIndexIsWritten) {
  for (const char* code : {"aa", "bb", "cc", "dd", "ee"}) {
    Client(code, ClientText(code, std::string("Client ") + code));
    Entry(std::string(code) + "/SMR/stages.1");
  }
  fs::create_directories(data() / "nofile");
  Client("noid", "[client]\r\nfullname = no id\r\n");
  NewClientIndexNeeded({}, edict, true);
  const std::string complete = IndexBytes();
  ASSERT_FALSE(complete.empty());

  // The end of a message: the failing path's last part and the system's text.
  auto end = [](const char* tail, int err) { return std::string(tail) + ": " + std::strerror(err); };
  struct Case {
    const char* what;
    Faults faults;
    std::vector<std::string> codes;      // the clients returned
    std::vector<std::string> unreadable;  // the ends of the messages, in order
  } cases[] = {
      {"none", {}, {"aa", "bb", "cc", "dd", "ee"}, {}},
      {"permission denied on the folder", {{{"bb", Step::kOpen}, EACCES}},
       {"aa", "cc", "dd", "ee"}, {end("/bb", EACCES)}},
      {"I/O error on the client file", {{{"cc", Step::kReadClient}, EIO}},
       {"aa", "bb", "dd", "ee"}, {end("/cc/CLIENT", EIO)}},
      {"time-out on the listing", {{{"dd", Step::kList}, ETIMEDOUT}},
       {"aa", "bb", "cc", "ee"}, {end("/dd", ETIMEDOUT)}},
      {"dropped connection on a class folder", {{{"ee", Step::kOpenClass}, ECONNABORTED}},
       {"aa", "bb", "cc", "dd"}, {end("/ee/SMR", ECONNABORTED)}},
      {"two, named in name order", {{{"dd", Step::kReadClient}, EIO}, {{"aa", Step::kOpen}, EACCES}},
       {"bb", "cc", "ee"}, {end("/aa", EACCES), end("/dd/CLIENT", EIO)}},
      {"a folder gone since the listing", {{{"bb", Step::kOpen}, ENOENT}}, {"aa", "cc", "dd", "ee"}, {}},
      {"a client file gone since the listing", {{{"cc", Step::kReadClient}, ENOENT}},
       {"aa", "bb", "dd", "ee"}, {}},
      {"a class folder gone since the listing (the client stays)", {{{"dd", Step::kOpenClass}, ENOENT}},
       {"aa", "bb", "cc", "dd", "ee"}, {}},
      {"folders that hold no client", {{{"nofile", Step::kReadClient}, EIO}, {{"noid", Step::kOpenClass}, EIO}},
       {"aa", "bb", "cc", "dd", "ee"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FailingShare share(c.faults);
    platform::ScopedFileSystem use(share);
    const bool partial = !c.unreadable.empty();
    auto unread_as_expected = [&] {
      const std::vector<std::string> unread = TakeUnreadableClientDirs();
      ASSERT_EQ(unread.size(), c.unreadable.size()) << ::testing::PrintToString(unread);
      for (size_t i = 0; i < unread.size(); ++i)
        EXPECT_TRUE(unread[i].ends_with(c.unreadable[i])) << unread[i];
    };
    auto codes = [](const ClientIndex& index) {
      std::vector<std::string> out;
      for (const ClientIndex::Entry& e : index) out.emplace_back(e.code());
      return out;
    };
    TakeUnreadableClientDirs();
    // A forced rebuild fails naming the first directory it could not read,
    // and leaves the complete index as it was.
    try {
      NewClientIndexNeeded({}, edict, true);
      EXPECT_FALSE(partial) << "no failure reported";
    } catch (const platform::FileError& e) {
      EXPECT_TRUE(partial) << e.what();
      EXPECT_TRUE(std::string_view(e.what()).starts_with("Clients.index not rebuilt: Cannot ")) << e.what();
      if (partial) {
        EXPECT_TRUE(std::string_view(e.what()).ends_with(c.unreadable[0])) << e.what();
      }
    }
    unread_as_expected();
    if (partial) {
      EXPECT_EQ(IndexBytes(), complete);
    }
    // Without an index, the load returns the clients it read and writes none.
    fs::remove(data() / "Clients.index");
    EXPECT_EQ(codes(_loadCdict({}, edict)), c.codes);
    unread_as_expected();
    EXPECT_EQ(fs::exists(data() / "Clients.index"), !partial);
    EXPECT_FALSE(fs::exists(data() / "Clients.indexWORK"));
    // The plain scan returns the same clients and names the same folders.
    EXPECT_EQ(codes(makeCDlist({}, edict)), c.codes);
    unread_as_expected();
    // The complete index again for the next case.
    platform::ScopedFileSystem real(platform::RealFileSystem());
    NewClientIndexNeeded({}, edict, true);
    ASSERT_EQ(IndexBytes(), complete);
  }
}

}  // namespace
}  // namespace velmora::clients
