/*
 * Runs Tcl commands for C++ callers and offers C++ functions to Tcl as commands, converting text
 * at the border both ways. Call and EvalScript set aside the kept error in pending_, run the work
 * and hand over to Finish, which rethrows a callback's exception, throws Tcl's own error or
 * returns the result. A callback enters through ObjProc, which turns an exception into a Tcl error
 * and keeps the original in pending_. The event functions bring kept errors out through
 * RethrowPending. A command's data lives until Tcl has deleted the command and no run of it is
 * left on the stack.
 */
#include "tk/interp.h"

#include <tcl.h>
#include <tk.h>

#include <cstdlib>
#include <limits>
#include <utility>

#include "common/number_text.h"
#include "common/text.h"

namespace velmora::tk {
namespace {

// Get() fills this pointer and Started() only looks at it, so asking whether Tk runs does not
// start it.
std::unique_ptr<Interp>& Instance() {
  static std::unique_ptr<Interp> instance;
  return instance;
}

// Per-command data that Tcl owns. `in_use` keeps it alive while the command
// runs, since the command may destroy its own window (and so itself).
struct CommandData {
  Interp* interp = nullptr;
  Interp::Function function;
  std::string name;
  // OwnerEvent deletes by this token rather than by name, so it still finds the command after a
  // Tcl `rename`.
  Tcl_Command token = nullptr;
  // Null when the command has no owner window or that window is being destroyed; DeleteProc then
  // has no event handler to remove.
  Tk_Window owner = nullptr;
  int in_use = 0;
  bool deleted = false;
};

void OwnerEvent(ClientData client_data, XEvent* event);

// Called by DeleteProc when the command goes and by ObjProc when a run ends; whichever comes last
// frees the data, so neither may touch `data` afterwards. If the inner of two nested runs deletes
// the command, in_use falls 2, 1, 0 and the outer run frees it.
void ReleaseData(CommandData* data) {
  if (data->in_use == 0 && data->deleted) delete data;
}

void DeleteProc(ClientData client_data) {
  auto* data = static_cast<CommandData*>(client_data);
  if (data->owner != nullptr) {
    // The handler holds `data`, so it has to go before the data does; otherwise a later
    // destruction of the window would reach freed memory.
    Tk_DeleteEventHandler(data->owner, StructureNotifyMask, OwnerEvent, data);
    data->owner = nullptr;
  }
  data->deleted = true;
  ReleaseData(data);
}

void OwnerEvent(ClientData client_data, XEvent* event) {
  if (event->type != DestroyNotify) return;
  auto* data = static_cast<CommandData*>(client_data);
  // Tk drops the handlers of a destroyed window itself.
  data->owner = nullptr;
  // This runs DeleteProc, which may free `data`, so nothing may follow it here. DeleteProc sees
  // the null owner and leaves the handler alone.
  if (!data->deleted) Tcl_DeleteCommandFromToken(data->interp->raw(), data->token);
}

// The object comes back with reference count 0: the caller hands it to Tcl or takes a reference
// itself.
Tcl_Obj* NewTextObj(std::string_view bytes) {
  std::string text = ToTcl(bytes);
  return Tcl_NewStringObj(text.data(), static_cast<int>(text.size()));
}

std::string ObjText(Tcl_Obj* obj) {
  int length = 0;
  const char* s = Tcl_GetStringFromObj(obj, &length);
  return FromTcl(std::string_view(s, static_cast<size_t>(length)));
}

int ObjProc(ClientData client_data, Tcl_Interp* raw, int objc, Tcl_Obj* const objv[]) {
  auto* data = static_cast<CommandData*>(client_data);
  Interp::Args args;
  args.reserve(objc > 0 ? objc - 1 : 0);
  // objv[0] is the command's own name, so the arguments start at index 1.
  for (int i = 1; i < objc; ++i) args.push_back(ObjText(objv[i]));
  // From here the function may delete its own command. The count keeps DeleteProc from freeing the
  // function while it runs, and keeps `data` valid for the error paths below.
  ++data->in_use;
  int code = TCL_OK;
  try {
    std::string result = data->function(args);
    Tcl_SetObjResult(raw, NewTextObj(result));
  } catch (const std::exception& e) {
    // The exception itself is kept for the C++ side while Tcl gets just its message, so Finish can
    // still rethrow it after a script has caught the TCL_ERROR.
    data->interp->KeepError(std::current_exception());
    Tcl_SetObjResult(raw, NewTextObj("error in " + data->name + ": " + e.what()));
    // BackgroundError recognises callback errors by the first word of this code.
    Tcl_SetErrorCode(raw, "VELMORA", "CALLBACK", nullptr);
    code = TCL_ERROR;
  } catch (...) {
    data->interp->KeepError(std::current_exception());
    Tcl_SetObjResult(raw, NewTextObj("error in " + data->name));
    Tcl_SetErrorCode(raw, "VELMORA", "CALLBACK", nullptr);
    code = TCL_ERROR;
  }
  --data->in_use;
  ReleaseData(data);
  return code;
}

// interp bgerror handler: Tk errors raised in events are kept like
// callback exceptions. Errors that came from a callback are kept already.
std::string BackgroundError(Interp& interp, const Interp::Args& args) {
  // Tcl appends two words to the handler's name: the message and the dictionary of return options.
  std::string message = args.empty() ? "unknown error" : args[0];
  if (args.size() >= 2) {
    // The nested call puts a kept error aside and back again, so asking for the code does not
    // disturb pending_.
    std::vector<std::string> options = interp.CallList({"dict", "get", args[1], "-errorcode"});
    if (!options.empty() && options[0] == "VELMORA") return "";
  }
  interp.KeepError(std::make_exception_ptr(Error("error in a Tk event: " + message)));
  return "";
}

// Tcl's two-byte form of NUL, and CESU-8 surrogates for characters beyond
// the BMP, back to plain UTF-8.
void AppendFromTcl(std::string& out, std::string_view s, size_t& i) {
  // A plain char may be signed, and then comparing it with 0xC0 or 0xED would never succeed.
  auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  if (byte(i) == 0xC0 && i + 1 < s.size() && byte(i + 1) == 0x80) {
    out.push_back('\0');
    i += 2;
    return;
  }
  // A pair is two groups of three bytes: ED A0..AF xx for the high half, then ED B0..BF xx for the
  // low one. A lone half fails this test and is copied byte by byte below.
  if (byte(i) == 0xED && i + 5 < s.size() && (byte(i + 1) & 0xF0) == 0xA0 &&
      byte(i + 3) == 0xED && (byte(i + 4) & 0xF0) == 0xB0) {
    // Each half yields ten bits. ED A0 BD ED B8 80 gives high 0x3D and low 0x200, so cp is 0x10000
    // + 0xF400 + 0x200 = 0x1F600, written out as F0 9F 98 80.
    uint32_t high = ((byte(i + 1) & 0x0F) << 6) | (byte(i + 2) & 0x3F);
    uint32_t low = ((byte(i + 4) & 0x0F) << 6) | (byte(i + 5) & 0x3F);
    uint32_t cp = 0x10000 + (high << 10) + low;
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    i += 6;
    return;
  }
  out.push_back(s[i++]);
}

}  // namespace

std::string ToTcl(std::string_view bytes) {
  std::string text = DisplayText(bytes);
  if (text.find('\0') == std::string::npos) return text;
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    // The three bytes 61 00 62 become 61 C0 80 62, which FromTcl turns back.
    if (c == '\0') out += "\xC0\x80";
    else out.push_back(c);
  }
  return out;
}

std::string FromTcl(std::string_view tcl_text) {
  std::string out;
  out.reserve(tcl_text.size());
  // AppendFromTcl moves `i` on by 1, 2 or 6 bytes, so the loop has no step of its own.
  for (size_t i = 0; i < tcl_text.size();) AppendFromTcl(out, tcl_text, i);
  return out;
}

Word Word::List(std::vector<std::string> items) {
  Word w;
  w.kind_ = Kind::kList;
  w.items_ = std::move(items);
  return w;
}

Word Word::Bytes(std::string_view bytes) {
  Word w;
  w.kind_ = Kind::kBytes;
  w.text_ = bytes;
  return w;
}

Tcl_Obj* Word::NewObj() const {
  switch (kind_) {
    case Kind::kBytes:
      // Bytes skip ToTcl, which would rewrite data that is not valid UTF-8.
      return Tcl_NewByteArrayObj(reinterpret_cast<const unsigned char*>(text_.data()),
                                 static_cast<int>(text_.size()));
    case Kind::kInt:
      return Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(int_));
    case Kind::kReal:
      return Tcl_NewDoubleObj(real_);
    case Kind::kList: {
      Tcl_Obj* list = Tcl_NewListObj(0, nullptr);
      // Appending objects one by one leaves the quoting to Tcl, so an item with spaces or braces
      // stays a single element.
      for (const std::string& item : items_) Tcl_ListObjAppendElement(nullptr, list, NewTextObj(item));
      return list;
    }
    case Kind::kText:
      break;
  }
  return NewTextObj(text_);
}

#ifdef _WIN32
// The Windows programs ship with Tcl's script library in lib\tcl8.6 beside
// them, so that their folder alone is enough to run them; Tcl by itself
// looks one folder up. $TCL_LIBRARY, when set, still decides.
static void UseLibraryBesideProgram(Tcl_Interp* interp) {
  if (const char* set = std::getenv("TCL_LIBRARY"); set != nullptr && *set != '\0') return;
  const char* program = Tcl_GetNameOfExecutable();
  std::string library = program != nullptr ? program : "";
  const size_t slash = library.find_last_of("/\\");
  if (slash == std::string::npos) return;
  // Cuts off the program's file name: `C:/app/tool.exe` leads to `C:/app/lib/tcl8.6`.
  library.resize(slash);
  library += "/lib/tcl" TCL_VERSION;
  Tcl_Obj* init = Tcl_NewStringObj((library + "/init.tcl").c_str(), -1);
  Tcl_IncrRefCount(init);
  // Mode 0 asks only whether init.tcl exists. If it does not, tcl_library is left alone and Tcl
  // searches in its own way.
  const bool present = Tcl_FSAccess(init, 0) == 0;
  Tcl_DecrRefCount(init);
  if (present)
    Tcl_SetVar2Ex(interp, "tcl_library", nullptr, Tcl_NewStringObj(library.c_str(), -1), TCL_GLOBAL_ONLY);
}
#endif

Interp& Interp::Get() {
  std::unique_ptr<Interp>& instance = Instance();
  // When the constructor throws, the pointer stays null and the next call tries again.
  if (!instance) instance.reset(new Interp());
  return *instance;
}

bool Interp::Started() { return static_cast<bool>(Instance()); }

Interp::Interp() {
  // Tcl_FindExecutable has to run before the first interpreter is made; the static flag keeps it
  // to one run even when a failed start is repeated.
  static bool found = false;
  if (!found) Tcl_FindExecutable(nullptr), found = true;
  interp_ = Tcl_CreateInterp();
#ifdef _WIN32
  // Must come before Tcl_Init, which uses tcl_library to find init.tcl.
  UseLibraryBesideProgram(interp_);
#endif
  if (Tcl_Init(interp_) != TCL_OK || Tk_Init(interp_) != TCL_OK) {
    // Copied first, because the result text goes away with the interpreter.
    std::string message = Tcl_GetStringResult(interp_);
    Tcl_DeleteInterp(interp_);
    throw Error("cannot start Tk: " + message);
  }
  // Get() has not stored the instance while the constructor runs, so the handler captures `this`.
  std::string handler = CreateFunction(
      "velmora_bgerror", [this](const Args& args) { return BackgroundError(*this, args); });
  Call({"interp", "bgerror", "", handler});
}

void Interp::KeepError(std::exception_ptr error) {
  if (!pending_) pending_ = std::move(error);
}

void Interp::RethrowPending() {
  if (!pending_) return;
  // pending_ is emptied before the reporter runs: a reporter that shows a dialog handles events
  // itself and would otherwise be given the same error again.
  std::exception_ptr error = std::exchange(pending_, nullptr);
  if (reporter_) {
    reporter_(error);
    return;
  }
  std::rethrow_exception(error);
}

std::string Interp::ResultText() const { return ObjText(Tcl_GetObjResult(interp_)); }

namespace {

// The text of a call's first word, for messages.
std::string CommandName(const Words& words) {
  if (words.empty()) return {};
  Tcl_Obj* first = words[0].NewObj();
  // A new object has count 0; taking one reference and dropping it is what frees it.
  Tcl_IncrRefCount(first);
  std::string command = ObjText(first);
  Tcl_DecrRefCount(first);
  return command;
}

}  // namespace

void Interp::ThrowCallError(const Words& words) {
  std::string message = ResultText();
  Tcl_ResetResult(interp_);
  std::string command = CommandName(words);
  // EvalScript passes no words, so its errors carry Tcl's message without a prefix.
  throw Error(command.empty() ? message : command + ": " + message);
}

int Interp::ResultInt(const std::string& text, const Words& words) {
  std::optional<int64_t> value = ParseWholeNumber(text);
  // The range is checked in 64 bits, so 3000000000 is refused instead of being cut down by the
  // cast.
  if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
    throw Error(CommandName(words) + ": expected a whole number, got \"" + TerminalText(text) + "\"");
  return static_cast<int>(*value);
}

int Interp::CallInt(const Words& words) { return ResultInt(Call(words), words); }

std::vector<int> Interp::CallIntList(const Words& words) {
  std::vector<int> out;
  for (const std::string& item : CallList(words)) out.push_back(ResultInt(item, words));
  return out;
}

std::string Interp::Call(const Words& words) { return Call(words, {}); }

std::string Interp::Call(const Words& words, const std::vector<std::string>& texts) {
  std::vector<Tcl_Obj*> objv;
  objv.reserve(words.size() + texts.size());
  for (const Word& w : words) objv.push_back(w.NewObj());
  for (const std::string& text : texts) objv.push_back(NewTextObj(text));
  // The command may take and drop references to its arguments; the one held here keeps each object
  // alive until the evaluation is over.
  for (Tcl_Obj* obj : objv) Tcl_IncrRefCount(obj);
  // An error kept by an outer event stays for its own frame; this call
  // rethrows only what its own callbacks raised.
  std::exception_ptr outer = std::exchange(pending_, nullptr);
  int code = Tcl_EvalObjv(interp_, static_cast<int>(objv.size()), objv.data(), TCL_EVAL_GLOBAL);
  for (Tcl_Obj* obj : objv) Tcl_DecrRefCount(obj);
  return Finish(code, std::move(outer), words);
}

std::string Interp::Finish(int code, std::exception_ptr outer, const Words& words) {
  // One exchange takes out what this run kept and puts `outer` back. If an event had left E1 and a
  // callback of this call raised E2, E2 is thrown here and E1 waits for the event function further
  // up. `mine` is tested before `code`, so it comes out even when a script caught the error and
  // the code is TCL_OK.
  std::exception_ptr mine = std::exchange(pending_, outer ? std::move(outer) : nullptr);
  if (mine) {
    Tcl_ResetResult(interp_);
    std::rethrow_exception(mine);
  }
  if (code != TCL_OK) ThrowCallError(words);
  return ResultText();
}

std::vector<std::string> Interp::CallList(const Words& words) {
  std::string text = Call(words);
  Tcl_Obj* list = NewTextObj(text);
  Tcl_IncrRefCount(list);
  int count = 0;
  Tcl_Obj** items = nullptr;
  if (Tcl_ListObjGetElements(interp_, list, &count, &items) != TCL_OK) {
    Tcl_DecrRefCount(list);
    std::string message = ResultText();
    Tcl_ResetResult(interp_);
    throw Error("not a Tcl list: " + message);
  }
  std::vector<std::string> out;
  out.reserve(count);
  // `items` points into the list object, so the texts are copied before its reference is dropped.
  for (int i = 0; i < count; ++i) out.push_back(ObjText(items[i]));
  Tcl_DecrRefCount(list);
  return out;
}

std::string Interp::EvalScript(std::string_view script) {
  // The script goes in without ToTcl, so it must already be text in the form Tcl expects.
  Tcl_Obj* obj = Tcl_NewStringObj(script.data(), static_cast<int>(script.size()));
  Tcl_IncrRefCount(obj);
  std::exception_ptr outer = std::exchange(pending_, nullptr);
  int code = Tcl_EvalObjEx(interp_, obj, TCL_EVAL_GLOBAL);
  Tcl_DecrRefCount(obj);
  return Finish(code, std::move(outer), {});
}

std::string Interp::CreateFunction(std::string_view name_stem, Function function,
                                   std::string_view owner) {
  // The counter is shared with NewPath, so a number serves one command or one path, not both.
  std::string name = std::string(name_stem) + "_" + std::to_string(next_id_++);
  return CreateNamed(name, std::move(function), owner);
}

std::string Interp::CreateCommand(const Command& command, std::string_view owner) {
  Command bound = command;
  // No number is added to the name: making a command of the same name again replaces the first,
  // whose data DeleteProc releases. The lambda holds its own copy of the command, so the caller's
  // may go out of scope.
  return CreateNamed(
      command.name(),
      [bound](const Args& args) {
        Command::Args values;
        values.reserve(args.size());
        for (const std::string& a : args) values.push_back(Value::Text(a));
        bound(values);
        return std::string();
      },
      owner);
}

std::string Interp::CreateNamed(const std::string& name, Function function, std::string_view owner) {
  Tk_Window owner_window = nullptr;
  if (!owner.empty()) {
    std::string owner_path(owner);
    owner_window = Tk_NameToWindow(interp_, owner_path.c_str(), Tk_MainWindow(interp_));
    // Checked before `data` is allocated, so a bad path leaves nothing to free.
    if (owner_window == nullptr) {
      Tcl_ResetResult(interp_);
      throw Error("bad window path name \"" + owner_path + "\" for command " + name);
    }
  }
  auto* data = new CommandData{this, std::move(function), name, nullptr, owner_window};
  // From here Tcl holds `data` and gives it back through DeleteProc.
  data->token = Tcl_CreateObjCommand(interp_, name.c_str(), ObjProc, data, DeleteProc);
  if (owner_window != nullptr)
    Tk_CreateEventHandler(owner_window, StructureNotifyMask, OwnerEvent, data);
  return name;
}

void Interp::DeleteCommand(const std::string& name) { Tcl_DeleteCommand(interp_, name.c_str()); }

bool Interp::DoOneEvent(bool wait) {
  // An error kept earlier comes out before another event is run.
  RethrowPending();
  int flags = TCL_ALL_EVENTS | (wait ? 0 : TCL_DONT_WAIT);
  bool handled = Tcl_DoOneEvent(flags) != 0;
  RethrowPending();
  return handled;
}

void Interp::Update() {
  // In this loop a throw leaves the remaining events queued for the next event call; with a
  // reporter set, the loop goes on until nothing is left.
  RethrowPending();
  while (Tcl_DoOneEvent(TCL_ALL_EVENTS | TCL_DONT_WAIT) != 0) RethrowPending();
}

void Interp::UpdateIdleTasks() {
  RethrowPending();
  while (Tcl_DoOneEvent(TCL_IDLE_EVENTS | TCL_DONT_WAIT) != 0) RethrowPending();
}

void Interp::Bell(std::string_view window) {
  // Counted before the call, so a bell that fails counts too.
  ++bell_count_;
  Call({"bell", "-displayof", window});
}

void Interp::SetRootSize(int maxw, int maxh) {
  // The values are only stored; no Tk call resizes the window here.
  maxw_ = maxw;
  maxh_ = maxh;
}

bool Interp::WindowExists(std::string_view path) {
  if (path.empty()) return false;
  std::string p(path);
  Tk_Window w = Tk_NameToWindow(interp_, p.c_str(), Tk_MainWindow(interp_));
  // A failed lookup leaves an error message as the interpreter's result; it is cleared because a
  // missing window is a normal answer here.
  if (w == nullptr) Tcl_ResetResult(interp_);
  return w != nullptr;
}

std::string Interp::NewPath(std::string_view parent, std::string_view stem) {
  // The root's path is itself the dot; adding another would give `..dlg`.
  std::string base = parent == "." ? std::string(".") : std::string(parent) + ".";
  return base + std::string(stem) + std::to_string(next_id_++);
}

}  // namespace velmora::tk
