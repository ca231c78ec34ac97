// ValidatedEntry: a Tk entry field whose every change by a person is
// classified by a validator (validators.h):
//   valid   -> the text stays, normal background;
//   partial -> the text stays, pink background;
//   error   -> the bell rings and the change is undone: text, insertion
//              cursor, horizontal view and selection exactly as before; the
//              kept text is classified again for its background.
// A change is everything one event does: typing or pasting over a selection
// is one change (the selection's deletion and the insertion together), as
// are a typed key, a deletion, a paste, a cut and Control-t. A paste
// replaces the selection on every platform (Tk's X11 binding alone would
// insert beside it). A validator
// that throws counts as an error; validation stays on.
//
// Setting the text from code (SetText) classifies it without undoing it: an
// error shows pink and rings the bell, and the text stays.
//
// How: the layer does not use Tk's -validate (it turns itself off when the
// text is set from a script or a validator fails, and it sees typing over a
// selection as two edits). Instead two binding tags around the Entry class
// take a snapshot before each event and classify after it.
//
//   ValidatedEntry cell(grid, {.width = 10, .validator = RealValidator(0.0)});
//   cell.SetText("12.5");
//   tcl.Call({"grid", cell.path(), "-row", 1, "-column", 1});
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/validators.h"
#include "tk/widget.h"

namespace velmora::tk {

// The background of a field whose text is partial (or refused when set from code).
inline constexpr std::string_view kPartialBackground = "pink";

struct EntryOptions {
  int width = 0;             // in average characters; Tk's default (20) when 0
  std::string font{};          // Tk font description; Tk's default when empty
  std::string justify{};       // "left", "center" or "right"; Tk's default when empty
  std::string show{};          // e.g. "*" for passwords; plain text when empty
  Validator validator{};       // none: every text is valid
  std::string initial_text{};  // set (and classified) at construction
  // Binding tags put right after the entry's own path tag: one tag that many
  // fields share binds an event once for all of them (a grid of thousands of
  // cells), where bindings on each path would cost a command per field.
  std::vector<std::string> bind_tags{};
};

class ValidatedEntry {
 public:
  // Creates the entry as a new child of `parent` (not yet packed).
  ValidatedEntry(std::string_view parent, EntryOptions options = {});
  ValidatedEntry(const ValidatedEntry&) = delete;
  ValidatedEntry& operator=(const ValidatedEntry&) = delete;
  // Destroys the entry window (when still there).
  ~ValidatedEntry();

  // The Tk entry widget.
  const std::string& path() const { return window_.path(); }
  // The current text ("" when the window is gone).
  std::string Text() const;
  // Replaces the text from code and classifies it (see the banner); returns
  // the validity. Throws Error when the window is gone.
  Validity SetText(std::string_view text);
  // Validity of the current text, as last classified.
  Validity validity() const { return validity_; }
  bool IsValid() const { return validity_ == Validity::kValid; }
  // Replaces the validator and classifies the current text again (no bell).
  void SetValidator(Validator validator);
  // Called after every accepted change by a person and after SetText.
  void OnChange(std::function<void()> on_change) { on_change_ = std::move(on_change); }
  // Gives the keyboard focus to the field.
  void Focus();

  // Number of edits refused so far (tests; the bell rings for each).
  int refused_count() const { return refused_count_; }

 private:
  struct State {
    std::string text;
    int cursor = 0;
    int view = 0;  // index of the leftmost visible character
    std::optional<std::pair<int, int>> selection;
  };
  static void InstallClassBindings();
  State Capture() const;
  void Restore(const State& state);
  void Before(bool paste);
  void After();
  Validity Classify(const std::string& text);
  void ShowValidity(Validity validity);
  void ShowPartial(bool partial);

  EntryOptions options_;
  OwnedWindow window_;
  std::string normal_background_;  // read when the field first turns pink
  bool shown_partial_ = false;     // the pink background shows
  std::optional<State> before_;
  std::string accepted_text_;
  Validity validity_ = Validity::kValid;
  int refused_count_ = 0;
  std::function<void()> on_change_;
};

}  // namespace velmora::tk
