// Font descriptions for Tk from the font names the suite uses. Windows
// families are mapped to installed ones off Windows through the platform
// table (platform::HostFontFamily), since Tk's own substitution turns
// "Lucida Console" into a proportional font.
//
//   FontDescription("Lucida Console", 11)            // "{DejaVu Sans Mono} 11"
//   FontDescription("Helvetica", 20, {"bold"})       // "{DejaVu Sans} 20 bold"
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmora::tk {

// The Tk font description (a Tcl list: family, size, style words) for a
// suite font. `size` in points (negative: pixels, as Tk reads it).
std::string FontDescription(std::string_view family, int size,
                            const std::vector<std::string>& styles = {});

// The same for a font given as a Tcl list such as "{Lucida Console} 11 bold"
// or "Helvetica 20": the family is mapped, the rest kept. Throws Error when
// `tcl_font` is not a Tcl list.
std::string HostFont(std::string_view tcl_font);

// The family Tk actually uses for `tcl_font` (font actual -family).
std::string ActualFamily(std::string_view tcl_font);
// Whether Tk reports `tcl_font` as fixed-pitch (font metrics -fixed).
bool IsFixedPitch(std::string_view tcl_font);

// The font families Tk knows on this display, sorted.
std::vector<std::string> FontFamilies();

}  // namespace velmora::tk
