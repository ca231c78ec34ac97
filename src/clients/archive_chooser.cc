/*
 * Lets the user pick one archived client and returns its id as a small dictionary, or nothing when
 * the dialog gives no choice. The edict is installed first, then the archives are scanned under a
 * busy window, and the resulting lines go to the dialog.
 */
#include "clients/archive_chooser.h"

#include "clients/archive_clients.h"
#include "clients/busy_box.h"
#include "clients/internal/chooser_dialog.h"
#include "clients/masking.h"

namespace velmora::clients {

std::optional<ConfigDict> SelectArchiveClient(const std::string& root, int /*protoflag*/,
                                              const Edict& edict, int /*nonew*/) {
  // 1.
  if (!edict.IsNull()) SetEdict(edict);
  // Read after SetEdict, so that a passed edict decides the mode.
  const std::string mode = SettingsMode(localedict(), kListModeSetting);
  // 2-5. The busy window closes when the list is read, or fails.
  std::vector<ArchiveClient> clients;
  {
    BusyBox busy(root, std::string(kScanBusyText));
    clients = ArchiveClientLines(localedict(), mode);
  }
  // 6.
  std::vector<std::string> texts;
  texts.reserve(clients.size());
  for (const ArchiveClient& c : clients) texts.push_back(c.text);
  std::optional<int> chosen = internal::ChooseLine({.root = root,
                                                    .title = "Select client",
                                                    .lines = std::move(texts),
                                                    .font = internal::FixedFont(localedict()),
                                                    .preselect = std::nullopt});
  // 7.
  if (!chosen) return std::nullopt;
  ConfigDict result;
  // The texts were copied in list order, so the chosen line number also indexes `clients`.
  result.Set("client.clientid", clients[static_cast<size_t>(*chosen)].clientid);
  return result;
}

}  // namespace velmora::clients
