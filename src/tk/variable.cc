/*
 * Stores each typed value as the text of one global Tcl variable and reads it back with Tcl's own
 * number and boolean parsers. Writes go through SetObj, which turns a failed write into an
 * exception; reads go through GetObj. A trace hands TraceProc a heap-allocated Trace::State as
 * client data, so that state has to outlive the Tcl trace. AliveTokens holds a token per variable,
 * watched through weak pointers, which tells TraceProc that the owner itself is going away.
 */
#include "tk/variable.h"

#include <tcl.h>

#include <unordered_map>

#include "common/number_text.h"
#include "tk/interp.h"

namespace velmora::tk {

struct Trace::State {
  std::string name;
  std::function<void()> on_change;
  std::weak_ptr<bool> variable_alive;
  // Turns false once Tcl has dropped the trace by itself, as it does on an unset; Reset then has
  // nothing to remove.
  bool active = true;
};

namespace {

constexpr int kTraceFlags = TCL_GLOBAL_ONLY | TCL_TRACE_WRITES | TCL_TRACE_UNSETS;

char* TraceProc(ClientData client_data, Tcl_Interp*, const char*, const char*, int flags) {
  auto* state = static_cast<Trace::State*>(client_data);
  if (flags & TCL_TRACE_DESTROYED) state->active = false;
  if (flags & TCL_INTERP_DESTROYED) return nullptr;
  // The owner's own unset on destruction is not a change anyone watches.
  if (state->variable_alive.expired()) return nullptr;
  // An exception must not unwind through Tcl's C frames, so it is kept in the interpreter and Tcl
  // gets an error string. For a write this makes Tcl_SetVar2Ex return null, and SetObj then asks
  // for the kept exception.
  try {
    state->on_change();
  } catch (...) {
    Interp::Get().KeepError(std::current_exception());
    return const_cast<char*>("error in a C++ variable trace");
  }
  return nullptr;
}

Tcl_Obj* GetObj(const std::string& name) {
  return Tcl_GetVar2Ex(Interp::Get().raw(), name.c_str(), nullptr, TCL_GLOBAL_ONLY);
}

void SetObj(const std::string& name, Tcl_Obj* value) {
  Interp& tcl = Interp::Get();
  // Our own reference keeps the new object alive while write traces run, whatever they do to the
  // variable.
  Tcl_IncrRefCount(value);
  Tcl_Obj* result = Tcl_SetVar2Ex(tcl.raw(), name.c_str(), nullptr, value,
                                  TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG);
  Tcl_DecrRefCount(value);
  if (result == nullptr) {
    // Copied before the reset discards it. RethrowPending runs ahead of the throw so that a
    // callback's own exception wins over the general Error.
    std::string message = Tcl_GetStringResult(tcl.raw());
    Tcl_ResetResult(tcl.raw());
    tcl.RethrowPending();
    throw Error("cannot set " + name + ": " + message);
  }
}

// One token per live Variable; traces see it expire when the owner goes.
std::unordered_map<std::string, std::shared_ptr<bool>>& AliveTokens() {
  static std::unordered_map<std::string, std::shared_ptr<bool>> tokens;
  return tokens;
}

}  // namespace

Trace::Trace(std::unique_ptr<State> state) : state_(std::move(state)) {}
Trace::Trace(Trace&&) noexcept = default;
Trace& Trace::operator=(Trace&& other) noexcept {
  if (this != &other) {
    Reset();
    state_ = std::move(other.state_);
  }
  return *this;
}
Trace::~Trace() { Reset(); }

void Trace::Reset() {
  if (!state_) return;
  // Tcl finds a trace by its flags, procedure and client data, so these must equal the ones given
  // in OnWrite.
  if (state_->active && Interp::Started())
    Tcl_UntraceVar2(Interp::Get().raw(), state_->name.c_str(), nullptr, kTraceFlags, TraceProc,
                    state_.get());
  state_.reset();
}

Variable::Variable(std::string_view stem, std::string_view initial_text) {
  static uint64_t next = 1;
  // The counter is shared by the types: an int variable made first is velmora_int_var1, a text
  // variable made next velmora_text_var2.
  name_ = "velmora_" + std::string(stem) + "_var" + std::to_string(next++);
  AliveTokens()[name_] = std::make_shared<bool>(true);
  SetText(initial_text);
}

Variable::~Variable() {
  // The token has to go before the unset, or the trace would report the owner's destruction as a
  // change.
  AliveTokens().erase(name_);
  if (Interp::Started())
    Tcl_UnsetVar2(Interp::Get().raw(), name_.c_str(), nullptr, TCL_GLOBAL_ONLY);
}

std::string Variable::GetText() const {
  Tcl_Obj* value = GetObj(name_);
  if (value == nullptr) return "";
  int length = 0;
  const char* s = Tcl_GetStringFromObj(value, &length);
  return FromTcl(std::string_view(s, static_cast<size_t>(length)));
}

void Variable::SetText(std::string_view text) { SetObj(name_, Word(text).NewObj()); }

Trace Variable::OnWrite(std::function<void()> on_change) {
  auto state = std::make_unique<Trace::State>();
  state->name = name_;
  state->on_change = std::move(on_change);
  state->variable_alive = AliveTokens()[name_];
  Tcl_TraceVar2(Interp::Get().raw(), name_.c_str(), nullptr, kTraceFlags, TraceProc, state.get());
  // Moving the pointer leaves the State at the address Tcl was given.
  return Trace(std::move(state));
}

IntVariable::IntVariable(int64_t initial) : Variable("int", IntegerText(initial)) {}

int64_t IntVariable::Get() const {
  Interp& tcl = Interp::Get();
  Tcl_Obj* value = GetObj(name());
  Tcl_WideInt n = 0;
  // An unset variable gives null and is reported with empty text. A failed parse leaves its
  // message in the interpreter, hence the reset.
  if (value == nullptr || Tcl_GetWideIntFromObj(tcl.raw(), value, &n) != TCL_OK) {
    Tcl_ResetResult(tcl.raw());
    throw Error("variable " + name() + " holds no whole number: \"" + GetText() + "\"");
  }
  return static_cast<int64_t>(n);
}

void IntVariable::Set(int64_t value) { SetText(IntegerText(value)); }

RealVariable::RealVariable(double initial) : Variable("real", DecimalText(initial)) {}

double RealVariable::Get() const {
  Interp& tcl = Interp::Get();
  Tcl_Obj* value = GetObj(name());
  double d = 0;
  if (value == nullptr || Tcl_GetDoubleFromObj(tcl.raw(), value, &d) != TCL_OK) {
    Tcl_ResetResult(tcl.raw());
    throw Error("variable " + name() + " holds no number: \"" + GetText() + "\"");
  }
  return d;
}

void RealVariable::Set(double value) { SetText(DecimalText(value)); }

BoolVariable::BoolVariable(bool initial) : Variable("bool", initial ? "1" : "0") {}

bool BoolVariable::Get() const {
  Interp& tcl = Interp::Get();
  Tcl_Obj* value = GetObj(name());
  int b = 0;
  if (value == nullptr || Tcl_GetBooleanFromObj(tcl.raw(), value, &b) != TCL_OK) {
    Tcl_ResetResult(tcl.raw());
    throw Error("variable " + name() + " holds no boolean: \"" + GetText() + "\"");
  }
  return b != 0;
}

void BoolVariable::Set(bool value) { SetText(value ? "1" : "0"); }

}  // namespace velmora::tk
