/*
 * Gets positions from a source in a separately loaded module and passes them to the delegate. The
 * module is looked up on the first request, and its plain C callbacks lead back to the object
 * through the ctx pointer. Without a module or a source, each request ends in didFail() from the
 * event loop.
 */
#include "app/platform/PositionSource.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include "app/platform/PlatformModule.h"

namespace brevanto::app {
namespace {

// The module's contract (app/modules/PositionModule.cpp).
using PositionSink = void (*)(void* ctx, double latitude, double longitude);
using ErrorSink = void (*)(void* ctx, int error);
using SourceFn = QObject* (*)(QObject* parent, PositionSink position, ErrorSink error, void* ctx);
using RequestFn = void (*)(QObject* source, int timeoutMs);
// QGeoPositionInfoSource::Error.
enum PositionError { AccessError = 0, ClosedError = 1, UpdateTimeoutError = 4 };

class DesktopLocationSource : public QObject, public LocationSource {
public:
    Status authorizationStatus() const override { return status_; }

    // Creating the source settles the status, so the delegate is told about it even when there is
    // no source, and then also gets the failure.
    void requestWhenInUseAuthorization() override {
        ensureSource();
        // The answer comes like the platform's would: later, on the event loop.
        QPointer<QObject> self(this);
        QTimer::singleShot(0, this, [this, self] {
            if (!self) return;
            if (delegate_) delegate_->didChangeAuthorization();
            if (!source_ && delegate_) delegate_->didFail("no position source");
        });
    }

    void requestLocation() override {
        ensureSource();
        if (source_) {
            // The timeout is in milliseconds, so a request may take up to 30 seconds.
            request_(source_, 30000);
            return;
        }
        QPointer<QObject> self(this);
        QTimer::singleShot(0, this, [this, self] {
            if (self && delegate_) delegate_->didFail("no position source");
        });
    }

    void setDesiredAccuracyMeters(double) override {}

private:
    // No module counts as no source: the directory works without distances.
    void ensureSource() {
        // One attempt for the life of the object; a missing module is not looked for again.
        if (tried_) return;
        tried_ = true;
        const auto make = reinterpret_cast<SourceFn>(platformModuleSymbol("position", "brevanto_position_source"));
        request_ = reinterpret_cast<RequestFn>(platformModuleSymbol("position", "brevanto_position_request"));
        if (!make || !request_) return;
        // The source gets this object both as its QObject parent and as ctx, so the callbacks can
        // cast ctx straight back.
        source_ = make(this, &DesktopLocationSource::positioned, &DesktopLocationSource::failed, this);
        // Having a source counts as permission until the module reports AccessError, which turns
        // the status to denied.
        if (source_) status_ = Status::authorizedWhenInUse;
    }

    static void positioned(void* ctx, double latitude, double longitude) {
        auto* self = static_cast<DesktopLocationSource*>(ctx);
        if (self->delegate_) self->delegate_->didUpdateLocations({{latitude, longitude}});
    }

    static void failed(void* ctx, int e) {
        auto* self = static_cast<DesktopLocationSource*>(ctx);
        if (e == AccessError) {
            // The status changes before the delegate is told, so a delegate that asks for it in
            // the callback reads denied.
            self->status_ = Status::denied;
            if (self->delegate_) self->delegate_->didChangeAuthorization();
        }
        // Read again after didChangeAuthorization(), as the delegate may have been changed during
        // that call.
        Delegate* d = self->delegate_;
        if (!d) return;
        switch (e) {
            case AccessError: d->didFail("access denied"); break;
            case UpdateTimeoutError: d->didFail("timed out"); break;
            case ClosedError: d->didFail("source closed"); break;
            default: d->didFail("position unavailable"); break;
        }
    }

    Status status_ = Status::notDetermined;
    bool tried_ = false;
    QObject* source_ = nullptr;
    RequestFn request_ = nullptr;
};

}  // namespace

std::unique_ptr<LocationSource> makeDesktopLocationSource() { return std::make_unique<DesktopLocationSource>(); }

}  // namespace brevanto::app
