#include "app/platform/PositionSource.h"

#include <QObject>
#include <QPointer>
#include <QTimer>


#ifdef BREVANTO_HAVE_POSITIONING
#include <QGeoPositionInfoSource>
#endif

namespace brevanto::app {
namespace {

class DesktopLocationSource : public QObject, public LocationSource {
public:
    Status authorizationStatus() const override { return status_; }

    void requestWhenInUseAuthorization() override {
        ensureSource();
        // The answer comes like the platform's would: later, on the event loop.
        QPointer<QObject> self(this);
        QTimer::singleShot(0, this, [this, self] {
            if (!self) return;
            if (delegate_) delegate_->didChangeAuthorization();
            if (!created_ && delegate_) delegate_->didFail("no position source");
        });
    }

    void requestLocation() override {
        ensureSource();
#ifdef BREVANTO_HAVE_POSITIONING
        if (source_) {
            source_->requestUpdate(30000);
            return;
        }
#endif
        QPointer<QObject> self(this);
        QTimer::singleShot(0, this, [this, self] {
            if (self && delegate_) delegate_->didFail("no position source");
        });
    }

    void setDesiredAccuracyMeters(double) override {}

private:
    void ensureSource() {
        if (tried_) return;
        tried_ = true;
#ifdef BREVANTO_HAVE_POSITIONING
        source_ = QGeoPositionInfoSource::createDefaultSource(this);
        if (source_) {
            created_ = true;
            status_ = Status::authorizedWhenInUse;
            // A kilometre is plenty: no satellite fix needed.
            source_->setPreferredPositioningMethods(QGeoPositionInfoSource::NonSatellitePositioningMethods);
            QObject::connect(source_, &QGeoPositionInfoSource::positionUpdated, this,
                             [this](const QGeoPositionInfo& info) {
                                 if (!delegate_) return;
                                 const auto c = info.coordinate();
                                 delegate_->didUpdateLocations({{c.latitude(), c.longitude()}});
                             });
            QObject::connect(source_, &QGeoPositionInfoSource::errorOccurred, this,
                             [this](QGeoPositionInfoSource::Error e) {
                                 if (e == QGeoPositionInfoSource::AccessError) {
                                     status_ = Status::denied;
                                     if (delegate_) delegate_->didChangeAuthorization();
                                 }
                                 if (!delegate_) return;
                                 switch (e) {
                                     case QGeoPositionInfoSource::AccessError: delegate_->didFail("access denied"); break;
                                     case QGeoPositionInfoSource::UpdateTimeoutError: delegate_->didFail("timed out"); break;
                                     case QGeoPositionInfoSource::ClosedError: delegate_->didFail("source closed"); break;
                                     default: delegate_->didFail("position unavailable"); break;
                                 }
                             });
        }
#endif
    }

    Status status_ = Status::notDetermined;
    bool tried_ = false;
    bool created_ = false;
#ifdef BREVANTO_HAVE_POSITIONING
    QGeoPositionInfoSource* source_ = nullptr;
#endif
};

}  // namespace

std::unique_ptr<LocationSource> makeDesktopLocationSource() { return std::make_unique<DesktopLocationSource>(); }

}  // namespace brevanto::app
