#include "platform/file_error.h"

namespace velmora::platform {

FileError::FileError(const std::string& path, int error_number, const std::string& what)
    : std::runtime_error(what), path_(path), error_number_(error_number) {}

}  // namespace velmora::platform
