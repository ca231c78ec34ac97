#include "tk/validated_entry.h"

#include <algorithm>
#include <unordered_map>

namespace velmora::tk {
namespace {

// Binding tags placed before and after the Entry class tag of every
// validated entry; their commands find the entry by its path.
constexpr std::string_view kBeforeTag = "VelmoraEntryBefore";
constexpr std::string_view kAfterTag = "VelmoraEntryAfter";

// Every event through which a person can change an entry's text.
constexpr std::string_view kChangingEvents[] = {
    "<KeyPress>",   "<ButtonPress>", "<ButtonRelease>", "<<Paste>>", "<<PasteSelection>>",
    "<<Cut>>",      "<<Clear>>",     "<<Undo>>",        "<<Redo>>",
};

std::unordered_map<std::string, ValidatedEntry*>& Registry() {
  static std::unordered_map<std::string, ValidatedEntry*> registry;
  return registry;
}

int Index(Interp& tcl, const std::string& entry, std::string_view which) {
  return tcl.CallInt({entry, "index", which});
}

}  // namespace

// Makes the entry PATH with the options ARGS, wraps its Entry class tag in
// BEFORE ... AFTER, puts SHARED after its own path tag and BEFORE first, and
// inserts TEXT: one call per field, since a grid makes thousands of them.
constexpr std::string_view kNewEntryProc = "::velmora_new_validated_entry";
constexpr std::string_view kNewEntryScript = R"tcl(
proc ::velmora_new_validated_entry {path before after shared text args} {
    entry $path {*}$args
    set tags [list $before]
    foreach tag [bindtags $path] {
        lappend tags $tag
        if {$tag eq "Entry"} { lappend tags $after }
        if {$tag eq $path} { lappend tags {*}$shared }
    }
    bindtags $path $tags
    if {$text ne ""} { $path insert 0 $text }
}
)tcl";

void ValidatedEntry::InstallClassBindings() {
  static bool installed = false;
  if (installed) return;
  Interp::Get().EvalScript(kNewEntryScript);
  for (std::string_view event : kChangingEvents) {
    bool paste = event == "<<Paste>>";
    Bind(kBeforeTag, event, [paste](const Interp::Args& f) {
      auto it = Registry().find(f.at(0));
      if (it != Registry().end()) it->second->Before(paste);
    }, {"%W"});
    Bind(kAfterTag, event, [](const Interp::Args& f) {
      auto it = Registry().find(f.at(0));
      if (it != Registry().end()) it->second->After();
    }, {"%W"});
  }
  installed = true;
}

ValidatedEntry::ValidatedEntry(std::string_view parent, EntryOptions options)
    : options_(std::move(options)) {
  Interp& tcl = Interp::Get();
  InstallClassBindings();
  window_ = OwnedWindow(tcl.NewPath(parent, "entry"));
  Words create = {kNewEntryProc, path(), kBeforeTag, kAfterTag, Word::List(options_.bind_tags),
                  options_.initial_text};
  auto option = [&](std::string_view name, const std::string& value) {
    if (value.empty()) return;
    create.emplace_back(name);
    create.emplace_back(value);
  };
  if (options_.width > 0) option("-width", std::to_string(options_.width));
  option("-font", options_.font);
  option("-justify", options_.justify);
  option("-show", options_.show);
  tcl.Call(create);
  Registry()[path()] = this;
  // The field holds plain ASCII exactly as it was given; anything else is
  // read back as Tk keeps it.
  const std::string& text = options_.initial_text;
  const bool plain = std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
  accepted_text_ = plain ? text : Text();
  // Classified as SetText does (pink, and the bell for a refused value).
  Validity validity = Classify(accepted_text_);
  ShowValidity(validity);
  if (validity == Validity::kError && !text.empty()) tcl.Bell(path());
}

ValidatedEntry::~ValidatedEntry() { Registry().erase(path()); }

std::string ValidatedEntry::Text() const {
  if (!window_.Exists()) return "";
  return Interp::Get().Call({path(), "get"});
}

ValidatedEntry::State ValidatedEntry::Capture() const {
  Interp& tcl = Interp::Get();
  State s;
  s.text = tcl.Call({path(), "get"});
  s.cursor = Index(tcl, path(), "insert");
  // "@0" is the character at the left edge, which tells how far a long text is scrolled.
  s.view = Index(tcl, path(), "@0");
  if (tcl.Call({path(), "selection", "present"}) == "1")
    s.selection = std::make_pair(Index(tcl, path(), "sel.first"), Index(tcl, path(), "sel.last"));
  return s;
}

// The text goes back first because the other positions are indices into it; the view comes last
// because emptying the entry resets it.
void ValidatedEntry::Restore(const State& s) {
  Interp& tcl = Interp::Get();
  tcl.Call({path(), "delete", 0, "end"});
  tcl.Call({path(), "insert", 0, s.text});
  tcl.Call({path(), "icursor", s.cursor});
  if (s.selection) tcl.Call({path(), "selection", "range", s.selection->first, s.selection->second});
  else tcl.Call({path(), "selection", "clear"});
  tcl.Call({path(), "xview", s.view});
}

// An exception from the validator counts as kError, so it does not escape into event handling.
// Without a validator any text is valid.
Validity ValidatedEntry::Classify(const std::string& text) {
  if (!options_.validator) return Validity::kValid;
  try {
    return options_.validator(text);
  } catch (...) {
    return Validity::kError;
  }
}

void ValidatedEntry::ShowValidity(Validity validity) {
  validity_ = validity;
  ShowPartial(validity != Validity::kValid);
}

// Only a change of colour reaches Tk: a grid of thousands of cells that are
// all valid asks nothing of Tk for their backgrounds.
void ValidatedEntry::ShowPartial(bool partial) {
  if (partial == shown_partial_) return;
  Interp& tcl = Interp::Get();
  if (partial && normal_background_.empty()) normal_background_ = tcl.Call({path(), "cget", "-background"});
  tcl.Call({path(), "configure", "-background", partial ? std::string(kPartialBackground) : normal_background_});
  shown_partial_ = partial;
}

void ValidatedEntry::Before(bool paste) {
  if (!window_.Exists()) return;
  before_ = Capture();
  // Text changed by a direct Tk call counts as set from code.
  if (before_->text != accepted_text_) {
    accepted_text_ = before_->text;
    ShowValidity(Classify(accepted_text_));
  }
  // A paste replaces the selection, as on Windows; Tk's X11 binding would
  // insert beside it. Part of the same change: undone with it.
  if (paste && before_->selection)
    Interp::Get().Call({path(), "delete", "sel.first", "sel.last"});
}

// If a validator takes digits only, typing x after 12 gives 12x, which is refused: the entry
// returns to 12 with its old cursor and selection, and on_change_ is not called.
void ValidatedEntry::After() {
  if (!window_.Exists()) return;
  std::string text = Text();
  // Events such as arrow keys and clicks often leave the text alone; those are not validated or
  // reported.
  if (text == accepted_text_) {
    before_.reset();
    return;
  }
  Validity validity = Classify(text);
  if (validity == Validity::kError) {
    ++refused_count_;
    Interp::Get().Bell(path());
    // Without a snapshot the last accepted text is restored, with the cursor at 0.
    State previous = before_.value_or(State{accepted_text_, 0, 0, std::nullopt});
    Restore(previous);
    accepted_text_ = previous.text;
    // Classified again because the restored text may itself be partial, or a refused one set from
    // code.
    ShowValidity(Classify(accepted_text_));
  } else {
    accepted_text_ = text;
    ShowValidity(validity);
    // Called after the new text and validity are stored, so the callback sees both.
    if (on_change_) on_change_();
  }
  before_.reset();
}

Validity ValidatedEntry::SetText(std::string_view text) {
  Interp& tcl = Interp::Get();
  if (!window_.Exists()) throw Error("entry " + path() + " is gone");
  tcl.Call({path(), "delete", 0, "end"});
  tcl.Call({path(), "insert", 0, text});
  // Reads back what the entry now holds, so that After later compares like with like.
  accepted_text_ = Text();
  Validity validity = Classify(accepted_text_);
  ShowValidity(validity);
  if (validity == Validity::kError) tcl.Bell(path());
  if (on_change_) on_change_();
  return validity;
}

void ValidatedEntry::SetValidator(Validator validator) {
  options_.validator = std::move(validator);
  // A text the new validator refuses stays in place; only the validity and colour change, without
  // a bell or on_change_.
  if (window_.Exists()) ShowValidity(Classify(Text()));
}

void ValidatedEntry::Focus() { Interp::Get().Call({"focus", path()}); }

}  // namespace velmora::tk
