// Qt Positioning as a module of its own, mapped when "near me" is first
// used. Speaks plain C to the app (PositionSource.cpp).
#include <QGeoPositionInfoSource>
#include <QObject>

namespace {

using PositionSink = void (*)(void* ctx, double latitude, double longitude);
// The error as QGeoPositionInfoSource::Error numbers it.
using ErrorSink = void (*)(void* ctx, int error);

}  // namespace

extern "C" {

// The desktop's default source, a child of `parent` whose callbacks stop
// with it; null when there is none.
__attribute__((visibility("default"))) QObject* brevanto_position_source(QObject* parent, PositionSink position,
                                                                         ErrorSink error, void* ctx) {
    auto* source = QGeoPositionInfoSource::createDefaultSource(parent);
    if (!source) return nullptr;
    // A kilometre is plenty: no satellite fix needed.
    source->setPreferredPositioningMethods(QGeoPositionInfoSource::NonSatellitePositioningMethods);
    QObject::connect(source, &QGeoPositionInfoSource::positionUpdated, parent, [position, ctx](const QGeoPositionInfo& info) {
        const auto c = info.coordinate();
        position(ctx, c.latitude(), c.longitude());
    });
    QObject::connect(source, &QGeoPositionInfoSource::errorOccurred, parent,
                     [error, ctx](QGeoPositionInfoSource::Error e) { error(ctx, int(e)); });
    return source;
}

__attribute__((visibility("default"))) void brevanto_position_request(QObject* source, int timeoutMs) {
    static_cast<QGeoPositionInfoSource*>(source)->requestUpdate(timeoutMs);
}

}  // extern "C"
