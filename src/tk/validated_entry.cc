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

void ValidatedEntry::InstallClassBindings() {
  static bool installed = false;
  if (installed) return;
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
  Words create = {"entry", path()};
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
  normal_background_ = tcl.Call({path(), "cget", "-background"});
  std::vector<std::string> tags = tcl.CallList({"bindtags", path()});
  std::vector<std::string> wrapped;
  for (const std::string& tag : tags) {
    if (tag == "Entry") {
      wrapped.emplace_back(kBeforeTag);
      wrapped.push_back(tag);
      wrapped.emplace_back(kAfterTag);
    } else {
      wrapped.push_back(tag);
    }
  }
  // The entry's own path tag comes first; the snapshot must precede it too.
  wrapped.erase(std::find(wrapped.begin(), wrapped.end(), std::string(kBeforeTag)));
  wrapped.insert(wrapped.begin(), std::string(kBeforeTag));
  tcl.Call({"bindtags", path(), Word::List(wrapped)});
  Registry()[path()] = this;
  if (options_.initial_text.empty()) ShowValidity(Classify(""));
  else SetText(options_.initial_text);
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
  s.view = Index(tcl, path(), "@0");
  if (tcl.Call({path(), "selection", "present"}) == "1")
    s.selection = std::make_pair(Index(tcl, path(), "sel.first"), Index(tcl, path(), "sel.last"));
  return s;
}

void ValidatedEntry::Restore(const State& s) {
  Interp& tcl = Interp::Get();
  tcl.Call({path(), "delete", 0, "end"});
  tcl.Call({path(), "insert", 0, s.text});
  tcl.Call({path(), "icursor", s.cursor});
  if (s.selection) tcl.Call({path(), "selection", "range", s.selection->first, s.selection->second});
  else tcl.Call({path(), "selection", "clear"});
  tcl.Call({path(), "xview", s.view});
}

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
  bool plain = validity == Validity::kValid;
  Interp::Get().Call({path(), "configure", "-background",
                      plain ? normal_background_ : std::string(kPartialBackground)});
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

void ValidatedEntry::After() {
  if (!window_.Exists()) return;
  std::string text = Text();
  if (text == accepted_text_) {
    before_.reset();
    return;
  }
  Validity validity = Classify(text);
  if (validity == Validity::kError) {
    ++refused_count_;
    Interp::Get().Bell(path());
    State previous = before_.value_or(State{accepted_text_, 0, 0, std::nullopt});
    Restore(previous);
    accepted_text_ = previous.text;
    ShowValidity(Classify(accepted_text_));
  } else {
    accepted_text_ = text;
    ShowValidity(validity);
    if (on_change_) on_change_();
  }
  before_.reset();
}

Validity ValidatedEntry::SetText(std::string_view text) {
  Interp& tcl = Interp::Get();
  if (!window_.Exists()) throw Error("entry " + path() + " is gone");
  tcl.Call({path(), "delete", 0, "end"});
  tcl.Call({path(), "insert", 0, text});
  accepted_text_ = Text();
  Validity validity = Classify(accepted_text_);
  ShowValidity(validity);
  if (validity == Validity::kError) tcl.Bell(path());
  if (on_change_) on_change_();
  return validity;
}

void ValidatedEntry::SetValidator(Validator validator) {
  options_.validator = std::move(validator);
  if (window_.Exists()) ShowValidity(Classify(Text()));
}

void ValidatedEntry::Focus() { Interp::Get().Call({"focus", path()}); }

}  // namespace velmora::tk
