// The pickletools names of the opcode bytes (pickle/opcode_cursor.h), for
// the reader's messages.
#pragma once

#include <string>

#include "pickle/opcode_cursor.h"

namespace velmora::pickle::internal {

// The pickletools name of an opcode byte ("BINPUT"), or "unknown opcode 0xNN".
std::string OpcodeName(unsigned char op);
// True for the opcodes of protocols 3 and later (byte strings, sets, frames...).
bool IsLaterProtocolOpcode(unsigned char op);

}  // namespace velmora::pickle::internal
