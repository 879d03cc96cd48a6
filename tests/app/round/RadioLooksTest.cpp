#include <QAbstractButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QLayout>

#include "RoundFixture.h"
#include "app/round/RadioView.h"

using namespace roundtest;

namespace {

class RadioLooks : public RoundFixture {};

// At every window size the header shares the list's centred column, keeps air above its
// title, and the scrolled rows never pass under it.
TEST_F(RadioLooks, HeaderLinesUpWithTheListAndRowsStayBelowIt) {
    for (QSize size : {QSize(1280, 840), QSize(1920, 1080), QSize(1024, 700)}) {
        RadioView rv(*core, [] {}, [](auto&, auto&) {});
        setPalomirTheme(&rv, PalomirThemeColors::cirrus());
        rv.setAttribute(Qt::WA_DontShowOnScreen);
        rv.resize(size);
        rv.show();
        ASSERT_TRUE(eventually([&] { return rv.geladen(); }));
        QCoreApplication::processEvents();
        auto* header = rv.findChild<QWidget*>("radioHeader");
        ASSERT_TRUE(header);
        auto* scroll = rv.findChild<QScrollArea*>();
        ASSERT_TRUE(scroll);
        const QRect headerRect(header->mapTo(&rv, QPoint(0, 0)), header->size());
        const auto rows = rv.rows();
        ASSERT_FALSE(rows.empty());
        const QRect firstRow(rows.front()->mapTo(&rv, QPoint(0, 0)), rows.front()->size());
        // Same column: the header's left edge sits where the list's column begins (the list adds
        // its own 20 pt inside), and both are centred.
        const int columnLeft = firstRow.left() - 20;
        EXPECT_NEAR(headerRect.left(), columnLeft, 1) << size.width();
        EXPECT_NEAR(headerRect.center().x(), firstRow.center().x(), 2) << size.width();
        EXPECT_LE(headerRect.width(), 960);
        // Air above the title, and the scroll area starts below the whole header.
        EXPECT_GE(headerRect.top() + header->layout()->contentsMargins().top(), 8);
        const QRect viewport(scroll->viewport()->mapTo(&rv, QPoint(0, 0)), scroll->viewport()->size());
        EXPECT_GE(viewport.top(), headerRect.bottom() + 1) << size.width();
        // Scrolled to the end, no row shows above the viewport's top edge.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
        for (auto* row : rv.rows()) {
            const QRect r(row->mapTo(&rv, QPoint(0, 0)), row->size());
            if (r.bottom() < viewport.top()) continue;  // scrolled out and clipped
            EXPECT_FALSE(r.intersects(headerRect) && !row->visibleRegion().isEmpty() &&
                         row->visibleRegion().boundingRect().translated(row->mapTo(&rv, QPoint(0, 0))).intersects(headerRect));
        }
        if (size == QSize(1920, 1080)) {
            scroll->verticalScrollBar()->setValue(0);
            shot(rv, "radio_1920");
        }
        if (size == QSize(1024, 700)) shot(rv, "radio_1024");
    }
}

}  // namespace
