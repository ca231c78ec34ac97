// The client index file: decoding it from memory as `_loadCdict` does,
// loading it through `_loadCdict` itself (open, read, decode), and encoding
// a client table as the index rebuild does.
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "clients/client_index.h"
#include "clients/store.h"
#include "tasks.h"

namespace velmora::bench {

namespace {

uint64_t Checksum(const clients::ClientIndex& index) {
  uint64_t h = index.size();
  for (const clients::ClientIndex::Entry& e : index)
    h = Fold(h, e.code().size() + e.full().size() * 7 + e.guid().size() * 13 + e.plist().size());
  return h;
}

// A data directory of its own whose Clients.index is a link to `index_file`
// (a copy on Windows).
std::shared_ptr<ScratchDir> IndexDirectory(const std::string& index_file) {
  auto dir = std::make_shared<ScratchDir>();
#ifdef _WIN32
  // Symbolic links need a privilege there; a copy serves as well.
  std::filesystem::copy_file(index_file, dir->path() / std::string(clients::kIndexFileName));
#else
  std::filesystem::create_symlink(std::filesystem::absolute(index_file),
                                  dir->path() / std::string(clients::kIndexFileName));
#endif
  return dir;
}

clients::Edict EdictFor(const std::string& data_path) {
  clients::Edict edict = Value::NewDict();
  edict.DictSet(Value::Text("DATAPATH"), Value::Text(data_path));
  return edict;
}

// The decoded index shares the bytes it was decoded from and views its
// texts in place, so decoding in-memory bytes copies none of them.
Iteration Decode(const std::string& input) {
  auto bytes = std::make_shared<const std::string>(ReadInput(input));
  return [bytes]() -> uint64_t { return Checksum(clients::DecodeClientIndex(bytes)); };
}

Iteration Load(const std::string& input) {
  std::shared_ptr<ScratchDir> dir = IndexDirectory(input);
  auto edict = std::make_shared<const clients::Edict>(EdictFor(dir->path().string()));
  auto link = std::make_shared<const std::filesystem::path>(dir->path() /
                                                             std::string(clients::kIndexFileName));
#ifdef _WIN32
  // The copy's size and time of writing: a rebuild replaces the file.
  const auto written = std::filesystem::last_write_time(*link);
  const auto size = std::filesystem::file_size(*link);
  auto untouched = [link, written, size] {
    return std::filesystem::file_size(*link) == size && std::filesystem::last_write_time(*link) == written;
  };
#else
  auto untouched = [link] { return std::filesystem::is_symlink(*link); };
#endif
  return [dir, edict, untouched]() -> uint64_t {
    uint64_t sum = Checksum(clients::_loadCdict(clients::BusyFactory(), *edict));
    // An index that does not decode is rebuilt from the (empty) directory,
    // which would replace the link and time something else from then on.
    if (!untouched()) throw std::runtime_error("the index did not decode");
    return sum;
  };
}

Iteration Encode(const std::string& input) {
  auto index = std::make_shared<const clients::ClientIndex>(
      clients::DecodeClientIndex(ReadInput(input)));
  return [index]() -> uint64_t {
    std::string bytes = clients::EncodeClientIndex(*index);
    return Fold(bytes.size(), static_cast<unsigned char>(bytes[bytes.size() / 2]));
  };
}

}  // namespace

void AddIndexTasks(TaskTable& tasks) {
  tasks["index-decode"] = Decode;
  tasks["index-load"] = Load;
  tasks["index-encode"] = Encode;
}

}  // namespace velmora::bench
