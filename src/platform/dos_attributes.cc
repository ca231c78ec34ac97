/*
 * Both functions forward to Fs() at each call, so a swapped-in file system decides the attributes
 * too.
 */
#include "platform/dos_attributes.h"

#include "platform/file_system.h"

namespace velmora::platform {

uint32_t ReadDosAttributes(const std::string& path_text) { return Fs().Attributes(path_text); }

void WriteDosAttributes(const std::string& path_text, uint32_t attributes) {
  Fs().SetAttributes(path_text, attributes);
}

}  // namespace velmora::platform
