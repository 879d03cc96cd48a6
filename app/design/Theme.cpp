/*
 * Turns core colour tokens into Qt colours and keeps track of which widget has which theme.
 * Setting a theme stores a copy for the root widget, then updates its palette, announces the
 * change and repaints the subtree. Lookups climb the parent chain to the nearest stored theme. The
 * error colour is worked out from a theme's tokens by raising its contrast step by step.
 */
#include "app/design/Theme.h"

#include "app/design/ErrorInk.h"

#include <QHash>
#include <QPalette>
#include <QWidget>

#include "core/design/BrandTokens.h"
#include "core/design/OkLch.h"

#include <algorithm>
#include <cmath>

namespace brevanto::app {

using palomir::trainer::design::BrandTokens;

QColor Color(Argb argb) {
    const auto v = static_cast<quint32>(argb & 0xFFFFFFFF);
    // The packed value has alpha in its top byte, but QColor takes it last: 0x80FF0000 is red 255
    // with alpha 128.
    return QColor(int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF), int(v >> 24));
}

QColor withOpacity(QColor c, qreal opacity) {
    c.setAlphaF(float(c.alphaF() * opacity));
    return c;
}

QList<QColor> PalomirThemeColors::sky() const {
    QList<QColor> out;
    out.reserve(qsizetype(tokens.sky.size()));
    for (Argb c : tokens.sky) out.append(Color(c));
    return out;
}

QColor PalomirThemeColors::accent() {
    static const QColor c = Color(BrandTokens::Brand::accent);
    return c;
}

QColor PalomirThemeColors::gold() {
    static const QColor c = Color(BrandTokens::Brand::gold);
    return c;
}

const std::vector<PalomirThemeColors>& PalomirThemeColors::all() {
    static const std::vector<PalomirThemeColors> list = [] {
        std::vector<PalomirThemeColors> v;
        for (const auto& t : BrandTokens::Themes::all()) v.push_back(PalomirThemeColors{t});
        return v;
    }();
    return list;
}

const PalomirThemeColors& PalomirThemeColors::cirrus() {
    static const PalomirThemeColors c{BrandTokens::Themes::Cirrus()};
    return c;
}

namespace {

// Themes set on widgets; an entry goes away with its widget.
QHash<const QWidget*, std::shared_ptr<const PalomirThemeColors>>& registry() {
    // Themes are held by pointer, so references given out by palomirTheme() survive when the hash
    // moves its entries for other widgets.
    static QHash<const QWidget*, std::shared_ptr<const PalomirThemeColors>> map;
    return map;
}

QPalette paletteFor(const ThemeTokens& t) {
    QPalette p;
    const QColor text = Color(t.text);
    const QColor soft = Color(t.softText);
    // A plain palette colour cannot show the sky's gradient, so its top stop stands for it.
    const QColor window = t.sky.empty() ? Color(t.panel2) : Color(t.sky.front());
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::WindowText, text);
        p.setColor(group, QPalette::Base, Color(t.panel2));
        p.setColor(group, QPalette::AlternateBase, Color(t.cardBg));
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::Button, Color(t.panel2));
        p.setColor(group, QPalette::ButtonText, text);
        p.setColor(group, QPalette::Highlight, Color(t.accent));
        p.setColor(group, QPalette::HighlightedText, Color(t.onAccent));
        p.setColor(group, QPalette::PlaceholderText, soft);
        p.setColor(group, QPalette::Link, Color(t.accentText));
        p.setColor(group, QPalette::ToolTipBase, Color(t.panel2));
        p.setColor(group, QPalette::ToolTipText, text);
        p.setColor(group, QPalette::Mid, Color(t.line));
    }
    // Only these three roles are set for disabled widgets; the others keep what a default QPalette
    // holds.
    p.setColor(QPalette::Disabled, QPalette::WindowText, soft);
    p.setColor(QPalette::Disabled, QPalette::Text, soft);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, soft);
    return p;
}

}  // namespace

const PalomirThemeColors& palomirTheme(const QWidget* widget) {
    const auto& map = registry();
    if (!map.isEmpty()) {
        // The walk goes past window borders, so a dialog takes the theme of its parent widget. A
        // null widget gets Cirrus.
        for (const QWidget* w = widget; w; w = w->parentWidget()) {
            const auto it = map.constFind(w);
            if (it != map.constEnd()) return **it;
        }
    }
    return PalomirThemeColors::cirrus();
}

void setPalomirTheme(QWidget* root, const PalomirThemeColors& theme) {
    if (!root) return;
    auto& map = registry();
    // Connected only when the widget has no entry yet, so repeated theme changes do not pile up
    // connections. The handler uses `root` merely as a key, since the widget part is already gone
    // when destroyed() is emitted.
    if (!map.contains(root))
        QObject::connect(root, &QObject::destroyed, [root] { registry().remove(root); });
    // Stored before the palette and the signal, so that handlers calling palomirTheme() already
    // get the new theme.
    map.insert(root, std::make_shared<const PalomirThemeColors>(theme));
    root->setPalette(paletteFor(theme.tokens));
    emit ThemeContext::instance().themeChanged(root);
    root->update();
    // The search is recursive, so deeper descendants repaint too.
    for (QWidget* child : root->findChildren<QWidget*>()) child->update();
}

void setPalomirTheme(QWidget* root, const ThemeTokens& tokens) { setPalomirTheme(root, PalomirThemeColors{tokens}); }

namespace {
// Undoes the sRGB transfer curve, since luminance must be summed from linear light.
double channelLinear(Argb c, int shift) {
    const double v = double((c >> shift) & 0xFF) / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}
double luminanceOf(Argb c) { return 0.2126 * channelLinear(c, 16) + 0.7152 * channelLinear(c, 8) + 0.0722 * channelLinear(c, 0); }
// The order of the colours does not matter. The ratio runs from 1 for equal luminance to 21 for
// black and white.
double contrastOf(Argb a, Argb b) {
    const double la = luminanceOf(a), lb = luminanceOf(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
// `under` counts as opaque whatever its alpha, and so does the result: 0x80FFFFFF over black gives
// 0xFF808080.
Argb flatOver(Argb top, Argb under) {
    const double a = double((top >> 24) & 0xFF) / 255.0;
    auto mix = [&](int shift) {
        return Argb(std::lround(double((top >> shift) & 0xFF) * a + double((under >> shift) & 0xFF) * (1 - a)));
    };
    return Argb(0xFF000000) | (mix(16) << 16) | (mix(8) << 8) | mix(0);
}
}  // namespace

QColor errorInk(const PalomirThemeColors& theme) {
    const auto& t = theme.tokens;
    // The card over the darkest and the lightest of the sky stops: the ink must read on both.
    std::vector<Argb> cards;
    // Contrast needs opaque colours, so each stop is first laid over white and the card then over
    // that.
    for (Argb s : t.sky) cards.push_back(flatOver(t.cardBg, flatOver(s, 0xFFFFFFFF)));
    if (cards.empty()) cards.push_back(flatOver(t.cardBg, 0xFFFFFFFF));
    auto worst = [&](Argb ink) {
        double w = 1e9;
        for (Argb c : cards) w = std::min(w, contrastOf(ink, c));
        return w;
    };
    Argb ink = t.wrongBg | Argb(0xFF000000);
    // Dark themes move the ink lighter and the others darker, away from the card.
    const double step = t.isDark ? 0.02 : -0.02;
    // Stops as soon as the worst card reaches 4.5, or after 40 steps; the last ink is returned
    // even if it falls short.
    for (int i = 0; i < 40 && worst(ink) < 4.5; ++i)
        ink = palomir::trainer::design::OkLch::shiftLightness(ink, step);
    return Color(ink);
}

ThemeContext& ThemeContext::instance() {
    static ThemeContext context;
    return context;
}

}  // namespace brevanto::app
