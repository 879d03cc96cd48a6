#pragma once

#include <QDir>
#include <QImage>
#include <QLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QWidget>

#include "app/design/Theme.h"

namespace shots {

// Renders `w` at `size` in `theme` at twice the pixel density onto a transparent image, which is
// returned for pixel checks (colours then come out as the tokens themselves). The PNG saved under
// <build>/shots/<name>.png shows the same image over the theme's sky, as a person would see it.
inline QImage render(QWidget& w, QSize size, const QString& name, const brevanto::app::ThemeTokens& theme) {
    using namespace brevanto::app;
    setPalomirTheme(&w, theme);
    w.setAttribute(Qt::WA_DontShowOnScreen);
    w.resize(size);
    w.show();
    if (w.layout()) w.layout()->activate();
    w.resize(size);
    constexpr qreal dpr = 2;
    QImage img(size * dpr, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    img.fill(Qt::transparent);
    w.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);

    QImage shot(img.size(), QImage::Format_ARGB32_Premultiplied);
    shot.setDevicePixelRatio(dpr);
    {
        QPainter p(&shot);
        QLinearGradient g(0, 0, 0, size.height());
        const auto sky = PalomirThemeColors{theme}.sky();
        for (int i = 0; i < sky.size(); ++i) g.setColorAt(sky.size() == 1 ? 0 : qreal(i) / (sky.size() - 1), sky[i]);
        p.fillRect(QRect(QPoint(0, 0), size), g);
        p.drawImage(QPointF(0, 0), img);
    }
    QDir().mkpath(QStringLiteral(BREVANTO_BINARY_DIR "/shots"));
    shot.save(QStringLiteral(BREVANTO_BINARY_DIR "/shots/") + name + QStringLiteral(".png"));
    return img;
}

// Colour at logical point (x, y) of a 2x render.
inline QColor at(const QImage& img, qreal x, qreal y) { return img.pixelColor(int(x * 2), int(y * 2)); }

inline bool near(const QColor& a, const QColor& b, int tolerance = 3) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

// `top` composited over `under` (source-over, both may be translucent).
inline QColor over(const QColor& top, const QColor& under) {
    const double at = top.alphaF(), au = under.alphaF();
    const double a = at + au * (1 - at);
    if (a <= 0) return QColor(0, 0, 0, 0);
    const auto mix = [&](double t, double u) { return float((t * at + u * au * (1 - at)) / a); };
    return QColor::fromRgbF(mix(top.redF(), under.redF()), mix(top.greenF(), under.greenF()),
                            mix(top.blueF(), under.blueF()), float(a));
}

}  // namespace shots
