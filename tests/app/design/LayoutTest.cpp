/*
 * Checks how the pad helpers place content: columns capped in width, a box capped in height, and
 * art scaled about its centre, each only for the regular size class. The layouts are given
 * rectangles directly, so no window is shown and the results are exact numbers.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <QImage>

#include "app/design/PadLayout.h"

using namespace brevanto::app;

namespace {

struct ColumnCase {
    int container;
    std::optional<UserInterfaceSizeClass> sizeClass;
    int expectedWidth;
};

TEST(PadColumn, CapsAndCentresOnlyWhenRegular) {
    for (const ColumnCase c : {ColumnCase{1280, UserInterfaceSizeClass::regular, 960},
                               ColumnCase{700, UserInterfaceSizeClass::regular, 700},
                               ColumnCase{1280, UserInterfaceSizeClass::compact, 1280},
                               ColumnCase{1280, std::nullopt, 1280}}) {
        auto* content = new QWidget;
        std::unique_ptr<QWidget> column(padWideColumn(content));
        // The class is set before the geometry, because the layout decides on the cap while it
        // places the content. An unset class counts as not regular and fills the container.
        padLayoutOf(column.get())->setSizeClass(c.sizeClass);
        column->resize(c.container, 400);
        column->layout()->activate();
        column->layout()->setGeometry(QRect(0, 0, c.container, 400));
        EXPECT_EQ(content->width(), c.expectedWidth) << c.container;
        // At 1280 the spare 320 points are split into 160 on each side; at 700 the cap isn't
        // reached and x is 0.
        EXPECT_EQ(content->x(), (c.container - c.expectedWidth) / 2) << c.container;
        EXPECT_EQ(content->height(), 400);
    }
}

TEST(PadColumn, DesktopIsAlwaysRegular) {
    EXPECT_EQ(horizontalSizeClass(), UserInterfaceSizeClass::regular);
    auto* content = new QWidget;
    std::unique_ptr<QWidget> column(padColumn(content, 500));
    column->layout()->setGeometry(QRect(0, 0, 900, 100));
    // No size class is set here, yet the cap applies: (900 - 500) / 2 = 200.
    EXPECT_EQ(content->geometry(), QRect(200, 0, 500, 100));
}

TEST(PadMaxHeight, CapsHeightCentredAndLeavesWidth) {
    auto* content = new QWidget;
    std::unique_ptr<QWidget> box(padMaxHeight(content, 300));
    box->layout()->setGeometry(QRect(0, 0, 640, 500));
    // The spare 200 points of height are halved, so the content starts at y = 100.
    EXPECT_EQ(content->geometry(), QRect(0, 100, 640, 300));
    padLayoutOf(box.get())->setSizeClass(UserInterfaceSizeClass::compact);
    box->layout()->setGeometry(QRect(0, 0, 640, 500));
    EXPECT_EQ(content->geometry(), QRect(0, 0, 640, 500));
}

TEST(PadArtScale, ScalesAboutTheCentreWhenRegular) {
    EXPECT_DOUBLE_EQ(padArtScaleFactor(1.3, UserInterfaceSizeClass::regular), 1.3);
    EXPECT_DOUBLE_EQ(padArtScaleFactor(1.3, UserInterfaceSizeClass::compact), 1.0);
    QImage img(100, 100, QImage::Format_ARGB32);
    QPainter p(&img);
    padArtScale(p, QRectF(0, 0, 100, 100), 1.3, UserInterfaceSizeClass::regular);
    EXPECT_EQ(p.transform().map(QPointF(50, 50)), QPointF(50, 50));
    // The right edge is 50 from the centre and moves to 50 + 50 * 1.3 = 115.
    EXPECT_EQ(p.transform().map(QPointF(100, 50)), QPointF(115, 50));
}

}  // namespace
