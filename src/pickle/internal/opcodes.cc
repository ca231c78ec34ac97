#include "pickle/internal/opcodes.h"

#include <cstdio>

namespace velmora::pickle::internal {

namespace {

struct OpcodeInfo {
  unsigned char byte;
  const char* name;
  int protocol;
};

constexpr OpcodeInfo kOpcodes[] = {
#define VELMORA_PICKLE_OPCODE_INFO(constant, byte, name, protocol) {byte, name, protocol},
    VELMORA_PICKLE_OPCODES(VELMORA_PICKLE_OPCODE_INFO)
#undef VELMORA_PICKLE_OPCODE_INFO
};

const OpcodeInfo* Find(unsigned char op) {
  for (const OpcodeInfo& info : kOpcodes)
    if (info.byte == op) return &info;
  return nullptr;
}

}  // namespace

std::string OpcodeName(unsigned char op) {
  if (const OpcodeInfo* info = Find(op)) return info->name;
  char buf[32];
  std::snprintf(buf, sizeof buf, "unknown opcode 0x%02x", op);
  return buf;
}

bool IsLaterProtocolOpcode(unsigned char op) {
  const OpcodeInfo* info = Find(op);
  return info != nullptr && info->protocol >= 3;
}

}  // namespace velmora::pickle::internal
