// Counter: an entry bound to a variable with up and down arrows (a
// ttk::spinbox whose stepping is ours). The arrows, and the Up and Down
// keys, step the text by the counter's kind; text that the kind cannot step
// stays as it is and the bell rings. Typing is free: the text is not checked.
//
//   IntVariable width_var(3);
//   Counter border(parent, {.kind = CounterKind::kNumeric, .variable = width_var.name(), .width = 3});
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "tk/self_handle.h"
#include "tk/variable.h"
#include "tk/widget.h"

namespace velmora::tk {

enum class CounterKind {
  kNumeric,  // decimal digits, stepped by 1 (not below 0): Tk's plain numeric stepping
  kInteger,  // a whole number with an optional sign, stepped by 1
  kReal,     // a real number, moved to the next whole number above or below
};

struct CounterOptions {
  CounterKind kind = CounterKind::kNumeric;
  // Global Tcl variable (Variable::name()) the entry shows and edits; the
  // counter's own when empty.
  std::string variable{};
  int width = 10;  // entry width in characters
  // Called after every step made by the arrows or keys.
  std::function<void()> on_step{};
};

// The text one step up (`up`) or down from `text` for `kind`; nothing when
// the text cannot be stepped (not a number of that kind, out of range).
// Real results are written in the number text form ("3.0").
std::optional<std::string> StepCounterText(CounterKind kind, std::string_view text, bool up);

class Counter {
 public:
  Counter(std::string_view parent, CounterOptions options = {});
  Counter(const Counter&) = delete;
  Counter& operator=(const Counter&) = delete;

  // The ttk::spinbox (also the entry), to pack or grid.
  const std::string& path() const { return window_.path(); }
  const std::string& variable() const { return variable_; }
  std::string Text() const;
  void SetText(std::string_view text);
  // One step up or down, as the arrows do; false (and a bell) when the text
  // cannot be stepped.
  bool Step(bool up);

 private:
  CounterOptions options_;
  OwnedWindow window_;
  std::unique_ptr<TextVariable> own_variable_;  // when none is given
  std::string variable_;
  SelfHandle<Counter> self_{this};
};

}  // namespace velmora::tk
