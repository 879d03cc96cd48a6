#pragma once

#include <QMargins>
#include <QRectF>
#include <QWidget>

#include "app/design/Theme.h"

class QPainter;

namespace brevanto::app {

// The shared card look: a continuous rounded panel in cardBg, a 1-pt inner border in `line`
// (accent at 0.6 when highlighted) and a soft shadow (theme shadow, blur 12, 6 down; highlighted:
// accent at 0.25, blur 16, 4 down).
struct PalomirCardModifier {
    qreal cornerRadius = 18;
    bool highlighted = false;

    struct ShadowSpec {
        QColor color;
        qreal blur;
        QPointF offset;
    };
    ShadowSpec shadow(const PalomirThemeColors& theme) const;
    QColor borderColor(const PalomirThemeColors& theme) const;

    // Paints the card whose shape is `rect`; the shadow reaches outside it.
    void paint(QPainter& painter, const QRectF& rect, const PalomirThemeColors& theme) const;

    // Room a widget keeps around its card so the shadow is not cut off (same in both states, so
    // toggling the highlight does not move the layout).
    static QMargins shadowMargins();

    // Finished cards are cached per size and colours; this drops them (tests, benchmarks).
    static void clearCache();
    static int cachedCount();
};

// A widget drawn as a card around its content. The content defines the size; the card adds no
// inner margin of its own beyond the shadow room.
class PalomirCardFrame : public QWidget {
    Q_OBJECT
public:
    PalomirCardFrame(QWidget* content, qreal cornerRadius, bool highlighted, QWidget* parent = nullptr);

    void setHighlighted(bool highlighted);
    bool highlighted() const { return card_.highlighted; }
    qreal cornerRadius() const { return card_.cornerRadius; }
    QWidget* content() const { return content_; }
    QRectF cardRect() const;  // the card's shape inside this widget

protected:
    void paintEvent(QPaintEvent*) override;

private:
    PalomirCardModifier card_;
    QWidget* content_;
};

// Wraps `content` in a card; the caller gives both values every time.
PalomirCardFrame* palomirCard(QWidget* content, qreal cornerRadius, bool highlighted);

}  // namespace brevanto::app
