// The client registry's error: a refused code name, a compressed GUID that is
// not one, an index file that cannot be used, a data folder that is not
// there. The message names the input and, where there is one, the file.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/file_error.h"

namespace velmora::clients {

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What a person is told when the client data folder `datapath` does not
// exist: the folder (with backslashes), that it is missing, and the two
// ways out. Two lines.
inline std::string NoDataFolderMessage(std::string_view datapath) {
  return "The client data folder " + platform::PathForMessage(datapath) +
         " does not exist.\nCreate that folder, or set \"Client info\" in the preferences to "
         "the folder that holds the client folders.";
}

}  // namespace velmora::clients
