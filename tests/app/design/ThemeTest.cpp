/*
 * Checks how packed integers turn into QColor, how the theme wrapper hands out its tokens, and how
 * a theme travels through a widget tree. setPalomirTheme ties a theme to one widget, and
 * palomirTheme then finds the nearest one at or above the widget asked about, falling back to
 * cirrus. ThemeContext is shared by the whole program, so themes of widgets that are gone must not
 * linger in it.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QWidget>

#include "app/design/Theme.h"
#include "core/design/BrandTokens.h"

using namespace brevanto::app;
using palomir::trainer::design::BrandTokens;

namespace {

TEST(ColorFromArgb, ConvertsEveryInteger) {
    struct Case {
        qint64 argb;
        int r, g, b, a;
    };
    // The bytes from high to low are alpha, red, green and blue: 0x2E06090C gives alpha 0x2E = 46,
    // then 6, 9 and 12. Bits above the low 32 are dropped, and -1 has every bit set, so it is
    // opaque white.
    for (const Case c : {Case{0xFFF58220, 245, 130, 32, 255}, Case{0x2E06090C, 6, 9, 12, 46}, Case{0, 0, 0, 0, 0},
                         Case{0x7FFFFFFF00000000LL | 0x2E06090C, 6, 9, 12, 46}, Case{-1, 255, 255, 255, 255}}) {
        const QColor q = Color(c.argb);
        EXPECT_EQ(q.spec(), QColor::Rgb);
        EXPECT_EQ(q.red(), c.r) << std::hex << c.argb;
        EXPECT_EQ(q.green(), c.g);
        EXPECT_EQ(q.blue(), c.b);
        EXPECT_EQ(q.alpha(), c.a);
    }
    // The float divisor rounds the expected value as QColor's own float channel is rounded; a
    // double quotient would miss by more than EXPECT_DOUBLE_EQ allows.
    EXPECT_DOUBLE_EQ(Color(0xFFF58220).redF(), 245 / 255.0f);
    EXPECT_NEAR(Color(0x2E06090C).alphaF(), 0.18, 0.001);
}

TEST(PalomirThemeColorsWrapper, SkyAllAndBrandColours) {
    const auto& cirrus = PalomirThemeColors::cirrus();
    EXPECT_EQ(cirrus.tokens, BrandTokens::Themes::Cirrus());
    EXPECT_EQ(cirrus.sky(), (QList<QColor>{Color(0xFFEDF6FC), Color(0xFFDDEEF8), Color(0xFFC6E2F3)}));
    PalomirThemeColors empty{BrandTokens::Themes::Cirrus()};
    // Only this copy loses its sky; the shared theme keeps its own.
    empty.tokens.sky.clear();
    EXPECT_TRUE(empty.sky().isEmpty());
    const auto& all = PalomirThemeColors::all();
    ASSERT_EQ(all.size(), 21u);
    for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i].tokens, BrandTokens::Themes::all()[i]);
    EXPECT_EQ(PalomirThemeColors::accent(), Color(0xFFF58220));
    EXPECT_EQ(PalomirThemeColors::gold(), Color(0xFFF0C040));
}

TEST(PalomirThemeEnvironment, DefaultsToCirrusAndFlowsDownTheTree) {
    QWidget root;
    auto* middle = new QWidget(&root);
    auto* leaf = new QWidget(middle);
    QWidget stranger;
    EXPECT_EQ(palomirTheme(leaf).tokens.id, "cirrus");
    EXPECT_EQ(palomirTheme(nullptr).tokens.id, "cirrus");

    // The spy starts after the lookups above, so its count covers just the call that follows: one
    // signal, however many descendants the widget has.
    QSignalSpy spy(&ThemeContext::instance(), &ThemeContext::themeChanged);
    setPalomirTheme(&root, BrandTokens::Themes::byId("nocturne"));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(palomirTheme(leaf).tokens.id, "nocturne");
    EXPECT_EQ(palomirTheme(&stranger).tokens.id, "cirrus");
    EXPECT_EQ(root.palette().color(QPalette::Highlight), Color(BrandTokens::Themes::Nocturne().accent));
    // The leaf never had a theme set on it; the colour has to come down from the root.
    EXPECT_EQ(leaf->palette().color(QPalette::WindowText), Color(BrandTokens::Themes::Nocturne().text));

    // A nearer ancestor wins; the rest of the window keeps its theme.
    setPalomirTheme(middle, BrandTokens::Themes::byId("birds"));
    EXPECT_EQ(palomirTheme(leaf).tokens.id, "birds");
    EXPECT_EQ(palomirTheme(&root).tokens.id, "nocturne");
}

TEST(PalomirThemeEnvironment, ForgetsDestroyedWidgets) {
    auto* root = new QWidget;
    setPalomirTheme(root, BrandTokens::Themes::byId("ember"));
    delete root;
    // A new widget that happens to reuse the address must not inherit the old theme.
    QWidget fresh;
    EXPECT_EQ(palomirTheme(&fresh).tokens.id, "cirrus");
}

}  // namespace
