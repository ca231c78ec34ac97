// The busy window as the client store sees it: shown while a scan runs.
//
// The store links without Tk, so it takes a factory for these windows; the
// GUI passes one that opens the Tk BusyBox over its root window
// (clients/gui/busy_box.h), velmora-data and other callers without a root window
// pass none (an empty factory).
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace velmora::clients {

class BusyWindow {
 public:
  // Closes the window when it is still open; never throws.
  virtual ~BusyWindow() = default;
  // Replaces the message text and draws it at once.
  virtual void newmessage(const std::string& newtext) = 0;
  // Sets the status line and draws it at once.
  virtual void newstatus(const std::string& newstatus) = 0;
  // Processes pending window events.
  virtual void update() = 0;
  // Closes the window; a window that is already gone is no error.
  virtual void destroy() = 0;
};

// Opens a busy window showing `text`, drawn before it returns. `abort`, when
// not empty, is called by the "Quit process" button and the close request;
// `small` chooses the small form.
using BusyFactory = std::function<std::unique_ptr<BusyWindow>(
    const std::string& text, std::function<void()> abort, bool small)>;

}  // namespace velmora::clients
