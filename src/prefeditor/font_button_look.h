// What a font button makes of its variable's text, without the toolkit: the
// font spec it shows its title in, and the settings it gives its text-style
// dialog. The text is a font literal: a font spec such as
// ('helvetica', 12, 'bold'), or the pair (font spec, tag options) that the
// text-style dialog gives, the tag options a dictionary of "background",
// "foreground", "relief" and "borderwidth".
#pragma once

#include <string_view>

#include "common/value.h"
#include "prefeditor/dialog_settings.h"

namespace velmora::prefeditor {

struct FontButtonLook {
  Value spec;                     // (family, size, style words...)
  TagAttributeSettings settings;  // family, size and styles from the font spec; the rest from the tag options
};

// Throws prefs::ValueError when `text` is no font literal, or one whose font
// spec does not start with a text (a family). Options of the wrong type, and
// sizes and border widths beyond 64 bits, are left out of the settings.
FontButtonLook FontButtonLookOf(std::string_view text);

}  // namespace velmora::prefeditor
