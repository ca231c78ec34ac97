#include "clients/layouts.h"

#include <algorithm>
#include <array>
#include <utility>

#include "clients/error.h"
#include "common/text.h"
#include "inistore/ini.h"
#include "platform/file_system.h"

namespace velmora::clients {

namespace {

// The default catalogue: code and description.
constexpr std::array<std::pair<std::string_view, std::string_view>, 19> kDefaultLayouts = {{
    {"5", "5-trace"},
    {"6i", "6-trace,inhibit"},
    {"6r", "6-trace,reward"},
    {"8", "8-trace"},
    {"14", "14-trace"},
    {"14m", "14-trace,monitor"},
    {"7", "7-trace,2monitor"},
    {"14a", "ChanA,screen"},
    {"14ab", "2-chan,screen"},
    {"14b", "ChanB,screen"},
    {"5r", "Reward-only"},
    {"8x", "Four-channel"},
    {"6m", "6-trace,monitor"},
    {"7m", "7-trace,monitor"},
    {"8z", "8-trace-4zcomp"},
    {"8p", "8-trace-2-rewards"},
    {"8q", "8-trace-4ch"},
    {"10c", "10-trace,coherences"},
    {"10r", "10-trace,ratios"},
}};

// Widths of the code and description columns of a layout button.
constexpr size_t kCodeColumn = 3;
constexpr size_t kDescriptionColumn = 22;
// Blanks after the longest rest of a description.
constexpr size_t kRestMargin = 2;

LayoutLists& State() {
  static LayoutLists lists = DefaultLayoutLists();
  return lists;
}

// Appends the entry of `code` and `description` to both lists.
void AddEntry(LayoutLists& lists, std::string_view code, std::string_view description) {
  lists.layout_list.push_back(std::string(code) + " " + std::string(description));
  lists.stagefile_list.push_back(std::string(kStageFilePrefix) + std::string(code));
}

// The first word of an entry: the text before its first space.
std::string_view CodeOf(std::string_view entry) { return entry.substr(0, entry.find(' ')); }

// An entry split at its first two spaces: code, description, and the rest
// (nothing when there is no second space).
struct EntryParts {
  std::string_view code;
  std::string_view description;
  std::optional<std::string_view> rest;
};

EntryParts SplitEntry(std::string_view entry) {
  size_t first = entry.find(' ');
  if (first == std::string_view::npos) return {entry, {}, std::nullopt};
  std::string_view after = entry.substr(first + 1);
  size_t second = after.find(' ');
  if (second == std::string_view::npos) return {entry.substr(0, first), after, std::nullopt};
  return {entry.substr(0, first), after.substr(0, second), after.substr(second + 1)};
}

// Whether `name` stays one entry of its directory (no separator, no "..",
// nothing Windows reads as another name): the rule of client code names.
bool StaysInDirectory(std::string_view name) {
  try {
    CheckCodeName(name);
    return true;
  } catch (const Error&) {
    return false;
  }
}

std::string ProgramPath(const Edict& edict) {
  std::optional<std::string> path = EdictText(edict, "PROGRAMPATH");
  if (!path) throw Error("The environment dictionary names no installation directory (PROGRAMPATH)");
  return *path;
}

}  // namespace

// ---- Module state -------------------------------------------------------------

LayoutLists DefaultLayoutLists() {
  LayoutLists lists;
  for (const auto& [code, description] : kDefaultLayouts) AddEntry(lists, code, description);
  return lists;
}

const LayoutLists& CurrentLayoutLists() { return State(); }

void ResetLayoutLists() { State() = DefaultLayoutLists(); }

// ---- The catalogue --------------------------------------------------------------

std::optional<LayoutLists> BuildLayoutLists(const ConfigDict& ldict) {
  if (ldict.empty()) return std::nullopt;
  const auto& items = ldict.items();
  // The preferred codes present, in their order; then the others sorted.
  std::vector<size_t> order;
  order.reserve(items.size());
  for (std::string_view preferred : kPreferredLayoutCodes)
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i].first == preferred) order.push_back(i);
  const size_t preferred_count = order.size();
  for (size_t i = 0; i < items.size(); ++i)
    if (std::find(std::begin(kPreferredLayoutCodes), std::end(kPreferredLayoutCodes),
                  items[i].first) == std::end(kPreferredLayoutCodes))
      order.push_back(i);
  std::stable_sort(order.begin() + static_cast<std::ptrdiff_t>(preferred_count), order.end(),
                   [&](size_t a, size_t b) { return ini::numsort(items[a].first, items[b].first) < 0; });
  // The entries, "_" in a description shown as a space.
  LayoutLists lists;
  lists.layout_list.reserve(order.size());
  lists.stagefile_list.reserve(order.size());
  for (size_t i : order) {
    std::string description = items[i].second;
    std::replace(description.begin(), description.end(), '_', ' ');
    AddEntry(lists, items[i].first, description);
  }
  return lists;
}

void MakeLayoutLists(const ConfigDict* ldict) {
  if (ldict == nullptr) return;
  if (std::optional<LayoutLists> lists = BuildLayoutLists(*ldict)) State() = std::move(*lists);
}

std::vector<std::string> GetLayoutCode() {
  std::vector<std::string> codes;
  codes.reserve(layout_list().size());
  for (const std::string& entry : layout_list()) codes.emplace_back(CodeOf(entry));
  return codes;
}

std::string GetLayoutCode(std::int64_t position) {
  const std::vector<std::string>& list = layout_list();
  if (list.empty()) return {};
  const auto size = static_cast<std::int64_t>(list.size());
  const std::int64_t index = position < 0 ? size + position : position;
  const size_t chosen = index >= 0 && index < size ? static_cast<size_t>(index) : 0;
  return std::string(CodeOf(list[chosen]));
}

std::string GetLayoutTitle(std::string_view layout, bool entire) {
  for (const std::string& entry : layout_list()) {
    std::string_view text = entry;
    if (CodeOf(text) != layout) continue;
    // The words after the code, joined by single spaces as they stand.
    std::string_view rest = text.size() > layout.size() ? text.substr(layout.size() + 1) : "";
    if (entire) return "(" + std::string(layout) + ") " + std::string(rest);
    return std::string(CodeOf(rest)) + " (" + std::string(layout) + ")";
  }
  return std::string(kUnknownLayoutTitle);
}

// ---- Installed layouts ------------------------------------------------------------

bool LayoutInstalled(const Edict& edict, std::string_view pcode, std::string_view code) {
  const std::string program = ProgramPath(edict);
  const std::string stage_file = std::string(kStageFilePrefix) + std::string(code);
  if (!StaysInDirectory(pcode) || !StaysInDirectory(stage_file)) return false;
  return platform::Fs().Exists(program + "/Preferences/" + std::string(pcode) + "/" + stage_file);
}

std::vector<LayoutButton> LayoutButtonTexts(const LayoutLists& lists) {
  std::vector<EntryParts> parts;
  parts.reserve(lists.layout_list.size());
  size_t rest_width = 0;  // 0: no entry has a rest, or all are empty
  for (const std::string& entry : lists.layout_list) {
    parts.push_back(SplitEntry(entry));
    if (parts.back().rest)
      rest_width = std::max(rest_width, Utf8Length(DisplayText(*parts.back().rest)));
  }
  std::vector<LayoutButton> buttons;
  buttons.reserve(parts.size());
  for (const EntryParts& p : parts) {
    std::string text = "(" + PadText(DisplayText(p.code), kCodeColumn, true) + ") " +
                       PadText(DisplayText(p.description), kDescriptionColumn) + " ";
    const std::string rest = DisplayText(p.rest.value_or(""));
    text += rest_width > 0 ? PadText(rest, rest_width + kRestMargin) : rest;
    buttons.push_back({std::move(text), std::string(p.code)});
  }
  return buttons;
}

std::vector<LayoutButton> InstalledLayoutButtons(const Edict& edict, std::string_view pcode) {
  std::vector<LayoutButton> installed;
  for (LayoutButton& button : LayoutButtonTexts(CurrentLayoutLists()))
    if (LayoutInstalled(edict, pcode, button.code)) installed.push_back(std::move(button));
  return installed;
}

}  // namespace velmora::clients
