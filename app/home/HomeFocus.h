#pragma once
#include <QAbstractButton>
#include <QColor>
#include <QKeyEvent>
#include <QPainter>
#include <QRectF>

#include "app/design/QVPressStyle.h"
#include "app/design/Shapes.h"
#include "app/design/Theme.h"

namespace brevanto::app::home_focus {

// The ring that shows where the keyboard is on the home screen: the theme's
// accent text colour (the stage ink over the stage picture), 2 points wide,
// just inside `r`.
inline void paintRing(QPainter& p, const QRectF& r, qreal radius, const QColor& color) {
    QVButton::paintFocusRing(p, r, radius, color);
}
inline void paintRing(QPainter& p, const QRectF& r, qreal radius, const PalomirThemeColors& t) {
    paintRing(p, r, radius, Color(t.tokens.accentText));
}

// Return, Enter or Space without modifiers: the key that presses what has focus.
inline bool isActivation(const QKeyEvent* e) {
    const auto mods = e->modifiers() & ~Qt::KeypadModifier;
    return mods == Qt::NoModifier &&
           (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space);
}

// For a button's key handlers: Return, Enter or Space click it once, on the
// press (repeats and the release are swallowed). True when the key was taken.
inline bool takeActivation(QAbstractButton* b, QKeyEvent* e, bool press) {
    if (!isActivation(e)) return false;
    e->accept();
    if (press && !e->isAutoRepeat()) b->click();
    return true;
}

}  // namespace brevanto::app::home_focus
