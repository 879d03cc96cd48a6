#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include <QPainter>
#include <QScrollBar>
#include <QTextOption>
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

namespace settingstest {

namespace {
// Which columns of a picture hold any ink.
std::vector<bool> inkColumns(const QImage& img) {
    std::vector<bool> cols(img.width(), false);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) > 40) cols[x] = true;
    return cols;
}
int differing(const std::vector<bool>& a, const std::vector<bool>& b) {
    int n = 0;
    for (std::size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
}
}  // namespace

// In Arabic every label of the screen runs right to left, its direction taken
// from its text as in the other screens: the full stop of a hint stands at
// its left end, and a Latin name sits where an Arabic reader expects it.
TEST(SettingsLooks, ArabicLabelsTakeTheirDirectionFromTheirText) {
    for (const char* theme : {"cirrus", "nocturne"}) {
        ViewRig rig;
        rig.mirror.store.stored.displayLanguage = "AR";
        rig.mirror.store.stored.selectedTheme = theme;
        auto& view = rig.make();
        ASSERT_TRUE(waitFor([&] { return rig.mirror.observer->displayLanguage() == "AR"; }));
        settle(100);
        int checked = 0;
        for (auto* label : view.findChildren<settingsui::ThemedLabel*>()) {
            const QString text = label->text();
            if (!label->isVisible() || label->boxed() || label->width() < 10 || label->height() < 6) continue;
            if (!std::any_of(text.begin(), text.end(), [](QChar c) { return c.script() == QChar::Script_Arabic; }))
                continue;
            auto draw = [&](std::optional<Qt::LayoutDirection> dir) {
                QImage img(label->size(), QImage::Format_ARGB32_Premultiplied);
                img.fill(Qt::transparent);
                if (!dir) {
                    label->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
                    return img;
                }
                QPainter p(&img);
                p.setFont(label->font());
                p.setPen(label->shownColor());
                // Leading-aligned either way: only the order within the line differs.
                QTextOption o(label->alignment() | Qt::AlignAbsolute);
                o.setWrapMode(QTextOption::WordWrap);
                o.setTextDirection(*dir);
                p.drawText(QRectF(label->contentsRect()), text, o);
                return img;
            };
            const auto shown = inkColumns(draw(std::nullopt));
            const auto rtl = inkColumns(draw(Qt::RightToLeft));
            const auto ltr = inkColumns(draw(Qt::LeftToRight));
            // Texts that read the same both ways tell nothing.
            if (differing(rtl, ltr) < 3) continue;
            // The first letter with a direction decides (a version line
            // starting with the product's name runs left to right).
            const bool rightToLeft = text.isRightToLeft();
            checked += rightToLeft;
            EXPECT_LE(differing(shown, rightToLeft ? rtl : ltr), 1)
                << label->objectName().toStdString() << ": " << text.toStdString();
        }
        EXPECT_GE(checked, 5) << "too few mixed or punctuated Arabic labels on screen";
        shot(rig.window.get(), QStringLiteral("settings_ar_") + QString::fromLatin1(theme));
        QWidget* column = view.scrollArea()->widget();
        rig.window->resize(1280, column->sizeHint().height() + 40);
        settle(100);
        shot(rig.window.get(), QStringLiteral("settings_ar_") + QString::fromLatin1(theme) + "_full");
    }
}

}  // namespace settingstest
