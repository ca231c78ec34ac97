// The preference editor's fuzz targets, over its toolkit-free core: a page's
// "Save" of typed field texts and a font button's reading.
#include "entries.h"

#include <algorithm>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "common/text.h"
#include "common/value.h"
#include "platform/file_system.h"
#include "prefeditor/font_button_look.h"
#include "prefeditor/page_rows.h"
#include "prefs/converters.h"
#include "prefs/errors.h"
#include "prefs/font_literal.h"
#include "prefs/user_prefs.h"
#include "prefs_page.h"
#include "support.h"

namespace velmora::fuzz {

namespace {

// The text a row of the page shows for its store's value: a text area its
// "|" as line breaks; an enum row the menu entry the value selects.
std::string ShownText(const prefs::UserPrefs& page, const std::string& name) {
  const prefs::AllowedEntry& entry = *page.Entry(name);
  const prefeditor::RowRule& rule = prefeditor::RowRuleFor(entry.locked(), entry.type());
  const Value& value = page.Get(name);
  std::string text = prefs::TextForm(value);
  if (rule.widget == prefeditor::RowWidget::kText) std::replace(text.begin(), text.end(), '|', '\n');
  if (rule.widget == prefeditor::RowWidget::kEnum && page.enumValues().IsDict()) {
    std::vector<std::string> entries;
    for (const auto& [key, items] : page.enumValues().Dict().items())
      if (key.IsString() && key.AsString() == name && items.IsSequence())
        for (const Value& item : items.Items()) entries.push_back(prefs::TextForm(item));
    if (int index = prefeditor::EnumEntryIndex(value, entries); index >= 0) text = entries[index];
  }
  return text;
}

// A font button's text comes from its dialog, which writes a font spec or
// the pair (font spec, tag options): a sequence, never a bare text.
bool IsFontSpecLiteral(const std::string& text) {
  try {
    return prefs::ParseFontLiteral(text).IsSequence();
  } catch (const prefs::ValueError&) {
    return false;
  }
}

// "Save" of the page's fields without its widgets: each row's value from its
// field's text (a check box's truth for a boolean; a locked row shows its
// value and cannot be typed in; a font button holds what its dialog wrote), assigned in the store's order until the
// store refuses one. Returns the name it stopped at, "" when none.
std::string SaveFields(prefs::UserPrefs& page, const std::map<std::string, std::string>& typed) {
  for (const std::string& name : page.keys()) {
    const prefs::AllowedEntry& entry = *page.Entry(name);
    const prefeditor::RowRule& rule = prefeditor::RowRuleFor(entry.locked(), entry.type());
    auto found = typed.find(name);
    std::string text = found != typed.end() && !entry.locked() ? found->second : ShownText(page, name);
    if (rule.widget == prefeditor::RowWidget::kFont && !IsFontSpecLiteral(text)) text = ShownText(page, name);
    Value value;
    if (rule.kind == prefeditor::VariableKind::kBoolean) {
      value = Value::Bool(!text.empty() && (text[0] & 1) != 0);
    } else {
      try {
        value = prefeditor::FieldValue(rule, text);
      } catch (const prefs::ValueError&) {
        if (rule.kind != prefeditor::VariableKind::kInteger && rule.kind != prefeditor::VariableKind::kReal)
          Broken("a text field refuses its text: " + Show(text));
        return name;
      }
      if (rule.kind == prefeditor::VariableKind::kInteger && !value.IsInt())
        Broken("an integer field gives no integer: " + Show(text));
      if (rule.kind == prefeditor::VariableKind::kReal && !value.IsFloat())
        Broken("a float field gives no float: " + Show(text));
    }
    try {
      page.Set(name, std::move(value));
    } catch (const prefs::ValueError&) {
      return name;
    }
  }
  return "";
}

std::map<std::string, std::string> ShownTexts(const prefs::UserPrefs& page) {
  std::map<std::string, std::string> shown;
  for (const std::string& name : page.keys()) shown[name] = ShownText(page, name);
  return shown;
}

}  // namespace

void PrefsSave(std::string_view input) {
  MemoryFileSystem memory;
  platform::ScopedFileSystem use(memory);
  prefs::UserPrefs page(Page(nullptr));
  std::map<std::string, std::string> typed;
  const std::vector<std::string> fields = Split(input, '\0');
  const std::vector<std::string> names = page.keys();
  for (size_t i = 0; i < fields.size() && i < names.size(); ++i) typed[names[i]] = fields[i];

  const std::string stopped = SaveFields(page, typed);
  // What the page wrote, at each value it took, reads back without a report
  // and, written again, reads back as the same page. (It need not read back
  // as the values typed: the file keeps no blanks at a value's ends, and a
  // text area's line breaks and returns become "|" and blanks.)
  if (auto file = memory.files.find(kPrefsPath); file != memory.files.end()) {
    const std::string written = file->second;
    int reports = 0;
    const prefs::Reporter count = [&](const Value&, const std::string&, const Value&, const std::string&) {
      ++reports;
    };
    prefs::UserPrefs again(Page(count));
    if (reports != 0) Broken("a saved page reads back with " + std::to_string(reports) + " reports: " + Show(written));
    const std::string rewritten = again.FileText(kTime);
    memory.files[kPrefsPath] = rewritten;
    prefs::UserPrefs third(Page(count));
    if (reports != 0 || third.FileText(kTime) != rewritten)
      Broken("a saved page, read and written again, reads back as another page: " + Show(rewritten));
  }
  if (!stopped.empty()) return;
  // Saving what the rows then show is taken whole, and a third save changes
  // nothing more: pressing "STORE settings" again never fails or drifts.
  // (The file was written at every value above; here the page's text is
  // compared instead, which keeps the target fast.)
  page.storeOnChange = 0;
  std::string second = SaveFields(page, ShownTexts(page));
  if (!second.empty()) Broken("the shown value of " + second + " is refused on saving it again");
  const std::string once = page.FileText(kTime);
  second = SaveFields(page, ShownTexts(page));
  if (!second.empty() || page.FileText(kTime) != once)
    Broken("saving the shown values twice gives another page: " + Show(once));
}

void FontButton(std::string_view input) {
  prefeditor::FontButtonLook look;
  try {
    look = prefeditor::FontButtonLookOf(input);
  } catch (const prefs::ValueError&) {
    return;
  }
  const std::span<const Value> spec = look.spec.Items();
  if (spec.empty() || !spec[0].IsString() || look.settings.font.family != spec[0].AsString())
    Broken("a font button's family is not its font spec's first item: " + Show(input));
  // The literal the button would write back for this look reads as the same look.
  const Value parsed = prefs::ParseFontLiteral(input);
  const std::string text = prefs::FontLiteralText(parsed);
  prefeditor::FontButtonLook again;
  try {
    again = prefeditor::FontButtonLookOf(text);
  } catch (const prefs::ValueError& e) {
    Broken("a font button's printed literal is refused: " + Show(text) + ": " + e.what());
  }
  if (!(again.spec == look.spec) || !(again.settings == look.settings))
    Broken("a font button's printed literal shows another look: " + Show(text));
}

}  // namespace velmora::fuzz
