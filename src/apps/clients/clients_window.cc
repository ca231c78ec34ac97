/*
 * Builds the Tk desk, runs the action behind a pressed button, and reads the environment the desk
 * works over. A button's callback stores only its table index in pressed_; Run() picks that up
 * once the event is handled and calls the matching function with the desk itself. The actions open
 * client dialogs over the desk's root and mostly report through SetStatus(), while the chosen
 * protocol class stays on the desk between actions. ReadDeskEnvironment() takes only a root path,
 * so its messages can be shown before a desk exists.
 */
#include "apps/clients/clients_window.h"

#include "clients/gui/creation_dialogs.h"
#include "clients/gui/layout_dialog.h"
#include "clients/gui/protocol_dialog.h"
#include "clients/layouts.h"
#include "clients/protocol_classes.h"
#include "prefs/gui/config_error_box.h"
#include "tk/button_box.h"
#include "tk/interp.h"
#include "tk/standard_dialogs.h"
#include "tool/environment.h"

namespace velmora::apps {

namespace {

constexpr int kMessageWrap = 480;
constexpr std::string_view kHeading = "Client registration";
constexpr std::string_view kChoicesNote =
    "\"Choose protocol class...\" and \"Choose layout...\" try the class and layout choices that the "
    "training programs show for a client; they change nothing here.";
constexpr std::string_view kCancel = "Cancel";

// A modal message titled as the desk, over `parent`; returns once dismissed.
void ShowDeskMessage(const std::string& parent, const std::string& text) {
  tk::MessageDialog dialog({.dialog = {.title = std::string(kClientsTitle),
                                       .buttons = {"OK"},
                                       .default_button = "OK",
                                       .parent = parent},
                            .text = text,
                            .wrap_length = kMessageWrap});
  dialog.Activate();
}

// The status is cleared before the dialog opens, so a cancelled creation leaves the line blank
// instead of showing the previous client.
void NewClient(ClientsWindow& desk) {
  desk.SetStatus("");
  std::optional<ConfigDict> made = clients::CreateNewClient(desk.root(), desk.edict());
  if (!made) return;
  desk.SetStatus("New client " + made->Get("client.clientid").value_or("") + ", GUID " +
                 made->Get("client.xguid").value_or("(none)"));
}

// Leaves the status line as it was: this action neither clears it nor reports a result there.
void EditClient(ClientsWindow& desk) { clients::EditClient(desk.root(), desk.edict()); }

// Asks for the protocol class; the desk keeps it for "Choose layout...".
void ChooseProtocolClass(ClientsWindow& desk) {
  desk.SetStatus("");
  std::optional<std::string> pcode = clients::SelectProtocol(
      desk.root(), std::string(clients::kProtocolDialogText), std::string(kCancel));
  // Cancelling keeps a class chosen earlier, because the desk is only updated past this point.
  if (!pcode) return;
  desk.SetProtocolClass(*pcode);
  desk.SetStatus("Protocol class: " + clients::ProtocolName(*pcode).value_or(*pcode) + " (" +
                 *pcode + ")");
}

// Asks for a layout installed for the desk's protocol class, asking for the
// class first when none is chosen yet.
void ChooseLayout(ClientsWindow& desk) {
  desk.SetStatus("");
  if (!desk.protocol_class()) ChooseProtocolClass(desk);
  // The nested question may have been cancelled, so the class is tested again before it is
  // dereferenced.
  if (!desk.protocol_class()) return;
  const std::string pcode = *desk.protocol_class();
  // Noted before the dialog, so the status can explain an answer that came without an installed
  // layout to pick from.
  const bool none_installed = clients::InstalledLayoutButtons(desk.edict(), pcode).empty();
  std::optional<std::string> code =
      clients::GetLayoutSelection(desk.root(), pcode, desk.edict(), std::string(kCancel));
  if (!code) return;
  std::string status = "Layout for " + clients::ProtocolName(pcode).value_or(pcode) + ": " +
                       clients::GetLayoutTitle(*code, true);
  if (none_installed) status += "\n(no layout is installed for this class: the first one is taken)";
  desk.SetStatus(status);
}

void Quit(ClientsWindow& desk) { desk.Quit(); }

}  // namespace

const std::vector<DeskButton>& DeskButtons() {
  // The position in this table is what pressed_ holds, and Run() uses it as an index without a
  // range check, so the order must not change while a desk exists.
  static const std::vector<DeskButton> kButtons = {
      {"New client...", NewClient},
      {"Edit client...", EditClient},
      {"Choose protocol class...", ChooseProtocolClass},
      {"Choose layout...", ChooseLayout},
      {"Quit", Quit},
  };
  return kButtons;
}

// Both parameters are moved from here, so the body must read root_ and edict_ instead.
ClientsWindow::ClientsWindow(std::string root, clients::Edict edict)
    : root_(std::move(root)), edict_(std::move(edict)) {
  tk::Interp& tcl = tk::Interp::Get();
  tcl.Call({"wm", "title", root_, kClientsTitle});
  frame_ = tcl.NewPath(root_, "desk");
  tcl.Call({"frame", frame_});
  tcl.Call({"pack", frame_, "-fill", "both", "-expand", 1, "-padx", 16, "-pady", 12});
  // What the desk works on.
  std::string heading = frame_ + ".heading";
  tcl.Call({"label", heading, "-text", kHeading, "-font", "TkHeadingFont"});
  tcl.Call({"pack", heading, "-side", "top", "-anchor", "w"});
  std::string where = frame_ + ".where";
  tcl.Call({"label", where, "-text",
            "Client data directory: " + clients::EdictText(edict_, "DATAPATH").value_or("(none)")});
  tcl.Call({"pack", where, "-side", "top", "-anchor", "w", "-pady", tk::Word::List({"0", "8"})});
  // The buttons, from the table; a press only notes which action is due.
  buttons_ = std::make_unique<tk::ButtonBox>(
      frame_, tk::ButtonBoxOptions{.orientation = tk::Orientation::kVertical});
  // The callback holds `this`, so the desk must stay at one address for as long as the buttons
  // live. A second press before Run() looks again replaces the first index: one action at most is
  // waiting.
  for (size_t i = 0; i < DeskButtons().size(); ++i)
    buttons_->Add(std::string(DeskButtons()[i].label), [this, i] { pressed_ = i; });
  buttons_->AlignButtons();
  tcl.Call({"pack", buttons_->path(), "-side", "top", "-anchor", "w"});
  // The two choices ask about "this client" in the programs' own words;
  // here no client is involved, so the desk says what they are for.
  std::string note = frame_ + ".choices";
  tcl.Call({"label", note, "-text", kChoicesNote, "-justify", "left", "-anchor", "w", "-wraplength", 420});
  tcl.Call({"pack", note, "-side", "top", "-fill", "x", "-pady", tk::Word::List({"6", "0"})});
  status_ = frame_ + ".status";
  // Wrapped like the note above: a layout described at length keeps the
  // desk on the screen.
  tcl.Call({"label", status_, "-text", "", "-justify", "left", "-anchor", "w", "-width", 60, "-wraplength", 420});
  tcl.Call({"pack", status_, "-side", "top", "-fill", "x", "-pady", tk::Word::List({"8", "0"})});
  // The close control ends the desk as "Quit" does.
  std::string close = tcl.CreateFunction("desk_close", [this](const tk::Interp::Args&) {
    quit_ = true;
    return "";
  }, frame_);
  // Setting a handler replaces Tk's default of destroying the window, so Run() ends through quit_
  // with the widgets still in place for the destructor.
  tcl.Call({"wm", "protocol", root_, "WM_DELETE_WINDOW", close});
}

ClientsWindow::~ClientsWindow() {
  // The button box goes first, while its parent frame still exists; destroying the frame below
  // takes the child widgets with it.
  buttons_.reset();
  // An exception leaving a destructor would end the program, so failures are held here.
  try {
    tk::Interp& tcl = tk::Interp::Get();
    // An empty handler restores the default close behaviour. The window root_ outlives the desk,
    // and without this its close control would still call a function that refers to this object.
    if (tcl.WindowExists(root_)) tcl.Call({"wm", "protocol", root_, "WM_DELETE_WINDOW", ""});
    if (tcl.WindowExists(frame_)) tcl.Call({"destroy", frame_});
  } catch (const std::exception&) {
    // The display is gone: nothing left to tidy.
  }
}

void ClientsWindow::Run() {
  tk::Interp& tcl = tk::Interp::Get();
  // Resetting the flag lets Run() be called again after an earlier Quit().
  quit_ = false;
  // The frame is checked as well, because the window can be destroyed without quit_ being set.
  while (!quit_ && tcl.WindowExists(frame_)) {
    tcl.DoOneEvent(true);
    if (!pressed_) continue;
    const DeskButton& button = DeskButtons()[*pressed_];
    // Cleared before the action runs, so an action that throws is not repeated on the next turn,
    // and a press noted while the action is busy is kept and run next.
    pressed_.reset();
    try {
      button.action(*this);
    } catch (const tk::Error&) {
      throw;  // the display itself failed: no message can be shown
    } catch (const std::exception& e) {
      ShowMessage(std::string(button.label) + " failed:\n" + e.what());
    }
  }
}

void ClientsWindow::SetStatus(const std::string& text) {
  tk::Interp::Get().Call({status_, "configure", "-text", text});
}

std::string ClientsWindow::Status() const {
  return tk::Interp::Get().Call({status_, "cget", "-text"});
}

void ClientsWindow::ShowMessage(const std::string& text) const { ShowDeskMessage(root_, text); }

std::optional<clients::Edict> ReadDeskEnvironment(const std::string& root,
                                                  std::string_view progpath) {
  auto show = [&root](const std::string& text) { ShowDeskMessage(root, text); };
  prefs::UseConfigurationErrorBox();
  clients::Edict edict;
  std::string why;
  try {
    // A read can succeed and still give no SETTINGS; `why` is passed in so that the message
    // further down can give the reason.
    edict = tool::ReadSomeEnvSettings(progpath, {.show_message = show, .why_no_settings = &why});
  } catch (const std::exception& e) {
    show("The clients desk cannot start: the preferences of " + std::string(progpath) +
         " cannot be read:\n" + e.what());
    return std::nullopt;
  }
  if (edict.DictGet(Value::Text("SETTINGS")) == nullptr) {
    show(tool::MissingSettingsMessage(progpath, why));
    return std::nullopt;
  }
  return edict;
}

}  // namespace velmora::apps
