/*
 * Turns a binary outline file into painter paths in projected world units, and converts between
 * those units and degrees. decode walks the bytes once, front to back: signature, transform, arcs,
 * then rings that name arcs by index. Arcs become the border lines and joined arcs the land, so a
 * line shared by two rings is stored and listed once. shared keeps one decoded result for the
 * whole process.
 */
#include "app/schools/MapOutlines.h"

#include "app/platform/ResourceDir.h"

#include <QFile>
#include <QtEndian>

#include <cmath>
#include <cstring>

#include "app/platform/AppLog.h"

#ifndef BREVANTO_RESOURCE_DIR
#define BREVANTO_RESOURCE_DIR "resources"
#endif

namespace brevanto::app {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kMaxLat = 85.05112878;

class Reader {
public:
    explicit Reader(const QByteArray& b) : p_(reinterpret_cast<const uchar*>(b.constData())), end_(p_ + b.size()) {}
    void need(std::size_t n) const {
        if (std::size_t(end_ - p_) < n) throw MapOutlines::Error("map outlines: the file ends early");
    }
    quint32 u32() {
        need(4);
        quint32 v = qFromLittleEndian<quint32>(p_);
        p_ += 4;
        return v;
    }
    qint32 i32() { return qint32(u32()); }
    double f64() {
        need(8);
        quint64 bits = qFromLittleEndian<quint64>(p_);
        p_ += 8;
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }
    // Seven bits per byte, lowest first, with the top bit set while more follow; the sign sits in
    // bit 0. Bytes 0x96 0x01 give v = 22 + 128 = 150, which returns 75, and v = 3 returns -2. Ten
    // bytes without an end throw.
    qint64 varint() {
        quint64 v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            need(1);
            const uchar b = *p_++;
            v |= quint64(b & 0x7F) << shift;
            if (!(b & 0x80)) return qint64(v >> 1) ^ -qint64(v & 1);
        }
        throw MapOutlines::Error("map outlines: a number runs on");
    }
    bool atEnd() const { return p_ == end_; }
    void skip(std::size_t n) {
        need(n);
        p_ += n;
    }

private:
    const uchar* p_;
    const uchar* end_;
};

MapOutlines::Piece piece(const QPainterPath& path) { return {path, path.boundingRect()}; }

// Outlines that cross the antimeridian jump from one edge of the world to the
// other; shifting each point by whole worlds keeps every step short, and the
// map draws the copies of the world either side.
template <class Points>
void unwrap(Points& pts) {
    // The previous point has already been moved, so a shift carries on down the line. From 0.99 to
    // 0.01 dx is -0.98, which rounds to -1 and puts the second point at 1.01.
    for (qsizetype i = 1; i < qsizetype(pts.size()); ++i) {
        double dx = pts[i].x() - pts[i - 1].x();
        pts[i].setX(pts[i].x() - std::round(dx));
    }
}

}  // namespace

// The clamp keeps the logarithm finite at the poles. Longitude is neither clamped nor wrapped: 190
// gives x = 1.028, so a box across the antimeridian keeps its width.
QPointF MapOutlines::project(double lat, double lon) {
    const double la = std::clamp(lat, -kMaxLat, kMaxLat) * kPi / 180.0;
    const double x = (lon + 180.0) / 360.0;
    const double y = (1.0 - std::log(std::tan(kPi / 4 + la / 2)) / kPi) / 2.0;
    return QPointF(x, y);
}

double MapOutlines::latitudeOf(double worldY) {
    const double n = kPi * (1.0 - 2.0 * worldY);
    return 180.0 / kPi * std::atan(std::sinh(n));
}

double MapOutlines::longitudeOf(double worldX) { return worldX * 360.0 - 180.0; }

MapOutlines MapOutlines::decode(const QByteArray& bytes) {
    Reader r(bytes);
    r.need(8);
    if (std::memcmp(bytes.constData(), "BRVMAP1\n", 8) != 0) throw Error("map outlines: not an outline file");
    r.skip(8);
    const double sx = r.f64(), sy = r.f64(), tx = r.f64(), ty = r.f64();
    if (!(std::isfinite(sx) && std::isfinite(sy) && std::isfinite(tx) && std::isfinite(ty)))
        throw Error("map outlines: bad transform");
    const quint32 arcCount = r.u32();
    if (arcCount > 1000000) throw Error("map outlines: too many arcs");
    std::vector<std::vector<QPointF>> arcs;
    arcs.reserve(arcCount);
    for (quint32 a = 0; a < arcCount; ++a) {
        const quint32 n = r.u32();
        if (n > 10000000) throw Error("map outlines: arc too long");
        std::vector<QPointF> pts;
        pts.reserve(n);
        // Points are stored as steps from the one before, starting from 0 in each arc: steps 10
        // and 2 give 10 and 12 before scale and offset are applied.
        qint64 x = 0, y = 0;
        for (quint32 i = 0; i < n; ++i) {
            x += r.varint();
            y += r.varint();
            pts.push_back(project(double(y) * sy + ty, double(x) * sx + tx));
        }
        unwrap(pts);
        arcs.push_back(std::move(pts));
    }
    MapOutlines out;
    for (const auto& a : arcs) {
        // Too short to draw, but it stays in arcs, because rings refer to arcs by their place in
        // the file.
        if (a.size() < 2) continue;
        QPainterPath p;
        p.moveTo(a.front());
        for (std::size_t i = 1; i < a.size(); ++i) p.lineTo(a[i]);
        out.arcs_.push_back(piece(p));
    }
    const quint32 ringCount = r.u32();
    for (quint32 k = 0; k < ringCount; ++k) {
        const quint32 n = r.u32();
        if (n > arcCount) throw Error("map outlines: ring too long");
        QPolygonF ring;
        for (quint32 i = 0; i < n; ++i) {
            const qint32 ref = r.i32();
            // A negative reference means the arc runs backwards, and its complement is the index:
            // -1 is arc 0 reversed, -3 is arc 2 reversed.
            const quint32 idx = ref >= 0 ? quint32(ref) : quint32(~ref);
            if (idx >= arcCount) throw Error("map outlines: ring names a missing arc");
            const auto& a = arcs[idx];
            // Consecutive arcs share their end points: skip the repeat.
            if (ref >= 0)
                for (std::size_t j = (ring.isEmpty() ? 0 : 1); j < a.size(); ++j) ring.append(a[j]);
            else
                for (std::size_t j = a.size() - (ring.isEmpty() ? 0 : 1); j-- > 0;) ring.append(a[j]);
        }
        if (ring.size() < 3) continue;
        // Each arc was unwrapped from its own first point, so two joined arcs can lie a whole
        // world apart until the ring is unwrapped as one.
        unwrap(ring);
        QPainterPath p;
        p.addPolygon(ring);
        p.closeSubpath();
        out.land_.push_back(piece(p));
    }
    if (!r.atEnd()) throw Error("map outlines: data after the end");
    return out;
}

bool MapOutlines::outlineIn(const QRectF& world) const {
    for (const auto& a : arcs_) {
        if (!a.bounds.intersects(world)) continue;
        for (int i = 0; i < a.path.elementCount(); ++i)
            if (world.contains(QPointF(a.path.elementAt(i)))) return true;
    }
    return false;
}

QString MapOutlines::builtInFile() { return QString::fromStdString(resourceRoot() + "/map/outlines.bin"); }

const MapOutlines& MapOutlines::shared() {
    // Initialised on the first call only. An Error is caught inside, so the empty result is kept
    // and the file is not tried again.
    static const MapOutlines outlines = [] {
        QFile f(builtInFile());
        if (!f.open(QIODevice::ReadOnly)) {
            logLine("[SchoolMapView] map/outlines.bin missing or unreadable");
            return MapOutlines{};
        }
        try {
            return decode(f.readAll());
        } catch (const Error& e) {
            logLine(std::string("[SchoolMapView] map/outlines.bin missing or unreadable: ") + e.what());
            return MapOutlines{};
        }
    }();
    return outlines;
}

}  // namespace brevanto::app
