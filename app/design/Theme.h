#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <memory>
#include <vector>

#include "core/design/Argb.h"
#include "core/design/ThemeTokens.h"

class QWidget;

namespace brevanto::app {

using palomir::trainer::design::Argb;
using palomir::trainer::design::ThemeTokens;

// The one conversion from a core colour token to a Qt colour: 8-bit sRGB channels, bits above 31 ignored.
QColor Color(Argb argb);
// `c` with its own alpha multiplied by `opacity`.
QColor withOpacity(QColor c, qreal opacity);

// The app layer's wrapper of the active theme.
struct PalomirThemeColors {
    ThemeTokens tokens;

    QList<QColor> sky() const;  // top first; empty when the theme has no sky

    static QColor accent();  // brand accent, independent of the theme
    static QColor gold();    // brand gold, independent of the theme
    static const std::vector<PalomirThemeColors>& all();  // one per catalogue theme, same order
    static const PalomirThemeColors& cirrus();

    bool operator==(const PalomirThemeColors&) const = default;
};

// The theme a widget draws in: the nearest ancestor (or itself) that has one set, else Cirrus.
// The reference stays valid until that subtree gets a new theme; read it while painting.
const PalomirThemeColors& palomirTheme(const QWidget* widget);

// Sets the theme of `root` and everything below it, gives standard widgets a matching palette
// (dark or light from isDark, highlight from accent) and repaints the subtree.
void setPalomirTheme(QWidget* root, const PalomirThemeColors& theme);
void setPalomirTheme(QWidget* root, const ThemeTokens& tokens);

// Tells widgets that keep theme-derived state (cached pixmaps, child palettes) that a theme changed.
class ThemeContext : public QObject {
    Q_OBJECT
public:
    static ThemeContext& instance();
signals:
    void themeChanged(QWidget* root);
};

}  // namespace brevanto::app
