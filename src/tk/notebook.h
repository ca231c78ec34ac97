// Notebook: pages with tabs (a ttk::notebook underneath) whose every page
// change goes through SelectPage and its three hooks.
//
//   Notebook nb(parent, {.lower = [&](const std::string& page) { SaveOrThrow(page); },
//                        .raise = [&](const std::string& page) { Build(page); }});
//   nb.Add("Paths", 600, 500);     // the first page is raised at once
//   nb.Add("Display", 600, 500);
//   nb.SelectPage("Display");      // lower hook on "Paths", then create + raise on "Display"
//
// Tab clicks, Left/Right on a focused tab row and Control-Tab anywhere in
// the window (with Shift: backwards) all call SelectPage; Tk's own notebook
// bindings are taken out of the widget's bindtags, so nothing changes the
// page behind the hooks.
// A hook's exception from a tab click or key is kept by the interpreter and
// rethrown from the event loop (or given to its error reporter).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tk/self_handle.h"
#include "tk/widget.h"

namespace velmora::tk {

struct NotebookHooks {
  // Called with the page's name the first time it is raised, before `raise`.
  std::function<void(const std::string& page)> create{};
  // Called with the current page's name before another page is raised; an
  // exception abandons the change (the old page stays current and shown).
  std::function<void(const std::string& page)> lower{};
  // Called with the page's name whenever it becomes current.
  std::function<void(const std::string& page)> raise{};
};

// A page given by its name or its position (from 0).
using PageRef = std::variant<std::string, int>;

// The text on a page's tab: its name, or, for a name longer than
// kTabTextLength characters, its first characters and "…", so that a long
// name cannot push the window off the screen. The page keeps its name.
inline constexpr size_t kTabTextLength = 40;
std::string TabText(const std::string& name);

class Notebook {
 public:
  Notebook(std::string_view parent, NotebookHooks hooks = {});
  Notebook(const Notebook&) = delete;
  Notebook& operator=(const Notebook&) = delete;

  // The ttk::notebook, to pack or grid.
  const std::string& path() const { return window_.path(); }
  // Replaces the hooks (e.g. once the caller's state exists).
  void SetHooks(NotebookHooks hooks) { hooks_ = std::move(hooks); }

  // Appends a page named `name` whose frame asks for `width` x `height`
  // pixels (0: its content's size). With no page current, the new page
  // becomes current and is raised before this returns. Returns the frame.
  // Throws Error when a page of that name exists.
  std::string Add(const std::string& name, int width = 0, int height = 0);
  // As Add, inserting before `position` (the page count appends).
  std::string Insert(const std::string& name, int position, int width = 0, int height = 0);
  // Removes the page and destroys its frame. When it was current, the next
  // page (the previous one for the last page) becomes current and is
  // raised, without the lower hook; after the only page, none is current.
  void Delete(const PageRef& page);
  // Makes `page` current: lower hook on the current page, then create hook
  // (first time) and raise hook on `page`. Nothing when it is current
  // already. A SelectPage from inside the raise hook wins. Throws Error for
  // an unknown page; a hook's exception passes on.
  void SelectPage(const PageRef& page);
  // Selects the neighbour of the current page; nothing at the first (last).
  void PreviousPage();
  void NextPage();

  // A page's position. Throws Error for an unknown name or position.
  int Index(const PageRef& page) const;
  // A page's frame. Throws as Index.
  std::string Page(const PageRef& page) const;
  std::vector<std::string> PageNames() const;
  // The current page's name; nothing when no page is current.
  std::optional<std::string> Current() const;
  // Sizes the notebook to hold its largest page and all of its tabs.
  void SetNaturalSize();

 private:
  struct PageInfo {
    std::string name;
    std::string frame;
    bool created = false;
  };
  void Show(int index);
  void Cycle(int step);
  void OnClick(int x, int y);
  // The whole name of a page whose tab shows it shortened, in a small
  // window under the pointer while it rests on that tab.
  void OnMotion(int x, int y);
  void HideTip();

  NotebookHooks hooks_;
  OwnedWindow window_;
  std::vector<PageInfo> pages_;
  std::optional<std::string> current_;
  std::optional<int> tip_tab_;  // the tab whose whole name is shown
  SelfHandle<Notebook> self_{this};
};

}  // namespace velmora::tk
