#pragma once

#include <QColor>
#include <QWidget>

#include "app/design/Theme.h"

namespace brevanto::app {

// The emblem's five fixed colours.
struct QVLogoMarkColors {
    QColor night = Color(0xFF0A0C10);  // bezel
    QColor sky = Color(0xFF16283E);    // upper half
    QColor red = Color(0xFFE0301E);    // lower half
    QColor bone = Color(0xFFEEF2F6);   // horizon, pitch bars, ring
    QColor gold = Color(0xFFF0C040);   // wing symbol
};

// The emblem: an attitude-indicator face on a dark bezel with a gold wing symbol. Fixed colours;
// drawn on a 64-unit grid and cached per size.
class QVLogoMark : public QWidget {
    Q_OBJECT
public:
    using Colors = QVLogoMarkColors;

    explicit QVLogoMark(qreal size, Colors colors = {}, QWidget* parent = nullptr);

    // Draws the emblem into the square whose top-left is `origin` and edge is `size`.
    static void paint(QPainter& painter, QPointF origin, qreal size, const Colors& colors = {});

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    qreal size_;
    Colors colors_;
};

// Emblem above the "Brevanto" wordmark and an optional subline; announced once as "Brevanto".
class QVBrandLockup : public QWidget {
    Q_OBJECT
public:
    QVBrandLockup(qreal markSize, qreal wordSize, bool showSubline, QWidget* parent = nullptr);

    static QString leadingRun();   // "Brev", in the theme's text colour
    static QString trailingRun();  // "anto", in the wordmark red
    static QString subline();
    static QColor wordmarkRed(bool dark);

    // Wordmark font after shrinking to `width` (never below 0.6 of the size) and the text shown.
    QFont wordmarkFont(qreal width) const;
    QString wordmarkText(qreal width) const;
    QRectF markRect() const;
    QRectF wordmarkRect() const;
    QRectF sublineRect() const;  // empty when the subline is off

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QFont baseWordFont() const;
    QFont sublineFont() const;
    qreal wordHeight() const;
    qreal markSize_, wordSize_;
    bool showSubline_;
};

}  // namespace brevanto::app
