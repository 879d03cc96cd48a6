#include "app/design/ScrollBarStyle.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionSlider>

#include <cmath>
#include <cstring>
#include <memory>

#include "app/design/Shapes.h"

namespace brevanto::app {
namespace {
// Room kept along the bar on either side of the slider: the style draws its
// outline a pixel past the slider's rectangle.
constexpr int kSliderMargin = 2;

QStyle* copyOfApplicationStyle() {
    const QStyle* app = QApplication::style();
    return app ? QStyleFactory::create(app->name()) : nullptr;
}

// What the style reads besides the option: the colour of the scroll area
// the bar belongs to (it tells a dark background from a light one).
QColor areaBase(const QStyleOption& o, const QWidget* widget) {
    if (qobject_cast<const QScrollBar*>(widget) && widget->parentWidget() &&
        qobject_cast<const QAbstractScrollArea*>(widget->parentWidget()->parentWidget()))
        return widget->parentWidget()->parentWidget()->palette().color(QPalette::Base);
    return o.palette.color(QPalette::Base);
}

bool opaque(const QImage& img) {
    for (int y = 0; y < img.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(line[x]) != 255) return false;
    }
    return true;
}
}  // namespace

ScrollBarStyle::ScrollBarStyle() : QProxyStyle(copyOfApplicationStyle()) {}

ScrollBarStyle* ScrollBarStyle::shared() {
    static QPointer<ScrollBarStyle> style;
    if (!style) {
        style = new ScrollBarStyle;
        style->setParent(QCoreApplication::instance());  // ends with the application
    }
    return style;
}

void ScrollBarStyle::use(QAbstractScrollArea* area) {
    if (!area) return;
    use(area->verticalScrollBar());
    use(area->horizontalScrollBar());
}

void ScrollBarStyle::use(QScrollBar* bar) {
    // Set once: under a style sheet each call would wrap the style again.
    if (!bar || bar->property("brevantoScrollBarStyle").toBool()) return;
    bar->setProperty("brevantoScrollBarStyle", true);
    bar->setStyle(shared());
}

void ScrollBarStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                        const QWidget* widget) const {
    if (control == CC_ScrollBar) {
        if (const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
            bar && painter && drawFromPictures(*bar, painter, widget))
            return;
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

QImage ScrollBarStyle::draw(const QStyleOptionSlider& o, qreal dpr, int across, const QWidget* widget) const {
    // Drawn where the bar lies on its device across its width: the style's
    // gradients across the bar come out a unit apart at other offsets. Only
    // the bar's own pixels of the wide canvas are touched.
    const bool horizontal = o.orientation == Qt::Horizontal;
    const QSize px = (QSizeF(o.rect.size()) * dpr).toSize();
    const QRect at = horizontal ? QRect(QPoint(0, across), px) : QRect(QPoint(across, 0), px);
    QImage canvas(QSize(at.right() + 1, at.bottom() + 1), QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull()) return {};
    for (int y = at.top(); y <= at.bottom(); ++y)
        std::memset(canvas.scanLine(y) + at.left() * 4, 0, size_t(at.width()) * 4);
    canvas.setDevicePixelRatio(dpr);
    QPainter p(&canvas);
    p.translate(QPointF(at.topLeft()) / dpr - QPointF(o.rect.topLeft()));
    baseStyle()->drawComplexControl(CC_ScrollBar, &o, &p, widget);
    p.end();
    ++drawn_;
    QImage bar = canvas.copy(at);
    bar.setDevicePixelRatio(dpr);
    return bar;
}

bool ScrollBarStyle::drawFromPictures(const QStyleOptionSlider& o, QPainter* painter, const QWidget* widget) const {
    // Only where a copy of a picture is the style's own drawing, pixel for
    // pixel: Fusion's parts are plain rectangles and gradients across the
    // bar, so a slider looks alike wherever it sits over the even groove.
    if (baseStyle()->name() != QLatin1String("fusion")) return false;
    const qreal dpr = paintDevicePixelRatio(*painter);
    if (dpr < 1 || dpr != std::floor(dpr) || o.rect.isEmpty()) return false;
    // The style keeps its arrows at the application's density and scales
    // them to others, where the result depends on where they land.
    if (qApp->devicePixelRatio() != dpr) return false;
    if (!painter->device() || painter->device()->devicePixelRatioF() != dpr) return false;
    if (painter->opacity() != 1.0 || painter->compositionMode() != QPainter::CompositionMode_SourceOver) return false;
    const QTransform& t = painter->transform();
    const QPointF at = painter->deviceTransform().map(QPointF(o.rect.topLeft()));
    if (t.type() > QTransform::TxTranslate || at != QPointF(at.toPoint()) || at.x() < 0 || at.y() < 0) return false;
    if (proxy()->styleHint(SH_ScrollBar_Transient, &o, widget)) return false;
    if (!(o.subControls & SC_ScrollBarSlider)) return false;
    const QRect slider = proxy()->subControlRect(CC_ScrollBar, &o, SC_ScrollBarSlider, widget);
    if (slider.isEmpty() || !o.rect.contains(slider)) return false;

    const bool horizontal = o.orientation == Qt::Horizontal;
    const int across = horizontal ? at.toPoint().y() : at.toPoint().x();
    const QString key = QStringLiteral("%1 %2x%3 %4 %5 %6 %7 %8 %9 %10 %11 %12 %13 %14 %15")
                            .arg(int(horizontal))
                            .arg(across)
                            .arg(o.rect.width())
                            .arg(o.rect.height())
                            .arg(dpr)
                            .arg(int(o.state))
                            .arg(int(o.activeSubControls))
                            .arg(int(o.subControls))
                            .arg(o.palette.cacheKey())
                            .arg(int(o.palette.currentColorGroup()))
                            .arg(areaBase(o, widget).rgba())
                            .arg(int(o.direction))
                            .arg(int(o.sliderPosition == o.minimum))
                            .arg(int(o.sliderPosition == o.maximum))
                            .arg(int(o.upsideDown));
    Bar* bar = bars_.object(key);
    if (!bar) {
        QStyleOptionSlider groove = o;
        groove.subControls &= ~SC_ScrollBarSlider;
        auto made = std::make_unique<Bar>();
        made->image = draw(groove, dpr, across, widget);
        if (opaque(made->image)) {
            // The lines across the bar that equal its middle one.
            const QImage& img = made->image;
            const int length = horizontal ? img.width() : img.height();
            auto same = [&](int a, int b) {
                if (!horizontal) return std::memcmp(img.constScanLine(a), img.constScanLine(b), size_t(img.bytesPerLine())) == 0;
                for (int y = 0; y < img.height(); ++y)
                    if (img.pixel(a, y) != img.pixel(b, y)) return false;
                return true;
            };
            const int mid = length / 2;
            int from = mid, to = mid;
            while (from > 0 && same(from - 1, mid)) --from;
            while (to + 1 < length && same(to + 1, mid)) ++to;
            made->uniformFrom = from;
            made->uniformTo = to;
        } else {
            made->image = QImage();  // a translucent bar blends differently from a picture
        }
        bar = made.get();
        bars_.insert(key, made.release());
    }
    if (bar->image.isNull()) return false;

    // The slider with the groove around it, cut from the whole bar as the
    // style draws it: lines cut short at a picture's edge come out otherwise.
    const QRect part = horizontal ? QRect(slider.left() - kSliderMargin, o.rect.top(), slider.width() + 2 * kSliderMargin,
                                          o.rect.height()) & o.rect
                                  : QRect(o.rect.left(), slider.top() - kSliderMargin, o.rect.width(),
                                          slider.height() + 2 * kSliderMargin) & o.rect;
    const int from = int((horizontal ? part.left() - o.rect.left() : part.top() - o.rect.top()) * dpr);
    const int to = from + int((horizontal ? part.width() : part.height()) * dpr) - 1;
    const bool anywhere = from >= bar->uniformFrom && to <= bar->uniformTo;
    const QString sliderKey = key + QStringLiteral(" %1x%2 %3")
                                        .arg(part.width())
                                        .arg(part.height())
                                        .arg(anywhere ? -1 : from);
    QImage* picture = sliders_.object(sliderKey);
    if (!picture) {
        const QPoint offset = (QPointF(part.topLeft() - o.rect.topLeft()) * dpr).toPoint();
        picture = new QImage(draw(o, dpr, across, widget).copy(QRect(offset, (QSizeF(part.size()) * dpr).toSize())));
        picture->setDevicePixelRatio(dpr);
        if (picture->isNull()) {
            delete picture;
            return false;
        }
        sliders_.insert(sliderKey, picture);
    }
    painter->drawImage(QPointF(o.rect.topLeft()), bar->image);
    painter->drawImage(QPointF(part.topLeft()), *picture);
    return true;
}

}  // namespace brevanto::app
