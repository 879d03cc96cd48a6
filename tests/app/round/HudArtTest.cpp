// What the play screen draws in place of glyphs fonts often lack.
#include <QAbstractButton>
#include <QApplication>
#include <QFontMetricsF>

#include <gtest/gtest.h>

#include "app/design/Theme.h"
#include "app/round/LanguageFlagRow.h"
#include "app/round/RoundHud.h"
#include "tests/app/design/Shots.h"

using namespace brevanto::app;


// The streak chip's flame has no glyph on a plain desktop, so the chip must
// not leave it to the font: the middle of each chip symbol is painted, where
// a missing-glyph box is hollow.
TEST(PlayHudArt, ChipSymbolsAreDrawnNotLeftToTheFont) {
    PlayHud hud(3, 4, 12, 2, 8, {});
    const ThemeTokens theme = PalomirThemeColors::cirrus().tokens;
    const QImage img = shots::render(hud, QSize(480, 60), "round-hud-2x", theme);
    const QColor chipFill = Color(theme.cardBg);
    struct Case { int chip; const char* name; QColor ink; };
    const Case cases[] = {{0, "flight time", Color(theme.accentText)}, {1, "streak", Color(theme.warningBg)}};
    for (const auto& c : cases) {
        const QRectF box = hud.chipIconRect(c.chip);
        ASSERT_GT(box.width(), 8) << c.name;
        const QColor middle = shots::at(img, box.center().x(), box.top() + box.height() * 0.6);
        EXPECT_FALSE(shots::near(middle, chipFill, 24)) << c.name << " symbol is hollow: " << middle.name().toStdString();
        // The text beside the symbol still reads in the chip's colour.
        bool inked = false;
        for (qreal x = box.right() + 2; x < box.right() + 20 && !inked; x += 0.5)
            for (qreal y = box.top(); y < box.bottom() && !inked; y += 0.5)
                inked = shots::near(shots::at(img, x, y), c.ink, 40);
        EXPECT_TRUE(inked) << c.name;
    }
}

// The flags are painted, so they show their colours rather than a pair of
// missing-glyph boxes on a desktop without a colour emoji font.
TEST(LanguageFlagRowArt, FlagsShowTheirColours) {
    LanguageFlagRow row({"DE", "EN", "FR", "NL", "SL", "IC", "RO"}, "EN", PalomirThemeColors::cirrus(), {});
    const QImage img = shots::render(row, QSize(520, 30), "round-flag-row-2x", PalomirThemeColors::cirrus().tokens);
    struct Probe { const char* code; qreal fx, fy; QColor colour; };
    const Probe probes[] = {
        {"DE", 0.5, 0.15, QColor(0, 0, 0)},       {"DE", 0.5, 0.5, QColor(0xDD, 0, 0)},
        {"DE", 0.5, 0.85, QColor(0xFF, 0xCE, 0)}, {"FR", 0.15, 0.5, QColor(0, 0x55, 0xA4)},
        {"FR", 0.85, 0.5, QColor(0xEF, 0x41, 0x35)}, {"NL", 0.5, 0.15, QColor(0xAE, 0x1C, 0x28)},
        {"RO", 0.5, 0.5, QColor(0xFC, 0xD1, 0x16)}, {"IC", 0.15, 0.2, QColor(0x02, 0x52, 0x9C)},
        {"EN", 0.5, 0.5, QColor(0xC8, 0x10, 0x2E)}, {"SL", 0.8, 0.85, QColor(0xED, 0x1C, 0x24)},
    };
    for (const auto& pr : probes) {
        const QAbstractButton* b = row.button(pr.code);
        ASSERT_NE(b, nullptr) << pr.code;
        const QPoint at = b->mapTo(&row, QPoint(0, 0));
        const QRectF flag(at.x() + 9, at.y() + b->height() / 2.0 - 6, 18, 12);
        const QColor c = shots::at(img, flag.left() + flag.width() * pr.fx, flag.top() + flag.height() * pr.fy);
        EXPECT_TRUE(shots::near(c, pr.colour, 40)) << pr.code << " at " << pr.fx << "," << pr.fy << ": "
                                                   << c.name().toStdString();
    }
}
