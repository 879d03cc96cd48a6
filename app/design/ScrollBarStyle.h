#pragma once
#include <QCache>
#include <QImage>
#include <QProxyStyle>

class QAbstractScrollArea;
class QScrollBar;
class QStyleOptionSlider;

namespace brevanto::app {

// The platform style's scroll bars, drawn from pictures kept per size, state
// and density. At two device pixels per point the bar's tall, narrow
// gradient fills are split over Qt's pool and waited for, which costs more
// than the drawing; a scrolled frame then only copies two pictures: the bar
// without its slider, and the slider with what lies around it. Both are the
// style's own drawing, so a bar looks exactly as the plain style draws it;
// where that cannot be kept (a style other than Fusion, an opacity, a
// density between whole pixels, a translucent bar) the plain style draws.
class ScrollBarStyle : public QProxyStyle {
    Q_OBJECT
public:
    // Over a fresh copy of the application's style.
    ScrollBarStyle();

    // The one instance, owned by the application.
    static ScrollBarStyle* shared();
    // Routes the area's scroll bars through shared().
    static void use(QAbstractScrollArea* area);
    static void use(QScrollBar* bar);

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;

    // Pictures drawn so far (for tests: a scrolled bar draws the slider once).
    int picturesDrawn() const { return drawn_; }

private:
    struct Bar {
        QImage image;      // the bar without its slider
        int uniformFrom = 0;  // device pixels along the bar where every line
        int uniformTo = -1;   // is the same: a slider there looks alike anywhere
    };
    bool drawFromPictures(const QStyleOptionSlider& option, QPainter* painter, const QWidget* widget) const;
    QImage draw(const QStyleOptionSlider& option, qreal dpr, int across, const QWidget* widget) const;

    mutable QCache<QString, Bar> bars_{24};
    mutable QCache<QString, QImage> sliders_{48};
    mutable int drawn_ = 0;
};

}  // namespace brevanto::app
