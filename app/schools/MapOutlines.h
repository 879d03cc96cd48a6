#pragma once
#include <QPainterPath>
#include <QRectF>
#include <QString>

#include <memory>
#include <stdexcept>
#include <vector>

namespace brevanto::app {

// The country outlines of the offline map (resources/map/outlines.bin, made
// by tools/map-outlines from Natural Earth), in Web-Mercator world units:
// x and y from 0 to 1, north up, latitudes clamped to ±85.05°.
class MapOutlines {
public:
    struct Piece {
        QPainterPath path;
        QRectF bounds;
    };

    class Error : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // Throws Error on a missing, short or malformed file.
    static MapOutlines decode(const QByteArray& bytes);
    // The built-in outlines, read once; empty (and logged) when they cannot be read.
    static const MapOutlines& shared();
    static QString builtInFile();

    const std::vector<Piece>& land() const { return land_; }     // filled rings
    const std::vector<Piece>& borders() const { return arcs_; }  // coastlines and borders, once each
    bool empty() const { return land_.empty() && arcs_.empty(); }
    // Whether a coastline or border passes through `world` (a point of one lies inside).
    bool outlineIn(const QRectF& world) const;

    static QPointF project(double lat, double lon);
    static double latitudeOf(double worldY);
    static double longitudeOf(double worldX);

private:
    std::vector<Piece> land_;
    std::vector<Piece> arcs_;
};

}  // namespace brevanto::app
