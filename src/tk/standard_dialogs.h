// The dialogs built on Dialog that the programs show: a message with an
// optional icon, a prompt with one entry field, and a selection from a
// scrolled list. Each is a Dialog (interior, buttons, Activate) with its own
// content; see dialog.h for placement, default button and results.
//
//   MessageDialog msg({.dialog = {.title = "Error", .buttons = {"OK"}},
//                      .text = "Error: Some user datapaths invalid and set to local directories"});
//   msg.Activate();
//
//   PromptDialog prompt({.dialog = {.title = t, .buttons = {"OK", "Cancel"}},
//                        .entry = {.width = 64, .validator = DateValidator()}});
//   if (prompt.Activate() == "OK") use(prompt.Text());
//
//   SelectionDialog pick({.dialog = {.title = "Select client", .buttons = {"OK", "Cancel"}},
//                         .list = {.font = f, .width = 80}, .double_click_button = "OK"});
//   pick.list().SetItems(lines);
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "tk/dialog.h"
#include "tk/scrolled.h"
#include "tk/validated_entry.h"

namespace velmora::tk {

struct MessageDialogOptions {
  DialogOptions dialog{};
  std::string text{};
  // A Tk bitmap shown left of the text: "error", "info", "question",
  // "warning"; none when empty.
  std::string icon{};
  // Wrap width of the text in pixels; 0: no wrapping.
  int wrap_length = 0;
  std::string font{};  // Tk font description; Tk's default when empty
};

class MessageDialog : public Dialog {
 public:
  explicit MessageDialog(MessageDialogOptions options);
  // The label showing the text.
  const std::string& message_label() const { return label_; }
  void SetText(std::string_view text);

 private:
  std::string label_;
};

struct PromptDialogOptions {
  DialogOptions dialog{};
  std::string label{};  // text above the entry; none when empty
  EntryOptions entry{};
};

// A dialog with one entry field, which has the focus on activation.
class PromptDialog : public Dialog {
 public:
  explicit PromptDialog(PromptDialogOptions options);
  ValidatedEntry& entry() { return *entry_; }
  // The entry's text.
  std::string Text() const { return entry_->Text(); }

 private:
  std::unique_ptr<ValidatedEntry> entry_;
};

struct SelectionDialogOptions {
  DialogOptions dialog{};
  ListBoxOptions list{};  // its on_double_click is replaced when double_click_button is set
  std::string label{};    // text above the list; none when empty
  // A double click on a line presses this button; nothing happens when empty.
  std::optional<std::string> double_click_button{};
};

// A dialog with a scrolled list box, which has the focus on activation.
class SelectionDialog : public Dialog {
 public:
  explicit SelectionDialog(SelectionDialogOptions options);
  ScrolledListBox& list() { return *list_; }

 private:
  std::unique_ptr<ScrolledListBox> list_;
};

}  // namespace velmora::tk
