// BusyBox: the Tk window shown while a long task runs (a client scan, the
// archive list), over the toolkit layer.
//
// Title "Busy...". Large form: the root window's size and place, the message
// in Helvetica 32 wrapped at maxw - 200 pixels. Small form: 600 by 300, the
// message in Helvetica 20. A status line at the bottom and, with an abort
// function, a "Quit process" button that calls it. The window takes the
// application's input grab and is drawn before the constructor returns.
//
//   clients::BusyBox busy(".", "Busy examining client files...");
//   busy.newstatus("12 of 40");
//   ...                       // closed by destroy() or the destructor
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "clients/busy.h"
#include "tk/widget.h"

namespace velmora::clients {

class BusyBox : public BusyWindow {
 public:
  inline static const std::string kTitle = "Busy...";
  inline static const std::string kQuitText = "Quit process";

  // Opens the busy window over the window `root`. `abort`, when not empty,
  // is called by the "Quit process" button and by a close request (the
  // window stays open until its owner closes it); without it a close
  // request closes the window. Throws tk::Error when Tk fails.
  BusyBox(const std::string& root, const std::string& text, std::function<void()> abort = {},
          bool small = false);
  // Closes the window when it is still open; never throws.
  ~BusyBox() override;
  BusyBox(const BusyBox&) = delete;
  BusyBox& operator=(const BusyBox&) = delete;

  // Replaces the message text and draws it at once; nothing once closed.
  void newmessage(const std::string& newtext) override;
  // Sets the status line and draws it at once; nothing once closed.
  void newstatus(const std::string& newstatus) override;
  // Processes pending window events (rethrowing an error an event raised).
  void update() override;
  // Gives the grab back and closes the window; nothing when it is gone.
  void destroy() override;

  // The component windows: the top-level window, the message, the status
  // line and the "Quit process" button (empty without an abort function).
  const std::string& top() const { return top_.path(); }
  const std::string& Message() const { return message_; }
  const std::string& lbl() const { return lbl_; }
  const std::string& but() const { return but_; }
  // Whether the window is still open.
  bool IsOpen() const { return top_.Exists(); }

 private:
  void ConfigureText(const std::string& widget, const std::string& text);

  tk::OwnedWindow top_;
  std::string message_;
  std::string lbl_;
  std::string but_;
  std::unique_ptr<tk::GrabGuard> grab_;
};

// A factory for the store's scans (clients/busy.h): BusyBox windows over
// the window `root`.
BusyFactory TkBusyFactory(std::string root = ".");

}  // namespace velmora::clients
