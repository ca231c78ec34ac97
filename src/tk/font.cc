/*
 * Builds Tk font descriptions as Tcl lists, mapping the family through the platform's font table,
 * and asks Tk about fonts. FontDescription quotes the list by itself, while the other functions go
 * through Interp::Get and so start Tk if it is not running.
 */
#include "tk/font.h"

#include <algorithm>

#include "platform/system.h"
#include "tk/interp.h"

namespace velmora::tk {
namespace {

// One element of a Tcl list: braced when it holds anything Tcl would read
// specially, backslash-escaped when braces cannot quote it.
std::string ListElement(std::string_view s) {
  // Without the braces an empty element would vanish from the list.
  if (s.empty()) return "{}";
  bool plain = s.front() != '#';
  int depth = 0;
  bool braceable = s.back() != '\\';
  for (char c : s) {
    if (std::string_view(" \t\n\r\v\f{}[]$\";\\").find(c) != std::string_view::npos) plain = false;
    if (c == '{') ++depth;
    // "a}{b" ends at depth 0 but dips below it, so braces cannot quote it and it becomes a\}\{b.
    if (c == '}' && --depth < 0) braceable = false;
  }
  if (plain) return std::string(s);
  if (braceable && depth == 0 && s.find('\\') == std::string_view::npos) return "{" + std::string(s) + "}";
  std::string out;
  for (char c : s) {
    if (std::string_view(" \t{}[]$\";\\").find(c) != std::string_view::npos) out.push_back('\\');
    // Tcl reads a backslash before a real newline as a space, so the two characters \n are
    // written.
    if (c == '\n') out += "\\n";
    else out.push_back(c);
  }
  if (!out.empty() && out.front() == '#') out.insert(out.begin(), '\\');
  return out;
}

}  // namespace

std::string FontDescription(std::string_view family, int size, const std::vector<std::string>& styles) {
  std::string out = ListElement(platform::HostFontFamily(family)) + " " + std::to_string(size);
  for (const std::string& style : styles) out += " " + ListElement(style);
  return out;
}

std::string HostFont(std::string_view tcl_font) {
  Interp& tcl = Interp::Get();
  std::vector<std::string> words = tcl.CallList({"lrange", tcl_font, 0, "end"});
  if (words.empty()) return "";
  words[0] = platform::HostFontFamily(words[0]);
  Words list = {"list"};
  // The list command quotes each word again, so a mapped family with spaces stays one element.
  for (const std::string& w : words) list.emplace_back(w);
  return tcl.Call(list);
}

std::string ActualFamily(std::string_view tcl_font) {
  return Interp::Get().Call({"font", "actual", tcl_font, "-family"});
}

bool IsFixedPitch(std::string_view tcl_font) {
  return Interp::Get().Call({"font", "metrics", tcl_font, "-fixed"}) == "1";
}

std::vector<std::string> FontFamilies() {
  std::vector<std::string> families = Interp::Get().CallList({"font", "families"});
  std::sort(families.begin(), families.end());
  // unique drops only neighbouring duplicates, hence the sort first.
  families.erase(std::unique(families.begin(), families.end()), families.end());
  return families;
}

}  // namespace velmora::tk
