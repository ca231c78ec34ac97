// The one Tcl interpreter with Tk of the process, and the only way into it.
//
// Every call passes its words as separate Tcl objects (Tcl_EvalObjv), so data
// never becomes script text: a button named `Save {all} [now] $x` stays that
// text. Text going into Tk is taken as UTF-8 when valid and as Windows-1252
// otherwise (DisplayText); NUL bytes are kept. Text coming back is UTF-8.
//
// C++ callbacks are Tcl commands. An exception thrown by one is caught at the
// Tcl boundary (it never unwinds through Tcl frames), kept, and rethrown from
// the C++ call that ran the event or script that raised it: Call(),
// DoOneEvent(), Update() and Dialog::Activate(). A Tcl `catch` does not
// swallow it, and a Call made inside a callback rethrows only what its own
// callbacks raised. Background errors of Tk (`interp bgerror`) are kept the
// same way, as tk::Error, so no Tk error dialog ever appears.
//
//   Interp& tcl = Interp::Get();
//   std::string b = tcl.NewPath(".", "button");
//   tcl.Call({"button", b, "-text", name});
//   std::string cmd = tcl.CreateFunction("press", [](const Interp::Args&) { return ""; }, b);
//   tcl.Call({b, "configure", "-command", cmd});     // deleted with the button
//
// The interpreter is touched only from the thread that created it.
#pragma once

#include <concepts>
#include <cstdint>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/command.h"
#include "tk/error.h"

struct Tcl_Interp;
struct Tcl_Obj;

namespace velmora::tk {

// One word of a Tcl command: a text, a whole number, a real number, a list
// of texts (one Tcl list word, e.g. the option value of -values), or bytes
// (a Tcl byte array, e.g. the PNG data of a photo image).
class Word {
 public:
  Word(const char* text) : kind_(Kind::kText), text_(text) {}
  Word(std::string_view text) : kind_(Kind::kText), text_(text) {}
  Word(const std::string& text) : kind_(Kind::kText), text_(text) {}
  template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>)
  Word(T number) : kind_(Kind::kInt), int_(static_cast<int64_t>(number)) {}
  Word(double number) : kind_(Kind::kReal), real_(number) {}
  // A Tcl list made of `items` as one word.
  static Word List(std::vector<std::string> items);
  // A Tcl byte array holding `bytes` as they are.
  static Word Bytes(std::string_view bytes);

  // A new Tcl object for this word (reference count 0). Internal.
  Tcl_Obj* NewObj() const;

 private:
  enum class Kind { kText, kInt, kReal, kList, kBytes };
  Word() = default;
  Kind kind_ = Kind::kText;
  std::string text_;
  int64_t int_ = 0;
  double real_ = 0;
  std::vector<std::string> items_;
};

using Words = std::vector<Word>;

class Interp {
 public:
  // Arguments of a C++ command: the words after the command name, as UTF-8.
  using Args = std::vector<std::string>;
  // A C++ command: returns the command's Tcl result text; throws to fail.
  using Function = std::function<std::string(const Args&)>;
  // Receives an error kept from a callback instead of its being rethrown.
  using ErrorReporter = std::function<void(std::exception_ptr)>;

  // The process's interpreter, created with Tk on the first call (root
  // window "." shown, no size values). Throws Error when Tk cannot start,
  // e.g. without a display.
  static Interp& Get();
  // True once Get() has created the interpreter.
  static bool Started();

  Interp(const Interp&) = delete;
  Interp& operator=(const Interp&) = delete;

  // Runs one command made of `words` at global level and returns its result
  // text. Throws Error with Tcl's message when the command fails, or the
  // exception a C++ callback threw while the command ran.
  std::string Call(const Words& words);
  std::string Call(std::initializer_list<Word> words) { return Call(Words(words)); }
  // As Call, with each of `texts` a further word after `words`: thousands
  // of texts (the lines of a list) go in without a Word made of each.
  std::string Call(const Words& words, const std::vector<std::string>& texts);
  // As Call, with the result read as a Tcl list.
  std::vector<std::string> CallList(const Words& words);
  std::vector<std::string> CallList(std::initializer_list<Word> words) {
    return CallList(Words(words));
  }
  // As Call, with the result read as a whole number that fits an int (a
  // size, an index, a pixel count). Throws Error naming the command when the
  // result is no such number, as when the command fails.
  //
  //   int width = tcl.CallInt({"winfo", "reqwidth", label});
  int CallInt(const Words& words);
  int CallInt(std::initializer_list<Word> words) { return CallInt(Words(words)); }
  // As CallList, with every item read as CallInt reads its result.
  std::vector<int> CallIntList(const Words& words);
  std::vector<int> CallIntList(std::initializer_list<Word> words) {
    return CallIntList(Words(words));
  }
  // Runs a constant script written in this code base (procedures, bindings
  // with %-fields). Never pass data in it; use Call. Throws as Call.
  std::string EvalScript(std::string_view script);

  // Makes `function` the Tcl command named `name_stem`_<n> (n unique) and
  // returns that name. Tcl owns the function and frees it when the command
  // is deleted: by DeleteCommand, or when the window `owner` (when given) is
  // destroyed. An exception thrown by the function becomes a Tcl error and is
  // kept for rethrowing (see the banner).
  std::string CreateFunction(std::string_view name_stem, Function function,
                             std::string_view owner = {});
  // Makes `command` the Tcl command named command.name(); the Tcl words
  // after the name are passed to it as Value::Text arguments. Deleted like
  // CreateFunction's commands. Returns the name.
  std::string CreateCommand(const Command& command, std::string_view owner = {});
  // Deletes a command made here; nothing when it is already gone.
  void DeleteCommand(const std::string& name);

  // Handles one event of any kind (waiting for one when `wait`), then
  // rethrows a kept error. Returns false when there was nothing to do.
  bool DoOneEvent(bool wait = true);
  // Handles every pending event and idle task (Tcl's `update`), then
  // rethrows a kept error.
  void Update();
  // Runs pending idle tasks only (redraws, geometry), then rethrows.
  void UpdateIdleTasks();

  // Rings the bell on the display of `window` and counts it.
  void Bell(std::string_view window = ".");
  // Number of Bell() calls so far (tests compare it before and after).
  uint64_t bell_count() const { return bell_count_; }

  // The root window's size values (the tool sets 800 by 600); nothing until set.
  void SetRootSize(int maxw, int maxh);
  std::optional<int> maxw() const { return maxw_; }
  std::optional<int> maxh() const { return maxh_; }

  // True when `path` names an existing Tk window.
  bool WindowExists(std::string_view path);
  // A window path under `parent` not used before in this process:
  // NewPath(".", "dlg") -> ".dlg12"; NewPath(".a", "b") -> ".a.b13".
  std::string NewPath(std::string_view parent, std::string_view stem);

  // Kept errors. Rethrow a kept error (if any) now, or pass it to the
  // reporter when one is set. Normally automatic.
  void RethrowPending();
  bool HasPending() const { return static_cast<bool>(pending_); }
  // With a reporter set, kept errors go to it instead of being rethrown, so
  // an event loop goes on (e.g. a reporter that shows a message box).
  void SetErrorReporter(ErrorReporter reporter) { reporter_ = std::move(reporter); }
  // The reporter set now (empty: kept errors are rethrown).
  const ErrorReporter& error_reporter() const { return reporter_; }

  // The raw interpreter, for this layer's own sources only.
  Tcl_Interp* raw() const { return interp_; }
  // Keeps `error` to be rethrown (first one wins). Internal.
  void KeepError(std::exception_ptr error);

 private:
  Interp();
  std::string CreateNamed(const std::string& name, Function function, std::string_view owner);
  std::string Finish(int code, std::exception_ptr outer, const Words& words);
  std::string ResultText() const;
  [[noreturn]] void ThrowCallError(const Words& words);
  int ResultInt(const std::string& text, const Words& words);

  Tcl_Interp* interp_ = nullptr;
  std::exception_ptr pending_;
  ErrorReporter reporter_;
  uint64_t bell_count_ = 0;
  uint64_t next_id_ = 1;
  std::optional<int> maxw_;
  std::optional<int> maxh_;
};

// Text forms between C++ and Tcl. ToTcl: bytes shown as Tk text (DisplayText,
// NUL bytes in Tcl's two-byte form). FromTcl: Tcl's internal text to plain
// UTF-8 (NUL bytes and characters beyond the BMP restored).
std::string ToTcl(std::string_view bytes);
std::string FromTcl(std::string_view tcl_text);

}  // namespace velmora::tk
