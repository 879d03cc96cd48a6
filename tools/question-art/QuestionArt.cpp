// Renders the pictures of the backend's picture questions from our own vector
// drawings: instrument faces, an invented chart sheet, signal-area symbols,
// light signals, clouds and parts of aircraft, balloons and gliders.
//   brevanto-question-art <picture folder> [contact sheet .png]
// Each picture is drawn on a logical canvas at twice its size, so it stays
// sharp in the round's card at device pixel ratio 2 and in the zoom sheet.
// Text inside a picture is numbers and ICAO abbreviations only.
#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <tuple>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kScale = 2;  // device pixels per logical unit

QString gFont = QStringLiteral("IBM Plex Mono");

QFont font(double size, bool bold = true) {
    QFont f(gFont);
    f.setPixelSize(int(std::lround(size)));
    f.setWeight(bold ? QFont::DemiBold : QFont::Normal);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// Angles in degrees clockwise from twelve o'clock, as on a dial.
QPointF polar(QPointF c, double r, double deg) {
    const double a = deg * kPi / 180;
    return {c.x() + r * std::sin(a), c.y() - r * std::cos(a)};
}

void text(QPainter& p, QPointF at, const QString& s, double size, const QColor& col, bool bold = true) {
    p.setFont(font(size, bold));
    p.setPen(col);
    const QRectF r(at.x() - 300, at.y() - size, 600, size * 2);
    p.drawText(r, Qt::AlignCenter, s);
}

void textLeft(QPainter& p, QPointF at, const QString& s, double size, const QColor& col, bool bold = true) {
    p.setFont(font(size, bold));
    p.setPen(col);
    p.drawText(QRectF(at.x(), at.y() - size, 600, size * 2), Qt::AlignLeft | Qt::AlignVCenter, s);
}

// A label on a light plate, for callouts and chart boxes.
void plate(QPainter& p, QPointF at, const QString& s, double size, const QColor& ink = Qt::black,
           const QColor& fill = QColor(255, 255, 255, 235)) {
    p.setFont(font(size));
    const QFontMetricsF fm(p.font());
    const double w = fm.horizontalAdvance(s) + size * 0.7, h = size * 1.35;
    const QRectF r(at.x() - w / 2, at.y() - h / 2, w, h);
    p.setPen(QPen(ink, 1.2));
    p.setBrush(fill);
    p.drawRoundedRect(r, 3, 3);
    p.setPen(ink);
    p.drawText(r, Qt::AlignCenter, s);
}

// A numbered callout: a disc with the number and a leader line to the part.
void callout(QPainter& p, QPointF disc, QPointF target, const QString& n) {
    p.setPen(QPen(QColor(20, 20, 20), 1.6));
    p.drawLine(disc, target);
    p.setBrush(QColor(20, 20, 20));
    p.drawEllipse(target, 2.6, 2.6);
    p.setBrush(QColor(255, 214, 0));
    p.setPen(QPen(QColor(20, 20, 20), 1.6));
    p.drawEllipse(disc, 12, 12);
    text(p, disc + QPointF(0, 0.5), n, 15, QColor(20, 20, 20));
}

// ---------------------------------------------------------------- instruments

const QColor kInk(245, 245, 240);
const QColor kFace(22, 24, 27);

void panelBackground(QPainter& p, QSizeF s) {
    QLinearGradient g(0, 0, 0, s.height());
    g.setColorAt(0, QColor(58, 62, 68));
    g.setColorAt(1, QColor(36, 39, 43));
    p.fillRect(QRectF(QPointF(0, 0), s), g);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(25, 27, 30));
    for (QPointF s4 : {QPointF(18, 18), QPointF(s.width() - 18, 18), QPointF(18, s.height() - 18),
                       QPointF(s.width() - 18, s.height() - 18)})
        p.drawEllipse(s4, 5, 5);
}

void bezel(QPainter& p, QPointF c, double r) {
    QRadialGradient g(c - QPointF(r * 0.3, r * 0.3), r * 1.3);
    g.setColorAt(0, QColor(90, 94, 100));
    g.setColorAt(1, QColor(20, 21, 24));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(c, r + 12, r + 12);
    p.setBrush(kFace);
    p.drawEllipse(c, r, r);
}

void tick(QPainter& p, QPointF c, double r1, double r2, double deg, double w, const QColor& col = kInk) {
    p.setPen(QPen(col, w, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(polar(c, r1, deg), polar(c, r2, deg));
}

void arc(QPainter& p, QPointF c, double r, double fromDeg, double toDeg, double w, const QColor& col) {
    p.setPen(QPen(col, w, Qt::SolidLine, Qt::FlatCap));
    p.setBrush(Qt::NoBrush);
    // Qt counts from three o'clock, counter-clockwise, in 1/16 degrees.
    const QRectF box(c.x() - r, c.y() - r, 2 * r, 2 * r);
    p.drawArc(box, int(std::lround((90 - fromDeg) * 16)), int(std::lround(-(toDeg - fromDeg) * 16)));
}

void needle(QPainter& p, QPointF c, double len, double deg, double w, const QColor& col = Qt::white, double tail = 18) {
    QPainterPath path;
    const QPointF tip = polar(c, len, deg), back = polar(c, -tail, deg);
    const QPointF l = polar(c, w, deg - 90), r = polar(c, w, deg + 90);
    path.moveTo(tip);
    path.lineTo(l + (back - c));
    path.lineTo(r + (back - c));
    path.closeSubpath();
    path.moveTo(tip);
    path.lineTo(polar(c, len * 0.9, deg - 1.2 * w));
    path.lineTo(l);
    path.lineTo(r);
    path.lineTo(polar(c, len * 0.9, deg + 1.2 * w));
    path.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(col);
    QPolygonF poly;
    poly << tip << polar(c, w * 0.9, deg + 90) << back << polar(c, w * 0.9, deg - 90);
    p.drawPolygon(poly);
    p.setBrush(QColor(60, 60, 60));
    p.drawEllipse(c, w * 1.3, w * 1.3);
}

struct SpeedArc {
    double from, to;
    QColor col;
    double inset;  // the white arc sits inside the others
};

struct Asi {
    QString unit;
    double vmin, vmax, minor, label;
    std::vector<SpeedArc> arcs;
    double redline;
    double triangle;  // yellow approach-speed triangle, 0 for none
    double reading;
};

void drawAsi(QPainter& p, QSizeF s, const Asi& a) {
    panelBackground(p, s);
    const QPointF c(s.width() / 2, s.height() / 2);
    const double r = 128;
    bezel(p, c, r);
    auto angle = [&](double v) { return 20 + (v - a.vmin) / (a.vmax - a.vmin) * 310; };
    for (const auto& sa : a.arcs) arc(p, c, r - 7 - sa.inset, angle(sa.from), angle(sa.to), 9, sa.col);
    for (double v = a.vmin; v <= a.vmax + 0.01; v += a.minor) {
        const bool major = std::fmod(v - a.vmin, a.label) < 0.01;
        const bool mid = !major && std::fmod(v, a.minor * 2) < 0.01;
        tick(p, c, r - 2, r - (major ? 26 : mid ? 20 : 14), angle(v), major ? 3 : 1.8);
        if (major) text(p, polar(c, r - 42, angle(v)), QString::number(v), 19, kInk);
    }
    tick(p, c, r - 1, r - 30, angle(a.redline), 5, QColor(226, 30, 30));
    if (a.triangle > 0) {
        QPolygonF t;
        const double d = angle(a.triangle);
        t << polar(c, r - 14, d) << polar(c, r + 2, d - 4) << polar(c, r + 2, d + 4);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 210, 0));
        p.drawPolygon(t);
    }
    text(p, c + QPointF(0, 36), a.unit, 16, kInk);
    text(p, c + QPointF(0, -36), QStringLiteral("IAS"), 13, QColor(190, 190, 185), false);
    needle(p, c, r - 16, angle(a.reading), 5);
}

// Three pointers: 100 ft (long), 1000 ft (short, wide), 10 000 ft (thin, with
// a triangle at the rim); the pressure setting in the window at three o'clock.
void drawAltimeter(QPainter& p, QSizeF s, double feet, int setting) {
    panelBackground(p, s);
    const QPointF c(s.width() / 2, s.height() / 2);
    const double r = 128;
    bezel(p, c, r);
    for (int i = 0; i < 50; ++i) tick(p, c, r - 2, r - (i % 5 == 0 ? 22 : 12), i * 7.2, i % 5 == 0 ? 3 : 1.6);
    for (int n = 0; n < 10; ++n) text(p, polar(c, r - 38, n * 36), QString::number(n), 24, kInk);
    // pressure window
    const QRectF win(c.x() + 42, c.y() - 15, 62, 30);
    p.setPen(QPen(QColor(120, 120, 120), 1.5));
    p.setBrush(Qt::black);
    p.drawRect(win);
    p.setFont(font(18));
    p.setPen(Qt::white);
    p.drawText(win, Qt::AlignCenter, QString::number(setting));
    // under the window's left half, clear of the figure 3
    text(p, QPointF(win.left() + 14, win.bottom() + 10), QStringLiteral("hPa"), 11, QColor(200, 200, 195), false);
    text(p, c + QPointF(0, 46), QStringLiteral("FT"), 15, kInk);
    const double h100 = std::fmod(feet, 1000) / 1000 * 360;
    const double h1000 = std::fmod(feet, 10000) / 10000 * 360;
    const double h10000 = std::fmod(feet, 100000) / 100000 * 360;
    // 10 000 ft pointer: thin line to a triangle at the rim
    p.setPen(QPen(Qt::white, 2));
    p.drawLine(c, polar(c, r - 14, h10000));
    QPolygonF tri;
    tri << polar(c, r - 4, h10000) << polar(c, r - 20, h10000 - 5) << polar(c, r - 20, h10000 + 5);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPolygon(tri);
    // 1000 ft pointer: short and wide
    QPolygonF wide;
    wide << polar(c, 62, h1000) << polar(c, 46, h1000 - 9) << polar(c, -10, h1000 - 12) << polar(c, -10, h1000 + 12)
         << polar(c, 46, h1000 + 9);
    p.drawPolygon(wide);
    needle(p, c, r - 10, h100, 4, Qt::white, 22);
}

void drawAttitude(QPainter& p, QSizeF s, double pitch, double bankRight) {
    panelBackground(p, s);
    const QPointF c(s.width() / 2, s.height() / 2);
    const double r = 128;
    bezel(p, c, r);
    const double k = 4.2;  // logical units per degree of pitch
    p.save();
    QPainterPath clip;
    clip.addEllipse(c, r, r);
    p.setClipPath(clip);
    p.translate(c);
    p.rotate(-bankRight);
    p.translate(0, pitch * k);
    p.fillRect(QRectF(-300, -300, 600, 300), QColor(40, 130, 220));
    p.fillRect(QRectF(-300, 0, 600, 300), QColor(150, 95, 45));
    p.setPen(QPen(Qt::white, 3));
    p.drawLine(QPointF(-300, 0), QPointF(300, 0));
    for (int d : {-20, -10, -5, 5, 10, 20}) {
        const double y = -d * k;
        const double w = std::abs(d) % 10 == 0 ? 34 : 16;
        p.setPen(QPen(Qt::white, 2));
        p.drawLine(QPointF(-w, y), QPointF(w, y));
        if (std::abs(d) % 10 == 0) {
            text(p, QPointF(-w - 16, y), QString::number(std::abs(d)), 13, Qt::white);
            text(p, QPointF(w + 16, y), QString::number(std::abs(d)), 13, Qt::white);
        }
    }
    p.restore();
    // sky pointer on the rotating card
    p.save();
    p.setClipPath(clip);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    QPolygonF sky;
    const double sb = -bankRight;
    sky << polar(c, r - 24, sb) << polar(c, r - 40, sb - 6) << polar(c, r - 40, sb + 6);
    p.drawPolygon(sky);
    p.restore();
    // bank scale on the case
    for (int d : {-60, -45, -30, -20, -10, 10, 20, 30, 45, 60})
        tick(p, c, r - 2, r - (std::abs(d) == 30 || std::abs(d) == 60 ? 22 : 14), d, 3, Qt::white);
    QPolygonF zero;
    zero << polar(c, r - 20, 0) << polar(c, r - 2, -5) << polar(c, r - 2, 5);
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    p.drawPolygon(zero);
    text(p, polar(c, r + 24, -30), QStringLiteral("30"), 14, kInk);
    text(p, polar(c, r + 24, 30), QStringLiteral("30"), 14, kInk);
    text(p, polar(c, r + 24, -60), QStringLiteral("60"), 14, kInk);
    text(p, polar(c, r + 24, 60), QStringLiteral("60"), 14, kInk);
    // fixed aircraft symbol
    const QColor sym(255, 176, 0);
    p.setPen(QPen(sym, 6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c + QPointF(-74, 0), c + QPointF(-26, 0));
    p.drawLine(c + QPointF(26, 0), c + QPointF(74, 0));
    p.drawLine(c + QPointF(-26, 0), c + QPointF(-12, 12));
    p.drawLine(c + QPointF(26, 0), c + QPointF(12, 12));
    p.drawLine(c + QPointF(-12, 12), c);
    p.drawLine(c + QPointF(12, 12), c);
    p.setBrush(sym);
    p.drawEllipse(c, 4, 4);
}

// turn: -1 rate one left, +1 rate one right; ball: -1 full left .. +1 full right
void drawTurnCoordinator(QPainter& p, QSizeF s, double turn, double ball) {
    panelBackground(p, s);
    const QPointF c(s.width() / 2, s.height() / 2);
    const double r = 128;
    bezel(p, c, r);
    const double rate = 20;  // degrees of the symbol at rate one
    for (double d : {-90 - rate, -90.0, 90.0, 90 + rate}) tick(p, c, r - 2, r - 26, d, 6, Qt::white);
    text(p, polar(c, r - 42, -90 - rate - 9), QStringLiteral("L"), 20, kInk);
    text(p, polar(c, r - 42, 90 + rate + 9), QStringLiteral("R"), 20, kInk);
    text(p, c + QPointF(0, -60), QStringLiteral("2 MIN"), 16, kInk);
    // aircraft seen from behind
    p.save();
    p.translate(c);
    p.rotate(turn * rate);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(-r + 10, -4, 2 * r - 20, 8), 4, 4);
    p.drawEllipse(QPointF(0, 0), 14, 14);
    p.drawRect(QRectF(-3, -30, 6, 20));
    p.drawRoundedRect(QRectF(-30, -32, 60, 6), 3, 3);
    p.restore();
    // inclinometer
    const QRectF tube(c.x() - 78, c.y() + 52, 156, 30);
    p.setPen(QPen(QColor(160, 160, 160), 1.5));
    QLinearGradient g(tube.topLeft(), tube.bottomLeft());
    g.setColorAt(0, QColor(230, 225, 200));
    g.setColorAt(1, QColor(170, 165, 140));
    p.setBrush(g);
    p.drawRoundedRect(tube, 15, 15);
    p.setPen(QPen(Qt::black, 3));
    p.drawLine(QPointF(c.x() - 17, tube.top()), QPointF(c.x() - 17, tube.bottom()));
    p.drawLine(QPointF(c.x() + 17, tube.top()), QPointF(c.x() + 17, tube.bottom()));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawEllipse(QPointF(c.x() + ball * 60, tube.center().y() + std::abs(ball) * -4), 13, 13);
}

// A vertical speed indicator: zero at nine o'clock, climb above, descent below.
void drawVario(QPainter& p, QSizeF s, bool metres, double value) {
    panelBackground(p, s);
    const QPointF c(s.width() / 2, s.height() / 2);
    const double r = 128;
    bezel(p, c, r);
    const double full = metres ? 5 : 20;  // ft/min in hundreds
    const double sweep = 170;
    auto angle = [&](double v) { return -90 + v / full * sweep; };
    const double step = metres ? 0.5 : 1;
    for (double v = -full; v <= full + 0.001; v += step) {
        const bool major = metres ? std::fmod(std::abs(v), 1.0) < 0.01 : std::fmod(std::abs(v), 5.0) < 0.01;
        tick(p, c, r - 2, r - (major ? 22 : 12), angle(v), major ? 3 : 1.6);
        if (major && !(metres && std::abs(v) < 0.01)) {
            text(p, polar(c, r - 38, angle(v)), QString::number(std::abs(v)), 19, kInk);
        }
    }
    text(p, polar(c, r - 38, angle(0)), QStringLiteral("0"), 19, kInk);
    text(p, c + QPointF(24, -40), QStringLiteral("+"), 26, kInk);
    text(p, c + QPointF(24, 40), QStringLiteral("−"), 26, kInk);
    // the unit starts clear of the needle's hub, so the factor ×100 stays whole
    if (metres)
        text(p, c + QPointF(30, 0), QStringLiteral("m/s"), 16, kInk);
    else
        textLeft(p, c + QPointF(16, 0), QStringLiteral("×100 FT/MIN"), 11, kInk);
    needle(p, c, r - 14, angle(value), 5);
}

// The card of a direct-reading compass seen through its window: numbers rise
// to the left, as on the card itself.
void drawCompass(QPainter& p, QSizeF s, double heading) {
    panelBackground(p, s);
    const QRectF win(40, 80, s.width() - 80, s.height() - 160);
    p.setPen(QPen(QColor(15, 15, 15), 10));
    p.setBrush(QColor(12, 12, 12));
    p.drawRoundedRect(win, 26, 26);
    p.save();
    p.setClipRect(win.adjusted(8, 8, -8, -8));
    const double k = 3.2;  // logical units per degree
    const double cx = win.center().x();
    for (int v = 0; v < 360; v += 5) {
        double d = v - heading;
        while (d > 180) d -= 360;
        while (d < -180) d += 360;
        const double x = cx - d * k;
        const bool ten = v % 10 == 0, thirty = v % 30 == 0;
        p.setPen(QPen(Qt::white, thirty ? 3 : 2, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(x, win.bottom() - 20), QPointF(x, win.bottom() - (thirty ? 52 : ten ? 42 : 32)));
        if (thirty) {
            QString label;
            switch (v) {
            case 0: label = "N"; break;
            case 90: label = "E"; break;
            case 180: label = "S"; break;
            case 270: label = "W"; break;
            default: label = QString::number(v / 10);
            }
            // a figure cut by the window's edge would read as another one ("33" as "3")
            const double halfWidth = label.size() * 10 + 2;
            if (std::abs(x - cx) + halfWidth <= win.width() / 2 - 8)
                text(p, QPointF(x, win.top() + 48), label, 34, Qt::white);
        }
    }
    p.restore();
    // lubber line
    p.setPen(QPen(QColor(255, 120, 0), 4));
    p.drawLine(QPointF(cx, win.top() + 6), QPointF(cx, win.bottom() - 6));
}

void drawVor(QPainter& p, QSizeF s, int obs, double dots, bool to) {
    panelBackground(p, s);
    const QPointF c(s.width() / 2, s.height() / 2);
    const double r = 128;
    bezel(p, c, r);
    // azimuth card, turned so the selected course is under the top index
    for (int v = 0; v < 360; v += 5) {
        const double d = v - obs;
        const bool ten = v % 10 == 0, thirty = v % 30 == 0;
        tick(p, c, r - 2, r - (thirty ? 20 : ten ? 14 : 9), d, thirty ? 3 : 1.6);
        if (thirty) {
            p.save();
            const QPointF at = polar(c, r - 34, d);
            p.translate(at);
            p.rotate(d);
            text(p, QPointF(0, 0), QString::number(v / 10), 17, kInk);
            p.restore();
        }
    }
    // course index and reciprocal marks
    QPolygonF top, bottom;
    top << polar(c, r - 22, 0) << polar(c, r + 6, -5) << polar(c, r + 6, 5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 176, 0));
    p.drawPolygon(top);
    bottom << polar(c, r - 22, 180) << polar(c, r + 6, 175) << polar(c, r + 6, 185);
    p.setBrush(Qt::white);
    p.drawPolygon(bottom);
    // dots: 2 degrees each, five to each side
    p.setBrush(Qt::white);
    for (int i = -5; i <= 5; ++i) {
        if (i == 0) continue;
        p.drawEllipse(c + QPointF(i * 14, 0), 3.8, 3.8);
    }
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, 8, 8);
    // TO / FROM window
    const QRectF flag(c.x() + 20, c.y() + 26, 56, 30);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRect(flag);
    QPolygonF arrow;
    if (to)
        arrow << QPointF(flag.left() + 12, flag.center().y() + 6) << QPointF(flag.left() + 4, flag.center().y() + 6)
              << QPointF(flag.left() + 8, flag.top() + 6);
    else
        arrow << QPointF(flag.left() + 12, flag.center().y() - 6) << QPointF(flag.left() + 4, flag.center().y() - 6)
              << QPointF(flag.left() + 8, flag.bottom() - 6);
    p.setBrush(Qt::black);
    p.drawPolygon(arrow);
    p.setFont(font(17));
    p.setPen(Qt::black);
    p.drawText(flag.adjusted(12, 0, 0, 0), Qt::AlignCenter, to ? QStringLiteral("TO") : QStringLiteral("FR"));
    // deviation needle
    const double x = c.x() + std::clamp(dots, -5.5, 5.5) * 14;
    p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(x, c.y() - r + 30), QPointF(x, c.y() + r - 30));
    // OBS knob
    const QPointF knob(c.x() - r - 6, c.y() + r - 6);
    p.setPen(QPen(QColor(20, 20, 20), 2));
    p.setBrush(QColor(70, 72, 76));
    p.drawEllipse(knob, 26, 26);
    text(p, knob, QStringLiteral("OBS"), 12, Qt::white);
}

void compassCard(QPainter& p, QPointF c, double r, double rotation) {
    for (int v = 0; v < 360; v += 5) {
        const double d = v + rotation;
        const bool ten = v % 10 == 0, thirty = v % 30 == 0;
        tick(p, c, r - 2, r - (thirty ? 20 : ten ? 14 : 9), d, thirty ? 3 : 1.6);
        if (thirty) {
            QString label;
            switch (v) {
            case 0: label = "N"; break;
            case 90: label = "E"; break;
            case 180: label = "S"; break;
            case 270: label = "W"; break;
            default: label = QString::number(v / 10);
            }
            p.save();
            p.translate(polar(c, r - 34, d));
            p.rotate(d);
            text(p, QPointF(0, 0), label, 18, kInk);
            p.restore();
        }
    }
}

// A fixed-card ADF (0 at the top) or an RMI (card turned to the heading).
void drawBearing(QPainter& p, QSizeF s, bool rmi, double heading, double needleDeg) {
    panelBackground(p, s);
    const QPointF c(s.width() / 2, s.height() / 2);
    const double r = 128;
    bezel(p, c, r);
    if (rmi) {
        compassCard(p, c, r, -heading);
    } else {
        for (int v = 0; v < 360; v += 5) {
            const bool thirty = v % 30 == 0, ten = v % 10 == 0;
            tick(p, c, r - 2, r - (thirty ? 20 : ten ? 14 : 9), v, thirty ? 3 : 1.6);
            if (thirty) {
                p.save();
                p.translate(polar(c, r - 34, v));
                p.rotate(v);
                text(p, QPointF(0, 0), QString::number(v / 10), 18, kInk);
                p.restore();
            }
        }
    }
    QPolygonF lubber;
    lubber << polar(c, r - 22, 0) << polar(c, r + 6, -5) << polar(c, r + 6, 5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 176, 0));
    p.drawPolygon(lubber);
    text(p, c + QPointF(0, 44), rmi ? QStringLiteral("RMI") : QStringLiteral("ADF"), 14, QColor(200, 200, 195));
    // small aircraft in the middle
    p.setBrush(QColor(255, 176, 0));
    p.drawRoundedRect(QRectF(c.x() - 3, c.y() - 20, 6, 36), 3, 3);
    p.drawRoundedRect(QRectF(c.x() - 22, c.y() - 8, 44, 6), 3, 3);
    p.drawRoundedRect(QRectF(c.x() - 9, c.y() + 11, 18, 4), 2, 2);
    // the needle: head points to the station
    const double d = rmi ? needleDeg - heading : needleDeg;
    QColor green(60, 220, 120);
    p.setPen(QPen(green, 4, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(polar(c, -(r - 22), d), polar(c, r - 38, d));
    QPolygonF head;
    head << polar(c, r - 16, d) << polar(c, r - 44, d - 7) << polar(c, r - 44, d + 7);
    p.setPen(Qt::NoPen);
    p.setBrush(green);
    p.drawPolygon(head);
    p.setPen(QPen(green, 3));
    p.drawLine(polar(c, -(r - 22), d - 4), polar(c, -(r - 36), d));
    p.drawLine(polar(c, -(r - 22), d + 4), polar(c, -(r - 36), d));
}

// ---------------------------------------------------------------- chart sheet

// An invented region, 48 NM east to west and 30 NM north to south; every
// excerpt is a view of this one sheet, so the questions agree with each other.
struct Chart {
    double nm = 10;  // logical units per NM in the view
    QPointF origin;  // NM at the view's top left
    QPointF at(double x, double y) const { return {(x - origin.x()) * nm, (y - origin.y()) * nm}; }
};

const QColor kChartBlue(20, 80, 170), kChartMagenta(175, 30, 110), kChartRed(200, 30, 40);

void aerodrome(QPainter& p, QPointF c, double rwyDeg, bool hard) {
    p.setPen(QPen(kChartMagenta, 2.4));
    p.setBrush(Qt::white);
    p.drawEllipse(c, 9, 9);
    p.save();
    p.translate(c);
    p.rotate(rwyDeg);
    p.setPen(Qt::NoPen);
    p.setBrush(kChartMagenta);
    if (hard)
        p.drawRect(QRectF(-2.5, -13, 5, 26));
    else
        p.drawRect(QRectF(-1.2, -13, 2.4, 26));
    p.restore();
}

void gliderSite(QPainter& p, QPointF c) {
    p.setPen(QPen(kChartMagenta, 2.4));
    p.setBrush(Qt::white);
    p.drawEllipse(c, 10, 10);
    QPainterPath g;
    g.moveTo(c + QPointF(-9, -1));
    g.quadTo(c + QPointF(0, -5), c + QPointF(9, -1));
    p.setPen(QPen(kChartMagenta, 2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(g);
    p.drawLine(c + QPointF(0, -7), c + QPointF(0, 6));  // the nose ahead of the wing, so it reads as a glider, not a T
    p.drawLine(c + QPointF(-3, 6), c + QPointF(3, 6));
}

void obstacle(QPainter& p, QPointF base, bool lit) {
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(Qt::NoBrush);
    p.drawLine(base + QPointF(-6, 0), base + QPointF(0, -14));
    p.drawLine(base + QPointF(6, 0), base + QPointF(0, -14));
    p.setBrush(Qt::black);
    p.drawEllipse(base + QPointF(0, -1), 1.8, 1.8);
    if (lit)
        for (int a : {-60, -30, 0, 30, 60}) p.drawLine(polar(base + QPointF(0, -14), 4, a), polar(base + QPointF(0, -14), 9, a));
}

void airspaceLabel(QPainter& p, QPointF c, const QString& cls, const QString& upper, const QString& lower,
                   const QColor& col) {
    p.setFont(font(12));
    const QFontMetricsF fm(p.font());
    const double w = std::max(fm.horizontalAdvance(upper), fm.horizontalAdvance(lower)) + 10;
    const QRectF box(c.x() - 14 - w / 2, c.y() - 17, 28, 34);
    p.setPen(QPen(col, 1.8));
    p.setBrush(QColor(255, 255, 255, 235));
    p.drawRect(QRectF(box.left(), box.top(), 28 + w, 34));
    p.setFont(font(20));
    p.setPen(col);
    p.drawText(box, Qt::AlignCenter, cls);
    const QRectF right(box.right(), box.top(), w, 34);
    p.setFont(font(12));
    p.drawText(QRectF(right.left(), right.top(), w, 17), Qt::AlignCenter, upper);
    p.drawText(QRectF(right.left(), right.top() + 17, w, 17), Qt::AlignCenter, lower);
    p.setPen(QPen(col, 1.2));
    p.drawLine(QPointF(right.left() + 4, right.center().y()), QPointF(right.right() - 4, right.center().y()));
}

// scaleAt: where the scale line starts, or nothing for none.
void drawChart(QPainter& p, QSizeF s, QPointF originNm, double unitsPerNm, std::optional<QPointF> scaleAt = {}) {
    Chart ch;
    ch.nm = unitsPerNm;
    ch.origin = originNm;
    const double ts = unitsPerNm >= 18 ? 1.25 : unitsPerNm >= 14 ? 1.15 : 1.0;  // text grows on the close excerpts
    // terrain: pale yellow lowland, a green valley in the south, hills in the north-east
    p.fillRect(QRectF(QPointF(0, 0), s), QColor(246, 240, 214));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(222, 234, 200));
    QPainterPath valley;
    valley.moveTo(ch.at(-5, 24));
    valley.cubicTo(ch.at(8, 21), ch.at(20, 27), ch.at(34, 22));
    valley.cubicTo(ch.at(44, 19), ch.at(52, 21), ch.at(56, 20));
    valley.lineTo(ch.at(56, 30));
    valley.lineTo(ch.at(-5, 30));
    valley.closeSubpath();
    p.drawPath(valley);
    p.setBrush(QColor(232, 214, 170));
    QPainterPath hills;
    hills.moveTo(ch.at(30, -3));
    hills.cubicTo(ch.at(33, 3), ch.at(42, 5), ch.at(48, 1));
    hills.cubicTo(ch.at(52, -1), ch.at(54, -3), ch.at(56, -3));
    hills.closeSubpath();
    p.drawPath(hills);
    QPainterPath river;
    river.moveTo(ch.at(-5, 25.5));
    river.cubicTo(ch.at(10, 22.5), ch.at(18, 28), ch.at(30, 24));
    river.cubicTo(ch.at(40, 21), ch.at(48, 23), ch.at(56, 22));
    p.setPen(QPen(QColor(70, 140, 210), 2.6));
    p.setBrush(Qt::NoBrush);
    p.drawPath(river);
    p.setPen(QPen(QColor(70, 140, 210), 1.5));
    p.setBrush(QColor(160, 205, 240));
    p.drawEllipse(ch.at(38.5, 13.2), 2.2 * ch.nm, 1.1 * ch.nm);
    // latitude lines, 10' apart = 10 NM, with a mark at every minute
    p.setPen(QPen(QColor(90, 90, 90), 1));
    for (int i = 0; i < 3; ++i) {
        const double y = 5 + i * 10;
        p.drawLine(ch.at(-5, y), ch.at(56, y));
        for (double x = -5; x < 56; x += 1) p.drawLine(ch.at(x, y) + QPointF(0, -3), ch.at(x, y) + QPointF(0, 3));
        plate(p, ch.at(i == 0 ? 33 : 24.5, y), QString::fromUtf8(i == 0 ? "47°50'N" : i == 1 ? "47°40'N" : "47°30'N"), 11 * ts);
    }
    // isogonic line
    p.setPen(QPen(kChartBlue, 1.8, Qt::DashDotLine));
    p.drawLine(ch.at(45, -3), ch.at(47, 33));
    plate(p, ch.at(46.2, 19.5), QString::fromUtf8("3°E"), 12 * ts, kChartBlue);

    // class C over the middle and the east, its lower limit stepped at 36 E
    p.setPen(QPen(kChartBlue, 3));
    p.drawLine(ch.at(20, -3), ch.at(20, 33));
    p.setPen(QPen(kChartBlue, 1.8, Qt::DashLine));
    p.drawLine(ch.at(36, -3), ch.at(36, 33));
    airspaceLabel(p, ch.at(24.5, 10.8), "C", "FL 100", "3500", kChartBlue);
    airspaceLabel(p, ch.at(41.5, 8), "C", "FL 100", "FL 65", kChartBlue);

    // CTR of XAMB, class D
    const QPointF xamb(10, 17.5);
    QPainterPath ctr;
    ctr.addRoundedRect(QRectF(ch.at(xamb.x() - 6, xamb.y() - 3.5), ch.at(xamb.x() + 6, xamb.y() + 3.5)), 2.5 * ch.nm,
                       2.5 * ch.nm);
    p.setPen(QPen(kChartRed, 3, Qt::DashLine));
    p.setBrush(QColor(200, 30, 40, 20));
    p.drawPath(ctr);
    airspaceLabel(p, ch.at(xamb.x() + 2.6, xamb.y() + 1.9), "D", "2500", "GND", kChartRed);
    plate(p, ch.at(xamb.x() - 3.6, xamb.y() + 2.2), "CTR", 11 * ts, kChartRed);

    // restricted and danger areas
    auto hatched = [&](QRectF nmRect, const QString& name, const QString& limits) {
        const QRectF r(ch.at(nmRect.left(), nmRect.top()), ch.at(nmRect.right(), nmRect.bottom()));
        p.setPen(QPen(kChartRed, 2.2));
        p.setBrush(QBrush(QColor(200, 30, 40, 90), Qt::BDiagPattern));
        p.drawRect(r);
        plate(p, r.center() + QPointF(0, -10 * ts), name, 12 * ts, kChartRed);
        plate(p, r.center() + QPointF(0, 9 * ts), limits, 11 * ts, kChartRed);
    };
    hatched(QRectF(28.5, 6.5, 6.5, 4.5), "XA-R 7", "FL 80 / GND");
    hatched(QRectF(21, 19.5, 6.5, 3.8), "XA-D 12", "4500 / GND");

    // VOR-DME with its compass rose, turned to magnetic north (3° E)
    const QPointF vor(13, 8.5);
    const QPointF vc = ch.at(vor.x(), vor.y());
    const double rr = 3.8 * ch.nm;
    // the route from the VOR along radial 060 (063° true) to XALO, 12 NM; drawn under the rose so its figures stay readable
    const QPointF xalo = vor + QPointF(std::sin(63 * kPi / 180) * 12, -std::cos(63 * kPi / 180) * 12);
    p.setPen(QPen(Qt::black, 2.2));
    p.drawLine(polar(vc, 10, 63), ch.at(xalo.x(), xalo.y()));
    p.setPen(QPen(kChartBlue, 1.4));
    p.setBrush(QColor(255, 255, 255, 90));
    p.drawEllipse(vc, rr, rr);
    for (int v = 0; v < 360; v += 10) {
        const double d = v + 3;
        p.setPen(QPen(kChartBlue, v % 30 == 0 ? 2 : 1.2));
        p.drawLine(polar(vc, rr, d), polar(vc, rr - (v % 30 == 0 ? 10 : 6) * ts, d));
        if (v % 30 == 0) {
            p.save();
            p.translate(polar(vc, rr - 19 * ts, d));
            p.rotate(d);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(248, 245, 232));
            p.drawEllipse(QPointF(0, 0), 7 * ts, 7 * ts);
            text(p, QPointF(0, 0), QString::number(v / 10), 10 * ts, kChartBlue);
            p.restore();
        }
    }
    p.setPen(QPen(kChartBlue, 1.6));
    p.drawLine(vc, polar(vc, rr, 3));
    QPolygonF hex;
    for (int i = 0; i < 6; ++i) hex << polar(vc, 7, 30 + i * 60);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(vc.x() - 10, vc.y() - 10, 20, 20));
    p.drawPolygon(hex);
    p.setBrush(kChartBlue);
    p.drawEllipse(vc, 1.8, 1.8);
    plate(p, vc + QPointF(-rr - 30 * ts, rr - 30 * ts), "AMV", 12 * ts, kChartBlue);
    plate(p, vc + QPointF(-rr - 30 * ts, rr - 10 * ts), "113.40", 11 * ts, kChartBlue);


    // aerodromes
    aerodrome(p, ch.at(xamb.x(), xamb.y()), 90, true);
    plate(p, ch.at(xamb.x(), xamb.y()) + QPointF(0, -42 * ts), "XAMB", 13 * ts, kChartMagenta);
    plate(p, ch.at(xamb.x(), xamb.y()) + QPointF(0, -22 * ts), "1270  119.25", 11 * ts, kChartMagenta);
    aerodrome(p, ch.at(xalo.x(), xalo.y()), 40, false);
    plate(p, ch.at(xalo.x(), xalo.y()) + QPointF(50 * ts, -8 * ts), "XALO", 13 * ts, kChartMagenta);
    plate(p, ch.at(xalo.x(), xalo.y()) + QPointF(50 * ts, 12 * ts), "1490  122.60", 11 * ts, kChartMagenta);
    const QPointF xarn(41, 16.5);
    aerodrome(p, ch.at(xarn.x(), xarn.y()), 130, true);
    plate(p, ch.at(xarn.x(), xarn.y()) + QPointF(0, 24 * ts), "XARN", 13 * ts, kChartMagenta);
    plate(p, ch.at(xarn.x(), xarn.y()) + QPointF(0, 42 * ts), "2210  123.45", 11 * ts, kChartMagenta);
    const QPointF xagl(30, 26.5);
    gliderSite(p, ch.at(xagl.x(), xagl.y()));
    plate(p, ch.at(xagl.x(), xagl.y()) + QPointF(0, -22 * ts), "XAGL  1150", 11 * ts, kChartMagenta);

    // the direct route XAMB - XARN and the obstacles near it
    p.setPen(QPen(Qt::black, 1.6, Qt::DashLine));
    p.drawLine(ch.at(xamb.x(), xamb.y()), ch.at(xarn.x(), xarn.y()));
    obstacle(p, ch.at(18.5, 16.7), false);
    plate(p, ch.at(18.5, 16.7) + QPointF(0, -26 * ts), "1840 (290)", 10 * ts);
    obstacle(p, ch.at(32, 17.6), true);
    plate(p, ch.at(32, 17.6) + QPointF(0, 14 * ts), "2650 (610)", 10 * ts);
    obstacle(p, ch.at(36.5, 22.5), true);
    plate(p, ch.at(36.5, 22.5) + QPointF(0, 14 * ts), "2980 (820)", 10 * ts);
    // VFR reporting points
    auto report = [&](QPointF nm, const QString& name) {
        QPolygonF t;
        const QPointF c = ch.at(nm.x(), nm.y());
        t << c + QPointF(0, -8) << c + QPointF(7, 5) << c + QPointF(-7, 5);
        p.setPen(QPen(kChartBlue, 1.6));
        p.setBrush(kChartBlue);
        p.drawPolygon(t);
        plate(p, c + QPointF(17 * ts, 0), name, 12 * ts, kChartBlue);
    };
    report(QPointF(3.5, 12.5), "N");
    report(QPointF(10, 22.8), "S");

    // scale line
    const double seg = ch.nm;
    if (scaleAt) {
    const QPointF sl = *scaleAt;
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.drawRect(QRectF(sl + QPointF(-8, -30 * ts), QSizeF(10 * seg + 48 * ts, 38 * ts)));
    for (int i = 0; i < 10; ++i) {
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(i % 2 == 0 ? Qt::black : Qt::white);
        p.drawRect(QRectF(sl + QPointF(i * seg, -6), QSizeF(seg, 6)));
    }
    text(p, sl + QPointF(0, -17 * ts), "0", 11 * ts, Qt::black);
    text(p, sl + QPointF(5 * seg, -17 * ts), "5", 11 * ts, Qt::black);
    text(p, sl + QPointF(10 * seg, -17 * ts), "10", 11 * ts, Qt::black);
    textLeft(p, sl + QPointF(10 * seg + 12, -3), "NM", 12 * ts, Qt::black);
    }
    // frame and north arrow
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(1, 1, s.width() - 2, s.height() - 2));
    const QPointF na(s.width() - 24, 30);
    QPolygonF arrow;
    arrow << na + QPointF(0, -18) << na + QPointF(8, 10) << na + QPointF(0, 4) << na + QPointF(-8, 10);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawPolygon(arrow);
    text(p, na + QPointF(0, 22), "N", 12, Qt::black);
}

// ---------------------------------------------------------------- signals

void grassSquare(QPainter& p, QSizeF s) {
    p.fillRect(QRectF(QPointF(0, 0), s), QColor(92, 150, 70));
    p.setPen(QPen(QColor(80, 135, 60), 1));
    for (int i = 0; i < 60; ++i) {
        const double x = std::fmod(i * 97.3, s.width()), y = std::fmod(i * 53.9, s.height());
        p.drawLine(QPointF(x, y), QPointF(x + 3, y - 6));
    }
    // the signal area's white border
    const QRectF area(s.width() / 2 - 130, s.height() / 2 - 130, 260, 260);
    p.setPen(QPen(Qt::white, 8));
    p.setBrush(QColor(70, 70, 66));
    p.drawRect(area);
}

void redSquare(QPainter& p, QPointF c, int diagonals) {
    const QRectF sq(c.x() - 90, c.y() - 90, 180, 180);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(210, 30, 30));
    p.drawRect(sq);
    p.setPen(QPen(QColor(255, 215, 0), 22, Qt::SolidLine, Qt::FlatCap));
    p.save();
    p.setClipRect(sq);
    p.drawLine(sq.topLeft(), sq.bottomRight());
    if (diagonals == 2) p.drawLine(sq.topRight(), sq.bottomLeft());
    p.restore();
}

void dumbbell(QPainter& p, QPointF c, bool stripes) {
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(c.x() - 60, c.y() - 14, 120, 28));
    p.drawEllipse(c + QPointF(-66, 0), 44, 44);
    p.drawEllipse(c + QPointF(66, 0), 44, 44);
    if (stripes) {
        p.setBrush(Qt::black);
        p.drawRect(QRectF(c.x() - 72, c.y() - 44, 12, 88));
        p.drawRect(QRectF(c.x() + 60, c.y() - 44, 12, 88));
    }
}

void doubleCross(QPainter& p, QPointF c) {
    p.setPen(QPen(Qt::white, 22, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(c + QPointF(-95, 0), c + QPointF(95, 0));
    p.drawLine(c + QPointF(-50, -60), c + QPointF(-50, 60));
    p.drawLine(c + QPointF(50, -60), c + QPointF(50, 60));
}

void landingT(QPainter& p, QPointF c, double towardDeg) {
    // The aircraft lands along the shaft toward the cross-bar.
    p.save();
    p.translate(c);
    p.rotate(towardDeg);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(-11, -70, 22, 150));
    p.drawRect(QRectF(-75, -80, 150, 22));
    p.restore();
}

void northArrow(QPainter& p, QPointF na) {
    QPolygonF arrow;
    arrow << na + QPointF(0, -22) << na + QPointF(10, 12) << na + QPointF(0, 5) << na + QPointF(-10, 12);
    p.setPen(QPen(Qt::black, 1.5));
    p.setBrush(Qt::white);
    p.drawPolygon(arrow);
    text(p, na + QPointF(0, 28), "N", 16, Qt::white);
}

void reportingC(QPainter& p, QSizeF s) {
    p.fillRect(QRectF(QPointF(0, 0), s), QColor(190, 195, 200));
    // a wall of the tower building with the board on it
    p.fillRect(QRectF(0, s.height() - 60, s.width(), 60), QColor(120, 125, 120));
    p.fillRect(QRectF(60, 40, s.width() - 120, s.height() - 100), QColor(225, 222, 212));
    const QRectF board(s.width() / 2 - 70, 70, 140, 160);
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(QColor(255, 210, 0));
    p.drawRect(board);
    p.setFont(font(140));
    p.setPen(Qt::black);
    p.drawText(board, Qt::AlignCenter, "C");
    // a door below it
    p.fillRect(QRectF(s.width() / 2 - 30, s.height() - 110, 60, 50), QColor(90, 70, 50));
}

void rightHandArrow(QPainter& p, QPointF c) {
    QPainterPath path;
    path.moveTo(c + QPointF(-80, 70));
    path.lineTo(c + QPointF(-80, -30));
    path.quadTo(c + QPointF(-80, -60), c + QPointF(-50, -60));
    path.lineTo(c + QPointF(40, -60));
    p.setPen(QPen(QColor(255, 120, 0), 26, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    QPolygonF head;
    head << c + QPointF(90, -60) << c + QPointF(36, -100) << c + QPointF(36, -20);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 120, 0));
    p.drawPolygon(head);
}

// ---------------------------------------------------------------- light signals

void smallAircraftSide(QPainter& p, QPointF c, double size, const QColor& col, bool gearDown) {
    p.save();
    p.translate(c);
    p.scale(size / 100, size / 100);
    p.setPen(QPen(QColor(30, 30, 30), 2));
    p.setBrush(col);
    QPainterPath body;
    body.moveTo(-48, -4);
    body.cubicTo(-40, -14, -10, -16, 10, -14);
    body.lineTo(40, -10);
    body.lineTo(52, -30);
    body.lineTo(58, -30);
    body.lineTo(56, -4);
    body.cubicTo(30, 4, -20, 8, -48, 4);
    body.closeSubpath();
    p.drawPath(body);
    p.drawRect(QRectF(-18, -4, 40, 5));  // wing seen edge on
    p.setBrush(QColor(150, 200, 240));
    p.drawRect(QRectF(-22, -13, 14, 7));
    p.setBrush(QColor(60, 60, 60));
    p.drawRect(QRectF(-52, -12, 4, 16));  // propeller
    if (gearDown) {
        p.drawLine(QPointF(-30, 5), QPointF(-32, 16));
        p.drawLine(QPointF(0, 6), QPointF(2, 16));
        p.setBrush(Qt::black);
        p.drawEllipse(QPointF(-32, 18), 4, 4);
        p.drawEllipse(QPointF(2, 18), 4, 4);
        p.drawEllipse(QPointF(52, 2), 2.5, 2.5);
    }
    p.restore();
}

void drawLightSignal(QPainter& p, QSizeF s, const QColor& light, bool flashing, bool inFlight) {
    QLinearGradient sky(0, 0, 0, s.height());
    sky.setColorAt(0, QColor(120, 170, 225));
    sky.setColorAt(1, QColor(200, 225, 245));
    p.fillRect(QRectF(QPointF(0, 0), s), sky);
    const double ground = s.height() - 92;
    p.fillRect(QRectF(0, ground, s.width(), s.height() - ground), QColor(110, 160, 80));
    p.fillRect(QRectF(150, ground + 8, s.width() - 170, 20), QColor(90, 90, 90));
    p.setPen(QPen(Qt::white, 2, Qt::DashLine));
    p.drawLine(QPointF(160, ground + 18), QPointF(s.width() - 30, ground + 18));
    // tower
    p.setPen(QPen(QColor(40, 40, 40), 2));
    p.setBrush(QColor(215, 212, 200));
    p.drawRect(QRectF(40, ground - 150, 34, 150));
    p.setBrush(QColor(80, 110, 140));
    QPolygonF cab;
    cab << QPointF(24, ground - 150) << QPointF(90, ground - 150) << QPointF(98, ground - 186) << QPointF(16, ground - 186);
    p.drawPolygon(cab);
    p.setBrush(QColor(60, 60, 60));
    p.drawRect(QRectF(14, ground - 196, 86, 10));
    // lamp and beam
    const QPointF lamp(96, ground - 168);
    const QPointF target = inFlight ? QPointF(s.width() - 170, 110) : QPointF(s.width() - 170, ground + 4);
    QColor beam = light;
    beam.setAlpha(120);
    const QLineF axis(lamp, target);
    const QLineF normal = axis.normalVector().unitVector();
    const QPointF n(normal.dx(), normal.dy());
    if (!flashing) {
        QPolygonF cone;
        cone << lamp + n * 4 << target + n * 26 << target - n * 26 << lamp - n * 4;
        p.setPen(Qt::NoPen);
        p.setBrush(beam);
        p.drawPolygon(cone);
    } else {
        for (int i = 0; i < 5; ++i) {
            const double t0 = 0.06 + i * 0.19, t1 = t0 + 0.1;
            const QPointF a = axis.pointAt(t0), b = axis.pointAt(t1);
            QPolygonF piece;
            piece << a + n * (4 + 22 * t0) << b + n * (4 + 22 * t1) << b - n * (4 + 22 * t1) << a - n * (4 + 22 * t0);
            p.setPen(Qt::NoPen);
            p.setBrush(beam);
            p.drawPolygon(piece);
        }
    }
    QRadialGradient glow(lamp, 18);
    glow.setColorAt(0, Qt::white);
    glow.setColorAt(0.4, light);
    glow.setColorAt(1, QColor(light.red(), light.green(), light.blue(), 0));
    p.setBrush(glow);
    p.drawEllipse(lamp, 18, 18);
    smallAircraftSide(p, target + QPointF(44, inFlight ? 0 : -14), 96, QColor(245, 245, 245), !inFlight);
    // the signal over time: lit cells for a steady light, alternating for a flashing one
    const QRectF strip(s.width() / 2 - 150, s.height() - 46, 300, 28);
    p.setPen(QPen(QColor(30, 30, 30), 1.5));
    p.setBrush(QColor(30, 30, 30));
    p.drawRect(strip);
    for (int i = 0; i < 10; ++i) {
        const bool on = !flashing || i % 2 == 0;
        const QRectF cell(strip.left() + 4 + i * 29.2, strip.top() + 4, 25, 20);
        p.setPen(Qt::NoPen);
        p.setBrush(on ? light : QColor(70, 70, 70));
        p.drawRect(cell);
    }
    p.setPen(QPen(Qt::white, 2));
    p.drawLine(QPointF(strip.right() + 10, strip.center().y()), QPointF(strip.right() + 40, strip.center().y()));
    QPolygonF tip;
    tip << QPointF(strip.right() + 46, strip.center().y()) << QPointF(strip.right() + 38, strip.center().y() - 5)
        << QPointF(strip.right() + 38, strip.center().y() + 5);
    p.setBrush(Qt::white);
    p.drawPolygon(tip);
    text(p, QPointF(strip.right() + 28, strip.center().y() - 13), "t", 14, Qt::white);
}

// ---------------------------------------------------------------- clouds

struct Heights {
    double ground;
    double y(double ft) const {
        // 0..2000 ft spread wide, then compressed: the low layers stay readable.
        if (ft <= 6500) return ground - ft / 6500 * 110;
        if (ft <= 20000) return ground - 110 - (ft - 6500) / 13500 * 90;
        return ground - 200 - (ft - 20000) / 20000 * 70;
    }
};

void skyScene(QPainter& p, QSizeF s, const QColor& top, const QColor& bottom, Heights& h) {
    QLinearGradient sky(0, 0, 0, s.height());
    sky.setColorAt(0, top);
    sky.setColorAt(1, bottom);
    p.fillRect(QRectF(QPointF(0, 0), s), sky);
    h.ground = s.height() - 24;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(95, 130, 80));
    QPainterPath land;
    land.moveTo(0, h.ground);
    land.cubicTo(120, h.ground - 16, 220, h.ground + 4, 320, h.ground - 8);
    land.cubicTo(420, h.ground - 20, 470, h.ground, s.width(), h.ground - 6);
    land.lineTo(s.width(), s.height());
    land.lineTo(0, s.height());
    land.closeSubpath();
    p.drawPath(land);
}

void heightScale(QPainter& p, const Heights& h) {
    p.setPen(QPen(QColor(255, 255, 255, 200), 1.5));
    p.drawLine(QPointF(64, h.y(0)), QPointF(64, h.y(40000)));
    for (double ft : {0.0, 2000.0, 6500.0, 20000.0}) {
        p.drawLine(QPointF(58, h.y(ft)), QPointF(70, h.y(ft)));
        plate(p, QPointF(32, h.y(ft)), ft == 0 ? "0 FT" : QString::number(int(ft)), 11, QColor(30, 30, 30),
              QColor(255, 255, 255, 210));
    }
}

void puff(QPainterPath& path, QPointF c, double r) { path.addEllipse(c, r, r * 0.9); }

void cumulusShape(QPainter& p, QPointF base, double w, double h, const QColor& lit, const QColor& shade) {
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addRect(QRectF(base.x() - w / 2, base.y() - h * 0.35, w, h * 0.35));
    puff(path, base + QPointF(-w * 0.3, -h * 0.38), w * 0.22);
    puff(path, base + QPointF(-w * 0.05, -h * 0.62), w * 0.28);
    puff(path, base + QPointF(w * 0.25, -h * 0.45), w * 0.24);
    puff(path, base + QPointF(w * 0.05, -h * 0.85), w * 0.18);
    p.save();
    p.setClipRect(QRectF(base.x() - w, base.y() - h * 2, 2 * w, h * 2));
    QLinearGradient g(0, base.y() - h, 0, base.y());
    g.setColorAt(0, lit);
    g.setColorAt(0.75, lit);
    g.setColorAt(1, shade);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawPath(path);
    p.restore();
}

void rainShaft(QPainter& p, QRectF r, const QColor& col) {
    p.setPen(QPen(col, 1.6));
    for (double x = r.left(); x < r.right(); x += 7)
        for (double y = r.top(); y < r.bottom(); y += 16) p.drawLine(QPointF(x, y), QPointF(x - 3, y + 9));
}

void sunDisc(QPainter& p, QPointF c, double r, double blur) {
    QRadialGradient g(c, r * (1 + blur));
    g.setColorAt(0, QColor(255, 252, 230));
    g.setColorAt(1.0 / (1 + blur), QColor(255, 245, 200, blur > 0.5 ? 160 : 255));
    g.setColorAt(1, QColor(255, 245, 200, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(c, r * (1 + blur), r * (1 + blur));
}

enum class Genus { Ci, Cc, Cs, Ac, As, Ns, Sc, St, Cu, Cb };

void drawCloud(QPainter& p, QSizeF s, Genus g) {
    Heights h;
    const bool grey = g == Genus::Ns || g == Genus::St || g == Genus::As;
    skyScene(p, s, grey ? QColor(150, 160, 172) : QColor(50, 120, 210), grey ? QColor(190, 195, 200) : QColor(170, 205, 240), h);
    const double w = s.width();
    switch (g) {
    case Genus::Ci: {
        p.setBrush(Qt::NoBrush);
        for (int i = 0; i < 9; ++i) {
            const double x = 110 + i * 48, y = h.y(27000 + (i % 3) * 2500);
            QPainterPath f;
            f.moveTo(x, y);
            f.cubicTo(x + 20, y - 4, x + 40, y - 2, x + 54, y - 16);
            f.quadTo(x + 58, y - 22, x + 54, y - 26);
            p.setPen(QPen(QColor(255, 255, 255, 230), 4.5 + i % 2, Qt::SolidLine, Qt::RoundCap));
            p.drawPath(f);
            p.setPen(QPen(QColor(255, 255, 255, 150), 2.5, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(x, y), QPointF(x - 26, y + 10));
        }
        break;
    }
    case Genus::Cc: {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 235));
        for (int row = 0; row < 4; ++row)
            for (int i = 0; i < 24; ++i) {
                const double x = 130 + i * 17 + row * 7, y = h.y(24000) - row * 10 + std::sin(i * 0.9) * 2;
                p.drawEllipse(QPointF(x, y), 5.5, 3.8);
            }
        break;
    }
    case Genus::Cs: {
        sunDisc(p, QPointF(w * 0.62, h.y(30000) + 30), 11, 0.2);
        p.setPen(QPen(QColor(255, 255, 255, 170), 4));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(w * 0.62, h.y(30000) + 30), 46, 46);
        p.setPen(Qt::NoPen);
        QLinearGradient veil(0, h.y(34000), 0, h.y(20000));
        veil.setColorAt(0, QColor(255, 255, 255, 110));
        veil.setColorAt(1, QColor(255, 255, 255, 40));
        p.setBrush(veil);
        p.drawRect(QRectF(80, h.y(36000), w - 80, h.y(20000) - h.y(36000)));
        break;
    }
    case Genus::Ac: {
        for (int row = 0; row < 3; ++row)
            for (int i = 0; i < 9; ++i) {
                const double x = 120 + i * 40 + row * 14, y = h.y(13000) - row * 14;
                QRadialGradient gr(QPointF(x - 3, y - 4), 16);
                gr.setColorAt(0, QColor(255, 255, 255));
                gr.setColorAt(1, QColor(165, 170, 180));
                p.setPen(Qt::NoPen);
                p.setBrush(gr);
                p.drawEllipse(QPointF(x, y), 15, 8);
            }
        break;
    }
    case Genus::As: {
        sunDisc(p, QPointF(w * 0.6, h.y(12000)), 14, 1.4);
        p.setPen(Qt::NoPen);
        QLinearGradient sheet(0, h.y(18000), 0, h.y(8000));
        sheet.setColorAt(0, QColor(150, 155, 165, 200));
        sheet.setColorAt(1, QColor(130, 135, 145, 220));
        p.setBrush(sheet);
        p.drawRect(QRectF(80, h.y(18000), w - 80, h.y(8000) - h.y(18000)));
        break;
    }
    case Genus::Ns: {
        p.setPen(Qt::NoPen);
        QLinearGradient mass(0, h.y(16000), 0, h.y(1200));
        mass.setColorAt(0, QColor(110, 115, 125));
        mass.setColorAt(1, QColor(65, 68, 75));
        p.setBrush(mass);
        QPainterPath base;
        base.moveTo(80, h.y(16000));
        base.lineTo(w, h.y(16000));
        base.lineTo(w, h.y(1200));
        for (double x = w; x > 80; x -= 40) base.quadTo(x - 20, h.y(900), x - 40, h.y(1200));
        base.closeSubpath();
        p.drawPath(base);
        rainShaft(p, QRectF(84, h.y(1100), w - 84, h.y(0) - h.y(1100)), QColor(200, 205, 215, 170));
        break;
    }
    case Genus::Sc: {
        for (int i = 0; i < 8; ++i) {
            const double x = 110 + i * 58, y = h.y(3500) + (i % 2) * 4;
            QLinearGradient gr(0, y - 20, 0, y + 14);
            gr.setColorAt(0, QColor(235, 238, 242));
            gr.setColorAt(1, QColor(120, 125, 135));
            p.setPen(Qt::NoPen);
            p.setBrush(gr);
            p.drawRoundedRect(QRectF(x - 26, y - 18, 52, 32), 16, 14);
        }
        break;
    }
    case Genus::St: {
        // a hill whose top is hidden in the layer
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(80, 115, 70));
        QPainterPath hill;
        hill.moveTo(260, h.ground);
        hill.cubicTo(320, h.y(2400), 400, h.y(2400), 470, h.ground);
        p.drawPath(hill);
        QLinearGradient layer(0, h.y(2200), 0, h.y(500));
        layer.setColorAt(0, QColor(180, 183, 189));
        layer.setColorAt(1, QColor(140, 143, 150));
        p.setBrush(layer);
        p.drawRect(QRectF(80, h.y(2200), w - 80, h.y(500) - h.y(2200)));
        break;
    }
    case Genus::Cu: {
        cumulusShape(p, QPointF(200, h.y(3000)), 110, 80, QColor(255, 255, 255), QColor(170, 175, 185));
        cumulusShape(p, QPointF(360, h.y(3000)), 150, 110, QColor(255, 255, 255), QColor(165, 170, 180));
        cumulusShape(p, QPointF(480, h.y(3000)), 80, 50, QColor(255, 255, 255), QColor(170, 175, 185));
        break;
    }
    case Genus::Cb: {
        const double baseY = h.y(2500), topY = h.y(33000);
        QPainterPath anvil;
        anvil.moveTo(210, topY + 18);
        anvil.quadTo(300, topY - 6, 500, topY + 2);
        anvil.lineTo(520, topY + 16);
        anvil.quadTo(420, topY + 26, 360, topY + 36);
        anvil.lineTo(270, topY + 36);
        anvil.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(240, 242, 245));
        p.drawPath(anvil);
        QPainterPath tower;
        tower.setFillRule(Qt::WindingFill);
        tower.addRect(QRectF(230, topY + 30, 170, baseY - topY - 30));
        for (int i = 0; i < 7; ++i) {
            const double y = baseY - 30 - i * (baseY - topY - 60) / 6.0;
            tower.addEllipse(QPointF(232 + (i % 2) * 6, y), 36, 30);
            tower.addEllipse(QPointF(398 - (i % 2) * 6, y), 36, 30);
        }
        QLinearGradient tg(0, topY, 0, baseY);
        tg.setColorAt(0, QColor(250, 250, 252));
        tg.setColorAt(0.7, QColor(200, 203, 210));
        tg.setColorAt(1, QColor(70, 72, 80));
        p.setBrush(tg);
        p.drawPath(tower);
        rainShaft(p, QRectF(230, baseY, 160, h.ground - baseY), QColor(90, 100, 120, 200));
        // lightning
        p.setPen(QPen(QColor(255, 240, 120), 3));
        p.drawPolyline(QPolygonF() << QPointF(380, baseY) << QPointF(368, baseY + 30) << QPointF(382, baseY + 32)
                                   << QPointF(366, baseY + 68));
        break;
    }
    }
    heightScale(p, h);
}

// ---------------------------------------------------------------- aircraft parts

const QColor kMetal(235, 236, 238), kEdge(40, 44, 50), kSurface(120, 170, 230);

// Points the way the aircraft flies (to the left).
void forwardArrow(QPainter& p, QPointF at) {
    QPolygonF a;
    a << at + QPointF(-16, 0) << at + QPointF(2, -11) << at + QPointF(2, -4) << at + QPointF(16, -4)
      << at + QPointF(16, 4) << at + QPointF(2, 4) << at + QPointF(2, 11);
    p.setPen(Qt::NoPen);
    p.setBrush(kEdge);
    p.drawPolygon(a);
}

// Top view of a high-wing trainer: ailerons, flaps, elevator with a trim tab.
void drawPlanform(QPainter& p, QSizeF s, bool stickLeft) {
    p.fillRect(QRectF(QPointF(0, 0), s), QColor(225, 232, 240));
    const QPointF c(s.width() / 2, s.height() / 2 - 10);
    p.setPen(QPen(kEdge, 2));
    // wing
    const QRectF wing(c.x() - 250, c.y() - 40, 500, 56);
    p.setBrush(kMetal);
    p.drawRoundedRect(wing, 8, 8);
    // flaps inboard, ailerons outboard, on the trailing edge
    p.setBrush(kSurface);
    const QRectF lf(c.x() - 150, c.y() + 2, 120, 14), rf(c.x() + 30, c.y() + 2, 120, 14);
    const QRectF la(c.x() - 244, c.y() + 2, 90, 14), ra(c.x() + 154, c.y() + 2, 90, 14);
    p.drawRect(lf);
    p.drawRect(rf);
    if (stickLeft) {
        p.setBrush(QColor(255, 140, 60));
    }
    p.drawRect(la);
    p.setBrush(kSurface);
    p.drawRect(ra);
    // fuselage
    p.setBrush(kMetal);
    QPainterPath body;
    body.moveTo(c.x() - 18, c.y() - 90);
    body.quadTo(c.x(), c.y() - 104, c.x() + 18, c.y() - 90);
    body.lineTo(c.x() + 20, c.y() + 40);
    body.lineTo(c.x() + 7, c.y() + 190);
    body.lineTo(c.x() - 7, c.y() + 190);
    body.lineTo(c.x() - 20, c.y() + 40);
    body.closeSubpath();
    p.drawPath(body);
    p.setBrush(QColor(60, 60, 60));
    p.drawRect(QRectF(c.x() - 40, c.y() - 104, 80, 6));  // propeller
    // horizontal tail
    p.setBrush(kMetal);
    const QRectF stab(c.x() - 90, c.y() + 160, 180, 20);
    p.drawRoundedRect(stab, 4, 4);
    p.setBrush(kSurface);
    p.drawRect(QRectF(c.x() - 90, c.y() + 180, 180, 14));
    p.setBrush(QColor(255, 214, 120));
    p.drawRect(QRectF(c.x() + 24, c.y() + 194, 40, 6));  // trim tab on the elevator
    p.setBrush(kMetal);
    p.drawRect(QRectF(c.x() - 4, c.y() + 150, 8, 50));  // fin seen from above
    if (stickLeft) {
        // the stick, seen from behind, moved to the left
        const QPointF base(s.width() - 70, s.height() - 40);
        p.setPen(QPen(kEdge, 2));
        p.setBrush(QColor(200, 200, 200));
        p.drawRect(QRectF(base.x() - 40, base.y(), 80, 10));
        p.setPen(QPen(QColor(40, 40, 40), 7, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(base, base + QPointF(-26, -80));
        p.setPen(QPen(kEdge, 2.5));
        p.drawLine(base + QPointF(10, -96), base + QPointF(-40, -96));
        QPolygonF head;
        head << base + QPointF(-48, -96) << base + QPointF(-38, -102) << base + QPointF(-38, -90);
        p.setBrush(kEdge);
        p.drawPolygon(head);
        callout(p, QPointF(c.x() - 200, c.y() + 70), la.center(), "1");
    } else {
        callout(p, QPointF(c.x() - 200, c.y() + 70), la.center(), "1");
        callout(p, QPointF(c.x() - 90, c.y() + 70), lf.center(), "2");
        // beside the tail, so the discs stay inside the picture
        callout(p, QPointF(c.x() - 170, c.y() + 190), QPointF(c.x() - 50, c.y() + 187), "3");
        callout(p, QPointF(c.x() + 170, c.y() + 205), QPointF(c.x() + 44, c.y() + 197), "4");
    }
    // front of the aircraft
    northArrow(p, QPointF(40, 50));
    p.fillRect(QRectF(28, 70, 24, 16), QColor(225, 232, 240));
}

// Wing section with a flap of one kind; kind 0 plain, 1 split, 2 slotted, 3 Fowler.
void drawFlapSection(QPainter& p, QSizeF s, int kind, bool slat) {
    p.fillRect(QRectF(QPointF(0, 0), s), QColor(232, 238, 244));
    const double x0 = 70, y0 = s.height() / 2 - 10, chord = 420;
    auto profile = [&](double x1) {
        QPainterPath w;
        w.moveTo(x0, y0);
        w.cubicTo(x0, y0 - 40, x0 + 70, y0 - 52, x0 + 150, y0 - 48);
        w.cubicTo(x0 + 260, y0 - 40, x1 - 20, y0 - 14, x1, y0 - 8);
        w.lineTo(x1, y0 + 6);
        w.cubicTo(x0 + 250, y0 + 10, x0 + 120, y0 + 14, x0 + 40, y0 + 12);
        w.cubicTo(x0 + 10, y0 + 10, x0, y0 + 6, x0, y0);
        return w;
    };
    p.setPen(QPen(kEdge, 2.2));
    p.setBrush(kMetal);
    const double main = kind == 0 ? x0 + chord * 0.72 : x0 + chord * 0.72;
    if (slat) {
        // main wing behind a slat that stands ahead with a gap
        QPainterPath w = profile(x0 + chord);
        p.drawPath(w);
        p.setBrush(kSurface);
        QPainterPath sl;
        sl.moveTo(x0 - 34, y0 + 14);
        sl.cubicTo(x0 - 44, y0 - 30, x0 + 10, y0 - 58, x0 + 56, y0 - 56);
        sl.cubicTo(x0 + 20, y0 - 46, x0 - 18, y0 - 24, x0 - 24, y0 + 14);
        sl.closeSubpath();
        p.drawPath(sl);
        p.setPen(QPen(QColor(30, 110, 200), 2, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        QPainterPath flow;
        flow.moveTo(x0 - 70, y0 + 40);
        flow.cubicTo(x0 - 30, y0 + 20, x0 - 20, y0 - 30, x0 + 30, y0 - 46);
        flow.cubicTo(x0 + 90, y0 - 62, x0 + 200, y0 - 60, x0 + 320, y0 - 40);
        p.drawPath(flow);
        callout(p, QPointF(x0 - 40, y0 - 100), QPointF(x0 - 10, y0 - 38), "1");
        return;
    }
    p.drawPath(profile(main));
    p.setBrush(kSurface);
    QPainterPath flap;
    switch (kind) {
    case 0:  // hinged trailing edge, no gap
        p.save();
        p.translate(main, y0 - 2);
        p.rotate(25);
        flap.moveTo(0, -6);
        flap.lineTo(chord * 0.28, -2);
        flap.lineTo(chord * 0.28, 2);
        flap.lineTo(0, 8);
        flap.closeSubpath();
        p.drawPath(flap);
        p.restore();
        break;
    case 1:  // only the lower surface swings down
        p.setBrush(kMetal);
        flap.moveTo(main - 4, y0 - 6);
        flap.lineTo(x0 + chord, y0 - 2);
        flap.lineTo(main - 4, y0 + 6);
        p.drawPath(flap);
        p.setBrush(kSurface);
        p.save();
        p.translate(main - 50, y0 + 8);
        p.rotate(40);
        p.drawRect(QRectF(0, -3, chord * 0.3, 6));
        p.restore();
        break;
    case 2:  // moves down with a slot, little travel aft; the slot wide enough to see
        p.save();
        p.translate(main + 6, y0 + 24);
        p.rotate(28);
        flap.moveTo(0, -6);
        flap.cubicTo(6, -14, 30, -12, chord * 0.28, -2);
        flap.lineTo(chord * 0.28, 2);
        flap.cubicTo(30, 10, 6, 10, 0, 6);
        flap.closeSubpath();
        p.drawPath(flap);
        p.restore();
        break;
    case 3:  // rolls far aft on tracks, then down, with a slot
        p.setPen(QPen(QColor(110, 110, 110), 2));
        p.drawLine(QPointF(main - 60, y0 + 12), QPointF(main + 96, y0 + 28));  // track
        p.setPen(QPen(kEdge, 2.2));
        p.save();
        p.translate(main + 70, y0 + 22);
        p.rotate(18);
        flap.moveTo(0, -8);
        flap.cubicTo(8, -16, 40, -12, chord * 0.32, -2);
        flap.lineTo(chord * 0.32, 2);
        flap.cubicTo(40, 10, 8, 10, 0, 6);
        flap.closeSubpath();
        p.drawPath(flap);
        p.restore();
        break;
    }
    // dashed outline of the retracted position
    p.setPen(QPen(QColor(90, 90, 90), 1.5, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawPath(profile(x0 + chord));
}

// Elevator with a trim tab, seen from the left side; tabDeg > 0 is the tab up.
void drawTrimTab(QPainter& p, QSizeF s, double tabDeg) {
    p.fillRect(QRectF(QPointF(0, 0), s), QColor(232, 238, 244));
    const double y = s.height() / 2;
    p.setPen(QPen(kEdge, 2.2));
    p.setBrush(kMetal);
    QPainterPath stab;
    stab.moveTo(80, y);
    stab.cubicTo(80, y - 22, 140, y - 26, 300, y - 12);
    stab.lineTo(300, y + 12);
    stab.cubicTo(140, y + 20, 80, y + 18, 80, y);
    p.drawPath(stab);
    forwardArrow(p, QPointF(40, y));
    p.setBrush(kSurface);
    p.drawRect(QRectF(304, y - 11, 150, 22));  // elevator, neutral
    p.save();
    p.translate(458, y);
    p.rotate(-tabDeg);
    p.setBrush(QColor(255, 214, 120));
    p.drawRect(QRectF(0, -5, 60, 10));
    p.restore();
    callout(p, QPointF(520, y - 90), QPointF(500, y - 14), "1");
    callout(p, QPointF(380, y + 90), QPointF(380, y + 8), "2");
}

// Propeller blade section: chord line, plane of rotation, relative airflow.
void drawBladeSection(QPainter& p, QSizeF s) {
    p.fillRect(QRectF(QPointF(0, 0), s), QColor(232, 238, 244));
    const QPointF c(s.width() / 2 - 20, s.height() / 2 + 20);
    const double blade = 28, inflow = 14;
    // plane of rotation: horizontal
    p.setPen(QPen(QColor(80, 80, 80), 1.8, Qt::DashLine));
    p.drawLine(c + QPointF(-230, 0), c + QPointF(230, 0));
    // chord line at the blade angle
    p.save();
    p.translate(c);
    p.rotate(-blade);
    p.setPen(QPen(kEdge, 2.2));
    p.setBrush(kMetal);
    QPainterPath sec;
    // rounded leading edge ahead and up, into the relative airflow; the cambered face forward
    sec.moveTo(110, 0);
    sec.cubicTo(110, -18, 40, -26, -120, -2);
    sec.lineTo(-120, 2);
    sec.cubicTo(40, 8, 110, 10, 110, 0);
    p.drawPath(sec);
    p.setPen(QPen(kChartRed, 1.6, Qt::DashDotLine));
    p.drawLine(QPointF(-220, 0), QPointF(230, 0));
    p.restore();
    // relative airflow line
    p.save();
    p.translate(c);
    p.rotate(-inflow);
    p.setPen(QPen(QColor(30, 110, 200), 2));
    p.drawLine(QPointF(-230, 0), QPointF(230, 0));
    p.restore();
    // angle marks: 1 between rotation plane and chord, 2 between airflow and chord, 3 between rotation plane and airflow
    p.setBrush(Qt::NoBrush);
    arc(p, c, 180, 90 - blade, 90, 2.5, QColor(30, 30, 30));
    arc(p, c, 120, 90 - blade, 90 - inflow, 2.5, QColor(30, 30, 30));
    arc(p, c, 70, 90 - inflow, 90, 2.5, QColor(30, 30, 30));
    // the leader meets arc 1 above the airflow line, so it cannot be read as angle 3
    callout(p, polar(c, 210, 90 - blade / 2) + QPointF(20, 0), polar(c, 180, 90 - blade * 0.8), "1");
    callout(p, polar(c, 150, 90 - (blade + inflow) / 2) + QPointF(10, -30), polar(c, 120, 90 - (blade + inflow) / 2), "2");
    callout(p, polar(c, 80, 90 - inflow / 2) + QPointF(10, 40), polar(c, 70, 90 - inflow / 2), "3");
    // direction of rotation and flight
    p.setPen(QPen(kEdge, 2.5));
    p.drawLine(QPointF(60, 60), QPointF(60, 130));
    QPolygonF up;
    up << QPointF(60, 50) << QPointF(52, 66) << QPointF(68, 66);
    p.setBrush(kEdge);
    p.drawPolygon(up);
    text(p, QPointF(60, 150), "TAS", 13, kEdge);
    p.drawLine(QPointF(s.width() - 150, s.height() - 40), QPointF(s.width() - 70, s.height() - 40));
    QPolygonF right;
    right << QPointF(s.width() - 60, s.height() - 40) << QPointF(s.width() - 76, s.height() - 48)
          << QPointF(s.width() - 76, s.height() - 32);
    p.drawPolygon(right);
    text(p, QPointF(s.width() - 110, s.height() - 58), "RPM", 13, kEdge);
}

// ---------------------------------------------------------------- balloon

void drawBalloon(QPainter& p, QSizeF s) {
    QLinearGradient sky(0, 0, 0, s.height());
    sky.setColorAt(0, QColor(110, 165, 225));
    sky.setColorAt(1, QColor(205, 228, 245));
    p.fillRect(QRectF(QPointF(0, 0), s), sky);
    const QPointF c(s.width() / 2 - 20, 150);
    const double r = 120;
    QPainterPath env;
    env.moveTo(c + QPointF(-34, 180));
    env.cubicTo(c + QPointF(-90, 120), c + QPointF(-r, 40), c + QPointF(-r, -10));
    env.cubicTo(c + QPointF(-r, -80), c + QPointF(-60, -r), c + QPointF(0, -r));
    env.cubicTo(c + QPointF(60, -r), c + QPointF(r, -80), c + QPointF(r, -10));
    env.cubicTo(c + QPointF(r, 40), c + QPointF(90, 120), c + QPointF(34, 180));
    env.closeSubpath();
    p.save();
    p.setClipPath(env);
    const QColor bands[] = {QColor(220, 60, 50), QColor(250, 200, 40), QColor(40, 120, 200)};
    for (int i = 0; i < 12; ++i) {
        p.setPen(Qt::NoPen);
        p.setBrush(bands[i % 3]);
        p.drawRect(QRectF(c.x() - r + i * (2 * r / 12), c.y() - r - 10, 2 * r / 12 + 1, 320));
    }
    p.restore();
    p.setPen(QPen(QColor(60, 40, 30), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(env);
    // vertical load tapes
    for (double k : {-0.66, -0.33, 0.0, 0.33, 0.66}) {
        QPainterPath tape;
        tape.moveTo(c + QPointF(k * 30, -r));
        tape.cubicTo(c + QPointF(k * r * 1.2, -r * 0.8), c + QPointF(k * r * 1.15, 40), c + QPointF(k * 34, 180));
        p.setPen(QPen(QColor(250, 250, 245), 2.2));
        p.drawPath(tape);
    }
    // parachute valve at the crown
    p.setPen(QPen(QColor(60, 40, 30), 1.5, Qt::DashLine));
    p.setBrush(QColor(240, 240, 240, 160));
    p.drawEllipse(c + QPointF(0, -r + 22), 46, 14);
    // skirt (scoop) below the mouth
    QPainterPath skirt;
    skirt.moveTo(c + QPointF(-34, 180));
    skirt.lineTo(c + QPointF(-44, 220));
    skirt.lineTo(c + QPointF(44, 220));
    skirt.lineTo(c + QPointF(34, 180));
    skirt.closeSubpath();
    p.setPen(QPen(QColor(60, 40, 30), 1.5));
    p.setBrush(QColor(60, 60, 70));
    p.drawPath(skirt);
    // flying wires, burner frame, burner, basket
    p.setPen(QPen(QColor(50, 50, 50), 1.5));
    p.drawLine(c + QPointF(-44, 220), c + QPointF(-30, 250));
    p.drawLine(c + QPointF(44, 220), c + QPointF(30, 250));
    p.setBrush(QColor(170, 170, 175));
    p.drawRect(QRectF(c.x() - 30, c.y() + 250, 60, 8));
    p.setBrush(QColor(200, 200, 205));
    p.drawRoundedRect(QRectF(c.x() - 16, c.y() + 238, 32, 14), 4, 4);
    QRadialGradient flame(c + QPointF(0, 232), 18);
    flame.setColorAt(0, QColor(255, 255, 200));
    flame.setColorAt(1, QColor(255, 120, 0, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(flame);
    p.drawEllipse(c + QPointF(0, 226), 12, 22);
    p.setPen(QPen(QColor(50, 50, 50), 1.5));
    p.drawLine(c + QPointF(-28, 258), c + QPointF(-28, 278));
    p.drawLine(c + QPointF(28, 258), c + QPointF(28, 278));
    p.setBrush(QColor(160, 115, 60));
    p.drawRoundedRect(QRectF(c.x() - 34, c.y() + 278, 68, 50), 4, 4);
    p.setPen(QPen(QColor(120, 80, 40), 1));
    for (double x = c.x() - 30; x < c.x() + 34; x += 8) p.drawLine(QPointF(x, c.y() + 280), QPointF(x, c.y() + 326));
    // the red parachute line down into the basket
    p.setPen(QPen(QColor(220, 20, 20), 1.6));
    p.drawLine(c + QPointF(0, -r + 30), c + QPointF(6, 290));
    callout(p, c + QPointF(-150, -r + 10), c + QPointF(-24, -r + 22), "1");
    callout(p, c + QPointF(150, -20), c + QPointF(r * 0.62, -20), "2");
    callout(p, c + QPointF(-150, 205), c + QPointF(-38, 202), "3");
    callout(p, c + QPointF(150, 238), c + QPointF(16, 244), "4");
    callout(p, c + QPointF(-150, 300), c + QPointF(-34, 304), "5");
}

void drawBurner(QPainter& p, QSizeF s) {
    p.fillRect(QRectF(QPointF(0, 0), s), QColor(232, 238, 244));
    const QPointF c(s.width() / 2, s.height() / 2 + 10);
    // coil: a spiral of tube seen from the side
    p.setPen(QPen(QColor(150, 150, 156), 9, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 6; ++i) {
        const double y = c.y() - 90 + i * 18;
        p.drawLine(QPointF(c.x() - 70, y), QPointF(c.x() + 70, y + 6));
    }
    p.setPen(QPen(kEdge, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(c.x() - 80, c.y() - 104, 160, 118));
    // jets on top of the coil
    p.setBrush(QColor(110, 110, 115));
    for (int i = -2; i <= 2; ++i) p.drawRect(QRectF(c.x() + i * 28 - 5, c.y() - 116, 10, 12));
    // pilot light: small flame beside the jets
    QRadialGradient pilot(c + QPointF(96, -120), 14);
    pilot.setColorAt(0, QColor(120, 170, 255));
    pilot.setColorAt(1, QColor(40, 90, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(pilot);
    p.drawEllipse(c + QPointF(96, -124), 8, 16);
    p.setPen(QPen(kEdge, 1.5));
    p.setBrush(QColor(180, 180, 186));
    p.drawRect(QRectF(c.x() + 90, c.y() - 108, 12, 30));
    // blast valve with its lever, below the coil
    p.setBrush(QColor(200, 40, 40));
    p.drawRect(QRectF(c.x() - 30, c.y() + 20, 60, 28));
    p.setPen(QPen(QColor(40, 40, 40), 7, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c + QPointF(30, 34), c + QPointF(120, 70));
    // fuel hose to the cylinder
    p.setPen(QPen(QColor(30, 30, 30), 6, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    QPainterPath hose;
    hose.moveTo(c + QPointF(0, 48));
    hose.cubicTo(c + QPointF(0, 110), c + QPointF(-160, 60), c + QPointF(-190, 130));
    p.drawPath(hose);
    callout(p, c + QPointF(-170, -80), c + QPointF(-70, -60), "1");
    callout(p, c + QPointF(180, -150), c + QPointF(100, -128), "2");
    callout(p, c + QPointF(-140, 30), c + QPointF(-30, 34), "3");
    callout(p, c + QPointF(170, 40), c + QPointF(100, 62), "4");
}

// ---------------------------------------------------------------- glider

void drawGliderHandles(QPainter& p, QSizeF s) {
    p.fillRect(QRectF(QPointF(0, 0), s), QColor(70, 74, 80));
    // cockpit wall and floor seen from the seat
    p.setBrush(QColor(95, 100, 108));
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(0, s.height() - 90, s.width(), 90));
    struct Handle { double x; QColor col; bool ball; };
    const Handle hs[] = {{130, QColor(250, 205, 0), true},
                         {260, QColor(30, 100, 220), false},
                         {390, QColor(40, 170, 70), true},
                         {520, QColor(220, 30, 30), false}};
    int n = 1;
    for (const auto& h : hs) {
        p.setPen(QPen(QColor(30, 30, 30), 6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(h.x, s.height() - 70), QPointF(h.x, 180));
        p.setPen(QPen(QColor(20, 20, 20), 2));
        p.setBrush(h.col);
        if (h.ball)
            p.drawEllipse(QPointF(h.x, 165), 26, 26);
        else
            p.drawRoundedRect(QRectF(h.x - 36, 150, 72, 30), 10, 10);
        callout(p, QPointF(h.x, 80), QPointF(h.x, 140), QString::number(n++));
    }
}

void gliderSide(QPainter& p, QSizeF s, bool hooks, bool probe) {
    QLinearGradient sky(0, 0, 0, s.height());
    sky.setColorAt(0, QColor(120, 170, 225));
    sky.setColorAt(1, QColor(210, 230, 245));
    p.fillRect(QRectF(QPointF(0, 0), s), sky);
    const double y = s.height() / 2 + 20;
    p.setPen(QPen(kEdge, 2));
    p.setBrush(Qt::white);
    QPainterPath body;
    body.moveTo(40, y);
    body.cubicTo(40, y - 30, 120, y - 40, 200, y - 34);
    body.cubicTo(300, y - 24, 480, y - 12, 610, y - 10);
    body.lineTo(610, y + 2);
    body.cubicTo(480, y + 6, 300, y + 30, 200, y + 34);
    body.cubicTo(120, y + 38, 40, y + 26, 40, y);
    p.drawPath(body);
    // fin and rudder
    QPainterPath fin;
    fin.moveTo(560, y - 12);
    fin.lineTo(600, y - 110);
    fin.lineTo(640, y - 110);
    fin.lineTo(640, y - 4);
    fin.closeSubpath();
    p.drawPath(fin);
    p.setBrush(QColor(120, 170, 230, 120));
    p.drawRect(QRectF(620, y - 108, 20, 104));
    // canopy
    p.setBrush(QColor(120, 170, 220, 180));
    QPainterPath canopy;
    canopy.moveTo(90, y - 30);
    canopy.cubicTo(120, y - 64, 220, y - 58, 250, y - 32);
    p.drawPath(canopy);
    // wing root (seen edge on)
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(230, y - 40, 110, 10), 4, 4);
    // main wheel
    p.setBrush(QColor(40, 40, 40));
    p.drawEllipse(QPointF(260, y + 40), 14, 14);
    if (hooks) {
        p.setBrush(QColor(250, 205, 0));
        p.drawRect(QRectF(36, y - 4, 8, 8));
        p.drawRect(QRectF(236, y + 30, 8, 8));
        p.setBrush(QColor(40, 40, 40));
        p.drawEllipse(QPointF(560, y + 2), 6, 6);
        callout(p, QPointF(50, y + 80), QPointF(40, y + 4), "1");
        callout(p, QPointF(200, y + 90), QPointF(240, y + 38), "2");
        callout(p, QPointF(300, y + 96), QPointF(266, y + 50), "3");
        callout(p, QPointF(560, y + 70), QPointF(560, y + 8), "4");
    }
    if (probe) {
        p.setPen(QPen(kEdge, 3));
        p.drawLine(QPointF(604, y - 100), QPointF(560, y - 150));
        p.setBrush(QColor(220, 220, 220));
        p.drawEllipse(QPointF(560, y - 150), 4, 4);
        p.setPen(QPen(kEdge, 2));
        p.drawLine(QPointF(36, y - 2), QPointF(10, y - 2));  // the pitot at the nose
        callout(p, QPointF(490, y - 124), QPointF(558, y - 146), "1");
        callout(p, QPointF(40, y - 80), QPointF(16, y - 2), "2");
    }
}

// Top view of a glider's left wing with the airbrakes out.
void drawGliderWing(QPainter& p, QSizeF s) {
    p.fillRect(QRectF(QPointF(0, 0), s), QColor(225, 232, 240));
    const double y = s.height() / 2;
    p.setPen(QPen(kEdge, 2));
    p.setBrush(Qt::white);
    QPainterPath wing;
    wing.moveTo(s.width() - 60, y - 50);
    wing.lineTo(60, y - 24);
    wing.quadTo(40, y - 10, 60, y + 4);
    wing.lineTo(s.width() - 60, y + 20);
    wing.closeSubpath();
    p.drawPath(wing);
    p.drawRect(QRectF(s.width() - 70, y - 90, 40, 180));  // fuselage stub
    // aileron, outer trailing edge
    p.setBrush(kSurface);
    QPolygonF ail;
    ail << QPointF(70, y + 1) << QPointF(300, y + 9) << QPointF(300, y + 22) << QPointF(75, y + 12);
    p.drawPolygon(ail);
    // airbrake plates standing up from the upper surface, at mid chord
    p.setBrush(QColor(170, 180, 195));
    p.drawRect(QRectF(340, y - 30, 140, 10));
    p.setPen(QPen(kEdge, 1));
    for (double x = 345; x < 480; x += 12) p.drawLine(QPointF(x, y - 30), QPointF(x, y - 20));
    callout(p, QPointF(400, y - 100), QPointF(410, y - 28), "1");
    callout(p, QPointF(190, y + 80), QPointF(190, y + 12), "2");
    // flight direction is towards the leading edge, up in this top view
    p.save();
    p.translate(s.width() - 50, y - 112);
    p.rotate(90);
    forwardArrow(p, QPointF(0, 0));
    p.restore();
}

// ---------------------------------------------------------------- diagrams

const QColor kPaper(250, 250, 246), kGrid(214, 218, 224), kPlotRed(200, 40, 40), kPlotBlue(30, 90, 190);

// A value plane mapped onto a rectangle of the picture; y grows upwards.
struct Plot {
    QRectF area;
    double x0, x1, y0, y1;
    QPointF at(double x, double y) const {
        return {area.left() + (x - x0) / (x1 - x0) * area.width(), area.bottom() - (y - y0) / (y1 - y0) * area.height()};
    }
};

// Grid lines every step, the axis through zero, a number every labelStep
// (0: none). Numbers are whole, so no decimal sign depends on the language.
void plotGrid(QPainter& p, const Plot& pl, double xStep, double xLabel, double yStep, double yLabel,
              const QString& xName, const QString& yName, bool signedY = false) {
    p.fillRect(pl.area, Qt::white);
    for (double x = std::ceil(pl.x0 / xStep) * xStep; x <= pl.x1 + 1e-9; x += xStep) {
        const bool major = xLabel > 0 && std::fabs(std::remainder(x, xLabel)) < 1e-6;
        p.setPen(QPen(major ? QColor(175, 180, 188) : kGrid, major ? 1.3 : 0.9));
        p.drawLine(pl.at(x, pl.y0), pl.at(x, pl.y1));
        if (major) text(p, pl.at(x, pl.y0) + QPointF(0, 16), QString::number(std::lround(x)), 18, kEdge);
    }
    for (double y = std::ceil(pl.y0 / yStep) * yStep; y <= pl.y1 + 1e-9; y += yStep) {
        const bool major = yLabel > 0 && std::fabs(std::remainder(y, yLabel)) < 1e-6;
        p.setPen(QPen(major ? QColor(175, 180, 188) : kGrid, major ? 1.3 : 0.9));
        p.drawLine(pl.at(pl.x0, y), pl.at(pl.x1, y));
        if (major) {
            const long v = std::lround(y);
            const QString s = signedY && v > 0 ? "+" + QString::number(v) : QString::number(v);
            p.setFont(font(18));
            p.setPen(kEdge);
            const QPointF a = pl.at(pl.x0, y);
            p.drawText(QRectF(a.x() - 70, a.y() - 12, 64, 24), Qt::AlignRight | Qt::AlignVCenter, s);
        }
    }
    p.setPen(QPen(kEdge, 2));
    const double ax = std::clamp(0.0, pl.x0, pl.x1), ay = std::clamp(0.0, pl.y0, pl.y1);
    p.drawLine(pl.at(pl.x0, ay), pl.at(pl.x1, ay));
    p.drawLine(pl.at(ax, pl.y0), pl.at(ax, pl.y1));
    p.setPen(QPen(kEdge, 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(pl.area);
    plate(p, QPointF(pl.area.right() - 36, pl.area.bottom() + 40), xName, 18, kEdge, kPaper);
    plate(p, QPointF(pl.area.left() + 10, pl.area.top() - 28), yName, 18, kEdge, kPaper);
}

void curve(QPainter& p, const Plot& pl, double from, double to, const std::function<QPointF(double)>& f,
           const QPen& pen) {
    QPainterPath path;
    const int n = 200;
    for (int i = 0; i <= n; ++i) {
        const QPointF v = f(from + (to - from) * i / n);
        const QPointF d = pl.at(v.x(), v.y());
        if (i == 0) path.moveTo(d);
        else path.lineTo(d);
    }
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

void dot(QPainter& p, QPointF at, const QColor& col = kEdge) {
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(col);
    p.drawEllipse(at, 5, 5);
}

// One aerofoil for the lift and the polar diagram: zero lift at -2°, linear
// to 10°, the maximum of 1.5 at 15°, and the stall beyond.
double liftCoefficient(double alpha) {
    if (alpha <= 10) return 0.1 * (alpha + 2);
    if (alpha <= 15) return 1.5 - 0.3 * std::pow((15 - alpha) / 5, 2);
    return 1.5 - 0.025 * std::pow(alpha - 15, 2);
}

double dragCoefficient(double alpha) {
    const double cl = liftCoefficient(alpha);
    return 0.02 + 0.045 * cl * cl + (alpha > 12 ? 0.0016 * std::pow(alpha - 12, 2) : 0);
}

void drawLiftCurve(QPainter& p, QSizeF s) {
    p.fillRect(QRectF(QPointF(0, 0), s), kPaper);
    const Plot pl{QRectF(80, 52, s.width() - 110, s.height() - 110), -6, 20, -0.6, 1.8};
    plotGrid(p, pl, 1, 5, 0.1, 0, QString::fromUtf8("α °"), "CL");
    curve(p, pl, -5, 19, [](double a) { return QPointF(a, liftCoefficient(a)); }, QPen(kPlotRed, 3.2));
}

void drawLiftDragPolar(QPainter& p, QSizeF s) {
    p.fillRect(QRectF(QPointF(0, 0), s), kPaper);
    const Plot pl{QRectF(80, 52, s.width() - 110, s.height() - 110), 0, 0.17, -0.4, 1.8};
    plotGrid(p, pl, 0.01, 0, 0.1, 0, "CD", "CL");
    curve(p, pl, -5, 19, [](double a) { return QPointF(dragCoefficient(a), liftCoefficient(a)); }, QPen(kPlotBlue, 3.2));
    auto mark = [&](double alpha, QPointF offset, const char* n) {
        const QPointF at = pl.at(dragCoefficient(alpha), liftCoefficient(alpha));
        callout(p, at + offset, at, n);
        dot(p, at);
    };
    mark(-2, QPointF(60, 18), "2");               // least drag
    mark(14.0 / 3, QPointF(64, 30), "4");         // the tangent from the origin: best lift/drag
    mark(9.55, QPointF(62, 34), "1");             // CL^3/CD^2 at its greatest: least sink
    mark(15, QPointF(40, 36), "3");               // the greatest lift
}

// Rear view of an aeroplane in a level turn: lift, weight and their parts.
void drawTurnForces(QPainter& p, QSizeF s, double bank, int stallKt) {
    p.fillRect(QRectF(QPointF(0, 0), s), QColor(225, 236, 246));
    const QPointF c(s.width() / 2 - 30, s.height() / 2 + 10);
    p.setPen(QPen(QColor(120, 130, 140), 1.5, Qt::DashLine));
    p.drawLine(QPointF(20, c.y()), QPointF(s.width() - 20, c.y()));
    p.drawLine(QPointF(c.x(), 24), QPointF(c.x(), s.height() - 14));
    // the aeroplane, banked to the right: seen from behind, its right wing goes down
    p.save();
    p.translate(c);
    p.rotate(bank);
    p.setPen(QPen(kEdge, 2));
    p.setBrush(kMetal);
    p.drawRoundedRect(QRectF(-170, -5, 340, 10), 4, 4);
    QPolygonF fin;
    fin << QPointF(-4, -10) << QPointF(-3, -62) << QPointF(3, -62) << QPointF(4, -10);
    p.drawPolygon(fin);
    p.drawRoundedRect(QRectF(-64, -16, 128, 7), 3, 3);
    p.drawEllipse(QPointF(0, 0), 22, 22);
    p.restore();
    auto arrow = [&](QPointF from, QPointF to, const QColor& col, double w, Qt::PenStyle style) {
        p.setPen(QPen(col, w, style, Qt::FlatCap));
        const QPointF d = to - from;
        const double len = std::hypot(d.x(), d.y());
        const QPointF u = d / len, n(-u.y(), u.x());
        p.drawLine(from, to - u * 12);
        QPolygonF head;
        head << to << to - u * 16 + n * 7 << to - u * 16 - n * 7;
        p.setPen(Qt::NoPen);
        p.setBrush(col);
        p.drawPolygon(head);
    };
    const double weight = 95, lift = weight / std::cos(bank * kPi / 180);
    const QPointF top = polar(c, lift, bank);
    // the parts of the lift, then lift and weight on top
    arrow(c, QPointF(c.x(), top.y()), QColor(40, 140, 70), 2.6, Qt::DashLine);
    arrow(c, QPointF(top.x(), c.y()), QColor(40, 140, 70), 2.6, Qt::DashLine);
    p.setPen(QPen(QColor(40, 140, 70), 1.2, Qt::DotLine));
    p.drawLine(top, QPointF(c.x(), top.y()));
    p.drawLine(top, QPointF(top.x(), c.y()));
    arrow(c, top, kPlotBlue, 4, Qt::SolidLine);
    arrow(c, c + QPointF(0, weight), kPlotRed, 4, Qt::SolidLine);
    arc(p, c, 62, 0, bank, 2, kEdge);
    plate(p, polar(c, 88, bank / 2), QString::number(bank, 'f', 0) + QString::fromUtf8("°"), 20, kEdge);
    if (stallKt > 0) plate(p, QPointF(s.width() - 110, 36), "VS " + QString::number(stallKt) + " KT", 20, kEdge);
}

// A cambered aerofoil (NACA four-digit form, 6 % camber at 40 %, 12 % thick).
struct Aerofoil {
    double m = 0.06, pc = 0.4, t = 0.12;
    double camber(double x) const {
        return x < pc ? m / (pc * pc) * (2 * pc * x - x * x) : m / ((1 - pc) * (1 - pc)) * (1 - 2 * pc + 2 * pc * x - x * x);
    }
    double half(double x) const {
        return 5 * t * (0.2969 * std::sqrt(x) - 0.126 * x - 0.3516 * x * x + 0.2843 * x * x * x - 0.1036 * x * x * x * x);
    }
    // Outline in chord units, leading edge at 0, y up.
    QPainterPath outline() const {
        QPainterPath path;
        const int n = 80;
        for (int i = n; i >= 0; --i) {
            const double x = 0.5 - 0.5 * std::cos(kPi * i / n);
            const QPointF pt(x, camber(x) + half(x));
            if (i == n) path.moveTo(pt);
            else path.lineTo(pt);
        }
        for (int i = 1; i <= n; ++i) {
            const double x = 0.5 - 0.5 * std::cos(kPi * i / n);
            path.lineTo(QPointF(x, camber(x) - half(x)));
        }
        path.closeSubpath();
        return path;
    }
};

// Paints an aerofoil with the leading edge at le, chord length and nose-up angle.
void paintAerofoil(QPainter& p, const Aerofoil& af, QPointF le, double chord, double noseUpDeg, bool flyLeft,
                   const QColor& fill = kMetal) {
    p.save();
    p.translate(le);
    p.rotate(flyLeft ? noseUpDeg : -noseUpDeg);
    p.scale(flyLeft ? chord : -chord, -chord);
    p.setPen(QPen(kEdge, 2.2 / chord));
    p.setBrush(fill);
    p.drawPath(af.outline());
    p.restore();
}

void drawAerofoilParts(QPainter& p, QSizeF s) {
    p.fillRect(QRectF(QPointF(0, 0), s), QColor(232, 238, 244));
    const Aerofoil af;
    const double chord = 460, x0 = 70, y0 = s.height() / 2 + 30;
    auto at = [&](double x, double y) { return QPointF(x0 + x * chord, y0 - y * chord); };
    paintAerofoil(p, af, QPointF(x0, y0), chord, 0, true);
    p.setPen(QPen(kEdge, 1.6));
    p.drawLine(at(-0.04, 0), at(1.06, 0));  // chord line, drawn a little beyond both edges
    QPainterPath mean;
    for (int i = 0; i <= 60; ++i) {
        const double x = i / 60.0;
        if (i == 0) mean.moveTo(at(x, af.camber(x)));
        else mean.lineTo(at(x, af.camber(x)));
    }
    p.setPen(QPen(kPlotRed, 2, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawPath(mean);
    auto span = [&](QPointF a, QPointF b) {
        p.setPen(QPen(kPlotBlue, 1.8));
        p.drawLine(a, b);
        const QPointF u = (b - a) / std::hypot(b.x() - a.x(), b.y() - a.y()), n(-u.y(), u.x());
        p.setBrush(kPlotBlue);
        p.setPen(Qt::NoPen);
        for (auto [tip, dir] : {std::pair{a, u}, std::pair{b, -u}}) {
            QPolygonF h;
            h << tip << tip + dir * 9 + n * 4 << tip + dir * 9 - n * 4;
            p.drawPolygon(h);
        }
    };
    const double xt = 0.3;
    span(at(xt, af.camber(xt) - af.half(xt)), at(xt, af.camber(xt) + af.half(xt)));
    span(at(af.pc, 0), at(af.pc, af.m));
    callout(p, at(0.96, -0.16), at(1.04, 0), "1");
    callout(p, at(0.72, 0.17), at(0.7, af.camber(0.7)), "2");
    callout(p, at(0.16, 0.2), at(xt, af.camber(xt) + af.half(xt) * 0.55), "3");
    callout(p, at(0.5, -0.15), at(af.pc, af.m * 0.4), "4");
}

// Side view of a wing section in a climb: the horizon, the flight path and the chord line.
void drawFlightAngles(QPainter& p, QSizeF s) {
    p.fillRect(QRectF(QPointF(0, 0), s), QColor(225, 236, 246));
    const QPointF o(50, s.height() - 56);
    const double chordDeg = 20, pathDeg = 7;
    auto ray = [&](double deg, double len) { return o + QPointF(std::cos(deg * kPi / 180), -std::sin(deg * kPi / 180)) * len; };
    p.setPen(QPen(QColor(110, 120, 130), 2, Qt::DashLine));
    p.drawLine(o, ray(0, 530));
    p.setPen(QPen(kEdge, 1.6));
    p.drawLine(o, ray(chordDeg, 560));
    // the wing section sits on the chord line beyond the arcs, flying to the right
    const Aerofoil af{0.04, 0.4, 0.13};
    p.save();
    p.translate(ray(chordDeg, 550));
    p.rotate(-chordDeg);
    p.scale(-180, -180);
    p.setPen(QPen(kEdge, 2.2 / 180));
    p.setBrush(kMetal);
    p.drawPath(af.outline());
    p.restore();
    // flight path, with its arrow
    p.setPen(QPen(kPlotBlue, 3));
    const double pathLen = 520;
    const QPointF end = ray(pathDeg, pathLen);
    p.drawLine(o, end);
    const QPointF u = (end - o) / pathLen, n(-u.y(), u.x());
    QPolygonF head;
    head << end + u * 6 << end - u * 16 + n * 8 << end - u * 16 - n * 8;
    p.setPen(Qt::NoPen);
    p.setBrush(kPlotBlue);
    p.drawPolygon(head);
    // arcs; Qt counts counter-clockwise from three o'clock, as these angles do
    auto angle = [&](double r, double a0, double a1, double at, const char* label, QPointF disc) {
        p.setPen(QPen(kEdge, 2));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(o.x() - r, o.y() - r, 2 * r, 2 * r), int(a0 * 16), int((a1 - a0) * 16));
        callout(p, disc, o + QPointF(std::cos(at * kPi / 180), -std::sin(at * kPi / 180)) * r, label);
    };
    angle(170, pathDeg, chordDeg, (pathDeg + chordDeg) / 2, "1", o + QPointF(130, -150));
    angle(250, 0, pathDeg, pathDeg / 2, "2", o + QPointF(280, 44));
    angle(340, 0, chordDeg, 16, "3", o + QPointF(300, -170));
}

// Top view of a right wing and its sections at the root (1) and at the tip (2).
void drawWashout(QPainter& p, QSizeF s) {
    p.fillRect(QRectF(QPointF(0, 0), s), QColor(232, 238, 244));
    // a rectangular wing, so only the setting of the sections differs
    const double rootX = 60, tipX = s.width() - 50, le = 34, chordTop = 56;
    p.setPen(QPen(kEdge, 2));
    p.setBrush(kMetal);
    p.drawRoundedRect(QRectF(rootX, le, tipX - rootX, chordTop), 6, 6);
    p.drawRect(QRectF(rootX - 34, 8, 34, 110));  // fuselage
    p.setPen(QPen(kPlotRed, 2, Qt::DashLine));
    p.drawLine(QPointF(rootX + 16, le - 10), QPointF(rootX + 16, le + chordTop + 10));
    p.drawLine(QPointF(tipX - 16, le - 10), QPointF(tipX - 16, le + chordTop + 10));
    callout(p, QPointF(rootX + 56, le + chordTop + 30), QPointF(rootX + 16, le + chordTop + 6), "1");
    callout(p, QPointF(tipX - 56, le + chordTop + 30), QPointF(tipX - 16, le + chordTop + 6), "2");
    // flight direction: up in the top view, to the left in the sections seen from the root
    p.save();
    p.translate(s.width() / 2 + 20, 18);
    p.rotate(90);
    forwardArrow(p, QPointF(0, 0));
    p.restore();
    const Aerofoil af{0.03, 0.4, 0.12};
    const double y = s.height() - 62;
    for (auto [x0, chord, deg, n] : {std::tuple{40.0, 220.0, 8.0, "1"}, std::tuple{340.0, 220.0, 1.5, "2"}}) {
        p.setPen(QPen(QColor(110, 120, 130), 1.6, Qt::DashLine));
        p.drawLine(QPointF(x0 - 14, y), QPointF(x0 + chord + 20, y));
        paintAerofoil(p, af, QPointF(x0, y), chord, deg, true);
        p.save();
        p.translate(x0, y);
        p.rotate(deg);
        p.setPen(QPen(kEdge, 1.4));
        p.drawLine(QPointF(0, 0), QPointF(chord, 0));
        p.restore();
        const double r = deg * kPi / 180;
        callout(p, QPointF(x0 + chord / 2, y - 58), QPointF(x0 + chord / 2 * std::cos(r), y + chord / 2 * std::sin(r) - 4), n);
    }
    p.save();
    p.translate(24, y + 36);
    forwardArrow(p, QPointF(0, 0));
    p.restore();
}

// Rear view of an aeroplane with its ailerons deflected.
void drawAileronsFromBehind(QPainter& p, QSizeF s) {
    p.fillRect(QRectF(QPointF(0, 0), s), QColor(225, 236, 246));
    const QPointF c(s.width() / 2, s.height() / 2 + 20);
    p.setPen(QPen(kEdge, 2));
    p.setBrush(kMetal);
    p.drawRoundedRect(QRectF(c.x() - 270, c.y() - 6, 540, 12), 5, 5);
    // ailerons: seen from behind, an up aileron shows above the wing, a down one below it
    p.setBrush(QColor(255, 140, 60));
    p.drawRect(QRectF(c.x() - 255, c.y() + 6, 120, 20));
    p.drawRect(QRectF(c.x() + 135, c.y() - 26, 120, 20));
    p.setBrush(kMetal);
    p.drawRoundedRect(QRectF(c.x() - 80, c.y() - 58, 160, 9), 3, 3);
    QPolygonF fin;
    fin << QPointF(c.x() - 5, c.y() - 52) << QPointF(c.x() - 4, c.y() - 120) << QPointF(c.x() + 4, c.y() - 120)
        << QPointF(c.x() + 5, c.y() - 52);
    p.drawPolygon(fin);
    p.drawEllipse(c + QPointF(0, -6), 30, 30);
    p.setBrush(QColor(60, 60, 60));
    p.drawEllipse(c + QPointF(0, -6), 6, 6);
    auto vertical = [&](QPointF from, double dy) {
        p.setPen(QPen(kEdge, 2.5));
        p.drawLine(from, from + QPointF(0, dy));
        QPolygonF h;
        const double sgn = dy > 0 ? 1 : -1;
        h << from + QPointF(0, dy + sgn * 10) << from + QPointF(-7, dy) << from + QPointF(7, dy);
        p.setPen(Qt::NoPen);
        p.setBrush(kEdge);
        p.drawPolygon(h);
    };
    vertical(QPointF(c.x() - 195, c.y() + 34), 34);
    vertical(QPointF(c.x() + 195, c.y() - 34), -34);
    plate(p, QPointF(c.x() - 195, c.y() - 42), "L", 16, kEdge);
    plate(p, QPointF(c.x() + 195, c.y() + 42), "R", 16, kEdge);
}

// Speed polar of a two-seat sailplane: sink against speed, with the tangents
// from the origin and from a climb of 2 m/s.
double sailplaneSink(double kmh) { return 0.675 + 0.00023148 * (kmh - 72) * (kmh - 72); }

void drawSpeedPolar(QPainter& p, QSizeF s) {
    p.fillRect(QRectF(QPointF(0, 0), s), kPaper);
    const Plot pl{QRectF(80, 52, s.width() - 110, s.height() - 110), 0, 180, -3.25, 2.5};
    plotGrid(p, pl, 10, 20, 0.25, 1, "km/h", "m/s", true);
    curve(p, pl, 64, 176, [](double v) { return QPointF(v, -sailplaneSink(v)); }, QPen(kPlotRed, 3.2));
    auto tangent = [&](double from, double v) {
        const double w = sailplaneSink(v), slope = (-w - from) / v;
        p.setPen(QPen(kPlotBlue, 2, Qt::DashLine));
        p.drawLine(pl.at(0, from), pl.at(180, from + slope * 180));
        p.setPen(QPen(kEdge, 1.2, Qt::DotLine));
        p.drawLine(pl.at(v, -w), pl.at(v, 0));
        p.drawLine(pl.at(v, -w), pl.at(0, -w));
        dot(p, pl.at(v, -w), kPlotBlue);
    };
    tangent(0, 90);
    tangent(2, std::sqrt(72.0 * 72 + (0.675 + 2) / 0.00023148));
    dot(p, pl.at(0, 2), kPlotBlue);
}

// Drag against speed: total, parasite and induced.
void drawDragCurves(QPainter& p, QSizeF s) {
    p.fillRect(QRectF(QPointF(0, 0), s), kPaper);
    const Plot pl{QRectF(70, 52, s.width() - 100, s.height() - 110), 0, 1.7, 0, 2.2};
    plotGrid(p, pl, 0.1, 0, 0.1, 0, "V", "D");
    const double a = 0.22, b = 0.5;
    curve(p, pl, 0.33, 1.65, [=](double v) { return QPointF(v, a / (v * v) + b * v * v); }, QPen(kEdge, 3.2));
    curve(p, pl, 0.2, 1.65, [=](double v) { return QPointF(v, b * v * v); }, QPen(kPlotRed, 3));
    curve(p, pl, 0.33, 1.65, [=](double v) { return QPointF(v, a / (v * v)); }, QPen(kPlotBlue, 3));
    callout(p, pl.at(1.2, 2.0), pl.at(1.45, a / (1.45 * 1.45) + b * 1.45 * 1.45), "1");
    // each callout where its curve runs clear of the others
    callout(p, pl.at(1.6, 0.55), pl.at(1.15, b * 1.15 * 1.15), "2");
    callout(p, pl.at(0.42, 0.45), pl.at(0.65, a / (0.65 * 0.65)), "3");
}

// ---------------------------------------------------------------- weather sections and charts

// An arrow showing where a front moves.
void movementArrow(QPainter& p, QPointF tail, double len) {
    p.setPen(QPen(kEdge, 5, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(tail, tail + QPointF(len - 16, 0));
    QPolygonF h;
    h << tail + QPointF(len + 4, 0) << tail + QPointF(len - 18, -13) << tail + QPointF(len - 18, 13);
    p.setPen(Qt::NoPen);
    p.setBrush(kEdge);
    p.drawPolygon(h);
}

QString degC(int t) { return QString::number(t) + QString::fromUtf8(" °C"); }

// Vertical sections through fronts moving to the right (east); kind 0 a cold
// front, 1 a warm front, 2 an occlusion whose air behind is the coldest.
void drawFrontSection(QPainter& p, QSizeF s, int kind) {
    const double w = s.width(), g = s.height() - 34;
    const QColor warm(252, 226, 196), cold(196, 220, 246), colder(170, 200, 238);
    p.fillRect(QRectF(QPointF(0, 0), s), warm);
    // the frontal surfaces; the air masses are filled up to them
    auto curve = [](QPointF from, QPointF c1, QPointF c2, QPointF to) {
        QPainterPath path(from);
        path.cubicTo(c1, c2, to);
        return path;
    };
    QPainterPath surface;
    p.setPen(Qt::NoPen);
    if (kind == 0) {
        surface = curve({380, g}, {392, g - 40}, {360, g - 110}, {290, g - 160});
        surface.cubicTo(220, g - 200, 100, g - 220, 0, g - 232);
        QPainterPath coldAir({0, g});
        coldAir.lineTo(380, g);  // connectPath would replace a lone move
        coldAir.connectPath(surface);
        coldAir.closeSubpath();
        p.setBrush(cold);
        p.drawPath(coldAir);
    } else if (kind == 1) {
        surface = curve({150, g}, {230, g - 30}, {420, g - 120}, {w, g - 210});
        QPainterPath coldAir = surface;
        coldAir.lineTo(w, g);
        coldAir.closeSubpath();
        p.setBrush(cold);
        p.drawPath(coldAir);
    } else {
        // the colder air behind lifts the cold air ahead, and the warm air above both, off the ground
        const QPainterPath low = curve({330, g}, {332, g - 30}, {312, g - 70}, {282, g - 104});
        const QPainterPath high = curve({282, g - 104}, {220, g - 150}, {100, g - 180}, {0, g - 190});
        const QPainterPath ahead = curve({282, g - 104}, {400, g - 140}, {560, g - 190}, {w, g - 214});
        QPainterPath coolAir({330, g});
        coolAir.lineTo(w, g);
        coolAir.connectPath(ahead.toReversed());
        coolAir.connectPath(low.toReversed());
        coolAir.closeSubpath();
        p.setBrush(cold);
        p.drawPath(coolAir);
        QPainterPath coldAir({0, g});
        coldAir.lineTo(330, g);
        coldAir.connectPath(low);
        coldAir.connectPath(high);
        coldAir.closeSubpath();
        p.setBrush(colder);
        p.drawPath(coldAir);
        surface = low;
        surface.connectPath(high);
        surface.addPath(ahead);
    }
    // clouds along the fronts
    auto sheet = [&](QPolygonF poly, const QColor& col) {
        QPainterPath path;
        path.addPolygon(poly);
        path.closeSubpath();
        p.setPen(QPen(col, 14, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));  // soft, rounded edges
        p.setBrush(col);
        p.drawPath(path);
    };
    if (kind == 0) {
        // a towering cloud over the head of the cold air, an anvil leaning ahead
        QPainterPath cb;
        cb.setFillRule(Qt::WindingFill);
        cb.addRect(QRectF(330, g - 230, 90, 190));
        for (int i = 0; i < 6; ++i) {
            cb.addEllipse(QPointF(332 + (i % 2) * 4, g - 60 - i * 32), 28, 24);
            cb.addEllipse(QPointF(420 - (i % 2) * 4, g - 60 - i * 32), 28, 24);
        }
        QPainterPath anvil;
        anvil.moveTo(300, g - 236);
        anvil.quadTo(420, g - 268, 560, g - 258);
        anvil.lineTo(540, g - 244);
        anvil.quadTo(470, g - 236, 430, g - 222);
        anvil.lineTo(320, g - 222);
        anvil.closeSubpath();
        cb.addPath(anvil);
        QLinearGradient tg(0, g - 260, 0, g - 40);
        tg.setColorAt(0, QColor(250, 250, 252));
        tg.setColorAt(1, QColor(95, 100, 110));
        p.setPen(Qt::NoPen);
        p.setBrush(tg);
        p.drawPath(cb);
        rainShaft(p, QRectF(334, g - 36, 80, 34), QColor(60, 80, 120, 220));
        cumulusShape(p, QPointF(150, g - 120), 70, 44, QColor(255, 255, 255), QColor(170, 175, 185));
        cumulusShape(p, QPointF(250, g - 110), 50, 34, QColor(255, 255, 255), QColor(170, 175, 185));
        plate(p, QPointF(110, g - 40), degC(8), 20, kEdge);
        plate(p, QPointF(560, g - 60), degC(16), 20, kEdge);
    } else if (kind == 1) {
        // the warm air glides up the cold wedge: Ns near the ground front, As, Cs, Ci far ahead
        sheet(QPolygonF() << QPointF(170, g - 16) << QPointF(300, g - 70) << QPointF(310, g - 200) << QPointF(150, g - 190)
                          << QPointF(120, g - 60),
              QColor(120, 125, 135));
        rainShaft(p, QRectF(176, g - 20, 120, 18), QColor(60, 80, 120, 220));
        sheet(QPolygonF() << QPointF(300, g - 78) << QPointF(450, g - 140) << QPointF(460, g - 200) << QPointF(300, g - 200),
              QColor(175, 180, 190));
        sheet(QPolygonF() << QPointF(450, g - 148) << QPointF(560, g - 186) << QPointF(560, g - 212) << QPointF(450, g - 206),
              QColor(232, 235, 240));
        p.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        for (int i = 0; i < 4; ++i) {
            const double x = 572 + i * 16, y = g - 222 - (i % 2) * 8;
            QPainterPath f;
            f.moveTo(x, y);
            f.cubicTo(x + 6, y - 2, x + 10, y - 6, x + 12, y - 14);
            p.drawPath(f);
        }
        plate(p, QPointF(80, g - 120), degC(14), 20, kEdge);
        plate(p, QPointF(470, g - 50), degC(6), 20, kEdge);
        // the place the front is coming to
        p.setPen(QPen(kEdge, 2));
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(590, g + 1), 6, 6);
        callout(p, QPointF(590, g - 90), QPointF(590, g - 6), "1");
    } else {
        sheet(QPolygonF() << QPointF(250, g - 30) << QPointF(360, g - 40) << QPointF(430, g - 160) << QPointF(460, g - 230)
                          << QPointF(250, g - 236) << QPointF(220, g - 130),
              QColor(120, 125, 135));
        sheet(QPolygonF() << QPointF(430, g - 166) << QPointF(560, g - 200) << QPointF(570, g - 236) << QPointF(450, g - 236),
              QColor(190, 194, 202));
        rainShaft(p, QRectF(256, g - 30, 100, 28), QColor(60, 80, 120, 220));
        plate(p, QPointF(100, g - 60), degC(2), 20, kEdge);
        plate(p, QPointF(540, g - 60), degC(6), 20, kEdge);
        plate(p, QPointF(120, g - 236), degC(12), 20, kEdge);
    }
    // the frontal surfaces, drawn through the clouds
    p.setPen(QPen(QColor(30, 50, 100), 2.6));
    p.setBrush(Qt::NoBrush);
    p.drawPath(surface);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(110, 140, 90));
    p.drawRect(QRectF(0, g, w, s.height() - g));
    movementArrow(p, QPointF(w - 120, 24), 90);
}

// Surface pressure chart excerpt around a low; isobars every 5 hPa.
void drawSurfaceChart(QPainter& p, QSizeF s) {
    p.fillRect(QRectF(QPointF(0, 0), s), QColor(244, 241, 228));
    // a coast in the north-west, the sea beyond it
    QPainterPath sea;
    sea.moveTo(0, 0);
    sea.lineTo(200, 0);
    sea.cubicTo(170, 30, 100, 40, 70, 90);
    sea.cubicTo(50, 130, 20, 140, 0, 160);
    sea.closeSubpath();
    p.setPen(QPen(QColor(90, 140, 190), 1.5));
    p.setBrush(QColor(200, 222, 240));
    p.drawPath(sea);
    p.setPen(QPen(QColor(200, 200, 190), 1));
    for (double x = 100; x < s.width(); x += 150) p.drawLine(QPointF(x, 0), QPointF(x + 20, s.height()));
    for (double y = 90; y < s.height(); y += 110) p.drawLine(QPointF(0, y), QPointF(s.width(), y - 10));
    const QPointF c(250, 160);
    for (int k = 0; k < 5; ++k) {
        // the rings crowd on the west side: the gradient is steepest there
        const QPointF ck = c + QPointF(30 * k, 0);
        const double rx = 40 + 46 * k, ry = 24 + 26 * k;
        p.setPen(QPen(QColor(30, 30, 30), 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(ck, rx, ry);
        plate(p, ck + QPointF(rx * 0.72, -ry * 0.69), QString::number(1000 + 5 * k), 15, kEdge, QColor(244, 241, 228));
    }
    text(p, c + QPointF(-10, -2), "L", 34, kPlotRed);
    auto place = [&](QPointF at, const char* n, QPointF disc) {
        callout(p, at + disc, at, n);
        p.setPen(QPen(kEdge, 2));
        p.setBrush(Qt::white);
        p.drawEllipse(at, 5, 5);
    };
    place(QPointF(340, 275), "1", QPointF(-60, 20));  // south of the centre
    place(QPointF(556, 160), "2", QPointF(40, 60));   // east, isobars far apart
    place(QPointF(170, 160), "3", QPointF(-60, 70));  // west, isobars close together
    place(QPointF(370, 46), "4", QPointF(-70, 0));    // north
    northArrow(p, QPointF(s.width() - 34, 50));
    p.fillRect(QRectF(s.width() - 48, 70, 28, 18), QColor(244, 241, 228));
    text(p, QPointF(s.width() - 34, 80), "N", 14, kEdge);
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(1, 1, s.width() - 2, s.height() - 2));
}

// A surface station as plotted on a weather chart: 6/8 cover, wind 160/25,
// temperature 14, dew point 6, pressure 1013.2 hPa.
void drawStationModel(QPainter& p, QSizeF s) {
    p.fillRect(QRectF(QPointF(0, 0), s), QColor(244, 241, 228));
    const QPointF c(s.width() / 2 - 10, s.height() / 2 - 24);
    const double r = 20, windFrom = 160;
    // the shaft points where the wind comes from; the feathers sit on its clockwise side
    const QPointF tip = polar(c, r + 80, windFrom);
    p.setPen(QPen(kEdge, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(polar(c, r, windFrom), tip);
    for (int i = 0; i < 3; ++i) {
        const QPointF root = polar(c, r + 80 - i * 13, windFrom);
        const double len = i < 2 ? 38 : 20;
        p.drawLine(root, polar(root, len, windFrom + 62));
    }
    p.setPen(QPen(kEdge, 2.5));
    p.setBrush(Qt::white);
    p.drawEllipse(c, r, r);
    // six eighths: three quarters filled, the lower left quarter open
    p.setPen(Qt::NoPen);
    p.setBrush(kEdge);
    p.drawPie(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), 180 * 16, -270 * 16);
    p.setPen(QPen(kEdge, 2.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r, r);
    text(p, c + QPointF(-52, -30), "14", 22, kEdge);
    text(p, c + QPointF(-52, 34), "6", 22, kEdge);
    text(p, c + QPointF(58, -30), "132", 22, kEdge);
    northArrow(p, QPointF(s.width() - 34, 50));
    p.fillRect(QRectF(s.width() - 48, 70, 28, 18), QColor(244, 241, 228));
    text(p, QPointF(s.width() - 34, 80), "N", 14, kEdge);
}

// Temperature (solid) and dew point (dashed) over height, on a grid with the
// dry adiabats (3 °C per 1000 ft) as thin lines.
void drawSounding(QPainter& p, QSizeF s) {
    p.fillRect(QRectF(QPointF(0, 0), s), kPaper);
    const Plot pl{QRectF(80, 52, s.width() - 110, s.height() - 110), -20, 25, 0, 10};
    plotGrid(p, pl, 5, 10, 1, 2, QString::fromUtf8("°C"), "1000 FT");
    p.save();
    p.setClipRect(pl.area);
    p.setPen(QPen(QColor(190, 150, 90), 1.1));
    for (double t0 = -20; t0 <= 60; t0 += 10) p.drawLine(pl.at(t0, 0), pl.at(t0 - 30, 10));
    p.restore();
    auto profile = [&](std::vector<QPointF> pts, const QPen& pen) {
        QPainterPath path;
        for (std::size_t i = 0; i < pts.size(); ++i) {
            const QPointF d = pl.at(pts[i].x(), pts[i].y());
            if (i == 0) path.moveTo(d);
            else path.lineTo(d);
        }
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    };
    profile({{20, 0}, {17, 1}, {8, 4}, {2.5, 6}, {9, 7}, {3, 10}}, QPen(kPlotRed, 3.4));
    profile({{10, 0}, {9.2, 1.6}, {7, 4}, {0.5, 6}, {-12, 7}, {-18, 10}}, QPen(kPlotBlue, 3.4, Qt::DashLine));
    plate(p, pl.at(12, 8.7), "T", 18, kPlotRed);
    plate(p, pl.at(-14.5, 8.7), "Td", 18, kPlotBlue);
}

// A ridge with the air coming from the left: cloud and rain on the windward
// side, the föhn wall over the crest, lenticulars in the lee.
void drawFoehn(QPainter& p, QSizeF s) {
    const double g = s.height() - 26;
    auto y = [&](double m) { return g - m / 3500 * (g - 30); };
    QLinearGradient sky(0, 0, 0, s.height());
    sky.setColorAt(0, QColor(60, 125, 210));
    sky.setColorAt(1, QColor(180, 210, 240));
    p.fillRect(QRectF(QPointF(0, 0), s), sky);
    QPainterPath ridge;
    ridge.moveTo(0, s.height());
    ridge.lineTo(0, y(500));
    ridge.lineTo(120, y(500));
    ridge.cubicTo(200, y(900), 260, y(2300), 330, y(3000));
    ridge.cubicTo(400, y(2300), 460, y(900), 540, y(500));
    ridge.lineTo(s.width(), y(500));
    ridge.lineTo(s.width(), s.height());
    ridge.closeSubpath();
    // the windward cloud from its base up over the crest, ending in the föhn wall
    QPainterPath cloud;
    cloud.moveTo(0, y(1500));
    cloud.lineTo(240, y(1500));
    cloud.lineTo(330, y(3000));
    cloud.cubicTo(350, y(2900), 362, y(2800), 368, y(2850));
    cloud.cubicTo(380, y(3100), 370, y(3350), 330, y(3420));
    cloud.cubicTo(250, y(3480), 120, y(3400), 0, y(3440));
    cloud.closeSubpath();
    QLinearGradient cg(0, y(3450), 0, y(1500));
    cg.setColorAt(0, QColor(235, 237, 241));
    cg.setColorAt(1, QColor(150, 155, 165));
    p.setPen(Qt::NoPen);
    p.setBrush(cg);
    p.drawPath(cloud);
    rainShaft(p, QRectF(40, y(1450), 190, y(500) - y(1450) - 4), QColor(70, 90, 130, 200));
    p.setBrush(QColor(110, 130, 90));
    p.drawPath(ridge);
    // lenticulars in the lee
    p.setBrush(QColor(250, 250, 252));
    p.drawEllipse(QPointF(470, y(3300)), 42, 8);
    p.drawEllipse(QPointF(575, y(3150)), 40, 7);
    // wind
    p.setPen(QPen(QColor(20, 40, 90), 3, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    QPainterPath flow;
    flow.moveTo(20, y(900));
    flow.cubicTo(180, y(1000), 250, y(3300), 340, y(3350));
    flow.cubicTo(430, y(3300), 470, y(900), 590, y(800));
    p.drawPath(flow);
    QPolygonF head;
    const QPointF e(600, y(800) + 1);
    head << e + QPointF(8, 0) << e + QPointF(-10, -9) << e + QPointF(-8, 9);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(20, 40, 90));
    p.drawPolygon(head);
    // heights and the two places
    for (double m : {500.0, 1500.0, 3000.0}) {
        p.setPen(QPen(QColor(255, 255, 255, 220), 1.2, Qt::DashLine));
        p.drawLine(QPointF(0, y(m)), QPointF(m == 3000 ? 330 : m == 1500 ? 250 : 120, y(m)));
        // the lee place lies as high as the windward one
        if (m == 500) p.drawLine(QPointF(540, y(m)), QPointF(s.width(), y(m)));
        plate(p, QPointF(50, y(m) - 15), QString::number(int(m)) + " m", 16, kEdge);
    }
    plate(p, QPointF(110, y(500) + 14), degC(12), 18, kEdge);
    plate(p, QPointF(600, y(500) + 14), "?", 18, kEdge);
    for (double x : {90.0, 600.0}) {
        p.setPen(QPen(kEdge, 2));
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(x, y(500)), 5, 5);
    }
}

// Moderate icing: a bowl with two strokes (one is light, three severe);
// moderate turbulence: one roof (two stacked are severe).
void icingSymbol(QPainter& p, QPointF c) {
    p.setPen(QPen(kPlotRed, 3.4, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(c.x() - 20, c.y() - 26, 40, 40), 180 * 16, 180 * 16);
    for (double x : {-7.0, 7.0}) p.drawLine(c + QPointF(x, 12), c + QPointF(x, -22));
}

void turbulenceSymbol(QPainter& p, QPointF c) {
    p.setPen(QPen(kPlotRed, 3.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF() << c + QPointF(-28, 10) << c + QPointF(-14, 10) << c + QPointF(0, -14)
                               << c + QPointF(14, 10) << c + QPointF(28, 10));
}

// Significant weather chart excerpt of the invented region: a cloud area with
// its layer, icing and turbulence with their layers (top/base in 100 ft AMSL),
// the freezing level and a cold front.
void drawSigwx(QPainter& p, QSizeF s) {
    p.fillRect(QRectF(QPointF(0, 0), s), QColor(246, 244, 236));
    p.setPen(QPen(QColor(150, 150, 140), 1.2));
    QPainterPath border;  // a border of the region
    border.moveTo(0, 292);
    border.cubicTo(120, 276, 180, 312, 300, 300);
    border.cubicTo(420, 288, 480, 314, s.width(), 300);
    p.setPen(QPen(QColor(150, 150, 140), 1.4, Qt::DashDotLine));
    p.drawPath(border);
    // scalloped area
    QPainterPath area;
    const QPointF ac(260, 150);
    const double ax = 210, ay = 104;
    for (int i = 0; i <= 36; ++i) {
        const double a = i * 2 * kPi / 36;
        const QPointF pt(ac.x() + ax * std::cos(a), ac.y() + ay * std::sin(a));
        if (i == 0) area.moveTo(pt);
        else {
            const double am = (i - 0.5) * 2 * kPi / 36;
            const QPointF mid(ac.x() + (ax + 14) * std::cos(am), ac.y() + (ay + 14) * std::sin(am));
            area.quadTo(mid, pt);
        }
    }
    p.setPen(QPen(kPlotRed, 2.2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(area);
    plate(p, ac + QPointF(0, -62), "BKN SC", 19, kEdge);
    plate(p, ac + QPointF(0, -32), "070/025", 19, kEdge);
    icingSymbol(p, ac + QPointF(-100, 22));
    plate(p, ac + QPointF(-100, 60), "060/040", 19, kEdge);
    turbulenceSymbol(p, ac + QPointF(100, 22));
    plate(p, ac + QPointF(100, 60), "080/030", 19, kEdge);
    callout(p, ac + QPointF(-166, -22), ac + QPointF(-124, 12), "1");
    callout(p, ac + QPointF(166, -26), ac + QPointF(130, 28), "2");
    // the freezing level
    p.setPen(QPen(kEdge, 1.4));
    p.setBrush(Qt::white);
    const QRectF fz(s.width() - 170, 14, 156, 36);
    p.drawRect(fz);
    p.setFont(font(19));
    p.setPen(kEdge);
    p.drawText(fz, Qt::AlignCenter, QString::fromUtf8("0°C: 040"));
    // a cold front moving east
    QPainterPath front;
    front.moveTo(500, s.height());
    front.cubicTo(510, 260, 530, 170, 590, 70);
    p.setPen(QPen(kPlotBlue, 3));
    p.setBrush(Qt::NoBrush);
    p.drawPath(front);
    p.setPen(Qt::NoPen);
    p.setBrush(kPlotBlue);
    for (double t = 0.1; t < 0.95; t += 0.2) {
        const QPointF a = front.pointAtPercent(t), b = front.pointAtPercent(t + 0.06);
        const QPointF d = b - a, n(d.y(), -d.x());
        const QPointF m = (a + b) / 2 + n / std::hypot(n.x(), n.y()) * -14;
        QPolygonF tri;
        tri << a << b << m;
        p.drawPolygon(tri);
    }
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(1, 1, s.width() - 2, s.height() - 2));
}

// ---------------------------------------------------------------- the list

struct Picture {
    const char* name;
    QSize size;  // logical units
    std::function<void(QPainter&, QSizeF)> draw;
};

std::vector<Picture> pictures() {
    const QSize dial(400, 300), wide(600, 300), chart(600, 270);
    const std::vector<SpeedArc> powered = {{50, 90, Qt::white, 9}, {55, 130, QColor(40, 190, 70), 0},
                                           {130, 165, QColor(250, 210, 0), 0}};
    auto asi = [=](double reading) {
        return [=](QPainter& p, QSizeF s) {
            drawAsi(p, s, Asi{"KT", 40, 200, 5, 20, powered, 165, 0, reading});
        };
    };
    const std::vector<SpeedArc> glider = {{70, 180, QColor(40, 190, 70), 0}, {180, 250, QColor(250, 210, 0), 0}};
    std::vector<Picture> v = {
        {"asi-kt-100", dial, asi(100)},
        {"asi-kt-145", dial, asi(145)},
        {"asi-glider-kmh", dial,
         [=](QPainter& p, QSizeF s) { drawAsi(p, s, Asi{"km/h", 50, 300, 5, 50, glider, 250, 95, 120}); }},
        {"alt-3450", dial, [](QPainter& p, QSizeF s) { drawAltimeter(p, s, 3450, 1013); }},
        {"alt-10450", dial, [](QPainter& p, QSizeF s) { drawAltimeter(p, s, 10450, 1013); }},
        {"alt-6500-std", dial, [](QPainter& p, QSizeF s) { drawAltimeter(p, s, 6500, 1013); }},
        {"alt-1800-std", dial, [](QPainter& p, QSizeF s) { drawAltimeter(p, s, 1800, 1013); }},
        {"ai-climb-right", dial, [](QPainter& p, QSizeF s) { drawAttitude(p, s, 10, 20); }},
        {"ai-descent-left", dial, [](QPainter& p, QSizeF s) { drawAttitude(p, s, -7, -20); }},
        {"ai-bank-left-30", dial, [](QPainter& p, QSizeF s) { drawAttitude(p, s, 0, -30); }},
        {"tc-left-slip", dial, [](QPainter& p, QSizeF s) { drawTurnCoordinator(p, s, -1, -0.7); }},
        {"tc-right-skid", dial, [](QPainter& p, QSizeF s) { drawTurnCoordinator(p, s, 1, -0.7); }},
        {"tc-right-rate1", dial, [](QPainter& p, QSizeF s) { drawTurnCoordinator(p, s, 1, 0); }},
        {"vario-ms-up25", dial, [](QPainter& p, QSizeF s) { drawVario(p, s, true, 2.5); }},
        {"vario-ms-down15", dial, [](QPainter& p, QSizeF s) { drawVario(p, s, true, -1.5); }},
        {"vsi-fpm-down7", dial, [](QPainter& p, QSizeF s) { drawVario(p, s, false, -7); }},
        {"compass-250", wide, [](QPainter& p, QSizeF s) { drawCompass(p, s, 250); }},
        {"compass-020", wide, [](QPainter& p, QSizeF s) { drawCompass(p, s, 20); }},
        {"vor-090-to-0", dial, [](QPainter& p, QSizeF s) { drawVor(p, s, 90, 0, true); }},
        {"vor-030-fr-r2", dial, [](QPainter& p, QSizeF s) { drawVor(p, s, 30, 2, false); }},
        {"vor-180-to-l3", dial, [](QPainter& p, QSizeF s) { drawVor(p, s, 180, -3, true); }},
        {"vor-315-fr-0", dial, [](QPainter& p, QSizeF s) { drawVor(p, s, 315, 0, false); }},
        {"vor-240-to-r5", dial, [](QPainter& p, QSizeF s) { drawVor(p, s, 240, 5.5, true); }},
        {"adf-045", dial, [](QPainter& p, QSizeF s) { drawBearing(p, s, false, 0, 45); }},
        {"adf-210", dial, [](QPainter& p, QSizeF s) { drawBearing(p, s, false, 0, 210); }},
        {"rmi-060-330", dial, [](QPainter& p, QSizeF s) { drawBearing(p, s, true, 60, 330); }},
        {"rmi-300-030", dial, [](QPainter& p, QSizeF s) { drawBearing(p, s, true, 300, 30); }},
        // the chart sheet: the western part, the eastern part and the whole
        {"chart-north", chart, [](QPainter& p, QSizeF s) { drawChart(p, s, QPointF(3, 0), 22); }},
        {"chart-south", chart, [](QPainter& p, QSizeF s) { drawChart(p, s, QPointF(1.5, 11), 22); }},
        {"chart-east", chart, [](QPainter& p, QSizeF s) { drawChart(p, s, QPointF(22, 4), 22); }},
        {"chart-sheet", QSize(600, 330), [](QPainter& p, QSizeF s) { drawChart(p, s, QPointF(0, 0), 12, QPointF(16, 36)); }},
        // the route XAMB - XARN in a strip as wide as the round's card
        {"chart-route", QSize(620, 200), [](QPainter& p, QSizeF s) { drawChart(p, s, QPointF(4, 12), 14, QPointF(262, 41)); }},
        {"ground-two-diagonals", dial, [](QPainter& p, QSizeF s) { grassSquare(p, s); redSquare(p, QPointF(s.width() / 2, s.height() / 2), 2); }},
        {"ground-one-diagonal", dial, [](QPainter& p, QSizeF s) { grassSquare(p, s); redSquare(p, QPointF(s.width() / 2, s.height() / 2), 1); }},
        {"ground-dumbbell", dial, [](QPainter& p, QSizeF s) { grassSquare(p, s); dumbbell(p, QPointF(s.width() / 2, s.height() / 2), false); }},
        {"ground-dumbbell-stripes", dial, [](QPainter& p, QSizeF s) { grassSquare(p, s); dumbbell(p, QPointF(s.width() / 2, s.height() / 2), true); }},
        {"ground-double-cross", dial, [](QPainter& p, QSizeF s) { grassSquare(p, s); doubleCross(p, QPointF(s.width() / 2, s.height() / 2)); }},
        {"ground-landing-t", dial, [](QPainter& p, QSizeF s) {
             grassSquare(p, s);
             landingT(p, QPointF(s.width() / 2, s.height() / 2 + 6), 270);
             northArrow(p, QPointF(40, 50));
         }},
        {"ground-c-board", dial, [](QPainter& p, QSizeF s) { reportingC(p, s); }},
        {"ground-right-arrow", dial, [](QPainter& p, QSizeF s) { grassSquare(p, s); rightHandArrow(p, QPointF(s.width() / 2, s.height() / 2 + 30)); }},
    };
    const QColor green(40, 230, 90), red(240, 40, 40), white(250, 250, 250);
    struct Light { const char* name; QColor col; bool flash, air; };
    const Light lights[] = {{"light-air-green-flash", green, true, true}, {"light-air-red-steady", red, false, true},
                            {"light-air-red-flash", red, true, true},     {"light-air-white-flash", white, true, true},
                            {"light-ground-green-flash", green, true, false}, {"light-ground-white-flash", white, true, false},
                            {"light-ground-red-steady", red, false, false}};
    for (const auto& l : lights)
        v.push_back({l.name, wide, [l](QPainter& p, QSizeF s) { drawLightSignal(p, s, l.col, l.flash, l.air); }});
    struct Cloud { const char* name; Genus g; };
    const Cloud clouds[] = {{"cloud-ci", Genus::Ci}, {"cloud-cc", Genus::Cc}, {"cloud-cs", Genus::Cs}, {"cloud-ac", Genus::Ac},
                            {"cloud-as", Genus::As}, {"cloud-ns", Genus::Ns}, {"cloud-sc", Genus::Sc}, {"cloud-st", Genus::St},
                            {"cloud-cu", Genus::Cu}, {"cloud-cb", Genus::Cb}};
    for (const auto& c : clouds) v.push_back({c.name, wide, [c](QPainter& p, QSizeF s) { drawCloud(p, s, c.g); }});
    const std::vector<Picture> parts = {
        {"parts-planform", QSize(600, 440), [](QPainter& p, QSizeF s) { drawPlanform(p, s, false); }},
        {"parts-stick-left", QSize(600, 440), [](QPainter& p, QSizeF s) { drawPlanform(p, s, true); }},
        {"flap-split", wide, [](QPainter& p, QSizeF s) { drawFlapSection(p, s, 1, false); }},
        {"flap-fowler", wide, [](QPainter& p, QSizeF s) { drawFlapSection(p, s, 3, false); }},
        {"flap-plain", wide, [](QPainter& p, QSizeF s) { drawFlapSection(p, s, 0, false); }},
        {"wing-slat", wide, [](QPainter& p, QSizeF s) { drawFlapSection(p, s, 0, true); }},
        {"trim-tab-up", wide, [](QPainter& p, QSizeF s) { drawTrimTab(p, s, 20); }},
        {"prop-blade-section", wide, [](QPainter& p, QSizeF s) { drawBladeSection(p, s); }},
        {"balloon-parts", QSize(500, 500), [](QPainter& p, QSizeF s) { drawBalloon(p, s); }},
        {"balloon-burner", QSize(500, 360), [](QPainter& p, QSizeF s) { drawBurner(p, s); }},
        {"glider-handles", QSize(650, 340), [](QPainter& p, QSizeF s) { drawGliderHandles(p, s); }},
        {"glider-hooks", QSize(680, 300), [](QPainter& p, QSizeF s) { gliderSide(p, s, true, false); }},
        {"glider-te-probe", QSize(680, 300), [](QPainter& p, QSizeF s) { gliderSide(p, s, false, true); }},
        {"glider-airbrakes", wide, [](QPainter& p, QSizeF s) { drawGliderWing(p, s); }},
        {"flap-slotted", wide, [](QPainter& p, QSizeF s) { drawFlapSection(p, s, 2, false); }},
        {"pof-aerofoil-parts", wide, [](QPainter& p, QSizeF s) { drawAerofoilParts(p, s); }},
        {"pof-flight-angles", QSize(640, 320), [](QPainter& p, QSizeF s) { drawFlightAngles(p, s); }},
        {"pof-washout", QSize(640, 320), [](QPainter& p, QSizeF s) { drawWashout(p, s); }},
        {"pof-ailerons-rear", wide, [](QPainter& p, QSizeF s) { drawAileronsFromBehind(p, s); }},
        {"pof-turn-45", QSize(640, 320), [](QPainter& p, QSizeF s) { drawTurnForces(p, s, 45, 52); }},
    };
    v.insert(v.end(), parts.begin(), parts.end());
    // as wide as the round's card shows them (2:1), so their text stays readable
    const QSize plot(640, 320), section(640, 320);
    const std::vector<Picture> diagrams = {
        {"pof-lift-curve", plot, [](QPainter& p, QSizeF s) { drawLiftCurve(p, s); }},
        {"pof-lift-drag-polar", plot, [](QPainter& p, QSizeF s) { drawLiftDragPolar(p, s); }},
        {"pof-speed-polar", plot, [](QPainter& p, QSizeF s) { drawSpeedPolar(p, s); }},
        {"pof-drag-curves", plot, [](QPainter& p, QSizeF s) { drawDragCurves(p, s); }},
        {"met-front-cold", section, [](QPainter& p, QSizeF s) { drawFrontSection(p, s, 0); }},
        {"met-front-warm", section, [](QPainter& p, QSizeF s) { drawFrontSection(p, s, 1); }},
        {"met-front-occlusion", section, [](QPainter& p, QSizeF s) { drawFrontSection(p, s, 2); }},
        {"met-surface-chart", section, [](QPainter& p, QSizeF s) { drawSurfaceChart(p, s); }},
        {"met-station", QSize(480, 240), [](QPainter& p, QSizeF s) { drawStationModel(p, s); }},
        {"met-sounding", plot, [](QPainter& p, QSizeF s) { drawSounding(p, s); }},
        {"met-foehn", section, [](QPainter& p, QSizeF s) { drawFoehn(p, s); }},
        {"met-sigwx", section, [](QPainter& p, QSizeF s) { drawSigwx(p, s); }},
    };
    v.insert(v.end(), diagrams.begin(), diagrams.end());
    return v;
}

QImage render(const Picture& pic) {
    QImage img(pic.size * kScale, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(kScale, kScale);
    pic.draw(p, QSizeF(pic.size));
    p.end();
    return img;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <picture folder> [contact sheet .png]\n", argv[0]);
        return 2;
    }
    // Our own font files, so the output does not depend on the fonts installed.
    const QString fonts = QStringLiteral(BREVANTO_RESOURCE_DIR "/fonts/");
    for (const char* f : {"IBMPlexMono-SemiBold.ttf", "IBMPlexMono-Regular.ttf"}) {
        const int id = QFontDatabase::addApplicationFont(fonts + f);
        if (id < 0) {
            std::fprintf(stderr, "cannot load font %s%s\n", qPrintable(fonts), f);
            return 1;
        }
        gFont = QFontDatabase::applicationFontFamilies(id).value(0, gFont);
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(dir);
    const auto list = pictures();
    std::vector<QImage> shown;
    for (const auto& pic : list) {
        const QImage img = render(pic);
        const QString path = dir + "/" + pic.name + ".png";
        QImageWriter wr(path, "png");
        wr.setQuality(0);  // for PNG: the strongest compression
        if (!wr.write(img)) {
            std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path), qPrintable(wr.errorString()));
            return 1;
        }
        if (argc > 2) shown.push_back(img);
    }
    if (argc > 2) {
        const int cols = 6, cw = 400, ch = 300;
        QImage sheet(cols * cw, int((shown.size() + cols - 1) / cols) * ch, QImage::Format_RGB32);
        sheet.fill(Qt::white);
        QPainter p(&sheet);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const QSizeF sz = QSizeF(shown[i].size()).scaled(QSizeF(cw - 6, ch - 6), Qt::KeepAspectRatio);
            p.drawImage(QRectF(QPointF(int(i % cols) * cw, int(i / cols) * ch), sz), shown[i]);
        }
        p.end();
        sheet.save(QString::fromLocal8Bit(argv[2]));
    }
    std::printf("%zu pictures written under %s\n", list.size(), argv[1]);
    return 0;
}
