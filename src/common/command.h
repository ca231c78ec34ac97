// Command: a callback binder. It holds a function with leading positional and
// keyword arguments; calling it appends the call's positional arguments after
// the bound ones, merges the call's keyword arguments with the bound ones
// (bound ones win) and calls the function, discarding its result.
//
// Every binder has a name: the function's name, "_", and a running number
// that starts at 100 and grows by one per binder made in the process. The
// toolkit layer uses that name for the Tcl command that calls it.
//
//   Command c("press", [](const Args& a, const Keywords&) { ... }, {Value::Text("OK")});
//   c.name();                 // "press_100"
//   c({Value::Int(1)});       // press("OK", 1)
#pragma once

#include <functional>
#include <map>
#include <string>

#include "common/value.h"

namespace velmora {

class Command {
 public:
  using Args = ValueVector;
  using Keywords = std::map<std::string, Value>;
  using Function = std::function<void(const Args&, const Keywords&)>;

  Command(const std::string& function_name, Function function, Args bound_args = {},
          Keywords bound_keywords = {});

  void operator()(const Args& args = {}, const Keywords& keywords = {}) const;
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  Function function_;
  Args bound_args_;
  Keywords bound_keywords_;
};

}  // namespace velmora
