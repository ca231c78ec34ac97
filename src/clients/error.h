// The client registry's error: a refused code name, a compressed GUID that is
// not one, an index file that cannot be used. The message names the input
// and, where there is one, the file.
#pragma once

#include <stdexcept>
#include <string>

namespace velmora::clients {

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace velmora::clients
