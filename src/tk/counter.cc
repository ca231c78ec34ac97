#include "tk/counter.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "common/number_text.h"
#include "common/text.h"
#include "tk/internal/bind_break.h"

namespace velmora::tk {
namespace {

std::optional<int64_t> WholeNumber(std::string_view text, bool sign_allowed) {
  text = Trim(text);
  if (!sign_allowed && !text.empty() && (text.front() == '-' || text.front() == '+')) return std::nullopt;
  return ParseWholeNumber(text);
}

}  // namespace

std::optional<std::string> StepCounterText(CounterKind kind, std::string_view text, bool up) {
  switch (kind) {
    case CounterKind::kNumeric:
    case CounterKind::kInteger: {
      std::optional<int64_t> value = WholeNumber(text, kind == CounterKind::kInteger);
      if (!value) return std::nullopt;
      // Tested before the addition, because signed overflow is undefined.
      if (up ? *value == INT64_MAX : (*value == INT64_MIN || (kind == CounterKind::kNumeric && *value == 0)))
        return std::nullopt;
      return IntegerText(*value + (up ? 1 : -1));
    }
    case CounterKind::kReal: {
      std::optional<double> value = ParseDecimal(Trim(text));
      // Up to this limit a double holds whole numbers exactly, so adding 1.0 does change the
      // value.
      if (!value || !std::isfinite(*value) || std::fabs(*value) > 1e15) return std::nullopt;
      // 2.5 goes up to 3.0 or down to 2.0; 3.0 goes to 4.0 or 2.0.
      double next = up ? std::floor(*value) + 1.0 : std::ceil(*value) - 1.0;
      return DecimalText(next);
    }
  }
  return std::nullopt;
}

Counter::Counter(std::string_view parent, CounterOptions options)
    : options_(std::move(options)) {
  Interp& tcl = Interp::Get();
  window_ = OwnedWindow(tcl.NewPath(parent, "counter"));
  if (options_.variable.empty()) own_variable_ = std::make_unique<TextVariable>();
  variable_ = own_variable_ ? own_variable_->name() : options_.variable;
  tcl.Call({"ttk::spinbox", path(), "-textvariable", variable_, "-width", options_.width});
  // The arrows and the Up/Down keys raise these virtual events; our handler
  // replaces ttk's own stepping (which would wrap, clamp or reformat).
  WeakSelf<Counter> self = self_.Weak();
  for (bool up : {true, false})
    internal::BindBreak(path(), up ? "<<Increment>>" : "<<Decrement>>", [self, up](const Interp::Args&) {
      if (Counter* alive = self.get()) alive->Step(up);
    });
}

std::string Counter::Text() const { return Interp::Get().Call({path(), "get"}); }

void Counter::SetText(std::string_view text) { Interp::Get().Call({"set", "::" + variable_, text}); }

bool Counter::Step(bool up) {
  std::optional<std::string> next = StepCounterText(options_.kind, Text(), up);
  if (!next) {
    Interp::Get().Bell(path());
    return false;
  }
  SetText(*next);
  if (options_.on_step) options_.on_step();
  return true;
}

}  // namespace velmora::tk
