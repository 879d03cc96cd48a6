#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QVBoxLayout>

#include <memory>
#include <vector>

#include "app/design/ScrollBarStyle.h"
#include "app/design/Theme.h"

using namespace brevanto::app;

namespace {

// Pixels that differ between two images of one size.
int differing(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return a.width() * a.height() + 1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) ++n;
    return n;
}

// A scroll area with a long column, its bars shown, in the app's theme.
std::unique_ptr<QScrollArea> area(bool routed) {
    auto a = std::make_unique<QScrollArea>();
    a->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    a->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    a->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    for (int i = 0; i < 60; ++i) col->addWidget(new QLabel(QStringLiteral("Row %1 of a long list to scroll through").arg(i)));
    a->setWidget(content);
    if (routed) ScrollBarStyle::use(a.get());
    setPalomirTheme(a.get(), PalomirThemeColors::cirrus());
    a->setAttribute(Qt::WA_DontShowOnScreen);
    a->resize(220, 420);
    a->show();
    QApplication::processEvents();
    return a;
}

QImage shot(QWidget& w, qreal dpr) {
    QImage img((QSizeF(w.size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    img.fill(QColor(30, 120, 200));
    w.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    return img;
}

// One state of a bar as QScrollBar::paintEvent hands it to the style.
struct Case {
    const char* name;
    QStyle::State state;
    QStyle::SubControl active;
};

const Case kCases[] = {
    {"at rest", QStyle::State_None, QStyle::SC_None},
    {"pointer over the slider", QStyle::State_MouseOver, QStyle::SC_ScrollBarSlider},
    {"slider pressed", QStyle::State_MouseOver | QStyle::State_Sunken, QStyle::SC_ScrollBarSlider},
    {"pointer over the add line", QStyle::State_MouseOver, QStyle::SC_ScrollBarAddLine},
    {"sub line pressed", QStyle::State_MouseOver | QStyle::State_Sunken, QStyle::SC_ScrollBarSubLine},
    {"page pressed", QStyle::State_Sunken, QStyle::SC_ScrollBarAddPage},
};

QStyleOptionSlider option(QScrollBar* bar, const Case& c, int position, bool enabled) {
    QStyleOptionSlider o;
    o.initFrom(bar);
    if (!enabled) {
        o.state &= ~QStyle::State_Enabled;
        o.palette.setCurrentColorGroup(QPalette::Disabled);
    }
    o.state |= c.state;
    if (bar->orientation() == Qt::Horizontal) o.state |= QStyle::State_Horizontal;
    o.subControls = QStyle::SC_All;
    o.activeSubControls = c.active;
    o.orientation = bar->orientation();
    o.minimum = bar->minimum();
    o.maximum = bar->maximum();
    o.sliderPosition = o.sliderValue = position;
    o.singleStep = bar->singleStep();
    o.pageStep = bar->pageStep();
    return o;
}

// Drawn `offset` points into the device along both axes: the plain style's
// gradients depend on where on the device the bar lies.
QImage drawn(QStyle* style, const QStyleOptionSlider& o, QScrollBar* bar, qreal dpr, int offset = 0) {
    QImage img((QSizeF(o.rect.size() + QSize(offset, offset)) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    img.fill(QColor(200, 40, 90));
    QPainter p(&img);
    p.translate(offset, offset);
    style->drawComplexControl(QStyle::CC_ScrollBar, &o, &p, bar);
    p.end();
    QImage part = img.copy(QRect(QPoint(offset, offset) * dpr, (QSizeF(o.rect.size()) * dpr).toSize()));
    part.setDevicePixelRatio(dpr);
    return part;
}

}  // namespace

// The density the pictures are taken at: the application's (the style
// keeps its arrows at that density). 1 here; 2 in the run below.
qreal appDensity() { return qApp->devicePixelRatio(); }

// Every state, both orientations, slider positions from one end to the
// other and two places on the device: the pictures give the plain style's
// pixels.
TEST(ScrollBarStyle, DrawsEveryStateAsThePlainStyle) {
    auto a = area(false);
    QStyle* plain = QApplication::style();
    ScrollBarStyle cached;
    const qreal dpr = appDensity();
    for (QScrollBar* bar : {a->verticalScrollBar(), a->horizontalScrollBar()}) {
        ASSERT_GT(bar->maximum(), 0);
        std::vector<int> positions = {bar->minimum(), bar->minimum() + 1, bar->minimum() + 3};
        for (int i = 1; i < 12; ++i) positions.push_back(bar->maximum() * i / 12);
        positions.insert(positions.end(), {bar->maximum() - 3, bar->maximum() - 1, bar->maximum()});
        for (const Case& c : kCases)
            for (bool enabled : {true, false})
                for (int pos : positions)
                    for (int offset : {0, 408}) {
                        const QStyleOptionSlider o = option(bar, c, pos, enabled);
                        // The first paint of a state keeps the pictures, the second copies them.
                        EXPECT_EQ(differing(drawn(plain, o, bar, dpr, offset), drawn(&cached, o, bar, dpr, offset)), 0);
                        EXPECT_EQ(differing(drawn(plain, o, bar, dpr, offset), drawn(&cached, o, bar, dpr, offset)), 0)
                            << c.name << (enabled ? "" : ", disabled") << " at " << pos << ", dpr " << dpr
                            << (bar->orientation() == Qt::Vertical ? ", vertical" : ", horizontal") << ", offset "
                            << offset;
                    }
    }
    EXPECT_GT(cached.copies(), 0);  // the pictures were taken, not the plain style
}

// Scrolling along the even groove draws the bar once; the rest are copies.
TEST(ScrollBarStyle, ScrollingCopiesTheSliderItDrewOnce) {
    auto a = area(false);
    QScrollBar* bar = a->verticalScrollBar();
    ScrollBarStyle cached;
    const int mid = bar->maximum() / 2;
    drawn(&cached, option(bar, kCases[0], mid, true), bar, appDensity());
    const int before = cached.picturesDrawn();
    EXPECT_EQ(before, 1);  // the first paint put the bar together and kept its slider
    for (int pos = mid - 40; pos <= mid + 40; pos += 7)
        drawn(&cached, option(bar, kCases[0], pos, true), bar, appDensity());
    EXPECT_EQ(cached.picturesDrawn(), before);
    EXPECT_EQ(cached.copies(), 12);
}

// The screens' way in: a scroll area routed through the shared style looks
// as before, at rest, scrolled and disabled.
TEST(ScrollBarStyle, RoutedAreaLooksAsBefore) {
    auto plain = area(false);
    auto routed = area(true);
    EXPECT_NE(routed->verticalScrollBar()->style(), plain->verticalScrollBar()->style());
    for (int value : {0, 137, routed->verticalScrollBar()->maximum()}) {
        plain->verticalScrollBar()->setValue(value);
        routed->verticalScrollBar()->setValue(value);
        shot(*routed, appDensity());  // kept for the next
        EXPECT_EQ(differing(shot(*plain, appDensity()), shot(*routed, appDensity())), 0) << value;
    }
    routed->setEnabled(false);
    plain->setEnabled(false);
    shot(*routed, appDensity());
    EXPECT_EQ(differing(shot(*plain, appDensity()), shot(*routed, appDensity())), 0) << "disabled";
}

// The same three at two device pixels per point: this program once more,
// on screens Qt scales by two.
TEST(ScrollBarStyle, AtTwoDevicePixelsPerPoint) {
    if (appDensity() != 1) GTEST_SKIP() << "this is the run at density 2";
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=ScrollBarStyle.*-ScrollBarStyle.AtTwoDevicePixelsPerPoint")});
    ASSERT_TRUE(run.waitForFinished(120000));
    const QString out = QString::fromUtf8(run.readAll());
    EXPECT_EQ(run.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("[  PASSED  ] 3 tests"))) << out.toStdString();
}
