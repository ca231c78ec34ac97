// The toolkit layer's error: a Tcl/Tk call that failed, or a misuse of a
// widget of this layer (a dialog activated twice, a button that does not
// exist). The message is Tcl's own result text, prefixed with the words of
// the call that failed where that helps.
#pragma once

#include <stdexcept>
#include <string>

namespace velmora::tk {

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace velmora::tk
