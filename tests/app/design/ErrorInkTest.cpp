#include <gtest/gtest.h>

#include "app/design/Theme.h"
#include "app/design/ErrorInk.h"
#include "core/design/BrandTokens.h"
#include "tests/support/Contrast.h"

using namespace brevanto::app;
using palomir::trainer::design::BrandTokens;

namespace {

// Error lines and the unlink button write in the error red on cards: readable in every theme,
// and the theme's own red wherever that already reads.
TEST(ErrorInk, ReadsOnTheCardsOfEveryTheme) {
    std::string failures;
    for (const auto& t : BrandTokens::Themes::all()) {
        const QColor ink = errorInk(PalomirThemeColors{t});
        const contrast::Rgb inkRgb{ink.redF(), ink.greenF(), ink.blueF()};
        bool wrongBgReads = true;
        for (auto s : t.sky) {
            const contrast::Rgb card = contrast::over(t.cardBg, contrast::over(s, {1, 1, 1}));
            if (contrast::ratio(inkRgb, card) < contrast::kText) failures += t.id + "\n";
            if (contrast::ratio(contrast::channels(t.wrongBg), card) < contrast::kText) wrongBgReads = false;
        }
        if (wrongBgReads) {
            EXPECT_EQ(ink, Color(t.wrongBg)) << t.id;
        }
        // Still a red: the hue wins over the other channels.
        EXPECT_GT(ink.red(), ink.green()) << t.id;
        EXPECT_GT(ink.red(), ink.blue()) << t.id;
    }
    EXPECT_EQ(failures, "");
    EXPECT_EQ(errorInk(PalomirThemeColors::cirrus()), Color(BrandTokens::Themes::Cirrus().wrongBg));
    EXPECT_NE(errorInk(PalomirThemeColors{BrandTokens::Themes::Nocturne()}), Color(BrandTokens::Themes::Nocturne().wrongBg));
}

}  // namespace
