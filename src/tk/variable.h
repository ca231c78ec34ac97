// Typed Tcl variables for widget options such as -textvariable and
// -variable, with write and unset traces that live as long as a C++ object.
//
//   IntVariable count;                         // global Tcl variable, value 0
//   Trace t = count.OnWrite([&] { ... });      // traced until `t` goes
//   tcl.Call({"checkbutton", path, "-variable", count.name()});
//
// Each variable is a global Tcl variable with a unique name; the C++ object
// owns it and unsets it on destruction. Objects can be neither copied nor
// moved (traces refer to them).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace velmora::tk {

// A write/unset trace on a variable; removed when this object is destroyed
// or reset. Movable, not copyable.
class Trace {
 public:
  Trace() = default;
  Trace(Trace&&) noexcept;
  Trace& operator=(Trace&&) noexcept;
  ~Trace();
  // Removes the trace now; nothing when already removed.
  void Reset();
  struct State;

 private:
  friend class Variable;
  explicit Trace(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// The untyped base: the variable's text.
class Variable {
 public:
  Variable(const Variable&) = delete;
  Variable& operator=(const Variable&) = delete;
  virtual ~Variable();

  // The global Tcl name, for widget options.
  const std::string& name() const { return name_; }
  // The current text; "" when the variable was unset by someone.
  std::string GetText() const;
  // Writes `text` (fires write traces). Throws Error when a trace refuses.
  void SetText(std::string_view text);
  // Calls `on_change` after every write, and after an unset by someone else.
  // An exception it throws is kept by the interpreter and rethrown later.
  Trace OnWrite(std::function<void()> on_change);

 protected:
  Variable(std::string_view stem, std::string_view initial_text);

 private:
  std::string name_;
};

class TextVariable : public Variable {
 public:
  explicit TextVariable(std::string_view initial = "") : Variable("text", initial) {}
  std::string Get() const { return GetText(); }
  void Set(std::string_view text) { SetText(text); }
};

class IntVariable : public Variable {
 public:
  explicit IntVariable(int64_t initial = 0);
  // Throws Error when the text is not a whole number.
  int64_t Get() const;
  void Set(int64_t value);
};

class RealVariable : public Variable {
 public:
  explicit RealVariable(double initial = 0.0);
  // Throws Error when the text is not a number.
  double Get() const;
  // Writes the number text form (5 -> "5.0").
  void Set(double value);
};

class BoolVariable : public Variable {
 public:
  explicit BoolVariable(bool initial = false);
  // Tcl's boolean reading (1/0, true/false, yes/no, on/off); throws Error otherwise.
  bool Get() const;
  // Writes "1" or "0" (what check buttons use).
  void Set(bool value);
};

}  // namespace velmora::tk
