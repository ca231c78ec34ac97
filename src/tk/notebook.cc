#include "tk/notebook.h"

#include <algorithm>

#include "tk/internal/bind_break.h"
#include "tk/widget.h"

namespace velmora::tk {

std::string TabText(const std::string& name) {
  // Counted in UTF-8 characters; a cut never splits one.
  size_t at = 0, shown = 0;
  while (at < name.size() && shown < kTabTextLength) {
    ++at;
    while (at < name.size() && (static_cast<unsigned char>(name[at]) & 0xC0) == 0x80) ++at;
    ++shown;
  }
  return at >= name.size() ? name : name.substr(0, at) + "\xE2\x80\xA6";
}

Notebook::Notebook(std::string_view parent, NotebookHooks hooks)
    : hooks_(std::move(hooks)) {
  Interp& tcl = Interp::Get();
  window_ = OwnedWindow(tcl.NewPath(parent, "notebook"));
  tcl.Call({"ttk::notebook", path(), "-takefocus", 1});
  // Without the TNotebook class tag, Tk's own clicks and keys cannot select
  // a page; ours below all go through SelectPage.
  std::string top = tcl.Call({"winfo", "toplevel", path()});
  tcl.Call({"bindtags", path(), Word::List({path(), top, "all"})});
  WeakSelf<Notebook> self = self_.Weak();
  auto on = [self](void (*action)(Notebook&, const Interp::Args&)) {
    return [self, action](const Interp::Args& fields) {
      if (Notebook* alive = self.get()) action(*alive, fields);
    };
  };
  internal::BindBreak(path(), "<ButtonPress-1>", on([](Notebook& nb, const Interp::Args& f) {
                        nb.OnClick(std::stoi(f.at(0)), std::stoi(f.at(1)));
                      }),
                      {"%x", "%y"});
  Bind(path(), "<Motion>", on([](Notebook& nb, const Interp::Args& f) { nb.OnMotion(std::stoi(f.at(0)), std::stoi(f.at(1))); }),
       {"%x", "%y"});
  Bind(path(), "<Leave>", on([](Notebook& nb, const Interp::Args&) { nb.HideTip(); }));
  internal::BindBreak(path(), "<Key-Left>", on([](Notebook& nb, const Interp::Args&) { nb.PreviousPage(); }));
  internal::BindBreak(path(), "<Key-Right>", on([](Notebook& nb, const Interp::Args&) { nb.NextPage(); }));
  internal::BindBreak(path(), "<Control-Key-Tab>", on([](Notebook& nb, const Interp::Args&) { nb.Cycle(1); }));
  for (const char* back : {"<Control-Shift-Key-Tab>", "<Control-Key-ISO_Left_Tab>"}) {
    try {
      internal::BindBreak(path(), back, on([](Notebook& nb, const Interp::Args&) { nb.Cycle(-1); }));
    } catch (const Error&) {
      // ISO_Left_Tab is an X11 key name; other systems lack it.
    }
  }
  // Control-Tab from any field of the window changes the page too, as in a
  // Windows property sheet (Tk's own Tab binding would take it to the next
  // field); the tabs then have the focus, so that Tab goes on to the new
  // page's first field. Bound on the window's tag, which every widget in it
  // carries; once the notebook is gone, the binding does nothing.
  const std::string cycle = tcl.CreateFunction(
      "cycle",
      [self](const Interp::Args& args) {
        if (Notebook* alive = self.get()) alive->Cycle(std::stoi(args.at(0)));
        return std::string();
      },
      path());
  auto from_anywhere = [&](const char* sequence, int step) {
    tcl.Call({"bind", top, sequence,
              "if {[winfo exists " + path() + "]} {" + cycle + " " + std::to_string(step) + "; focus " +
                  path() + "; break}"});
  };
  from_anywhere("<Control-Key-Tab>", 1);
  for (const char* back : {"<Control-Shift-Key-Tab>", "<Control-Key-ISO_Left_Tab>"}) {
    try {
      from_anywhere(back, -1);
    } catch (const Error&) {
    }
  }
}

std::string Notebook::Add(const std::string& name, int width, int height) {
  return Insert(name, static_cast<int>(pages_.size()), width, height);
}

std::string Notebook::Insert(const std::string& name, int position, int width, int height) {
  if (std::any_of(pages_.begin(), pages_.end(), [&](const PageInfo& p) { return p.name == name; }))
    throw Error("notebook page exists already: " + name);
  if (position < 0 || position > static_cast<int>(pages_.size()))
    throw Error("notebook position out of range: " + std::to_string(position));
  Interp& tcl = Interp::Get();
  std::string frame = tcl.NewPath(path(), "page");
  tcl.Call({"ttk::frame", frame, "-width", width, "-height", height});
  Word where = position == static_cast<int>(pages_.size()) ? Word("end") : Word(position);
  tcl.Call({path(), "insert", where, frame, "-text", TabText(name)});
  pages_.insert(pages_.begin() + position, PageInfo{name, frame, false});
  if (!current_) Show(position);
  return frame;
}

void Notebook::Delete(const PageRef& page) {
  int index = Index(page);
  PageInfo gone = pages_[index];
  bool was_current = current_ == gone.name;
  Interp& tcl = Interp::Get();
  tcl.Call({path(), "forget", gone.frame});
  tcl.Call({"destroy", gone.frame});
  pages_.erase(pages_.begin() + index);
  if (!was_current) return;
  current_.reset();
  if (pages_.empty()) return;
  // After the erase the next page has the deleted one's index. With three pages, deleting position
  // 1 shows the old position 2; deleting position 2 gives min(2, 1) = 1, the page before it.
  Show(std::min(index, static_cast<int>(pages_.size()) - 1));
}

void Notebook::SelectPage(const PageRef& page) {
  const std::string name = pages_[Index(page)].name;
  if (current_ == name) return;
  // Runs before current_ or Tk's selection changes, so an exception here leaves the old page
  // current and shown.
  if (current_ && hooks_.lower) hooks_.lower(*current_);
  // The lower hook may have changed the pages; find the target again.
  Show(Index(name));
}

void Notebook::Show(int index) {
  const std::string name = pages_[index].name;
  current_ = name;
  Interp::Get().Call({path(), "select", pages_[index].frame});
  if (!pages_[index].created) {
    pages_[index].created = true;
    if (hooks_.create) hooks_.create(name);
  }
  if (hooks_.raise) hooks_.raise(name);
  // Laid out and mapped before the next event: keys typed ahead (Tab after
  // Control-Tab) find the new page's fields, which Tk's traversal skips
  // until they are mapped at idle time.
  Interp::Get().Call({"update", "idletasks"});
}

void Notebook::PreviousPage() {
  if (!current_) return;
  int index = Index(*current_);
  if (index > 0) SelectPage(index - 1);
}

void Notebook::NextPage() {
  if (!current_) return;
  int index = Index(*current_);
  if (index + 1 < static_cast<int>(pages_.size())) SelectPage(index + 1);
}

void Notebook::Cycle(int step) {
  if (!current_ || pages_.empty()) return;
  int count = static_cast<int>(pages_.size());
  // Adding count keeps the result from being negative: with 3 pages, stepping back from 0 gives
  // (-1 + 3) % 3 = 2.
  SelectPage(((Index(*current_) + step) % count + count) % count);
}

void Notebook::OnMotion(int x, int y) {
  Interp& tcl = Interp::Get();
  const std::string tab = tcl.Call({path(), "identify", "tab", x, y});
  const int index = tab.empty() ? -1 : std::stoi(tab);
  if (index < 0 || index >= static_cast<int>(pages_.size()) || TabText(pages_[index].name) == pages_[index].name) {
    HideTip();
    return;
  }
  if (tip_tab_ == index) return;
  HideTip();
  tip_tab_ = index;
  const std::string tip = path() + ".tip";
  tcl.Call({"toplevel", tip, "-background", "black", "-borderwidth", 1});
  tcl.Call({"wm", "overrideredirect", tip, 1});
  tcl.Call({"label", tip + ".name", "-text", pages_[index].name, "-justify", "left", "-wraplength", 400,
            "-background", "#ffffe0", "-padx", 4, "-pady", 2});
  tcl.Call({"pack", tip + ".name"});
  tcl.UpdateIdleTasks();
  // Under the pointer, kept on the screen.
  const int w = tcl.CallInt({"winfo", "reqwidth", tip}), h = tcl.CallInt({"winfo", "reqheight", tip});
  const int screen_w = tcl.CallInt({"winfo", "screenwidth", tip}), screen_h = tcl.CallInt({"winfo", "screenheight", tip});
  const int px = tcl.CallInt({"winfo", "rootx", path()}) + x, py = tcl.CallInt({"winfo", "rooty", path()}) + y;
  const int left = std::clamp(px + 8, 0, std::max(0, screen_w - w));
  const int top = py + 20 + h <= screen_h ? py + 20 : std::max(0, py - h - 4);
  tcl.Call({"wm", "geometry", tip, "+" + std::to_string(left) + "+" + std::to_string(top)});
}

void Notebook::HideTip() {
  tip_tab_.reset();
  Interp& tcl = Interp::Get();
  if (tcl.WindowExists(path() + ".tip")) tcl.Call({"destroy", path() + ".tip"});
}

void Notebook::OnClick(int x, int y) {
  HideTip();
  Interp& tcl = Interp::Get();
  std::string tab = tcl.Call({path(), "identify", "tab", x, y});
  if (tab.empty()) return;
  if (tcl.Call({path(), "cget", "-takefocus"}) != "0") tcl.Call({"focus", path()});
  SelectPage(std::stoi(tab));
}

int Notebook::Index(const PageRef& page) const {
  if (const int* position = std::get_if<int>(&page)) {
    if (*position < 0 || *position >= static_cast<int>(pages_.size()))
      throw Error("no notebook page at position " + std::to_string(*position));
    return *position;
  }
  const std::string& name = std::get<std::string>(page);
  for (size_t i = 0; i < pages_.size(); ++i)
    if (pages_[i].name == name) return static_cast<int>(i);
  throw Error("no notebook page named " + name);
}

std::string Notebook::Page(const PageRef& page) const { return pages_[Index(page)].frame; }

std::vector<std::string> Notebook::PageNames() const {
  std::vector<std::string> names;
  for (const PageInfo& p : pages_) names.push_back(p.name);
  return names;
}

std::optional<std::string> Notebook::Current() const { return current_; }

void Notebook::SetNaturalSize() {
  // A ttk::notebook with no fixed size asks for its largest page and its tab row.
  Interp& tcl = Interp::Get();
  tcl.Call({path(), "configure", "-width", 0, "-height", 0});
  tcl.UpdateIdleTasks();
}

}  // namespace velmora::tk
