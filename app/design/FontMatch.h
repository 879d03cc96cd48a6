#pragma once

#include <fontconfig/fontconfig.h>

namespace brevanto::app::font_match {

// Qt reads a face's render options (hinting, antialiasing, subpixel order)
// by matching a pattern that names the face's file against every font on the
// system, once for each size and weight it draws: a fifth of the GUI
// thread's work before the first frame. The program defines FcFontMatch
// itself: a pattern that names a file is matched against the faces of that
// file only (fontconfig ranks the file before anything else, so the winner
// is the same); any other pattern goes to fontconfig's own match.

// Links the definition into the program; call once before text is drawn.
void link();

// The match among the faces of the pattern's file (and faces without a
// file, which fontconfig ranks as equal), or nullptr when the pattern names
// no file or no face has it.
FcPattern* byFile(FcConfig* config, FcPattern* pattern, FcResult* result);

// Fontconfig's own match over all fonts.
FcPattern* full(FcConfig* config, FcPattern* pattern, FcResult* result);

}  // namespace brevanto::app::font_match
