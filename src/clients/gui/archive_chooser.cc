#include "clients/gui/archive_chooser.h"

#include "clients/archive_clients.h"
#include "clients/gui/busy_box.h"
#include "clients/gui/internal/chooser_dialog.h"
#include "clients/masking.h"
#include "platform/file_error.h"

namespace velmora::clients {

std::optional<ConfigDict> SelectArchiveClient(const std::string& root, int /*protoflag*/,
                                              const Edict& edict, int /*nonew*/) {
  // The dictionary given becomes localedict; the list mode is its setting.
  if (!edict.IsNull()) SetEdict(edict);
  const std::string mode = SettingsMode(localedict(), kListModeSetting);
  // The archives' clients, read under the busy window, which closes when
  // the list is read, or fails.
  std::vector<ArchiveClient> clients;
  {
    BusyBox busy(root, std::string(kScanBusyText));
    clients = ArchiveClientLines(localedict(), mode);
  }
  // The dialog.
  std::vector<std::string> texts, names;
  texts.reserve(clients.size());
  names.reserve(clients.size());
  for (const ArchiveClient& c : clients) {
    texts.push_back(c.text);
    names.push_back(c.clientid);
  }
  std::optional<int> chosen = internal::ChooseLine({.root = root,
                                                    .title = "Select client",
                                                    .lines = std::move(texts),
                                                    .font = internal::FixedFont(localedict()),
                                                    .preselect = std::nullopt,
                                                    .names = std::move(names),
                                                    .empty_hint = "No client archives in the folder " +
                                                                  platform::PathForMessage(EdictText(localedict(), "ARCHIVES").value_or("")) + "."});
  // The chosen client's code name, alone in a new dictionary.
  if (!chosen) return std::nullopt;
  ConfigDict result;
  result.Set("client.clientid", clients[static_cast<size_t>(*chosen)].clientid);
  return result;
}

}  // namespace velmora::clients
