/*
 * Turns a client index into the sorted, padded text lines of the chooser. MakeClientLines gets the
 * index from a scan, the sham clients or the index file, orders its code names, masks each full
 * name by the configured mode and formats one line per client or per protocol class. The sort
 * works on positions, so the index is never rearranged, and the archive list uses the same sort.
 */
#include "clients/client_lines.h"

#include <algorithm>

#include "clients/internal/igsort.h"
#include "clients/masking.h"
#include "clients/protocol_classes.h"
#include "clients/store.h"
#include "common/text.h"

namespace velmora::clients {

namespace {

// ExistingCodeNames in creation.cc cuts code names back out of client lines with its own constant
// of 32, so change both together.
constexpr size_t kCodeColumnWidth = 32;
constexpr size_t kClassColumnWidth = 5;
constexpr size_t kClassCodeChars = 3;

// `text` as display text, padded with spaces to `width` characters.
std::string Padded(std::string_view text, size_t width) {
  return PadText(DisplayText(text), width);
}

// The first `n` characters of the display text of `text`.
std::string FirstChars(std::string_view text, size_t n) {
  std::string shown = DisplayText(text);
  size_t i = 0;
  for (size_t chars = 0; i < shown.size() && chars < n; ++chars) {
    // Steps over the lead byte, then over its continuation bytes (10xxxxxx), so the two bytes C3
    // A9 count as one character and the cut never splits one.
    ++i;
    while (i < shown.size() && (static_cast<unsigned char>(shown[i]) & 0xC0) == 0x80) ++i;
  }
  return shown.substr(0, i);
}

// The index the lines come from: a scan of `pathn`, the sham clients, or
// the index file.
ClientIndex ListedIndex(const BusyFactory& root, const std::optional<std::string>& pathn,
                        int shamselect) {
  const Edict& edict = localedict();
  // A given `pathn` wins over the cached index. The scan's last argument is the reverse of
  // `shamselect`: 0 asks for sham clients.
  if (pathn) return makeCDlist(root, edict, pathn, shamselect ? 0 : 1);
  if (shamselect) return ShamClientList(root, edict);
  return _loadCdict(root, edict);
}

}  // namespace

// Gives positions, not texts: {"b", "A", "a"} yields {1, 2, 0}, with the tie between "A" and "a"
// left in input order. Each key is lowered once, not in every comparison.
std::vector<size_t> internal::_igsort(const std::vector<std::string_view>& texts) {
  std::vector<std::pair<std::string, size_t>> keys;
  keys.reserve(texts.size());
  for (size_t i = 0; i < texts.size(); ++i) keys.emplace_back(AsciiLower(texts[i]), i);
  std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<size_t> order;
  order.reserve(keys.size());
  for (const auto& key : keys) order.push_back(key.second);
  return order;
}

std::string _makecname(std::string_view id, std::string_view name) {
  return Padded(id, kCodeColumnWidth) + " " + DisplayText(name);
}

std::string _makecline(std::string_view protocol, std::string_view ln) {
  return Padded(FirstChars(protocol, kClassCodeChars), kClassColumnWidth) + DisplayText(ln);
}

std::string MakeArchiveLine(std::string_view id, std::string_view name) {
  return Padded(id, kCodeColumnWidth) + "  " + DisplayText(name);
}

std::vector<ClientLine> MakeClientLines(const BusyFactory& root, int protoflag,
                                        const std::optional<std::string>& pathn, int shamselect) {
  // The index, and the masking mode of the list.
  ClientIndex index = ListedIndex(root, pathn, shamselect);
  const std::string mode = SettingsMode(localedict(), kListModeSetting);
  // These views point into `index`, which must stay alive and unchanged until the sort is done.
  std::vector<std::string_view> codes;
  codes.reserve(index.size());
  for (size_t i = 0; i < index.size(); ++i) codes.push_back(index[i].code());
  const std::vector<size_t> sorted = internal::_igsort(codes);
  // One line per client, or per client and protocol class it uses (room
  // for them counted first: a list of 20,000 clients is megabytes).
  size_t count = sorted.size();
  if (protoflag) {
    count = 0;
    for (size_t i = 0; i < index.size(); ++i)
      for (std::string_view code : kClassCodes) count += index[i].plist().Contains(code) ? 1 : 0;
  }
  std::vector<ClientLine> lines;
  lines.reserve(count);
  for (size_t at : sorted) {
    const ClientIndex::Entry record = index[at];
    // The order comes from the index key, but the line shows the record's id, which keeps the
    // letter case of the client file.
    std::string ln = _makecname(record.id(), HIPAAstring(record.full(), record.guid(), mode));
    if (!protoflag) {
      lines.push_back({std::move(ln), std::string(record.id()), {}});
      continue;
    }
    // Follows the order of kClassCodes, not that of the plist, and a class repeated in the plist
    // still gives one line.
    for (std::string_view code : kClassCodes)
      if (record.plist().Contains(code))
        lines.push_back({_makecline(code, ln), std::string(record.id()), std::string(code)});
  }
  return lines;
}

std::vector<std::string> makeClist(const BusyFactory& root, int protoflag,
                                   const std::optional<std::string>& pathn, int shamselect) {
  std::vector<std::string> texts;
  for (ClientLine& line : MakeClientLines(root, protoflag, pathn, shamselect))
    texts.push_back(std::move(line.text));
  return texts;
}

}  // namespace velmora::clients
