#pragma once
#include <QCache>
#include <QImage>
#include <QProxyStyle>

class QAbstractScrollArea;
class QScrollBar;
class QStyleOptionSlider;

namespace brevanto::app {

// The platform style's scroll bars, drawn from pictures kept per size,
// state, density and place on the device. At two device pixels per point
// the bar's tall, narrow gradient fills are split over Qt's pool and waited
// for, which costs more than the drawing; a scrolled frame only copies two
// pictures: the bar without its slider and the slider with the groove
// around it, both read back from what the style drew at the bar's place on
// the device, so a bar looks exactly as the plain style draws it. Where
// that cannot be kept (a style other than Fusion, an opacity, a density
// other than the application's, a device whose pixels cannot be read, a
// translucent bar) the plain style draws.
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

    // Bars put together without their slider, and paints that only copied
    // pictures (for tests).
    int picturesDrawn() const { return drawn_; }
    int copies() const { return copies_; }

private:
    struct Bar {
        QImage image;         // the bar without its slider; none when translucent
        int uniformFrom = 0;  // device pixels along the bar where every line
        int uniformTo = -1;   // is the same: a slider there looks alike anywhere
    };
    bool drawFromPictures(const QStyleOptionSlider& option, QPainter* painter, const QWidget* widget) const;

    mutable QCache<QString, Bar> bars_{24};
    mutable QCache<QString, QImage> sliders_{48};
    mutable int drawn_ = 0;
    mutable int copies_ = 0;
};

}  // namespace brevanto::app
