// Renders the pictures of the topic articles from our own vector scenes:
// one thumbnail per entry of topics-index.json (TopicThumbs/<slug>.webp) and
// one stage picture per subject (SubjectArt/<storageId>.webp).
//   brevanto-topic-art <resources folder> [contact sheet .png]
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "app/design/Theme.h"
#include "app/scenes/AircraftScenes.h"
#include "app/scenes/AirportBuildings.h"
#include "app/scenes/DrifterAircraft.h"
#include "core/design/BrandTokens.h"
#include "core/domain/Subject.h"

using namespace brevanto::app;
using palomir::trainer::design::BrandTokens;
using palomir::trainer::domain::Subject;

namespace {

// A small deterministic generator, so every run gives the same pictures.
struct Rng {
    // Must never be zero: shifts and xors turn zero into zero, and next() would then return 0 for
    // good. seedOf() takes care of that.
    std::uint64_t s;
    double next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        // The remainder runs from 0 to 1000002, so the result is at least 0 and below 1. Callers
        // rely on the open upper end when they turn it into an index.
        return double(s % 1000003) / 1000003.0;
    }
};

// Folds the UTF-16 units in one after the other by xor and multiply, so order counts as well as
// content. The product wraps at 64 bits, which is well defined for unsigned values.
std::uint64_t seedOf(const QString& text) {
    std::uint64_t h = 1469598103934665603ULL;
    for (QChar c : text) h = (h ^ c.unicode()) * 1099511628211ULL;
    // Setting the lowest bit keeps the seed from being zero, which Rng could not leave again.
    return h | 1;
}

QColor mix(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t), float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}
// Works on its own copy, so the palette colour passed in stays as it is. The new alpha replaces
// the old one and is not multiplied with it.
QColor alpha(QColor c, double a) {
    c.setAlphaF(float(a));
    return c;
}

// The brand colours of one subject as QColor, plus the key that building() compares with its known
// kinds.
struct Palette {
    QColor ink, paper, accent, glow, mist;
    std::string building;
};
Palette paletteOf(Subject s) {
    // Filled by position, so the order here must follow the order of the fields in Palette.
    const auto p = BrandTokens::paletteFor(s);
    return {Color(p.ink), Color(p.paper), Color(p.accent), Color(p.glow), Color(p.mist), p.building};
}

// Everything scales from w. For w = 100, h is 32: the flat base is a pill 22.4 high, and the puffs
// rise to 38.4 above c while the base ends 11.2 below it. So c lies near the bottom of the cloud,
// not in its middle.
void cloud(QPainter& p, QPointF c, double w, const QColor& col) {
    QPainterPath path;
    const double h = w * 0.32;
    path.addRoundedRect(QRectF(c.x() - w / 2, c.y() - h * 0.35, w, h * 0.7), h * 0.35, h * 0.35);
    path.addEllipse(QPointF(c.x() - w * 0.18, c.y() - h * 0.35), w * 0.2, h * 0.55);
    path.addEllipse(QPointF(c.x() + w * 0.12, c.y() - h * 0.5), w * 0.24, h * 0.7);
    // The three shapes overlap. The default odd-even rule would leave holes there, and filling
    // them one by one would make a translucent colour denser where they meet.
    path.setFillRule(Qt::WindingFill);
    p.fillPath(path, col);
}

// Takes two numbers from r for the wave phases, so a call also moves the random sequence on for
// whatever is painted after it.
void hills(QPainter& p, const QSizeF& sz, double base, double amp, const QColor& col, Rng& r) {
    QPainterPath path;
    // Starting and ending at the bottom corners makes the shape solid down to the picture's edge;
    // the land painted later covers its lower part.
    path.moveTo(0, sz.height());
    const double ph = r.next() * 6.28, ph2 = r.next() * 6.28;
    for (int i = 0; i <= 64; ++i) {
        const double x = sz.width() * i / 64.0;
        // The weights 0.6 and 0.4 add up to 1, so the crest stays within amp of base on either
        // side.
        const double y = base - amp * (0.6 * std::sin(x / sz.width() * 5.0 + ph) + 0.4 * std::sin(x / sz.width() * 11.0 + ph2));
        path.lineTo(x, y);
    }
    path.lineTo(sz.width(), sz.height());
    path.closeSubpath();
    p.fillPath(path, col);
}

// Uses fixed fractions of the picture and no random numbers. It leaves the painter without a pen
// and with the snow brush, so later drawing has to set its own.
void mountains(QPainter& p, const QSizeF& sz, double base, const QColor& rock, const QColor& snow) {
    const double w = sz.width(), h = sz.height();
    QPolygonF m({{0, base}, {w * 0.18, base - h * 0.38}, {w * 0.3, base - h * 0.22}, {w * 0.46, base - h * 0.46},
                 {w * 0.62, base - h * 0.2}, {w * 0.78, base - h * 0.34}, {w, base - h * 0.1}, {w, h}, {0, h}});
    p.setPen(Qt::NoPen);
    p.setBrush(rock);
    p.drawPolygon(m);
    p.setBrush(snow);
    // The first point of each snow cap repeats a peak of the ridge above (0.46 and 0.18 of the
    // width). Move a peak and its cap has to move with it.
    p.drawPolygon(QPolygonF({{w * 0.46, base - h * 0.46}, {w * 0.41, base - h * 0.36}, {w * 0.46, base - h * 0.38},
                             {w * 0.51, base - h * 0.35}}));
    p.drawPolygon(QPolygonF({{w * 0.18, base - h * 0.38}, {w * 0.14, base - h * 0.31}, {w * 0.19, base - h * 0.32},
                             {w * 0.22, base - h * 0.3}}));
}

// Line-art emblem of a subject, large and faint in the sky.
void emblem(QPainter& p, Subject s, QPointF c, double r, const QColor& col) {
    // Paired with the restore at the end, so the pen and brush changes of the cases do not reach
    // the rest of the scene. r is the basic radius; some emblems reach past it, the streamlines
    // out to 1.5 r on both sides.
    p.save();
    // The line grows with the emblem but never gets thinner than 1.5 pixels, so it stays visible
    // in small pictures. A radius of 130 gives 4.55.
    p.setPen(QPen(col, std::max(1.5, r * 0.035), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    switch (s) {
        case Subject::AIR_LAW:  // stepped airspace outline
            for (int i = 0; i < 3; ++i) {
                // The boxes are 0.8, 1.4 and 2 r wide, the widest at the bottom. Each starts 0.35
                // r below the last, which is also its height, so they touch.
                const double w = r * (0.8 + 0.6 * i), top = c.y() - r * 0.6 + i * r * 0.35;
                p.drawRect(QRectF(c.x() - w / 2, top, w, r * 0.35));
            }
            break;
        case Subject::AIRCRAFT_GENERAL_KNOWLEDGE:  // propeller disc
            p.drawEllipse(c, r, r);
            // The brush stays set for the blades below, which are therefore filled while the disc
            // is only an outline.
            p.setBrush(col);
            p.drawEllipse(c, r * 0.12, r * 0.12);
            for (int i = 0; i < 2; ++i) {
                // Each blade gets its own save and restore; without them the second would add its
                // move and turn to those of the first. The angles are 35 and 215 degrees, so the
                // blades lie opposite each other.
                p.save();
                p.translate(c);
                p.rotate(35 + 180 * i);
                QPainterPath blade;
                blade.moveTo(0, 0);
                blade.cubicTo(r * 0.15, -r * 0.1, r * 0.9, -r * 0.12, r * 0.95, 0);
                blade.cubicTo(r * 0.9, r * 0.1, r * 0.15, r * 0.08, 0, 0);
                p.drawPath(blade);
                p.restore();
            }
            break;
        case Subject::FLIGHT_PLANNING: {  // balance beam
            p.drawLine(c + QPointF(-r, -r * 0.3), c + QPointF(r, -r * 0.1));
            p.drawLine(c + QPointF(0, -r * 0.2), c + QPointF(0, r * 0.7));
            p.drawLine(c + QPointF(-r * 0.4, r * 0.7), c + QPointF(r * 0.4, r * 0.7));
            // drawArc counts in sixteenths of a degree, counter-clockwise from three o'clock.
            // Starting at 180 and sweeping 180 gives the lower half of the ellipse, a bowl centred
            // on the x of a beam end.
            p.drawArc(QRectF(c.x() - r * 1.3, c.y() - r * 0.3, r * 0.6, r * 0.5), 180 * 16, 180 * 16);
            p.drawArc(QRectF(c.x() + r * 0.7, c.y() - r * 0.1, r * 0.6, r * 0.5), 180 * 16, 180 * 16);
            break;
        }
        case Subject::HUMAN_PERFORMANCE: {  // eye
            QPainterPath eye;
            eye.moveTo(c + QPointF(-r, 0));
            // A quadratic curve gets only halfway to its control point, so the lid peaks at 0.45 r
            // and clears the iris of 0.32 r.
            eye.quadTo(c + QPointF(0, -r * 0.9), c + QPointF(r, 0));
            eye.quadTo(c + QPointF(0, r * 0.9), c + QPointF(-r, 0));
            p.drawPath(eye);
            p.drawEllipse(c, r * 0.32, r * 0.32);
            p.setBrush(col);
            p.drawEllipse(c, r * 0.13, r * 0.13);
            break;
        }
        case Subject::METEOROLOGY:  // sun behind a cloud outline
            p.drawEllipse(c + QPointF(r * 0.3, -r * 0.3), r * 0.4, r * 0.4);
            for (int i = 0; i < 8; ++i) {
                const double a = i * M_PI / 4;
                const QPointF o = c + QPointF(r * 0.3, -r * 0.3);
                // Rays run from 0.55 to 0.75 r, which leaves a gap around the disc of 0.4 r.
                p.drawLine(o + QPointF(std::cos(a) * r * 0.55, std::sin(a) * r * 0.55),
                           o + QPointF(std::cos(a) * r * 0.75, std::sin(a) * r * 0.75));
            }
            break;
        case Subject::NAVIGATION:  // compass rose
            p.drawEllipse(c, r, r);
            for (int i = 0; i < 36; ++i) {
                // One tick every 10 degrees. Each ninth falls on a quarter turn and starts further
                // in, at 0.82 r instead of 0.92 r.
                const double a = i * M_PI / 18, k = i % 9 == 0 ? 0.82 : 0.92;
                p.drawLine(c + QPointF(std::cos(a) * r * k, std::sin(a) * r * k), c + QPointF(std::cos(a) * r, std::sin(a) * r));
            }
            p.drawPolygon(QPolygonF({c + QPointF(0, -r * 0.75), c + QPointF(r * 0.12, 0), c + QPointF(0, r * 0.75),
                                     c + QPointF(-r * 0.12, 0)}));
            break;
        case Subject::OPERATIONAL_PROCEDURES: {  // traffic circuit
            p.drawRoundedRect(QRectF(c.x() - r, c.y() - r * 0.5, r * 2, r), r * 0.3, r * 0.3);
            QPen dash = p.pen();
            // Widens a copy of the current pen for one stretch of the lower side; the restore at
            // the end puts the thin pen back.
            dash.setWidthF(dash.widthF() * 2.2);
            p.setPen(dash);
            p.drawLine(c + QPointF(-r * 0.7, r * 0.5), c + QPointF(r * 0.7, r * 0.5));
            break;
        }
        case Subject::PRINCIPLES_OF_FLIGHT: {  // airfoil with streamlines
            QPainterPath foil;
            foil.moveTo(c + QPointF(-r, 0));
            foil.cubicTo(c + QPointF(-r, -r * 0.35), c + QPointF(-r * 0.2, -r * 0.32), c + QPointF(r, r * 0.05));
            foil.cubicTo(c + QPointF(0, r * 0.08), c + QPointF(-r * 0.8, r * 0.15), c + QPointF(-r, 0));
            p.drawPath(foil);
            for (int i = -2; i <= 2; ++i) {
                // The middle line would run straight through the foil. The others lie 0.28 and
                // 0.56 r above and below it.
                if (i == 0) continue;
                QPainterPath line;
                const double y = i * r * 0.28;
                line.moveTo(c + QPointF(-r * 1.5, y));
                // y grows downwards, so a negative i is above the foil. Those lines are pulled up
                // by 0.3 r, the ones below by only 0.05 r, which shows the flow bending more over
                // the top.
                line.cubicTo(c + QPointF(-r * 0.5, y - (i < 0 ? r * 0.3 : r * 0.05)), c + QPointF(r * 0.5, y),
                             c + QPointF(r * 1.5, y + r * 0.12));
                p.drawPath(line);
            }
            break;
        }
        case Subject::COMMUNICATION:  // radio waves
            for (int i = 1; i <= 3; ++i) {
                const double k = r * 0.33 * i;
                // Spans 40 degrees either side of three o'clock; the next arc mirrors it on the
                // left. Angles are again in sixteenths of a degree.
                p.drawArc(QRectF(c.x() - k, c.y() - k, 2 * k, 2 * k), -40 * 16, 80 * 16);
                p.drawArc(QRectF(c.x() - k, c.y() - k, 2 * k, 2 * k), 140 * 16, 80 * 16);
            }
            p.setBrush(col);
            p.drawEllipse(c, r * 0.08, r * 0.08);
            break;
    }
    p.restore();
}

// x is the left edge and ground the line the building stands on. A kind that matches none of the
// names is drawn as a terminal, so a new key in the brand tokens needs a branch here to look
// different.
void building(QPainter& p, const std::string& kind, double x, double ground, double size) {
    VbCanvas c;
    if (kind == "ControlTower") c = ControlTowerView{{}, size, true}.canvasAt(0);
    else if (kind == "Hangar") c = HangarView{size}.canvas();
    else if (kind == "Radar") c = RadarView{{}, size}.canvasAt(0);
    else if (kind == "WindSock") c = WindSockView{{}, size}.canvasAt(0);
    else if (kind == "CommsTower") c = CommsTowerView{{}, size, true}.canvasAt(0);
    else c = TerminalView{size}.canvas();
    // Drawing starts at the top left, so the canvas height is taken off to put its lower edge on
    // the ground.
    c.render(p, QPointF(x, ground - c.height));
}

// at is the middle of the aircraft. The origin moves there first and the canvas is drawn half its
// size up and left, so the turn goes around the centre. A negative angle turns counter-clockwise.
void aircraft(QPainter& p, int which, QPointF at, double size, double angle) {
    const VbCanvas c = lightAircraft(which, size);
    p.save();
    p.translate(at);
    p.rotate(angle);
    c.render(p, QPointF(-c.width / 2, -c.height / 2));
    p.restore();
}

// Per-article scenery; the slug picks it, everything else follows the subject.
enum class Weather { fair, storm, fog, mountains, high, vortex, shear };
// Compares the whole slug, case included. An article renamed in the index falls back to fair
// weather without any message.
Weather weatherOf(const QString& slug) {
    if (slug == u"gewitter") return Weather::storm;
    if (slug == u"windscherung") return Weather::shear;
    if (slug == u"nebel") return Weather::fog;
    if (slug == u"foehn") return Weather::mountains;
    if (slug == u"hypoxie") return Weather::high;
    if (slug == u"wirbelschleppen") return Weather::vortex;
    return Weather::fair;
}

// Paints from back to front, so the order of the blocks decides what hides what. All parts draw
// from one Rng: adding, removing or moving a call to next() changes everything placed after it,
// and with it existing pictures.
void paintScene(QPainter& p, const QSizeF& sz, Subject s, const QString& key, bool stage) {
    const Palette pal = paletteOf(s);
    // The seed comes from the key alone, so an article keeps its layout when others are added or
    // the index is reordered.
    Rng r{seedOf(key)};
    const double w = sz.width(), h = sz.height();
    const Weather weather = stage ? Weather::fair : weatherOf(key);
    p.setRenderHint(QPainter::Antialiasing);

    // Sky: darker for the stage, which carries text in front of it.
    QLinearGradient sky(0, 0, 0, h);
    if (stage) {
        sky.setColorAt(0, pal.ink);
        sky.setColorAt(0.7, mix(pal.ink, pal.accent, 0.35));
        sky.setColorAt(1, mix(pal.ink, pal.glow, 0.45));
    } else if (weather == Weather::high) {
        sky.setColorAt(0, mix(pal.ink, QColor(0, 0, 0), 0.3));
        sky.setColorAt(1, mix(pal.accent, pal.glow, 0.5));
    } else if (weather == Weather::storm || weather == Weather::shear) {
        sky.setColorAt(0, mix(pal.ink, QColor(40, 40, 50), 0.5));
        sky.setColorAt(1, mix(pal.mist, pal.paper, 0.3));
    } else {
        sky.setColorAt(0, mix(pal.accent, pal.ink, 0.35));
        sky.setColorAt(0.65, mix(pal.glow, pal.paper, 0.35));
        sky.setColorAt(1, mix(pal.paper, pal.glow, 0.2));
    }
    // Covers the whole picture, so nothing of the black that render() fills in shows through.
    p.fillRect(QRectF(0, 0, w, h), sky);

    // Sun glow.
    const QPointF sun(w * (0.15 + 0.7 * r.next()), h * (0.18 + 0.2 * r.next()));
    // Fades to the same colour at zero alpha by 0.6 h. Beyond that radius the last stop carries
    // on, so the full-size fill leaves the far sky untouched.
    QRadialGradient glow(sun, h * 0.6);
    glow.setColorAt(0, alpha(pal.paper, stage ? 0.22 : 0.55));
    glow.setColorAt(1, alpha(pal.paper, 0));
    p.fillRect(QRectF(0, 0, w, h), glow);

    // Thumbnails are cut to wide cards and to squares: what matters sits in
    // the middle band and near the centre.
    // On the stage the pager's text stands left of the middle: the art keeps to the right.
    emblem(p, s, QPointF(w * (stage ? 0.8 : 0.64), h * (stage ? 0.42 : 0.34)), h * (stage ? 0.13 : 0.14),
           alpha(stage ? pal.glow : pal.paper, stage ? 0.22 : 0.5));

    // At high altitude the ground line lies below the lower edge, and the land and hills are
    // skipped. For a thumbnail 320 high it is otherwise at 204.8, for a stage 1000 high at 780.
    const double ground = h * (weather == Weather::high ? 1.1 : stage ? 0.78 : 0.64);
    // mix() blends alpha too; setting it to 1 keeps the hills opaque, so the sky and storm tower
    // do not show through them.
    const QColor far = alpha(mix(pal.mist, pal.paper, stage ? 0.1 : 0.45), 1);
    const QColor near = mix(pal.ink, pal.mist, stage ? 0.25 : 0.45);

    // Clouds.
    const int clouds = weather == Weather::high ? 7 : 3;
    for (int i = 0; i < clouds; ++i) {
        // At high altitude the clouds lie between 0.72 and 0.92 h, below the aircraft. Otherwise
        // they spread from 0.15 to 0.5 h.
        const double y = weather == Weather::high ? h * (0.72 + 0.2 * r.next()) : h * (0.15 + 0.35 * r.next());
        cloud(p, QPointF(w * r.next(), y), w * (0.16 + 0.14 * r.next()), alpha(pal.paper, stage ? 0.12 : 0.75));
    }
    if (weather == Weather::storm || weather == Weather::shear) {
        // A towering cloud with an anvil; lightning or a rain shaft beneath.
        const QColor cb = mix(pal.mist, QColor(230, 232, 240), 0.5);
        QPainterPath tower;
        tower.moveTo(w * 0.2, ground - h * 0.18);
        tower.cubicTo(w * 0.18, h * 0.35, w * 0.3, h * 0.2, w * 0.36, h * 0.14);
        tower.lineTo(w * 0.14, h * 0.1);
        tower.lineTo(w * 0.8, h * 0.08);
        tower.lineTo(w * 0.56, h * 0.16);
        tower.cubicTo(w * 0.64, h * 0.3, w * 0.7, h * 0.45, w * 0.68, ground - h * 0.18);
        tower.closeSubpath();
        p.fillPath(tower, cb);
        // A darker strip over the tower's flat bottom, with the same edges at 0.2 and 0.68 w. Its
        // lower side at 0.16 h above the ground is where the lightning and rain begin.
        p.fillRect(QRectF(w * 0.2, ground - h * 0.2, w * 0.48, h * 0.04), mix(cb, pal.ink, 0.35));
        if (weather == Weather::storm) {
            p.setPen(QPen(QColor(255, 236, 150), h * 0.012, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            // The hills are painted later and rise 0.01 to 0.11 h above the ground line, so they
            // cover the foot of the bolt.
            p.drawPolyline(QPolygonF({{w * 0.44, ground - h * 0.16}, {w * 0.41, ground - h * 0.08},
                                      {w * 0.45, ground - h * 0.08}, {w * 0.42, ground}}));
        } else {
            for (int i = 0; i < 14; ++i) {
                // Fourteen lines from 0.25 to about 0.62 w, all under the cloud base, each leaning
                // left by 0.03 w on its way down.
                const double x = w * (0.25 + 0.4 * i / 14.0);
                p.setPen(QPen(alpha(pal.ink, 0.35), h * 0.006));
                p.drawLine(QPointF(x, ground - h * 0.16), QPointF(x - w * 0.03, ground));
            }
        }
    }

    if (weather == Weather::mountains) {
        // The ridge starts 0.05 h below the ground line, so the land painted next hides its foot
        // and no gap shows.
        mountains(p, sz, ground + h * 0.05, mix(pal.mist, pal.ink, 0.35), alpha(pal.paper, 0.95));
        for (int i = 0; i < 2; ++i) {  // lenticular clouds over the crest
            QPainterPath lens;
            const QPointF c(w * (0.45 + 0.25 * i), h * (0.12 + 0.08 * i));
            lens.addEllipse(c, w * 0.14, h * 0.03);
            lens.addEllipse(c - QPointF(0, h * 0.03), w * 0.1, h * 0.02);
            p.fillPath(lens, alpha(pal.paper, 0.85));
        }
    } else if (weather != Weather::high) {
        hills(p, sz, ground - h * 0.06, h * 0.05, far, r);
    }

    if (weather != Weather::high) {
        // Ground, a runway in perspective and the subject's building.
        QLinearGradient land(0, ground, 0, h);
        land.setColorAt(0, near);
        land.setColorAt(1, mix(near, pal.ink, 0.5));
        p.fillRect(QRectF(0, ground, w, h - ground), land);
        // Narrows from 0.52 w at the lower edge to 0.12 w at the horizon, which gives the
        // perspective.
        QPolygonF runway({{w * 0.34, ground + 2}, {w * 0.46, ground + 2}, {w * 0.62, h}, {w * 0.1, h}});
        p.setPen(Qt::NoPen);
        p.setBrush(mix(pal.ink, QColor(60, 60, 66), 0.5));
        p.drawPolygon(runway);
        p.setPen(QPen(alpha(pal.paper, 0.8), std::max(1.0, h * 0.006), Qt::CustomDashLine));
        // Joins the middles of the runway's two ends, 0.4 w far and 0.36 w near. Change the
        // corners above and these have to follow.
        p.drawLine(QPointF(w * 0.4, ground + 4), QPointF(w * 0.36, h));
        // Stands right of the runway's far end. On the stage it moves out to 0.84 w or more, to
        // the side kept for the art.
        building(p, pal.building, w * (stage ? 0.84 + 0.04 * r.next() : 0.6 + 0.05 * r.next()), ground + 2,
                 h * (stage ? 0.14 : 0.2));
    }

    if (weather == Weather::fog) {
        // Five bands, each 0.2 h high but only 0.07 h apart, so they overlap and thicken between
        // 0.2 h above and 0.28 h below the ground line. They veil the runway and building; the
        // aircraft comes later and stays clear.
        for (int i = 0; i < 5; ++i) {
            QLinearGradient band(0, ground - h * 0.2 + i * h * 0.07, 0, ground + i * h * 0.07);
            band.setColorAt(0, alpha(pal.paper, 0));
            band.setColorAt(0.5, alpha(pal.paper, 0.55));
            band.setColorAt(1, alpha(pal.paper, 0));
            p.fillRect(QRectF(0, ground - h * 0.2 + i * h * 0.07, w, h * 0.2), band);
        }
    }

    // The aircraft: a jet trailing vortices, or a light aircraft.
    const double size = h * (stage ? 0.15 : 0.42);
    const QPointF at = stage ? QPointF(w * (0.66 + 0.1 * r.next()), h * (0.16 + 0.06 * r.next()))
                             : QPointF(w * (0.36 + 0.12 * r.next()), h * (0.4 + 0.08 * r.next()));
    if (weather == Weather::vortex) {
        const VbCanvas jet = JetView{size * 1.3}.canvas(PalomirThemeColors::cirrus());
        jet.render(p, QPointF(w * 0.55 - jet.width / 2, h * 0.28 - jet.height / 2));
        p.setPen(QPen(alpha(pal.paper, 0.7), h * 0.008, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        for (int side = 0; side < 2; ++side)
            for (int i = 0; i < 4; ++i) {
                // Each ring is larger, further left and lower than the one before: from 0.03 h at
                // 0.38 w to 0.066 h at 0.11 w. The trail so widens and sinks behind the jet
                // towards the small aircraft drawn below.
                const double k = h * (0.03 + 0.012 * i);
                const QPointF c(w * (0.38 - 0.09 * i), h * (0.27 + 0.04 * side + 0.05 * i));
                p.drawEllipse(c, k, k);
            }
        aircraft(p, 0, QPointF(w * 0.14, h * 0.58), size * 0.6, -4);
    } else if (!stage) {
        // The home screen flies its own aircraft over the stage, laid out
        // clear of the status bar and the pager's arrows.
        aircraft(p, int(r.next() * 7), at, size, -6 + 12 * r.next());
    }
}

bool save(const QImage& img, const QString& path, int quality) {
    // The format is named outright instead of taken from the file name. It needs Qt's WebP plugin;
    // without it write() fails and the message says why.
    QImageWriter wr(path, "webp");
    wr.setQuality(quality);
    if (!wr.write(img)) {
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path), qPrintable(wr.errorString()));
        return false;
    }
    return true;
}

QImage render(QSize px, Subject s, const QString& key, bool stage) {
    QImage img(px, QImage::Format_RGB32);
    // A new QImage holds undefined pixels until it is filled.
    img.fill(Qt::black);
    QPainter p(&img);
    paintScene(p, QSizeF(px), s, key, stage);
    // The painter has to let go of the image before it is returned.
    p.end();
    return img;
}

}  // namespace

int main(int argc, char** argv) {
    // Must be set before QGuiApplication is built, as that is when Qt loads its platform plugin.
    // The tool then runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Checked after the application object, which removes Qt's own options from argc and argv.
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <resources folder>\n", argv[0]);
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    QFile index(dir + "/topics-index.json");
    if (!index.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s/topics-index.json\n", argv[1]);
        return 1;
    }
    // Text that does not parse, or whose top level is not an array, gives an empty list. The
    // subject pictures are then still made, but no thumbnails.
    const QJsonArray entries = QJsonDocument::fromJson(index.readAll()).array();
    // A folder that already exists is fine. If one cannot be made, the first save() into it fails
    // and ends the run.
    QDir().mkpath(dir + "/TopicThumbs");
    QDir().mkpath(dir + "/SubjectArt");
    int written = 0;
    for (Subject s : palomir::trainer::domain::subjectEntries()) {
        const QString id = QString::fromUtf8(palomir::trainer::domain::storageId(s).data());
        // The storage id is both the file name and the seed of the scene. A failed write stops the
        // tool at once; pictures written before it stay.
        if (!save(render(QSize(1600, 1000), s, id, true), dir + "/SubjectArt/" + id + ".webp", 78)) return 1;
        ++written;
    }
    for (const auto& v : entries) {
        const QJsonObject e = v.toObject();
        const QString slug = e.value("slug").toString();
        const auto subject = palomir::trainer::domain::subjectFromStorageId(e.value("subjectId").toString().toStdString());
        // Passed over without a message: an empty slug gives no file name, an unknown subject has
        // no palette, and a slash would lead into another folder.
        if (slug.isEmpty() || !subject || slug.contains('/')) continue;
        if (!save(render(QSize(640, 320), *subject, slug, false), dir + "/TopicThumbs/" + slug + ".webp", 80)) return 1;
        ++written;
    }
    // Optionally a contact sheet of everything written, to look at.
    if (argc > 2) {
        QStringList files;
        for (const QString& sub : {QStringLiteral("SubjectArt"), QStringLiteral("TopicThumbs")})
            for (const QString& f : QDir(dir + "/" + sub).entryList({"*.webp"})) files << dir + "/" + sub + "/" + f;
        const int cols = 6, cw = 320, ch = 200;
        // Rounds the row count up: 25 files in 6 columns give (25 + 5) / 6 = 5 rows, a sheet 1000
        // pixels high.
        QImage sheet(cols * cw, int((files.size() + cols - 1) / cols) * ch, QImage::Format_RGB32);
        sheet.fill(Qt::white);
        QPainter p(&sheet);
        // Fills row by row: picture 7 goes to column 1 of row 1, at 320, 200. Each is stretched to
        // 316 by 196 whatever its shape, and the 4 pixels left over form the white gaps.
        for (int i = 0; i < files.size(); ++i)
            p.drawImage(QRectF((i % cols) * cw, (i / cols) * ch, cw - 4, ch - 4), QImage(files[i]));
        p.end();
        // The image format follows from the suffix of the name given.
        sheet.save(QString::fromLocal8Bit(argv[2]));
    }
    std::printf("%d pictures written under %s\n", written, argv[1]);
    return 0;
}
