#include "clients/gui/chooser.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "clients/gui/busy_box.h"
#include "clients/client_lines.h"
#include "clients/error.h"
#include "clients/gui/internal/chooser_dialog.h"
#include "clients/masking.h"
#include "clients/protocol_classes.h"
#include "inistore/ini.h"
#include "platform/file_error.h"
#include "platform/file_system.h"
#include "tk/standard_dialogs.h"

namespace velmora::clients {

namespace {

constexpr std::string_view kClientIdKey = "client.clientid";

// The index of the list line equal to the protocol line of `prevclient`
// and `prevproto`, or nothing: the line preselected.
std::optional<int> Preselection(const std::vector<ClientLine>& lines,
                                const std::optional<ConfigDict>& prevclient,
                                const std::string& prevproto, const std::string& mode) {
  if (!prevclient) return std::nullopt;
  const std::string* id = prevclient->Find(kClientIdKey);
  if (id == nullptr) return std::nullopt;
  const std::string wanted = _makecline(prevproto, _makecname(*id, HIPAA(*prevclient, mode)));
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].text == wanted) return static_cast<int>(i);
  return std::nullopt;
}

// The client file path of a chosen line. Not JoinPath: outside protocol
// mode the base, which ends in a backslash, gets another before the code
// name; Windows reads the two as one, and "__filename" keeps the text so.
std::string ClientPathOf(const std::string& base, const ClientLine& line, int protoflag) {
  return protoflag ? base + line.id + "\\CLIENT." : base + "\\" + line.id + "\\CLIENT.";
}

// Gives the client a GUID. A client file that cannot be
// rewritten keeps none, as in a scan; the choice stands all the same.
void BackFillGuid(const std::string& clientid, const Edict& edict) {
  try {
    UpdateClientGUIDEntry(clientid, edict);
  } catch (const Error&) {
  } catch (const platform::FileError&) {
  }
}

// A busy window whose closing is left to its holder.
class HeldOpen : public BusyWindow {
 public:
  explicit HeldOpen(BusyWindow& window) : window_(window) {}
  void newmessage(const std::string& newtext) override { window_.newmessage(newtext); }
  void newstatus(const std::string& newstatus) override { window_.newstatus(newstatus); }
  void update() override { window_.update(); }
  void destroy() override {}

 private:
  BusyWindow& window_;
};

// Busy windows over `root` that stay open, once their scan ends, in
// `held`: the list is still to be made, and the chooser then shows over
// them, so the empty root window never stands alone in between.
BusyFactory HoldingBusyFactory(const std::string& root, std::vector<std::unique_ptr<BusyWindow>>& held) {
  return [root, &held](const std::string& text, std::function<void()> abort, bool small) {
    held.push_back(TkBusyFactory(root)(text, std::move(abort), small));
    return std::unique_ptr<BusyWindow>(new HeldOpen(*held.back()));
  };
}

// The line shown in place of an empty list: the folder that was looked in.
std::string EmptyListHint(const std::string& base, bool scanned, int protoflag) {
  std::string folder = platform::PathForMessage(base.substr(0, base.find_last_not_of("\\/") + 1));
  std::string what = protoflag ? "No clients with a protocol class in use" : "No clients";
  return what + (scanned ? " in the folder " : " in the client data folder ") + folder + ".";
}

// The chosen client's file; nothing, after one message saying why, when it
// cannot be read or names no client (another workstation moved the client
// away since the list was made): the person learns why nothing opens.
std::optional<ConfigDict> ReadChosenClient(const std::string& root, const std::string& title,
                                           const std::string& path) {
  const std::string file = "The client file " + platform::PathForMessage(path);
  std::string text;
  try {
    ConfigDict client = ini::LoadConfig(path);
    if (client.Contains(kClientIdKey)) return client;
    text = file + " names no client: it has no client.clientid.";
  } catch (const std::exception& e) {
    text = file + " cannot be read: " + platform::WhyNotRead(path, e);
  }
  tk::MessageDialog notice({.dialog = {.title = title, .buttons = {"OK"}, .default_button = "OK", .parent = root},
                            .text = text,
                            .icon = "error",
                            .wrap_length = 480});
  notice.Activate();
  return std::nullopt;
}

}  // namespace

std::optional<ConfigDict> SelectClient(const std::string& root, int protoflag, const Edict& edict,
                                       int /*nonew*/, const std::string& title,
                                       const std::optional<ConfigDict>& prevclient,
                                       const std::string& prevproto,
                                       const std::optional<std::string>& pathn, int shamselect,
                                       int /*freeze*/) {
  // The dictionary given becomes localedict; the list mode is its setting.
  if (!edict.IsNull()) SetEdict(edict);
  const Edict& env = edict.IsNull() ? localedict() : edict;
  const std::string mode = SettingsMode(localedict(), kListModeSetting);
  // A data folder that is not there cannot be listed, nor can its index be
  // built: the person is told which folder is missing.
  if (!pathn && !platform::Fs().IsDirectory(DataPath(localedict())))
    throw Error(NoDataFolderMessage(DataPath(localedict())));
  // The list lines, from the index or a scan under the busy window (closed
  // once the chooser is shown).
  std::vector<std::unique_ptr<BusyWindow>> busy;
  std::vector<ClientLine> lines = MakeClientLines(HoldingBusyFactory(root, busy), protoflag, pathn, shamselect);
  const std::string base = pathn ? pathn->substr(0, pathn->size() - 1) : DataPath(localedict()) + "\\";
  // The dialog, with the previous choice preselected. The texts move into
  // it, and the lines go (a list of 20,000 clients is megabytes): only the
  // code name and class of the chosen one are used after it.
  const std::optional<int> preselect = Preselection(lines, prevclient, prevproto, mode);
  internal::ChooserSpec spec{.root = root,
                             .title = title,
                             .lines = {},
                             .font = internal::FixedFont(env),
                             .preselect = preselect,
                             .names = {},
                             .empty_hint = EmptyListHint(base, pathn.has_value(), protoflag),
                             .on_shown = [&busy] { busy.clear(); }};
  std::vector<std::string> ids;
  std::vector<uint8_t> classes;  // in protocol mode: the class of each line, in kClassCodes
  spec.lines.reserve(lines.size());
  ids.reserve(lines.size());
  if (protoflag) classes.reserve(lines.size());
  for (ClientLine& line : lines) {
    spec.lines.push_back(std::move(line.text));
    ids.push_back(std::move(line.id));
    if (protoflag)
      classes.push_back(static_cast<uint8_t>(
          std::find(kClassCodes.begin(), kClassCodes.end(), line.pcode) - kClassCodes.begin()));
  }
  std::vector<ClientLine>().swap(lines);
  spec.names = ids;
  std::optional<int> chosen = internal::ChooseLine(std::move(spec));
  // Nothing chosen: nothing returned.
  if (!chosen) return std::nullopt;
  // The chosen client's file, read; a code name that could leave the
  // client's directory, or a file without client.clientid, gives nothing.
  const size_t at = static_cast<size_t>(*chosen);
  const ClientLine line{.text = {},
                        .id = ids[at],
                        .pcode = protoflag ? std::string(kClassCodes.at(classes[at])) : std::string()};
  try {
    CheckCodeName(line.id);
  } catch (const Error&) {
    return std::nullopt;
  }
  const std::string path = ClientPathOf(base, line, protoflag);
  std::optional<ConfigDict> client = ReadChosenClient(root, title, path);
  if (!client) return std::nullopt;
  // A client without a GUID gets one, and its file is read again.
  if (!client->Contains("client.xguid")) {
    BackFillGuid(*client->Find(kClientIdKey), env);
    client = ReadClientFile(path);
    if (!client || !client->Contains(kClientIdKey)) return std::nullopt;
  }
  // In protocol mode the result names the chosen protocol class.
  if (protoflag) client->Set("pcode", line.pcode);
  return client;
}

}  // namespace velmora::clients
