#pragma once
#include <QAbstractButton>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/data/schools/SchoolMap.h"

namespace brevanto::app {

class SchoolPinButton;

using palomir::trainer::data::Coordinate;
using palomir::trainer::data::FlightSchool;
using palomir::trainer::data::MapRegion;

// The offline map of the directory: country outlines in Web-Mercator, pan by
// dragging, zoom by wheel or pinch, school dots that open a school on a
// click, and the student's own position. Draws nothing from the network.
class SchoolMapView : public QWidget {
    Q_OBJECT
public:
    explicit SchoolMapView(QWidget* parent = nullptr);

    // Shows `region` (fitted into the widget, as a map does) and reports the
    // region then drawn through onRegionChanged.
    void setRegion(const MapRegion& region);
    // The region the widget shows now.
    MapRegion visibleRegion() const;

    void setPins(std::vector<const FlightSchool*> pins);
    const std::vector<const FlightSchool*>& pins() const { return pins_; }
    // One focusable button per pin on screen (interactive maps only), named
    // after its school, so screen readers and the keyboard reach the dots.
    std::vector<QAbstractButton*> pinButtons() const;
    void setUserPosition(std::optional<Coordinate> position);
    // No pointer input at all (the detail page's mini map).
    void setInteractive(bool interactive);
    void setCornerRadius(qreal radius) { cornerRadius_ = radius; }
    // Dot size and its white ring (13 and 2 in the directory).
    void setDot(qreal diameter, qreal ring) {
        dot_ = diameter;
        ring_ = ring;
    }

    // Called with the pin's school when a dot is clicked.
    std::function<void(const FlightSchool&)> onOpen;
    // Called with the shown region at the end of each change: pan, zoom,
    // setRegion and resize.
    std::function<void(const MapRegion&)> onRegionChanged;

    // The school under a point of the widget (dot plus 8 pt of margin), if any.
    const FlightSchool* pinAt(const QPointF& pos) const;
    QPointF toWidget(double lat, double lon) const;
    // Paints one frame (the benchmark drives it without a window).
    void paintFrame(QPainter& p);
    void zoomBy(double factor, const QPointF& around);
    void panBy(const QPointF& delta);

    // A square region centred on (lat, lon), `minDelta` degrees high or, where
    // no coastline or border lies that close, doubled until one does (at most
    // 40°): the outlines are all this map has to show where a place is.
    static MapRegion regionWithOutline(double lat, double lon, double minDelta);

    static constexpr qreal kDot = 13;
    static constexpr qreal kHitMargin = 8;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    bool event(QEvent*) override;

private:
    void applyPending();
    void renderBase(qreal dpr);
    void cameraEnded();
    void placePinButtons();

    QPointF center_{0.5, 0.5};  // world units
    double scale_ = 1000;       // points per world unit
    std::optional<MapRegion> pending_;
    std::vector<const FlightSchool*> pins_;
    std::vector<SchoolPinButton*> pinButtons_;
    std::optional<Coordinate> user_;
    bool interactive_ = true;
    qreal cornerRadius_ = 18;
    qreal dot_ = kDot;
    qreal ring_ = 2;
    QPixmap base_;
    QString baseKey_;
    QPointF baseCenter_;
    double baseScale_ = 0;
    std::optional<QPointF> pressAt_;
    QPointF lastMove_;
    bool dragged_ = false;
    QTimer wheelEnd_;
};

}  // namespace brevanto::app
