#pragma once
// Walks Tab through a screen as a keyboard user does, for the tests of each
// screen: the controls it reaches in order, and whether each shows a ring.
#include <QScrollArea>
#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include "app/design/FocusRing.h"
#include "app/design/Theme.h"

#include <string>
#include <vector>

namespace apptest {

// The first dark theme of the catalogue.
inline const brevanto::app::PalomirThemeColors& darkTheme() {
    for (const auto& t : brevanto::app::PalomirThemeColors::all())
        if (t.tokens.isDark) return t;
    return brevanto::app::PalomirThemeColors::cirrus();
}

struct FocusStop {
    QWidget* widget = nullptr;
    QRect at;           // in `space`: the screen, or the scroll content it lies in
    QWidget* space = nullptr;
    bool ring = false;  // drawn differently with the keyboard's focus than without
};

// The control with a little of what lies around it, where a ring may be
// drawn over its parent.
inline QImage drawn(QWidget* w) {
    QCoreApplication::processEvents();
    QWidget* parent = w->parentWidget();
    const QImage img = parent ? parent->grab(w->geometry().adjusted(-4, -4, 4, 4)).toImage() : w->grab().toImage();
    return img.convertToFormat(QImage::Format_ARGB32);
}

// Tab from `first` until the focus leaves `screen` or comes round again.
inline std::vector<FocusStop> walkTabs(QWidget* screen, QWidget* first, int most = 200) {
    std::vector<FocusStop> out;
    // From nowhere, so the first control gets the focus as Tab gives it, and
    // with the keyboard in use (a key went down last).
    if (QWidget* had = QApplication::focusWidget()) had->clearFocus();
    QTest::keyClick(screen, Qt::Key_Shift);
    first->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < most; ++i) {
        QWidget* now = QApplication::focusWidget();
        if (!now || !screen->isAncestorOf(now)) break;
        if (!out.empty() && now == out.front().widget) break;
        // The ring is judged on the control alone: with the keyboard's focus
        // against the same control once the focus went elsewhere.
        const QImage focused = drawn(now);
        // Inside a scroll area positions count in its content, which the
        // walk scrolls.
        QWidget* space = screen;
        for (QWidget* p = now->parentWidget(); p && p != screen; p = p->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(p); area && area->widget()) space = area->widget();
        FocusStop stop{now, QRect(now->mapTo(space, QPoint(0, 0)), now->size()), nullptr, false};
        stop.space = space;
        out.push_back(stop);
        QTest::keyClick(now, Qt::Key_Tab);
        QCoreApplication::processEvents();
        out.back().ring = drawn(now) != focused;
    }
    return out;
}

inline std::string describe(const FocusStop& s) {
    return std::string(s.widget->metaObject()->className()) + " '" + s.widget->objectName().toStdString() + "' at " +
           std::to_string(s.at.x()) + "," + std::to_string(s.at.y());
}

// Reading order: each stop lies below the one before, or on its line further
// right (a line being the rows the two share).
inline bool readsAfter(const QRect& before, const QRect& after) {
    const bool sameLine = after.top() < before.bottom() && before.top() < after.bottom();
    if (sameLine) return after.left() >= before.left();
    return after.top() >= before.top();
}

// Walks Tab through `screen` from its first control in a light and a dark
// theme: each stop shows a ring, and the stops come in reading order.
inline void expectTabWalk(QWidget* screen, std::size_t atLeast, const char* what) {
    brevanto::app::FocusRing::install();  // as the application does at its start
    for (const bool dark : {false, true}) {
        brevanto::app::setPalomirTheme(screen, dark ? darkTheme() : brevanto::app::PalomirThemeColors::cirrus());
        QApplication::setActiveWindow(screen->window());
        QCoreApplication::processEvents();
        QWidget* first = screen->nextInFocusChain();
        while (first && first != screen && !(first->focusPolicy() & Qt::TabFocus && first->isVisibleTo(screen) &&
                                             first->isEnabled() && screen->isAncestorOf(first)))
            first = first->nextInFocusChain();
        ASSERT_TRUE(first && first != screen) << what << ": nothing to Tab to";
        const auto stops = walkTabs(screen, first);
        EXPECT_GE(stops.size(), atLeast) << what;
        const char* theme = dark ? " (dark)" : " (light)";
        for (std::size_t i = 0; i < stops.size(); ++i) {
            EXPECT_TRUE(stops[i].ring) << what << ": no ring on " << describe(stops[i]) << theme;
            if (i > 0 && stops[i].space == stops[i - 1].space) {
                EXPECT_TRUE(readsAfter(stops[i - 1].at, stops[i].at))
                    << what << ": " << describe(stops[i - 1]) << " then " << describe(stops[i]) << theme;
            }
        }
    }
}

}  // namespace apptest
