#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>

namespace brevanto::app {

// The two faces the screens use besides the system font. Sizes are in logical pixels (points).
struct QVFont {
    // IBM Plex Mono: the SemiBold file for semibold and heavier, else Regular; the system
    // monospaced font with the asked weight when the face is missing.
    static QFont mono(qreal size, QFont::Weight weight);
    // Anton; else the system font, black, compressed.
    static QFont display(qreal size);
    // `f` with `points` of letter spacing, or none while the display language
    // joins its letters (Arabic): spaced out, the joined letters fall apart.
    static QFont tracked(QFont f, qreal points);
    // Where `tracked` reads the display language; none means Latin spacing.
    static void setLanguageSource(std::function<std::string()> source);

    // Whether a face is available under its PostScript name. Cached until the fonts change.
    static bool probe(const QString& postScriptName);
    // Forget cached probes (after registering fonts, or in tests).
    static void resetProbes();
    // Treat these faces as missing (tests of the fallbacks); empty restores the normal lookup.
    static void setMissingFacesForTesting(const QStringList& postScriptNames);
};

// Platform text styles the Parts name (headline, caption …) at their desktop sizes.
struct QVTextStyle {
    static QFont largeTitle(QFont::Weight weight = QFont::Normal);   // 26
    static QFont title(QFont::Weight weight = QFont::Normal);        // 22
    static QFont title2(QFont::Weight weight = QFont::Normal);       // 17
    static QFont title3(QFont::Weight weight = QFont::Normal);       // 15
    static QFont headline(QFont::Weight weight = QFont::DemiBold);   // 13
    static QFont body(QFont::Weight weight = QFont::Normal);         // 13
    static QFont callout(QFont::Weight weight = QFont::Normal);      // 12
    static QFont subheadline(QFont::Weight weight = QFont::Normal);  // 11
    static QFont footnote(QFont::Weight weight = QFont::Normal);     // 10
    static QFont caption(QFont::Weight weight = QFont::Normal);      // 10
    static QFont caption2(QFont::Weight weight = QFont::Normal);     // 10
};

// Registers every .ttf at the top level of the font folder for this process. A file that fails is
// skipped silently; QVFont's fallbacks cover what is missing. Call once before the main window.
struct MacFonts {
    static QString defaultFolder();  // <resources>/fonts
    static int registerFonts(const QString& folder = defaultFolder());  // number of files registered
    // Starts reading the system's font configuration and font list on a thread of its own, which
    // needs no application yet; registerFonts waits for it.
    static void readSystemFontsAhead();
};

}  // namespace brevanto::app
