#include "prefeditor/pref_setup.h"

#include <algorithm>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "common/text.h"
#include "pickle/pickle.h"
#include "platform/file_error.h"
#include "platform/paths.h"
#include "prefeditor/prefs_note.h"
#include "prefs/errors.h"
#include "prefs/prefs_dict.h"
#include "prefs/schema.h"
#include "prefs/user_prefs.h"
#include "tk/interp.h"
#include "tk/message_box.h"
#include "tk/notebook.h"
#include "tk/widget.h"

namespace velmora::prefeditor {
namespace {

// The editor's state (`ddict`): the page's share (reset flag, pending
// error, wait variable) and the notebook's own entries.
struct PrefDict : EditorState {
  // Page key -> its description, limitations and extras applied; the file
  // path is the preference directory + the page's file name.
  std::map<std::string, prefs::PageDescription> pages;
  std::map<std::string, std::string> file_paths;
  // The page keys in plain character order; a notebook position indexes it.
  std::vector<std::string> kord;
  // The store and the page of the tab raised last and not yet left.
  std::shared_ptr<prefs::UserPrefs> px_value;
  std::unique_ptr<PrefsNote> pd;
  // The page whose file could not be written when it was left, once told:
  // the next page change leaves it unsaved instead of stopping again.
  std::optional<std::string> unsaved_told;
};

void raisecmd(tk::Notebook& nb, PrefDict& ddict, const std::string& newpagename);

// A tab name shortened on its tab stands whole at the top of its page.
void ShowWholeTabName(const std::string& page, const std::string& name, const std::string& above) {
  if (tk::TabText(name) == name) return;
  tk::Interp& tcl = tk::Interp::Get();
  const std::string heading = page + ".wholename";
  if (!tcl.WindowExists(heading))
    tcl.Call({"label", heading, "-text", name, "-anchor", "w", "-justify", "left", "-wraplength", kPageWidth});
  tcl.Call({"pack", heading, "-side", "top", "-fill", "x", "-padx", 10, "-pady", 4, "-before", above});
}

// The editor's window is sized once, here, from what it asks for and the
// screen: never larger than the screen, so that its buttons stay on it at
// 1024x768; its pages scroll inside, and later tab changes do not resize it.
void SizeOnceFromTheScreen(const std::string& root) {
  tk::Interp& tcl = tk::Interp::Get();
  const std::string top = tcl.Call({"winfo", "toplevel", root});
  // Not shown yet: measured withdrawn and shown at its size, so that it
  // never appears at another size first.
  const bool hold = tcl.Call({"winfo", "ismapped", top}) == "0" && tcl.Call({"wm", "state", top}) == "normal";
  if (hold) tcl.Call({"wm", "withdraw", top});
  tcl.UpdateIdleTasks();
  const int screen_w = tcl.CallInt({"winfo", "screenwidth", top});
  const int screen_h = tcl.CallInt({"winfo", "screenheight", top});
  const int w = std::min(tcl.CallInt({"winfo", "reqwidth", top}), screen_w - kScreenMarginX);
  const int h = std::clamp(tcl.CallInt({"winfo", "reqheight", top}), std::min(kMinEditorHeight, screen_h - kScreenMarginY),
                           screen_h - kScreenMarginY);
  tcl.Call({"wm", "maxsize", top, screen_w, screen_h});
  // Placed too: a window manager left to place it (twm cascades its
  // windows) could put its buttons beyond the screen's edge. The margin
  // below is left for a title bar and a task bar.
  const int x = std::max(0, (screen_w - w) / 2), y = std::max(0, (screen_h - kScreenMarginY - h) / 3);
  tcl.Call({"wm", "geometry", top,
            std::to_string(w) + "x" + std::to_string(h) + "+" + std::to_string(x) + "+" + std::to_string(y)});
  if (hold) tcl.Call({"wm", "deiconify", top});
}

// The store of a page being saved writes its file once more.
void StoreNamingTheFile(prefs::UserPrefs& store) {
  try {
    store.store();
  } catch (const platform::FileError& e) {
    throw PageFileError(store, e);
  }
}

void createcmd(tk::Notebook&, PrefDict&, const std::string&) {}

// Saves the page being left; a value error leaves the error pending.
void SaveLeftPage(PrefDict& ddict, const std::string& prevpagename) {
  try {
    ddict.pd->command("Save");
  } catch (const prefs::ValueError&) {
    ddict.errorpend.emplace(prevpagename, ddict.px_value);
    throw;
  }
  StoreNamingTheFile(*ddict.px_value);
}

void lowercmd(tk::Notebook&, PrefDict& ddict, const std::string& prevpagename) {
  if (ddict.Cancel) return;
  if (!ddict.px_value || !ddict.pd) return;
  if (ddict.errorpend) return;
  try {
    SaveLeftPage(ddict, prevpagename);
  } catch (const platform::FileError& e) {
    // A file that cannot be written stops the change once, with the
    // entries kept on the page; the next change leaves the page unsaved.
    if (ddict.unsaved_told != prevpagename) {
      ddict.unsaved_told = prevpagename;
      throw platform::FileError(e.path(), e.error_number(),
                                std::string(e.what()) + "\n\nThe page \"" + prevpagename +
                                    "\" is not saved; your entries are still on it. Choose another tab "
                                    "again to leave it without saving.");
    }
  }
  ddict.unsaved_told.reset();
  ddict.pd.reset();
  ddict.px_value.reset();
}

void raisecmd(tk::Notebook& nb, PrefDict& ddict, const std::string& newpagename) {
  ddict.Cancel.reset();
  if (ddict.errorpend && ddict.errorpend->first != newpagename) {
    nb.SelectPage(ddict.errorpend->first);
    return;
  }
  const std::string& key = ddict.kord.at(nb.Index(newpagename));
  const prefs::PageDescription& page = ddict.pages.at(key);
  std::shared_ptr<prefs::UserPrefs> store;
  if (ddict.errorpend) {
    store = std::move(ddict.errorpend->second);
    ddict.errorpend.reset();
    // The page whose values were refused is still there, every entry as
    // the person typed it: shown again as it is, nothing typed is lost.
    if (ddict.pd && &ddict.pd->store() == store.get() && ddict.pd->parent() == nb.Page(newpagename) &&
        tk::Interp::Get().WindowExists(ddict.pd->sbuttons().path())) {
      ddict.px_value = std::move(store);
      return;
    }
  } else {
    prefs::UserPrefsArgs store_args = prefs::PageStoreArgs(ddict.file_paths.at(key), page, prefs::StoreReporter());
    store_args.uncreated_is_fine = true;  // the page is shown; leaving it says it is unsaved
    store = std::make_shared<prefs::UserPrefs>(store_args);
  }
  auto pd = std::make_unique<PrefsNote>(nb.Page(newpagename), *store,
                                        PrefsNoteOptions{.vertical_scroll = tk::ScrollMode::kStatic});
  pd->show();
  ShowWholeTabName(nb.Page(newpagename), newpagename, pd->scrolledframe().path());
  pd->recall = {.raisecmd = [&ddict](tk::Notebook& n, EditorState&, const std::string& name) {
                  raisecmd(n, ddict, name);
                },
                .nb = &nb,
                .ddict = &ddict,
                .pagename = newpagename};
  // The page built before goes first: it may still refer to its store.
  ddict.pd = std::move(pd);
  ddict.px_value = std::move(store);
}

void waydown(tk::Notebook& nb, PrefDict& ddict) {
  const std::optional<std::string> current = nb.Current();
  if (current && !ddict.Cancel && ddict.px_value && ddict.pd && !ddict.errorpend) {
    try {
      SaveLeftPage(ddict, *current);
    } catch (const platform::FileError& e) {
      // The close control always lets the person go, after asking.
      if (CloseWithoutSaving(e, nb.path())) ddict.waitvar.Set(kClosedWithWindow);
      return;
    }
    ddict.pd.reset();
    ddict.px_value.reset();
  }
  if (ddict.errorpend) {
    if (current) raisecmd(nb, ddict, *current);
    return;
  }
  ddict.waitvar.Set(kClosedWithWindow);
}

// The pages of the schema with limitations and extras applied, refused
// when two share a tab name (the notebook names its pages by them).
std::vector<prefs::PageDescription> Pages(const Value& schema, const PrefSetupArgs& args) {
  std::vector<prefs::PageDescription> pages = prefs::SchemaPages(schema, args.deffile);
  std::map<std::string, const prefs::PageDescription*> by_tab;
  for (const prefs::PageDescription& page : pages) {
    auto [it, added] = by_tab.emplace(page.tab_name, &page);
    if (!added)
      throw prefs::SchemaError(args.deffile + ": the pages \"" + DisplayText(it->second->key_text) + "\" and \"" +
                               DisplayText(page.key_text) + "\" have the same tab name \"" +
                               DisplayText(page.tab_name) + "\"; every page needs a tab name of its own");
  }
  for (prefs::PageDescription& page : pages) {
    prefs::ApplyLimitations(page, args.limitations);
    if (args.allowextra != 0) prefs::AppendExtras(page);
  }
  return pages;
}

// What PrefSetup changes on the window and the interpreter, put back when
// it returns or throws.
class Restorer {
 public:
  explicit Restorer(const std::string& root) : root_(root) {
    tk::Interp& tcl = tk::Interp::Get();
    reporter_ = tcl.error_reporter();
    try {
      close_handler_ = tcl.Call({"wm", "protocol", root_, "WM_DELETE_WINDOW"});
      has_close_ = true;
    } catch (const tk::Error&) {
      // Not a top-level: no close handler to take over.
    }
  }
  ~Restorer() {
    tk::Interp& tcl = tk::Interp::Get();
    tcl.SetErrorReporter(reporter_);
    if (!has_close_ || !tcl.WindowExists(root_)) return;
    try {
      tcl.Call({"wm", "protocol", root_, "WM_DELETE_WINDOW", close_handler_});
    } catch (const tk::Error&) {
      // Destructors never throw; the window is going anyway.
    }
  }
  bool has_close() const { return has_close_; }

 private:
  std::string root_;
  tk::Interp::ErrorReporter reporter_;
  std::string close_handler_;
  bool has_close_ = false;
};

}  // namespace

std::string NoPagesMessage(const std::string& schema_path) {
  return "The preference schema " + DisplayText(schema_path) +
         " holds no preference pages, so there is nothing to edit.\n"
         "Run the suite's installer again, or ask support to restore that file.";
}

int PrefSetup(const std::string& root, const PrefSetupArgs& args) {
  const std::string& prefdir = args.basepath;
  const std::string& defdir = args.deffilebase && !args.deffilebase->empty() ? *args.deffilebase : prefdir;
  const std::string schema_path = platform::JoinPath(defdir, args.deffile);
  Value schema;
  try {
    schema = pickle::DecodeFile(schema_path);
  } catch (const platform::FileError&) {
    return kSchemaNotOpened;
  } catch (const pickle::DecodeError&) {
    return kSchemaNotDecoded;
  }
  prefs::CheckLimitations(args.limitations);
  PrefDict ddict;
  for (prefs::PageDescription& page : Pages(schema, args)) {
    ddict.kord.push_back(page.key_text);
    ddict.file_paths[page.key_text] = platform::JoinPath(prefdir, page.file_name);
    ddict.pages.emplace(page.key_text, std::move(page));
  }
  tk::Interp& tcl = tk::Interp::Get();
  if (ddict.kord.empty()) {
    tk::MessageBox({.title = std::string(kEditorMessageTitle),
                    .message = NoPagesMessage(schema_path),
                    .icon = tk::MessageIcon::kWarning,
                    .parent = root});
    return kClosedWithButton;
  }
  std::sort(ddict.kord.begin(), ddict.kord.end());

  if (args.geom) tcl.Call({"wm", "geometry", root, *args.geom});
  // A window not shown yet stays hidden while the notebook is built and
  // measured: the notebook's measuring would map it at Tk's first size
  // (200x200), to be resized at once. It is shown once, at its size.
  struct Hold {
    std::string top;
    bool held = false;
    // Shown as it would have been, should the building fail.
    ~Hold() {
      try {
        if (held && tk::Interp::Get().WindowExists(top)) tk::Interp::Get().Call({"wm", "deiconify", top});
      } catch (...) {
        // Destructors never throw.
      }
    }
  } hold{tcl.Call({"winfo", "toplevel", root})};
  if (tcl.Call({"winfo", "ismapped", hold.top}) == "0" && tcl.Call({"wm", "state", hold.top}) == "normal") {
    tcl.Call({"wm", "withdraw", hold.top});
    hold.held = true;
  }
  Restorer restore(root);
  tk::Notebook nb(root);
  // However this ends: the page and its store go before the notebook's
  // widgets, and a close handler left with Tcl does nothing.
  auto running = std::make_shared<bool>(true);
  struct Release {
    PrefDict& d;
    std::shared_ptr<bool> running;
    ~Release() {
      *running = false;
      d.pd.reset();
      d.px_value.reset();
    }
  } release{ddict, running};
  if (restore.has_close()) {
    std::string handler = tcl.CreateFunction(
        "waydown",
        [running, &nb, &ddict](const tk::Interp::Args&) {
          if (*running) waydown(nb, ddict);
          return std::string();
        },
        nb.path());
    tcl.Call({"wm", "protocol", root, "WM_DELETE_WINDOW", handler});
  }
  nb.SetHooks({.create = [&](const std::string& name) { createcmd(nb, ddict, name); },
               .lower = [&](const std::string& name) { lowercmd(nb, ddict, name); },
               .raise = [&](const std::string& name) { raisecmd(nb, ddict, name); }});
  for (const std::string& key : ddict.kord) nb.Add(ddict.pages.at(key).tab_name, kPageWidth, kPageHeight);
  nb.SetNaturalSize();
  nb.SelectPage(0);
  tcl.Call({"pack", nb.path(), "-expand", 1, "-fill", "y", "-padx", kNotebookPadX});
  if (!args.geom) SizeOnceFromTheScreen(root);
  if (std::exchange(hold.held, false)) tcl.Call({"wm", "deiconify", hold.top});

  tcl.SetErrorReporter(ReportEditorError);
  bool written = false;
  ddict.waitvar.Set(1);
  tk::Trace trace = ddict.waitvar.OnWrite([&written] { written = true; });
  if (tk::WaitViewable(nb.path())) {
    tcl.UpdateIdleTasks();
    tk::AnnounceModal(tcl.Call({"winfo", "toplevel", root}));
  }
  while (!written && tcl.WindowExists(nb.path())) tcl.DoOneEvent(true);
  // A notebook destroyed from outside (its window gone) ends the editor
  // as its close button would, without a save.
  return written ? static_cast<int>(ddict.waitvar.Get()) : kClosedWithWindow;
}

}  // namespace velmora::prefeditor
