// The two writers: the index file's exact protocol 1 form, and a general
// protocol 2 writer that walks a Value with an explicit stack.
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/text.h"
#include "pickle/internal/bigint.h"
#include "pickle/internal/opcodes.h"
#include "pickle/pickle.h"

namespace velmora::pickle {

namespace {

using namespace internal;

// Items per SETITEMS or APPENDS, as CPython batches them.
constexpr size_t kBatch = 1000;

// Transparent hash, so that a string_view finds a std::string key.
struct Hash {
  using is_transparent = void;
  // Hashing through string_view gives a std::string key and a string_view lookup the same result,
  // so ClassCode can search without building a string.
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};

// Append-only byte buffer together with the memo counter of one pickle. Indices are handed out
// from 0 in the order of Put calls, so a Put must directly follow the object it stores.
class Output {
 public:
  std::string& bytes() { return out_; }
  void Op(unsigned char op) { out_ += static_cast<char>(op); }
  void U8(uint32_t v) { out_ += static_cast<char>(v & 0xFF); }
  void U32(uint32_t v) {
    // Little-endian whatever the host: 256 becomes 00 01 00 00.
    char b[4] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                 static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
    out_.append(b, 4);
  }
  // SHORT_BINSTRING below 256 bytes, BINSTRING from 256 bytes.
  void ByteString(std::string_view s) {
    if (s.size() < 256) {
      char head[2] = {static_cast<char>(kShortBinString), static_cast<char>(s.size())};
      out_.append(head, 2);
    } else {
      // The reader takes the BINSTRING length as a signed 32-bit number, so a larger size could
      // not be represented.
      if (s.size() > INT32_MAX) throw EncodeError("byte text of " + std::to_string(s.size()) + " bytes is too long");
      Op(kBinString);
      U32(static_cast<uint32_t>(s.size()));
    }
    out_ += s;
  }
  // Stores the object just written under the next memo index; returns it.
  uint32_t Put() {
    // The short form holds one index byte: index 255 takes two bytes of output, 256 takes five.
    uint32_t index = next_memo_++;
    if (index < 256) {
      char b[2] = {static_cast<char>(kBinPut), static_cast<char>(index)};
      out_.append(b, 2);
    } else {
      Op(kLongBinPut);
      U32(index);
    }
    return index;
  }
  void Get(uint32_t index) {
    if (index < 256) {
      char b[2] = {static_cast<char>(kBinGet), static_cast<char>(index)};
      out_.append(b, 2);
    } else {
      Op(kLongBinGet);
      U32(index);
    }
  }

 private:
  std::string out_;
  uint32_t next_memo_ = 0;
};

}  // namespace

// ---- the index file ----

struct IndexWriter::State {
  Output out;
  size_t entries = 0;
  size_t added = 0;
  // Memo index of each class code written so far: later records refer to it.
  std::unordered_map<std::string, uint32_t, Hash, std::equal_to<>> class_memo;

  // Matches by content, not by address: the first occurrence is written and memoized, and an equal
  // code in a later record becomes a short memo reference.
  void ClassCode(std::string_view code) {
    auto it = class_memo.find(code);
    if (it != class_memo.end()) {
      out.Get(it->second);
      return;
    }
    out.ByteString(code);
    // The key is copied because the map outlives the caller's view.
    class_memo.emplace(std::string(code), out.Put());
  }
};

// The entry count is needed up front, since whether a batch opens with MARK depends on its final
// size. With zero entries the output is just EMPTY_DICT and STOP.
IndexWriter::IndexWriter(size_t entries) : state_(std::make_unique<State>()) {
  state_->entries = entries;
  state_->out.bytes().reserve(entries * 100 + 16);
  state_->out.Op(kEmptyDict);
}

IndexWriter::~IndexWriter() = default;

void IndexWriter::Add(std::string_view key, std::string_view id, std::string_view full,
                      std::string_view guid, std::span<const std::string_view> classes) {
  State& s = *state_;
  if (s.added == s.entries) throw std::logic_error("IndexWriter: more entries than announced");
  // Entries go in batches of kBatch: MARK ... SETITEMS, or a lone entry and SETITEM.
  const size_t batch_start = s.added - s.added % kBatch;
  // With 1001 entries, the first 1000 form one marked batch; entry 1000 gets batch_start 1000 and
  // batch_size 1, so it has no MARK and ends with SETITEM.
  const size_t batch_size = std::min(s.entries - batch_start, kBatch);
  if (s.added == batch_start && batch_size > 1) s.out.Op(kMark);

  Output& out = s.out;
  out.ByteString(key);
  bool same_id = id == key;
  // PUT leaves the key on the stack, so it still serves as the dictionary key while the tuple
  // fetches it again as its id. A differing id means no memo index is spent on the key.
  uint32_t key_memo = same_id ? out.Put() : 0;
  // This mark nests inside the batch's mark; TUPLE consumes only down to the nearest one,
  // gathering id, full name, guid and class list.
  out.Op(kMark);
  if (same_id) {
    out.Get(key_memo);
  } else {
    out.ByteString(id);
  }
  out.ByteString(full);
  out.ByteString(guid);
  out.Op(kEmptyList);
  for (size_t start = 0; start < classes.size(); start += kBatch) {
    size_t end = std::min(classes.size(), start + kBatch);
    // The same size test picks the opcode at the end of the batch, because APPENDS needs a mark
    // and APPEND must not have one. An empty class list skips the loop and stays a bare
    // EMPTY_LIST.
    if (end - start > 1) out.Op(kMark);
    for (size_t k = start; k < end; ++k) s.ClassCode(classes[k]);
    out.Op(end - start > 1 ? kAppends : kAppend);
  }
  out.Op(kTuple);

  ++s.added;
  if (s.added == batch_start + batch_size) out.Op(batch_size > 1 ? kSetItems : kSetItem);
}

// Ending early could leave a batch's MARK open, hence the count check. The buffer is moved out, so
// the writer is finished after this call.
std::string IndexWriter::Finish() {
  State& s = *state_;
  if (s.added != s.entries) throw std::logic_error("IndexWriter: fewer entries than announced");
  s.out.Op(kStop);
  return std::move(s.out.bytes());
}

namespace {

// The number is the zero-based position in the dictionary; the key's text is added only if it is a
// string, cut to 60 characters.
[[noreturn]] void FailEntry(size_t n, const Value& key, const std::string& problem) {
  std::string name = "index entry " + std::to_string(n);
  if (key.IsString()) name += " (" + key.DebugString().substr(0, 60) + ")";
  throw EncodeError(name + ": " + problem);
}

std::string_view NeedBytes(const Value& v, size_t n, const Value& key, const char* field) {
  if (!v.IsBytes()) FailEntry(n, key, std::string(field) + " is not a byte text");
  return v.AsString();
}

// ---- protocol 2 ----

class Protocol2Writer {
 public:
  std::string Write(const Value& value) {
    out_.Op(kProto);
    out_.U8(2);
    Begin(value);
    while (!path_.empty()) Step();
    out_.Op(kStop);
    return std::move(out_.bytes());
  }

 private:
  struct Frame {
    const Value* value;
    size_t count;  // children: items, or keys and values
    size_t next = 0;
    size_t closed = 0;  // `next` at the last batch close
  };

  void Step() {
    // Begin may push onto path_ and move the frames, so this reference must not be used after
    // calling it. That is why next is advanced first.
    Frame& f = path_.back();
    const Value& v = *f.value;
    if (v.IsTuple()) {
      if (f.next == f.count) return EndTuple();
      const Value& child = v.Items()[f.next++];
      return Begin(child);
    }
    size_t per = v.IsDict() ? 2 : 1;
    size_t total = f.count / per;
    // Runs when the previous child is completely written, including anything nested in it, so a
    // batch is closed one Step after its last child began.
    if (f.next > 0 && f.next != f.closed && (f.next == f.count || f.next % (kBatch * per) == 0)) {
      // Subtracting 1 names the batch just filled, not the next. With 1001 list items and next at
      // 1000, (1000 - 1) / 1000 is batch 0, which has more than one item and needs APPENDS;
      // without it, batch 1 would wrongly look single.
      size_t batch = (f.next / per - 1) / kBatch;
      bool single = total - batch * kBatch == 1;
      out_.Op(v.IsDict() ? (single ? kSetItem : kSetItems) : (single ? kAppend : kAppends));
      f.closed = f.next;
    }
    if (f.next == f.count) return End();
    // For dictionaries the boundary is every 2000 children, so a key and its value never fall into
    // different batches.
    if (f.next % (kBatch * per) == 0) {
      size_t batch = f.next / per / kBatch;
      if (total - batch * kBatch > 1) out_.Op(kMark);
    }
    size_t i = f.next++;
    if (v.IsDict()) {
      const auto& item = v.Dict().items()[i / 2];
      return Begin(i % 2 == 0 ? item.first : item.second);
    }
    Begin(v.Items()[i]);
  }

  void Begin(const Value& v) {
    switch (v.kind()) {
      case Value::Kind::kNull: return out_.Op(kNone);
      case Value::Kind::kBool: return out_.Op(v.AsBool() ? kNewTrue : kNewFalse);
      case Value::Kind::kInt: return Int(v);
      case Value::Kind::kFloat: return Float(v.AsFloat());
      case Value::Kind::kBytes: return out_.ByteString(v.AsString());
      case Value::Kind::kText: return Text(v.AsString());
      default: break;
    }
    const void* id = v.ContainerId();
    // Must come before the memo lookup: lists and dictionaries are memoized before their children,
    // so a cycle would otherwise be written as a memo reference.
    if (on_path_.count(id)) throw EncodeError("the value contains itself");
    if (auto it = memo_.find(id); it != memo_.end()) return out_.Get(it->second);
    on_path_.insert(id);
    if (path_.size() >= kMaxNesting)
      throw EncodeError("containers nested deeper than " + std::to_string(kMaxNesting) + " levels");
    size_t count = v.IsDict() ? 2 * v.Dict().size() : v.Items().size();
    if (v.IsTuple()) {
      if (count == 0) {
        // No frame is pushed, so End will not remove the id; left behind, a second use of the same
        // tuple would be reported as a cycle.
        on_path_.erase(id);
        return out_.Op(kEmptyTuple);
      }
      // Tuples of one to three items have opcodes that take a fixed number of stack items and need
      // no mark.
      if (count > 3) out_.Op(kMark);
    } else {
      out_.Op(v.IsDict() ? kEmptyDict : kEmptyList);
      memo_.emplace(id, out_.Put());
    }
    path_.push_back(Frame{&v, count});
  }

  // A tuple exists on the reader's stack only once its items are built, so it is memoized here and
  // not in Begin. The count is at least 1, because empty tuples never get a frame, which keeps the
  // kSmall index in range.
  void EndTuple() {
    Frame f = path_.back();
    static constexpr unsigned char kSmall[] = {kTuple1, kTuple2, kTuple3};
    out_.Op(f.count <= 3 ? kSmall[f.count - 1] : static_cast<unsigned char>(kTuple));
    memo_.emplace(f.value->ContainerId(), out_.Put());
    End();
  }
  void End() {
    // Only the path entry goes; the memo entry stays, so a later sibling can refer to this
    // container.
    on_path_.erase(path_.back().value->ContainerId());
    path_.pop_back();
  }

  // Picks the shortest form by range: 255 uses BININT1, 256 uses BININT2 as 00 01, while 65536 and
  // -1 use BININT. Anything outside 32 bits falls through to the length-prefixed LONG forms.
  void Int(const Value& v) {
    if (!v.IsBigInt()) {
      int64_t i = v.AsInt();
      if (i >= 0 && i < 256) {
        out_.Op(kBinInt1);
        return out_.U8(static_cast<uint32_t>(i));
      }
      if (i >= 0 && i < 65536) {
        out_.Op(kBinInt2);
        out_.U8(static_cast<uint32_t>(i));
        return out_.U8(static_cast<uint32_t>(i >> 8));
      }
      if (i >= INT32_MIN && i <= INT32_MAX) {
        out_.Op(kBinInt);
        return out_.U32(static_cast<uint32_t>(static_cast<int32_t>(i)));
      }
    }
    std::string bytes = DecimalToTwosComplement(v.IntDecimal());
    if (bytes.size() < 256) {
      out_.Op(kLong1);
      out_.U8(static_cast<uint32_t>(bytes.size()));
    } else {
      out_.Op(kLong4);
      out_.U32(static_cast<uint32_t>(bytes.size()));
    }
    out_.bytes() += bytes;
  }
  void Float(double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    out_.Op(kBinFloat);
    // BINFLOAT is big-endian, unlike the integers: 1.0 starts with 3F F0. U8 masks each shifted
    // value to its low byte.
    for (int shift = 56; shift >= 0; shift -= 8) out_.U8(static_cast<uint32_t>(bits >> shift));
  }
  void Text(std::string_view utf8) {
    if (!IsValidUtf8(utf8)) throw EncodeError("Unicode text is not valid UTF-8");
    if (utf8.size() > UINT32_MAX) throw EncodeError("Unicode text is too long");
    out_.Op(kBinUnicode);
    // The length counts UTF-8 bytes, not characters.
    out_.U32(static_cast<uint32_t>(utf8.size()));
    out_.bytes() += utf8;
  }

  Output out_;
  std::vector<Frame> path_;
  std::unordered_map<const void*, uint32_t> memo_;
  std::unordered_set<const void*> on_path_;
};

}  // namespace

// Checks each record's shape before passing it to Add, and keeps the dictionary's item order. The
// first bad field throws, so no partial index is returned.
std::string EncodeIndex(const Value& index) {
  if (!index.IsDict()) throw EncodeError("client index is not a dictionary");
  const auto& items = index.Dict().items();
  IndexWriter writer(items.size());
  std::vector<std::string_view> codes;
  for (size_t i = 0; i < items.size(); ++i) {
    const Value& key = items[i].first;
    const Value& record = items[i].second;
    std::string_view code = NeedBytes(key, i, key, "key");
    if (!record.IsTuple() || record.Items().size() != 4)
      FailEntry(i, key, "record is not a tuple of four fields");
    const std::span<const Value> f = record.Items();
    std::string_view id = NeedBytes(f[0], i, key, "id");
    std::string_view full = NeedBytes(f[1], i, key, "full name");
    std::string_view guid = NeedBytes(f[2], i, key, "guid");
    if (!f[3].IsList()) FailEntry(i, key, "protocol classes are not a list");
    codes.clear();
    for (const Value& c : f[3].Items()) codes.push_back(NeedBytes(c, i, key, "protocol class"));
    writer.Add(code, id, full, guid, codes);
  }
  return writer.Finish();
}

std::string EncodeProtocol2(const Value& value) { return Protocol2Writer().Write(value); }

}  // namespace velmora::pickle
