// velmora-data pickle.
#include <unordered_map>
#include <vector>

#include "apps/data/cli.h"
#include "pickle/pickle.h"
#include "platform/file_system.h"

namespace velmora::data {

namespace {

// Number of values `root` prints as, counting a shared container once per
// place it appears; stops counting at `cap`. The memo lets a small stream
// share one list many times over, which would print exponentially large.
uint64_t PrintedSize(const Value& root, uint64_t cap) {
  // Finished containers by identity. A later occurrence adds the stored size instead of being
  // walked again, so the work follows the distinct containers and not the printed size.
  std::unordered_map<const void*, uint64_t> size_of;
  // An explicit stack of frames replaces recursion, so deep nesting doesn't use up the call stack.
  struct Frame {
    const Value* value;
    size_t next;
    uint64_t size;
  };
  // A dictionary item counts as two children, key at even and value at odd positions: child 5 is
  // the value of item 2.
  auto children = [](const Value& v) { return v.IsDict() ? 2 * v.Dict().size() : v.Items().size(); };
  auto child = [](const Value& v, size_t i) -> const Value& {
    if (!v.IsDict()) return v.Items()[i];
    const auto& item = v.Dict().items()[i / 2];
    return i % 2 == 0 ? item.first : item.second;
  };
  auto is_container = [](const Value& v) { return v.IsSequence() || v.IsDict(); };
  if (!is_container(root)) return 1;
  std::vector<Frame> path{{&root, 0, 1}};
  while (!path.empty()) {
    Frame& f = path.back();
    if (f.size >= cap) return cap;
    if (f.next == children(*f.value)) {
      // Copied first, because f refers into path and dangles after pop_back. With a = [1, 2], a
      // has size 3 and [a, a] has 1 + 3 + 3 = 7.
      uint64_t size = f.size;
      size_of[f.value->ContainerId()] = size;
      path.pop_back();
      if (!path.empty()) path.back().size += size;
      continue;
    }
    const Value& c = child(*f.value, f.next++);
    if (!is_container(c)) {
      ++f.size;
    } else if (auto it = size_of.find(c.ContainerId()); it != size_of.end()) {
      f.size += it->second;
    } else {
      path.push_back(Frame{&c, 0, 1});
    }
  }
  return std::min(size_of[root.ContainerId()], cap);
}

}  // namespace

int RunPickle(const Args& args) {
  ExpectArgs(args, 1, 1);
  std::string bytes = platform::Fs().ReadFile(args[0]);
  Value value;
  try {
    value = pickle::Decode(bytes);
  } catch (const pickle::DecodeError& e) {
    // Decode sees only bytes, so the error is rebuilt here with the file's name.
    throw pickle::DecodeError(e.problem(), e.opcode(), e.offset(), args[0]);
  }
  // The limit grows with the input: a 1000-byte file may print just under 1016000 values.
  uint64_t cap = 1000000 + 16 * static_cast<uint64_t>(bytes.size());
  if (PrintedSize(value, cap) >= cap)
    throw std::runtime_error(args[0] + ": decoded, but too large to print: its shared objects repeat " +
                             "into more than " + std::to_string(cap) + " values");
  PrintJson(ValueToJson(value));
  return 0;
}

}  // namespace velmora::data
