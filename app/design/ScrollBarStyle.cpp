#include "app/design/ScrollBarStyle.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QPaintEngine>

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
    // The application's style may itself wrap the platform's.
    if (const auto* proxy = qobject_cast<const QProxyStyle*>(app)) app = proxy->baseStyle();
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

bool ScrollBarStyle::drawFromPictures(const QStyleOptionSlider& o, QPainter* painter, const QWidget* widget) const {
    // Only where a copy of a picture is the style's own drawing, pixel for
    // pixel: Fusion's parts are plain rectangles and gradients across the
    // bar, so a slider looks alike wherever it sits over the even groove.
    // Its gradients come out a unit apart at other places on the device, so
    // the pictures are what it drew where the bar lies.
    if (baseStyle()->name() != QLatin1String("fusion")) return false;
    const qreal dpr = paintDevicePixelRatio(*painter);
    if (dpr < 1 || dpr != std::floor(dpr) || o.rect.isEmpty()) return false;
    // The style keeps its arrows at the application's density and scales
    // them to others, where the result depends on where they land.
    if (qApp->devicePixelRatio() != dpr) return false;
    if (!painter->device() || painter->device()->devicePixelRatioF() != dpr) return false;
    if (painter->opacity() != 1.0 || painter->compositionMode() != QPainter::CompositionMode_SourceOver) return false;
    if (painter->transform().type() > QTransform::TxTranslate) return false;
    const QRect inDevice = painter->deviceTransform().mapRect(QRectF(o.rect)).toRect();
    if (QRectF(inDevice) != painter->deviceTransform().mapRect(QRectF(o.rect))) return false;
    if (proxy()->styleHint(SH_ScrollBar_Transient, &o, widget)) return false;
    if (!(o.subControls & SC_ScrollBarSlider)) return false;
    const QRect slider = proxy()->subControlRect(CC_ScrollBar, &o, SC_ScrollBarSlider, widget);
    if (slider.isEmpty() || !o.rect.contains(slider)) return false;

    const bool horizontal = o.orientation == Qt::Horizontal;
    const QString key = QStringLiteral("%1 %2,%3 %4x%5 %6 %7 %8 %9 %10 %11 %12 %13 %14 %15 %16")
                            .arg(int(horizontal))
                            .arg(inDevice.x())
                            .arg(inDevice.y())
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
    // The slider with the groove around it; a little more than the slider,
    // for the style draws its outline a pixel past it.
    auto around = [&](const QRect& s) {
        return horizontal ? QRect(s.left() - kSliderMargin, o.rect.top(), s.width() + 2 * kSliderMargin, o.rect.height()) & o.rect
                          : QRect(o.rect.left(), s.top() - kSliderMargin, o.rect.width(), s.height() + 2 * kSliderMargin) & o.rect;
    };
    const QRect part = around(slider);
    auto toDevice = [&](const QRect& r) { return painter->deviceTransform().mapRect(QRectF(r)).toRect(); };

    Bar* bar = bars_.object(key);
    bool drawnHere = false;
    if (!bar) {
        // New size or state: the style draws the bar twice here, once with
        // the slider at the far end, and the bar without its slider is put
        // together from the two. What stays is the second, as it should be.
        const QImage* target = paintedImage(*painter, inDevice);
        QStyleOptionSlider away = o;
        const bool inFirstHalf = horizontal ? slider.center().x() < o.rect.center().x()
                                            : slider.center().y() < o.rect.center().y();
        away.sliderPosition = away.sliderValue = (inFirstHalf != o.upsideDown) ? o.maximum : o.minimum;
        const QRect awayPart = around(proxy()->subControlRect(CC_ScrollBar, &away, SC_ScrollBarSlider, widget));
        if (!target || awayPart.intersects(part)) {
            baseStyle()->drawComplexControl(CC_ScrollBar, &o, painter, widget);
            return true;
        }
        baseStyle()->drawComplexControl(CC_ScrollBar, &away, painter, widget);
        QImage groove = target->copy(inDevice);
        groove.setDevicePixelRatio(1);  // patched in device pixels
        baseStyle()->drawComplexControl(CC_ScrollBar, &o, painter, widget);
        const QRect hole = toDevice(awayPart).translated(-inDevice.topLeft());
        {
            QImage fill = target->copy(hole.translated(inDevice.topLeft()));
            fill.setDevicePixelRatio(1);
            QPainter gp(&groove);
            gp.setCompositionMode(QPainter::CompositionMode_Source);
            gp.drawImage(hole.topLeft(), fill);
        }
        groove.setDevicePixelRatio(dpr);
        ++drawn_;
        auto made = std::make_unique<Bar>();
        if (opaque(groove)) {
            made->image = groove;
            // The lines across the bar that equal its middle one.
            const QImage& img = made->image;
            const int length = horizontal ? img.width() : img.height();
            auto same = [&](int a, int b) {
                if (!horizontal)
                    return std::memcmp(img.constScanLine(a), img.constScanLine(b), size_t(img.bytesPerLine())) == 0;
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
        }  // else a translucent bar: it blends differently from a picture
        bar = made.get();
        bars_.insert(key, made.release());
        drawnHere = true;  // its slider is kept below
    }
    if (bar->image.isNull()) return false;

    const int from = int((horizontal ? part.left() - o.rect.left() : part.top() - o.rect.top()) * dpr);
    const int to = from + int((horizontal ? part.width() : part.height()) * dpr) - 1;
    const bool anywhere = from >= bar->uniformFrom && to <= bar->uniformTo;
    const QString sliderKey = key + QStringLiteral(" %1x%2 %3")
                                        .arg(part.width())
                                        .arg(part.height())
                                        .arg(anywhere ? -1 : from);
    if (const QImage* picture = sliders_.object(sliderKey)) {
        painter->drawImage(QPointF(o.rect.topLeft()), bar->image);
        painter->drawImage(QPointF(part.topLeft()), *picture);
        ++copies_;
        return true;
    }
    // Not kept yet: the style draws the bar (unless it just did), and what
    // it drew around the slider is kept.
    if (!drawnHere) baseStyle()->drawComplexControl(CC_ScrollBar, &o, painter, widget);
    if (const QImage* target = paintedImage(*painter, inDevice)) {
        auto kept = std::make_unique<QImage>(target->copy(toDevice(part)));
        kept->setDevicePixelRatio(dpr);
        sliders_.insert(sliderKey, kept.release());
    }
    return true;
}

}  // namespace brevanto::app
