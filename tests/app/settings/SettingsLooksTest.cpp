#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTimeEdit>

#include "ViewFixture.h"
#include "app/settings/StudyPlanSection.h"
#include "app/settings/ThemePicker.h"
#include "tests/support/Contrast.h"

namespace settingstest {

using palomir::trainer::design::BrandTokens;

// Under a menu bar, as in the main window: nothing of the screen's own is painted over its
// first rows (the title and the line under it stay whole) at any window size.
TEST(SettingsLooks, NothingCoversTheTopOfTheScrolledColumn) {
    for (QSize size : {QSize(1280, 840), QSize(1920, 1080), QSize(1024, 700)}) {
        ViewRig rig;
        rig.withMenuBar = true;
        auto& view = rig.make(size);
        settle(60);
        const QRect onWindow(view.mapTo(rig.window.get(), QPoint(0, 0)), view.size());
        ASSERT_GT(onWindow.top(), 0) << "the menu bar sits above the screen";
        for (QWidget* w : rig.window->findChildren<QWidget*>(QStringLiteral("statusBarScrim"))) {
            const QRect r(w->mapTo(rig.window.get(), QPoint(0, 0)), w->size());
            EXPECT_FALSE(w->isVisible() && r.intersects(onWindow)) << size.width() << "x" << size.height();
        }
        // The title's pixels are the title's: the grab of the window there is not one flat colour.
        auto* title = rig.find<QWidget>("settings.title");
        ASSERT_TRUE(title);
        const QImage img = rig.window->grab().toImage();
        const QPoint at = title->mapTo(rig.window.get(), QPoint(0, 0));
        QSet<QRgb> colours;
        const qreal dpr = img.devicePixelRatio();
        for (int y = 0; y < title->height(); ++y)
            for (int x = 0; x < std::min(title->width(), 120); ++x)
                colours.insert(img.pixel(int((at.x() + x) * dpr), int((at.y() + y) * dpr)));
        EXPECT_GT(colours.size(), 4) << size.width() << "x" << size.height();
        if (size == QSize(1920, 1080)) shot(rig.window.get(), "settings_menubar_1920");
    }
}

// A locked chip keeps its light name readable on its faded fill over every active theme,
// and its lock is drawn in the chip's own ink, not the window's.
TEST(SettingsLooks, LockedChipReadsOnEveryScreenTheme) {
    std::string failures;
    for (const auto& active : BrandTokens::Themes::all()) {
        const contrast::Rgb screen = contrast::over(active.sky[1], {1, 1, 1});
        for (const std::string& id : BrandTokens::Themes::premiumThemeIds()) {
            const auto& chip = BrandTokens::Themes::byId(id);
            const contrast::Rgb fill = contrast::over(chip.sky[1], screen, ThemeChip::kLockedFillOpacity);
            const double r = contrast::ratio(contrast::channels(chip.text), fill);
            if (r < contrast::kText) failures += id + " on " + active.id + " = " + std::to_string(r) + "\n";
        }
    }
    EXPECT_EQ(failures, "");

    ThemeChip chip(PalomirThemeColors{BrandTokens::Themes::Stealth()});
    chip.setState(false, true);
    setPalomirTheme(&chip, BrandTokens::Themes::Cirrus());
    chip.setAttribute(Qt::WA_DontShowOnScreen);
    chip.resize(140, 72);
    chip.show();
    QImage img(chip.size(), QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    chip.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    int black = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (c.alpha() > 240 && c.red() < 40 && c.green() < 40 && c.blue() < 40) ++black;
        }
    EXPECT_EQ(black, 0) << "no black ink on the dark chip";
}

// Clicking the locked chip near the bottom of a short window brings its hint into sight.
TEST(SettingsLooks, LockedHintScrollsIntoView) {
    ViewRig rig;
    auto& view = rig.make(QSize(1024, 700));
    ASSERT_TRUE(waitFor([&] { return view.gameState().state().has_value(); }));
    ThemePicker* picker = view.themePicker();
    QScrollArea* area = view.scrollArea();
    // Scroll so the dark grid's last row sits at the bottom edge.
    ThemeChip* stealth = picker->chip("stealth");
    area->ensureWidgetVisible(stealth, 0, 0);
    settle();
    stealth->click();
    settle(60);
    auto* hint = rig.find<QWidget>("settings.themeLocked");
    ASSERT_TRUE(hint && hint->isVisible());
    const QRect inViewport(hint->mapTo(area->viewport(), QPoint(0, 0)), hint->size());
    EXPECT_TRUE(area->viewport()->rect().contains(inViewport))
        << inViewport.top() << ".." << inViewport.bottom() << " in " << area->viewport()->height();
    shot(rig.window.get(), "settings_locked_hint");
}

}  // namespace settingstest

namespace settingstest {

// The study-time box follows the theme: dark in a dark theme, light in a light one.
TEST(SettingsLooks, StudyTimeBoxFollowsTheTheme) {
    for (const char* theme : {"nocturne", "stealth", "cirrus"}) {
        ViewRig rig;
        rig.mirror.store.stored.selectedTheme = theme;
        auto& view = rig.make();
        ASSERT_TRUE(waitFor([&] { return rig.mirror.observer->selectedTheme() == theme; }));
        rig.applyTheme();
        settle(60);
        QWidget* picker = view.studyPlan()->timePicker();
        const QImage img = picker->grab().toImage();
        const QColor inside = img.pixelColor(int(4 * img.devicePixelRatio()), img.height() / 2);
        const auto& t = BrandTokens::Themes::byId(theme);
        const double l = contrast::luminance({inside.redF(), inside.greenF(), inside.blueF()});
        if (t.isDark) EXPECT_LT(l, 0.2) << theme << " " << inside.name().toStdString();
        else EXPECT_GT(l, 0.6) << theme << " " << inside.name().toStdString();
        // Its digits stay readable on it.
        const QPalette pal = picker->palette();
        const QColor base = pal.color(QPalette::Base), ink = pal.color(QPalette::Text);
        EXPECT_GE(contrast::ratio({ink.redF(), ink.greenF(), ink.blueF()}, {base.redF(), base.greenF(), base.blueF()}),
                  contrast::kText)
            << theme;
    }
}

}  // namespace settingstest
