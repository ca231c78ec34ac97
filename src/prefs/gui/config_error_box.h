// The GUI face of the typed preferences' reporter: saywhy's "Configuration
// Error" message in Tk's standard message box. Kept apart from velmora_prefs
// so that the preferences link without Tk; the program that has windows
// installs it once at start:
//
//   prefs::UseConfigurationErrorBox();   // saywhy now shows message boxes
#pragma once

#include <string>

#include "prefs/prefs_dict.h"

namespace velmora::prefs {

// Shows `text` in Tk's standard message box over the root window, with the
// error icon, the title `title` and a single OK button, and returns once the
// user has closed it. Without a Tk root window (Tk never started, or the root
// destroyed) the text goes to stderr as PrintConfigurationError writes it.
// Throws tk::Error when Tk fails to show the box.
void ShowConfigurationErrorBox(const std::string& title, const std::string& text);

// Makes ShowConfigurationErrorBox the display of saywhy's messages. Returns
// the display it replaces.
ErrorMessageShower UseConfigurationErrorBox();

}  // namespace velmora::prefs
