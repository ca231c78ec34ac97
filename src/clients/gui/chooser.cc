#include "clients/gui/chooser.h"

#include "clients/gui/busy_box.h"
#include "clients/client_lines.h"
#include "clients/error.h"
#include "clients/gui/internal/chooser_dialog.h"
#include "clients/masking.h"
#include "platform/file_error.h"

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

// The client file path of a chosen line.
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
  // The list lines, from the index or a scan under the busy window.
  std::vector<ClientLine> lines = MakeClientLines(TkBusyFactory(root), protoflag, pathn, shamselect);
  const std::string base = pathn ? pathn->substr(0, pathn->size() - 1) : DataPath(localedict()) + "\\";
  // The dialog, with the previous choice preselected.
  std::vector<std::string> texts;
  texts.reserve(lines.size());
  for (const ClientLine& line : lines) texts.push_back(line.text);
  std::optional<int> chosen = internal::ChooseLine({.root = root,
                                                    .title = title,
                                                    .lines = std::move(texts),
                                                    .font = internal::FixedFont(env),
                                                    .preselect = Preselection(lines, prevclient,
                                                                              prevproto, mode)});
  // Nothing chosen: nothing returned.
  if (!chosen) return std::nullopt;
  // The chosen client's file, read; a code name that could leave the
  // client's directory, or a file without client.clientid, gives nothing.
  const ClientLine& line = lines[static_cast<size_t>(*chosen)];
  try {
    CheckCodeName(line.id);
  } catch (const Error&) {
    return std::nullopt;
  }
  const std::string path = ClientPathOf(base, line, protoflag);
  std::optional<ConfigDict> client = ReadClientFile(path);
  if (!client || !client->Contains(kClientIdKey)) return std::nullopt;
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
