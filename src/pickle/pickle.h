// Pickle codec: a safe reader of pickle protocols 0 to 2 into Value, the
// writer of the client index file (`Clients.index`, protocol 1) and a general
// protocol 2 writer (the demo installation's schema files).
//
// The reader never runs code and never imports anything: it accepts the data
// opcodes only (dictionaries, tuples, lists, byte and Unicode texts, integers
// of any size, floats, booleans, None, the memo) and refuses every other
// opcode with its name and offset. The only calls it understands are the two
// forms in which CPython 3 writes byte texts at protocols 0 to 2:
// `_codecs.encode(text, "latin1")` and `__builtin__.bytes()` (the empty byte
// text); both are turned into the byte text they stand for.
//
// Objects that the memo lets a stream refer to twice stay one shared object
// in the result. Decoding takes time linear in the input and at most
// kMemoryFactor times its size in memory (plus kMemoryFloor); it never
// recurses, and refuses objects nested deeper than kMaxNesting and objects
// that contain themselves, so a decoded Value can be copied, compared and
// destroyed without deep recursion. Code that expands shared objects (a
// printer) must bound the expanded size itself: a small stream can hold one
// list 2^n times over.
//
// Readers of one fixed shape of stream that want it faster than a Value walk
// it with the opcode cursor (pickle/opcode_cursor.h) and hand Decode the
// streams they do not expect.
//
//   Value index = pickle::Decode(bytes);            // throws pickle::DecodeError
//   std::string file = pickle::EncodeIndex(index);   // throws pickle::EncodeError
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/value.h"

namespace velmora::pickle {

// Deepest nesting of containers accepted by the reader and written by the
// writers (CPython's default recursion limit).
inline constexpr size_t kMaxNesting = 1000;
// Longest integer accepted, in decimal digits (CPython's default limit on
// integer text conversion); keeps big-integer conversion linear in practice.
inline constexpr size_t kMaxIntDigits = 4300;
// The reader's memory budget: kMemoryFactor times the input size plus
// kMemoryFloor bytes, counting the heap blocks it makes as the allocator
// gives them (texts, containers, and the room of every vector it grows: the
// stack, the memo, a list's or dictionary's items, the old block too while
// a vector moves). With the input itself, the decode of a stream of 1 MB or
// more stays within 32 bytes per input byte; a stream of one- or two-byte
// values in one list (Nones, DUP after DUP, small integers) cannot, and is
// refused.
inline constexpr size_t kMemoryFactor = 28;
// What any stream may take, so that a small one may take more per byte: a
// list nested 999 deep that our own writer writes in 6 KB takes 300 KB.
inline constexpr size_t kMemoryFloor = size_t{1} << 20;

// A stream the reader refuses. what() reads
//   "[FILE: ]OPCODE at offset N: problem"   e.g. "GLOBAL at offset 12: ..."
// or "[FILE: ]offset N: problem" when no opcode is involved (end of input),
// or "[FILE: ]problem" with offset() SIZE_MAX for a decoded object of the
// wrong shape (DecodeIndex).
class DecodeError : public std::runtime_error {
 public:
  DecodeError(std::string problem, std::string opcode, size_t offset, std::string file = {});
  const std::string& problem() const { return problem_; }
  // The opcode's name as pickletools spells it ("BINPUT"), or empty.
  const std::string& opcode() const { return opcode_; }
  size_t offset() const { return offset_; }
  // The file the stream came from (DecodeFile), or empty.
  const std::string& file() const { return file_; }

 private:
  std::string problem_;
  std::string opcode_;
  size_t offset_;
  std::string file_;
};

// A Value that a writer cannot represent in its form; what() says what and
// where (e.g. "index entry 3: full name is not a byte text").
class EncodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Decodes the one object of a protocol 0, 1 or 2 stream (the protocol is
// recognised from the stream). Bytes after STOP are ignored, as CPython does.
// Protocol 0 argument lines may end in LF or CR LF: a CR right before the LF
// is never part of the argument (so a raw CR ending a UNICODE text, which
// only Python 2 leaves unescaped, is dropped).
// Values: STRING/BINSTRING/SHORT_BINSTRING -> Bytes; UNICODE/BINUNICODE ->
// Text (UTF-8); INT/BININT*/LONG* -> Int (BigInt beyond 64 bits); INT "01" and
// "00" and NEWTRUE/NEWFALSE -> Bool; FLOAT/BINFLOAT -> Float; NONE -> null;
// tuples, lists and dicts (insertion order, a repeated key keeps its first
// place and takes the last value) as shared containers.
// Throws DecodeError for anything else: a refused opcode, a truncated stream
// or one without STOP, a length beyond the input, stack underflow, a MARK
// mismatch, a missing memo entry, an unhashable dictionary key (or a tuple
// key of more than 256 values, nested ones included), nesting deeper
// than kMaxNesting, an object containing itself, an integer longer than
// kMaxIntDigits, invalid text, or more memory than the budget above.
Value Decode(std::string_view bytes);

// Reads the file at the path text `path` (platform::Fs()) and decodes it.
// Throws platform::FileError when it cannot be read, DecodeError (with file())
// when it cannot be decoded.
Value DecodeFile(const std::string& path);

// The client index as the index file holds it: protocol 1, exactly
//   EMPTY_DICT, then per batch of up to 1000 entries MARK ... SETITEMS
//   (a batch of one entry: key, record, SETITEM), STOP;
//   each record MARK id full guid plist TUPLE; plist EMPTY_LIST and APPEND
//   (one code) or MARK ... APPENDS; strings SHORT_BINSTRING below 256 bytes,
//   BINSTRING from 256 bytes, never Unicode.
// Memo: a key is written once with BINPUT/LONG_BINPUT and the record's id,
// when it is the same bytes, refers to it with BINGET/LONG_BINGET; each
// distinct class code is written once and referred to afterwards.
// `index` is the decoded form: a dict from code name (Bytes) to a tuple
// (id Bytes, full name Bytes, guid Bytes, list of class codes as Bytes),
// written in the dict's order. Throws EncodeError on any other shape
// (Text where Bytes are needed, a record of another length, ...).
std::string EncodeIndex(const Value& index);

// Writes the index form above entry by entry, for an index held in another
// form than a Value: announce the number of entries, add each in order,
// then take the stream. EncodeIndex of a Value goes through it too.
//
//   IndexWriter writer(2);
//   writer.Add("jdoe", "jdoe", "John Doe", "Unknown", codes);  // codes: string_views
//   writer.Add(...);
//   std::string file = writer.Finish();
class IndexWriter {
 public:
  explicit IndexWriter(size_t entries);
  ~IndexWriter();
  IndexWriter(const IndexWriter&) = delete;
  IndexWriter& operator=(const IndexWriter&) = delete;

  // Writes the next entry. Throws EncodeError for a text of 2 GiB or more,
  // std::logic_error for more entries than announced.
  void Add(std::string_view key, std::string_view id, std::string_view full, std::string_view guid,
           std::span<const std::string_view> classes);
  // The whole stream. Throws std::logic_error when fewer entries were added
  // than announced.
  std::string Finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// `value` as a protocol 2 stream (PROTO 2 ... STOP) that Decode and CPython's
// pickle.loads read back equal: Bytes as (SHORT_)BINSTRING, Text as
// BINUNICODE, integers as BININT1/BININT2/BININT or LONG1/LONG4, floats as
// BINFLOAT, containers with APPENDS/SETITEMS in batches of 1000. Every
// container is memoised, so a container held twice is written once and stays
// shared. Throws EncodeError for a value containing itself, nesting deeper
// than kMaxNesting, or Text that is not valid UTF-8.
std::string EncodeProtocol2(const Value& value);

}  // namespace velmora::pickle
