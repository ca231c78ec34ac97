// The layout catalogue: the module's two parallel lists of screen layouts
// (`layout_list`, each entry the layout code, a space and the description;
// `stagefile_list`, each entry "stages." and the code), the look-ups of
// codes and titles over them, and which layouts a protocol class has
// installed in the installation's Preferences directory. The dialogs that
// choose a layout or a protocol class are in clients/gui/.
//
//   GetLayoutCode(3)               -> "8"
//   GetLayoutTitle("6i")           -> "6-trace,inhibit (6i)"
//   GetLayoutTitle("6i", true)     -> "(6i) 6-trace,inhibit"
//   MakeLayoutLists(ldict)         // {8: Eight, 5r: Reward_only, x1: Test}
//   layout_list()                  -> {"8 Eight", "5r Reward only", "x1 Test"}
//
// The lists are one object owned by this module, shared by every caller in
// the process (one thread, the toolkit's). It holds the 19 default layouts
// until MakeLayoutLists replaces it whole; ResetLayoutLists puts the
// defaults back (for tests).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clients/store.h"
#include "common/config_dict.h"

namespace velmora::clients {

// The catalogue: entries and their stage files at the same positions.
struct LayoutLists {
  std::vector<std::string> layout_list;
  std::vector<std::string> stagefile_list;
  bool operator==(const LayoutLists&) const = default;
};

inline constexpr std::string_view kStageFilePrefix = "stages.";
// The title of a code that no entry has.
inline constexpr std::string_view kUnknownLayoutTitle = "5???";
// The codes placed first, in this order, when present.
inline constexpr std::string_view kPreferredLayoutCodes[] = {"5", "6i", "6r", "8"};

// ---- Module state -----------------------------------------------------------

// The 19 default layouts, from "5 5-trace" to "10r 10-trace,ratios".
LayoutLists DefaultLayoutLists();
// The module's current catalogue (valid until it is next replaced).
const LayoutLists& CurrentLayoutLists();
// Its two lists.
inline const std::vector<std::string>& layout_list() { return CurrentLayoutLists().layout_list; }
inline const std::vector<std::string>& stagefile_list() {
  return CurrentLayoutLists().stagefile_list;
}
// Puts the 19 default layouts back.
void ResetLayoutLists();

// ---- The catalogue ----------------------------------------------------------

// The catalogue of `ldict` (layout code to description, "_" standing for a
// space): the preferred codes present first, then the others in numsort
// order (codes with the same leading number keep the dictionary's order).
// Nothing when `ldict` is empty. Never fails; sorting costs O(n log n)
// comparisons, each at most as long as the shorter code.
std::optional<LayoutLists> BuildLayoutLists(const ConfigDict& ldict);

// Replaces the module's catalogue with BuildLayoutLists(*ldict); leaves it
// unchanged when `ldict` is null or empty.
void MakeLayoutLists(const ConfigDict* ldict);

// The codes of all entries (the first word of each), in list order: the
// position "ALL".
std::vector<std::string> GetLayoutCode();
// The code of the entry at `position`, counted from 0, or from the end when
// negative (-1 the last); the first entry's code for a position outside the
// list.
std::string GetLayoutCode(std::int64_t position);

// The title of the first entry whose code is `layout`: "6-trace,inhibit
// (6i)" (only the description's first word), or with `entire` "(6i)
// 6-trace,inhibit" (the whole description). "5???" when no entry has it.
std::string GetLayoutTitle(std::string_view layout, bool entire = false);

// ---- Installed layouts ------------------------------------------------------

// Whether the stage file of `code` exists for class `pcode`: PROGRAMPATH,
// "/Preferences/", pcode, "/stages.", code (names matched without regard to
// case). False, without looking, when the class code or the stage file name
// could name a file outside the class directory ("\", "/", "..", a drive
// colon, ...; the rule of client code names). Throws clients::Error when
// `edict` has no PROGRAMPATH.
bool LayoutInstalled(const Edict& edict, std::string_view pcode, std::string_view code);

// One button of the layout choice: its text and the code it stands for.
struct LayoutButton {
  std::string text;
  std::string code;
  bool operator==(const LayoutButton&) const = default;
};

// The buttons of the layout choice over `lists`, one per entry (installed
// or not), in list order: "(%3s) %-22s %s" of the code, the description's
// first word and the rest, the rest padded to the longest rest + 2 when any
// entry has one. Text is display text (UTF-8), padded by characters.
//   "(  5) 5-trace                "   "( 6i) 6-trace,inhibit        "
std::vector<LayoutButton> LayoutButtonTexts(const LayoutLists& lists);

// The buttons of the layouts installed for `pcode`, from the current
// catalogue. Throws clients::Error when `edict` has no PROGRAMPATH.
std::vector<LayoutButton> InstalledLayoutButtons(const Edict& edict, std::string_view pcode);

}  // namespace velmora::clients
