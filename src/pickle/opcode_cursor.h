// OpcodeCursor: steps through a pickle stream one opcode at a time and reads
// the arguments of the opcodes that a reader of one fixed shape of stream
// needs (byte texts, memo indices, the protocol). It checks only that each
// argument lies inside the stream: it builds no Value, keeps no stack and no
// memo, and knows nothing of what the stream means. Such a reader walks the
// stream with it and, at the first thing it does not expect, hands the stream
// to Decode (pickle.h), which reads or refuses it with every rule.
//
// Every Take... steps over the next opcode and its argument when the opcode
// is one it reads and the argument fits in the stream; otherwise it returns
// false or nothing and does not move.
//
//   OpcodeCursor cursor(bytes);
//   if (!cursor.Take(kEmptyDict)) return GeneralWay(bytes);
//   while (std::optional<uint32_t> index = cursor.TakePut()) Remember(*index);
//   if (std::optional<std::string_view> text = cursor.TakeByteString()) Use(*text);
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace velmora::pickle {

// The opcode bytes of protocols 0 to 2 (pickletools names in CamelCase).
enum Op : unsigned char {
  kMark = '(',
  kStop = '.',
  kPop = '0',
  kPopMark = '1',
  kDup = '2',
  kFloat = 'F',
  kInt = 'I',
  kBinInt = 'J',
  kBinInt1 = 'K',
  kLong = 'L',
  kBinInt2 = 'M',
  kNone = 'N',
  kReduce = 'R',
  kString = 'S',
  kBinString = 'T',
  kShortBinString = 'U',
  kUnicode = 'V',
  kBinUnicode = 'X',
  kAppend = 'a',
  kGlobal = 'c',
  kDict = 'd',
  kEmptyDict = '}',
  kAppends = 'e',
  kGet = 'g',
  kBinGet = 'h',
  kLongBinGet = 'j',
  kList = 'l',
  kEmptyList = ']',
  kPut = 'p',
  kBinPut = 'q',
  kLongBinPut = 'r',
  kSetItem = 's',
  kTuple = 't',
  kEmptyTuple = ')',
  kSetItems = 'u',
  kBinFloat = 'G',
  kProto = 0x80,
  kTuple1 = 0x85,
  kTuple2 = 0x86,
  kTuple3 = 0x87,
  kNewTrue = 0x88,
  kNewFalse = 0x89,
  kLong1 = 0x8a,
  kLong4 = 0x8b,
};

class OpcodeCursor {
 public:
  explicit OpcodeCursor(std::string_view stream)
      : begin_(reinterpret_cast<const unsigned char*>(stream.data())),
        p_(begin_),
        end_(begin_ + stream.size()) {}

  // Offset of the next opcode from the start of the stream.
  size_t offset() const { return static_cast<size_t>(p_ - begin_); }
  // The next opcode byte, or -1 at the end of the stream.
  int Peek() const { return p_ < end_ ? *p_ : -1; }

  // Steps over the next opcode when it is `op` (an opcode without argument).
  bool Take(Op op) {
    if (p_ >= end_ || *p_ != op) return false;
    ++p_;
    return true;
  }
  // PROTO: the protocol number it names.
  std::optional<unsigned> TakeProto() {
    if (Peek() != kProto || end_ - p_ < 2) return std::nullopt;
    unsigned protocol = p_[1];
    p_ += 2;
    return protocol;
  }
  // BINPUT or LONG_BINPUT: the memo index it stores under.
  std::optional<uint32_t> TakePut() { return TakeMemoIndex(kBinPut, kLongBinPut); }
  // BINGET or LONG_BINGET: the memo index it fetches.
  std::optional<uint32_t> TakeGet() { return TakeMemoIndex(kBinGet, kLongBinGet); }
  // SHORT_BINSTRING or BINSTRING: its text, viewed in the stream. Nothing
  // also for a BINSTRING length above 2^31 - 1 (negative to Decode).
  std::optional<std::string_view> TakeByteString() {
    if (p_ >= end_) return std::nullopt;
    uint32_t n;
    const unsigned char* start;
    if (*p_ == kShortBinString) {
      if (end_ - p_ < 2) return std::nullopt;
      n = p_[1];
      start = p_ + 2;
    } else if (*p_ == kBinString) {
      if (end_ - p_ < 5) return std::nullopt;
      n = Le32(p_ + 1);
      if (n > INT32_MAX) return std::nullopt;
      start = p_ + 5;
    } else {
      return std::nullopt;
    }
    if (static_cast<size_t>(end_ - start) < n) return std::nullopt;
    p_ = start + n;
    return std::string_view(reinterpret_cast<const char*>(start), n);
  }

 private:
  static uint32_t Le32(const unsigned char* p) {
    return p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
  }
  std::optional<uint32_t> TakeMemoIndex(Op one_byte, Op four_bytes) {
    if (p_ >= end_) return std::nullopt;
    if (*p_ == one_byte) {
      if (end_ - p_ < 2) return std::nullopt;
      uint32_t index = p_[1];
      p_ += 2;
      return index;
    }
    if (*p_ == four_bytes) {
      if (end_ - p_ < 5) return std::nullopt;
      uint32_t index = Le32(p_ + 1);
      p_ += 5;
      return index;
    }
    return std::nullopt;
  }

  const unsigned char* begin_;
  const unsigned char* p_;
  const unsigned char* end_;
};

}  // namespace velmora::pickle
