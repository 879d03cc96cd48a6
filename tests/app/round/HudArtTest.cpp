// What the HUD chips really put on screen.
#include <QApplication>
#include <QFontMetricsF>

#include <gtest/gtest.h>

#include "app/design/Theme.h"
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
