/*
 * Runs the prompts that create a client or change one, and writes the result only when every
 * prompt was answered. Each Ask function builds a modal dialog on its stack, blocks in Activate
 * and returns an optional, where nothing means cancelled or closed; callers pass that on by
 * returning at once. _getfulldob chains the three value prompts and serves both entry points.
 * CreateNewClient puts the code-name prompt before it and a new entry after it, while EditClient
 * starts from the chooser and rewrites the chosen client's dictionary. Both finish with the client
 * index, after the client itself is written.
 */
#include "clients/gui/creation_dialogs.h"

#include <algorithm>

#include "clients/client_lines.h"
#include "clients/gui/busy_box.h"
#include "clients/gui/chooser.h"
#include "clients/gui/internal/chooser_dialog.h"
#include "common/validators.h"
#include "tk/standard_dialogs.h"

namespace velmora::clients {

namespace {

constexpr int kListWidthChars = 70;
constexpr int kListHeightLines = 20;
constexpr int kPromptEntryWidth = 64;
constexpr int kMessageWrap = 480;

// A message over `parent` with one "OK"; returns when it is dismissed.
void ShowNotice(const std::string& parent, const std::string& title, const std::string& text) {
  tk::MessageDialog notice({.dialog = {.title = title, .buttons = {"OK"}, .default_button = "OK", .parent = parent},
                            .text = text,
                            .wrap_length = kMessageWrap});
  notice.Activate();
}

// The code-name prompt over the client lines `lines`: the code name that
// passed the OK check, or nothing for "Cancel" and the close control.
std::optional<std::string> AskCodeName(const std::string& root, const Edict& edict,
                                       const std::string& title,
                                       const std::vector<std::string>& lines) {
  tk::Interp& tcl = tk::Interp::Get();
  // Taken once, before the dialog opens, and used by the OK check, the field's validator and the
  // scrolling. A position in this vector is used as a row of the list below, so names and lines
  // must stay in the same order, one name per line.
  const std::vector<std::string> existing = ExistingCodeNames(lines);
  // Filled by the OK handler and read after Activate returns. It holds the name AcceptCodeName
  // gave back, which is what the caller gets, not the entry's text read again.
  std::optional<std::string> accepted;
  // Set below: the buttons are pressed only while the dialog is shown.
  tk::Dialog* shown = nullptr;
  // The handler is handed to the dialog's constructor, but the field can only be built inside the
  // finished dialog. The pointer bridges that gap and must be set before Activate.
  tk::ValidatedEntry* entry = nullptr;
  tk::Dialog dialog(
      {.title = title,
       .buttons = {"OK", "Cancel"},
       .placement = tk::Placement::AtGeometry(std::string(kCodeNameGeometry)),
       .parent = root,
       .on_press = [&](const std::string& button) {
         // Returning true lets the dialog end, so "Cancel" works whatever the field holds.
         if (button != "OK") return true;
         accepted = AcceptCodeName(entry->Text(), existing);
         if (!accepted) return false;  // stays open, no message
         // Looks at the disk as well as the list: a directory can exist for a name that no line
         // shows, and the name check alone would let it through.
         if (std::optional<std::string> dir = ExistingClientDirectory(edict, *accepted)) {
           // The parent is the prompt's own window, not the root, so the notice belongs to the
           // dialog that stays open beneath it.
           ShowNotice(shown->window(), title, ExistingDirectoryMessage(*dir));
           // Keeps the rule that `accepted` holds a value only when both checks passed.
           accepted.reset();
           return false;
         }
         return true;
       }});
  // The existing clients, for display only.
  tk::ScrolledListBox list(dialog.interior(), {.select_mode = tk::SelectMode::kNever,
                                               .font = internal::FixedFont(edict),
                                               .width = kListWidthChars,
                                               .height = kListHeightLines});
  list.SetItems(lines);
  tcl.Call({"pack", list.path(), "-side", "top", "-fill", "both", "-expand", 1, "-padx", 10,
            "-pady", 10});
  std::string help = dialog.interior() + ".help";
  tcl.Call({"label", help, "-text", kCodeNameHelp, "-justify", "left"});
  tcl.Call({"pack", help, "-side", "top", "-anchor", "w", "-padx", 10});
  // The field: pink while the text breaks a rule, never refusing a key.
  tk::ValidatedEntry field(dialog.interior(), {.validator = [&existing](const std::string& text) {
                             return CheckTypedCodeName(text, existing).valid ? Validity::kValid
                                                                              : Validity::kPartial;
                           }});
  shown = &dialog;
  entry = &field;
  // Brings the line that the typed text points to up to the top of the list; without such a line
  // the list stays where it is.
  field.OnChange([&] {
    if (std::optional<size_t> at = CheckTypedCodeName(field.Text(), existing).scroll_to)
      list.ScrollToTop(static_cast<int>(*at));
  });
  tcl.Call({"pack", field.path(), "-side", "top", "-fill", "x", "-padx", 10, "-pady", 10});
  dialog.SetInitialFocus(field.path());
  // The close control yields an empty optional, which also compares unequal to "OK", so this one
  // test covers it and "Cancel".
  if (dialog.Activate() != "OK") return std::nullopt;
  return accepted;
}

// A prompt with one 64-character entry and "OK" and "Cancel"; "OK" ends it
// only when the entry's text is valid. The text, or nothing when cancelled.
std::optional<std::string> AskText(const std::string& root, const std::string& title,
                                   const std::optional<std::string>& start, Validator validator) {
  // Same arrangement as in AskCodeName: the handler needs the prompt that is still being
  // constructed, and runs only once Activate shows it.
  tk::PromptDialog* prompt_ptr = nullptr;
  tk::PromptDialog prompt(
      {.dialog = {.title = title,
                  .buttons = {"OK", "Cancel"},
                  .placement = tk::Placement::CentredFirst(),
                  .parent = root,
                  .on_press = [&](const std::string& button) {
                    return button != "OK" || prompt_ptr->entry().IsValid();
                  }},
       .entry = {.width = kPromptEntryWidth,
                 .validator = std::move(validator),
                 .initial_text = start.value_or("")}});
  prompt_ptr = &prompt;
  if (prompt.Activate() != "OK") return std::nullopt;
  return prompt.Text();
}

// The full-name prompt: AskText's prompt whose field takes at most
// kFullNameLength characters and says so under it once they are reached
// (a longer name would be cut when stored, without a word).
std::optional<std::string> AskFullName(const std::string& root, const std::string& title,
                                       const std::optional<std::string>& start) {
  tk::Interp& tcl = tk::Interp::Get();
  // A longer name stored before can still be shortened, key by key (and is
  // pink while it is longer than a name can be).
  const size_t most = std::max(kFullNameLength, FullNameCharacters(start.value_or("")));
  tk::PromptDialog prompt(
      {.dialog = {.title = title, .buttons = {"OK", "Cancel"}, .placement = tk::Placement::CentredFirst(),
                  .parent = root},
       .entry = {.width = kPromptEntryWidth,
                 .validator = [most](const std::string& text) {
                   // With a limit of 63 and a stored name of 70 characters, `most` is 70: 63 is
                   // valid, 64 to 70 partial, 71 an error. With a short or absent old name `most`
                   // equals the limit, so the partial range is empty.
                   const size_t n = FullNameCharacters(text);
                   if (n <= kFullNameLength) return Validity::kValid;
                   return n <= most ? Validity::kPartial : Validity::kError;
                 },
                 .initial_text = start.value_or("")}});
  // Always there, so the buttons stay put when it speaks.
  const std::string note = prompt.interior() + ".limit";
  tcl.Call({"label", note, "-text", "", "-anchor", "w", "-foreground", "#a00000"});
  tcl.Call({"pack", note, "-side", "top", "-fill", "x", "-padx", 10});
  tk::ValidatedEntry& field = prompt.entry();
  // The count last seen; a difference from it in `update` means that input was refused in between.
  int refused = field.refused_count();
  auto update = [&] {
    // Length alone would miss a refused paste: with a limit of 63, pasting 10 characters after 60
    // leaves the text at 60, yet the user must learn why nothing arrived.
    const bool full = FullNameCharacters(field.Text()) >= kFullNameLength || field.refused_count() != refused;
    refused = field.refused_count();
    tcl.Call({note, "configure", "-text", full ? std::string(kFullNameLimitNote) : std::string()});
  };
  field.OnChange(update);
  // Runs the check after keys that left the text unchanged too, such as one refused at the limit.
  tk::Bind(field.path(), "<KeyRelease>", [&](const tk::Interp::Args&) { update(); });
  // Shows the note from the start when the old name already fills the limit.
  update();
  if (prompt.Activate() != "OK") return std::nullopt;
  return prompt.Text();
}

// The biological-sex dialog: "M", "F" or "U", or nothing when cancelled.
std::optional<std::string> AskSex(const std::string& root, const std::string& clientid,
                                  const std::optional<std::string>& oldbsex) {
  const std::string default_button = SexDefaultButton(oldbsex);
  // "Cancel" is added here because it stands for no sex; the labels in kSexButtons are the ones
  // SexFromButton translates.
  std::vector<std::string> buttons(kSexButtons.begin(), kSexButtons.end());
  buttons.push_back("Cancel");
  tk::MessageDialog dialog({.dialog = {.title = std::string(kSexTitle) + clientid,
                                       .buttons = buttons,
                                       .default_button = default_button,
                                       .placement = tk::Placement::CentredFirst(),
                                       .parent = root},
                            .text = std::string(kCurrentSetting) + default_button});
  std::optional<std::string> pressed = dialog.Activate();
  // Both ways of giving up are sorted out first, so SexFromButton receives only a label from
  // kSexButtons.
  if (!pressed || *pressed == "Cancel") return std::nullopt;
  return SexFromButton(*pressed);
}

}  // namespace

std::optional<FullDob> _getfulldob(const std::string& root, const std::string& clientid,
                                   const std::optional<std::string>& oldfull,
                                   const std::optional<std::string>& olddob,
                                   const std::optional<std::string>& oldbsex) {
  std::optional<std::string> full =
      AskFullName(root, std::string(kFullNameTitle) + clientid, oldfull);
  // Stops before the next prompt appears, and the values already typed are dropped; a caller never
  // sees a partly filled FullDob.
  if (!full) return std::nullopt;
  std::optional<std::string> dob =
      AskText(root, std::string(kDobTitle) + clientid, olddob, DateValidator());
  if (!dob) return std::nullopt;
  std::optional<std::string> bsex = AskSex(root, clientid, oldbsex);
  if (!bsex) return std::nullopt;
  // The name is cut here because the prompt lets an old, overlong one stand while it is being
  // shortened. The date goes on exactly as typed.
  return FullDob{CutFullName(*full), *dob, *bsex};
}

std::optional<ConfigDict> CreateNewClient(const std::string& root, const Edict& edict,
                                          const std::string& title,
                                          const std::optional<ConfigDict>& oldclient) {
  // Must come before makeClist, which is given no dictionary of its own and so depends on
  // localedict.
  SetEdict(edict);
  std::vector<std::string> lines = makeClist(TkBusyFactory(root), 0);
  std::optional<std::string> id = AskCodeName(root, edict, title, lines);
  if (!id) return std::nullopt;
  std::optional<std::string> olddob, oldbsex;
  if (oldclient) {
    olddob = oldclient->Get("client.dateofbirth");
    oldbsex = oldclient->Get("client.biologicalsex");
  }
  // The full name starts empty even when `oldclient` is given; only its date and sex are carried
  // over.
  std::optional<FullDob> values = _getfulldob(root, *id, std::nullopt, olddob, oldbsex);
  if (!values) return std::nullopt;
  // The first write of the client's data, placed after the last prompt so that cancelling any of
  // them leaves no half-made client.
  ConfigDict written =
      CreateNewClientEntry(*id, values->fullname, values->dateofbirth, values->bsex, edict);
  // With false the index is dropped, not rebuilt, so no busy window is needed and the factory is
  // empty. EditClient passes true and a real factory.
  NewClientIndexNeeded(BusyFactory(), edict, false);
  return written;
}

void EditClient(const std::string& root, const Edict& edict) {
  std::optional<ConfigDict> client = SelectClient(root, 0, edict);
  if (!client) return;
  std::optional<FullDob> values =
      _getfulldob(root, client->Get("client.clientid").value_or(""),
                  client->Get("client.fullname"), client->Get("client.dateofbirth"),
                  client->Get("client.biologicalsex"));
  if (!values) return;
  // Only these three entries change; everything else loaded from the client's file stays in the
  // dictionary and goes to WriteClientFile with them.
  client->Set("client.fullname", values->fullname);
  client->Set("client.dateofbirth", values->dateofbirth);
  client->Set("client.biologicalsex", values->bsex);
  WriteClientFile(*client, edict);
  // Follows the write, so that the rebuilt index reflects the new values.
  NewClientIndexNeeded(TkBusyFactory(root), edict, true);
}

}  // namespace velmora::clients
