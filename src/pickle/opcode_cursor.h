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

// Every opcode byte of protocols 0 to 5, once: X(constant, byte, pickletools
// name, the protocol that brought it). The readers read those of protocols 0
// to 2; the others are here so that a refusal can name them.
#define VELMORA_PICKLE_OPCODES(X) \
  X(kMark, '(', "MARK", 0) \
  X(kStop, '.', "STOP", 0) \
  X(kPop, '0', "POP", 0) \
  X(kPopMark, '1', "POP_MARK", 1) \
  X(kDup, '2', "DUP", 0) \
  X(kFloat, 'F', "FLOAT", 0) \
  X(kInt, 'I', "INT", 0) \
  X(kBinInt, 'J', "BININT", 1) \
  X(kBinInt1, 'K', "BININT1", 1) \
  X(kLong, 'L', "LONG", 0) \
  X(kBinInt2, 'M', "BININT2", 1) \
  X(kNone, 'N', "NONE", 0) \
  X(kPersId, 'P', "PERSID", 0) \
  X(kBinPersId, 'Q', "BINPERSID", 1) \
  X(kReduce, 'R', "REDUCE", 0) \
  X(kString, 'S', "STRING", 0) \
  X(kBinString, 'T', "BINSTRING", 1) \
  X(kShortBinString, 'U', "SHORT_BINSTRING", 1) \
  X(kUnicode, 'V', "UNICODE", 0) \
  X(kBinUnicode, 'X', "BINUNICODE", 1) \
  X(kAppend, 'a', "APPEND", 0) \
  X(kBuild, 'b', "BUILD", 0) \
  X(kGlobal, 'c', "GLOBAL", 0) \
  X(kDict, 'd', "DICT", 0) \
  X(kEmptyDict, '}', "EMPTY_DICT", 1) \
  X(kAppends, 'e', "APPENDS", 1) \
  X(kGet, 'g', "GET", 0) \
  X(kBinGet, 'h', "BINGET", 1) \
  X(kInst, 'i', "INST", 0) \
  X(kLongBinGet, 'j', "LONG_BINGET", 1) \
  X(kList, 'l', "LIST", 0) \
  X(kEmptyList, ']', "EMPTY_LIST", 1) \
  X(kObj, 'o', "OBJ", 1) \
  X(kPut, 'p', "PUT", 0) \
  X(kBinPut, 'q', "BINPUT", 1) \
  X(kLongBinPut, 'r', "LONG_BINPUT", 1) \
  X(kSetItem, 's', "SETITEM", 0) \
  X(kTuple, 't', "TUPLE", 0) \
  X(kEmptyTuple, ')', "EMPTY_TUPLE", 1) \
  X(kSetItems, 'u', "SETITEMS", 1) \
  X(kBinFloat, 'G', "BINFLOAT", 1) \
  X(kProto, 0x80, "PROTO", 2) \
  X(kNewObj, 0x81, "NEWOBJ", 2) \
  X(kExt1, 0x82, "EXT1", 2) \
  X(kExt2, 0x83, "EXT2", 2) \
  X(kExt4, 0x84, "EXT4", 2) \
  X(kTuple1, 0x85, "TUPLE1", 2) \
  X(kTuple2, 0x86, "TUPLE2", 2) \
  X(kTuple3, 0x87, "TUPLE3", 2) \
  X(kNewTrue, 0x88, "NEWTRUE", 2) \
  X(kNewFalse, 0x89, "NEWFALSE", 2) \
  X(kLong1, 0x8a, "LONG1", 2) \
  X(kLong4, 0x8b, "LONG4", 2) \
  X(kBinBytes, 'B', "BINBYTES", 3) \
  X(kShortBinBytes, 'C', "SHORT_BINBYTES", 3) \
  X(kShortBinUnicode, 0x8c, "SHORT_BINUNICODE", 4) \
  X(kBinUnicode8, 0x8d, "BINUNICODE8", 4) \
  X(kBinBytes8, 0x8e, "BINBYTES8", 4) \
  X(kEmptySet, 0x8f, "EMPTY_SET", 4) \
  X(kAddItems, 0x90, "ADDITEMS", 4) \
  X(kFrozenSet, 0x91, "FROZENSET", 4) \
  X(kNewObjEx, 0x92, "NEWOBJ_EX", 4) \
  X(kStackGlobal, 0x93, "STACK_GLOBAL", 4) \
  X(kMemoize, 0x94, "MEMOIZE", 4) \
  X(kFrame, 0x95, "FRAME", 4) \
  X(kByteArray8, 0x96, "BYTEARRAY8", 5) \
  X(kNextBuffer, 0x97, "NEXT_BUFFER", 5) \
  X(kReadonlyBuffer, 0x98, "READONLY_BUFFER", 5)

// The opcode bytes (pickletools names in CamelCase).
enum Op : unsigned char {
#define VELMORA_PICKLE_OPCODE_CONSTANT(constant, byte, name, protocol) constant = byte,
  VELMORA_PICKLE_OPCODES(VELMORA_PICKLE_OPCODE_CONSTANT)
#undef VELMORA_PICKLE_OPCODE_CONSTANT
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
