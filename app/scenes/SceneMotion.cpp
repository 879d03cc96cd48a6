/*
 * Supplies the time that moving scenes are drawn from and the shared timer that drives them. A
 * running timer reads the time source once per tick and emits that one date, so all listeners draw
 * the same moment. Subscribing only keeps the timer alive; a client has to connect to frame()
 * itself to receive ticks.
 */
#include "app/scenes/SceneMotion.h"

#include <chrono>

namespace brevanto::app {

BackgroundMotion backgroundMotionFromText(std::string_view text) {
    if (text == "calm") return BackgroundMotion::calm;
    if (text == "lively") return BackgroundMotion::lively;
    return BackgroundMotion::off;
}

std::string_view toText(BackgroundMotion motion) {
    switch (motion) {
        case BackgroundMotion::calm: return "calm";
        case BackgroundMotion::lively: return "lively";
        case BackgroundMotion::off: break;
    }
    return "off";
}

SceneTime systemSceneTime() {
    return [] {
        using namespace std::chrono;
        const double unix = duration<double>(system_clock::now().time_since_epoch()).count();
        // Unix time starts in 1970; the 11323 days up to 2001, at 86400 seconds each, make
        // 978307200.
        return unix - 978307200.0;
    };
}

bool sceneAnimates(BackgroundMotion motion, bool reduceMotion) {
    return motion != BackgroundMotion::off && !reduceMotion;
}

double motionTime(double date, BackgroundMotion motion, bool reduceMotion) {
    if (!sceneAnimates(motion, reduceMotion)) return 0;
    // Under calm, three real seconds advance the scene by one.
    return motion == BackgroundMotion::calm ? date / 3.0 : date;
}

SceneFrameClock& SceneFrameClock::instance() {
    // Not deleted at exit, so clients destroyed late can still reach it.
    static SceneFrameClock* clock = new SceneFrameClock;
    return *clock;
}

SceneFrameClock::SceneFrameClock() : time_(systemSceneTime()) {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(16);
    connect(&timer_, &QTimer::timeout, this, [this] { emit frame(now()); });
}

void SceneFrameClock::setTimeSource(SceneTime time) { time_ = time ? std::move(time) : systemSceneTime(); }

void SceneFrameClock::subscribe(QObject* client) {
    // A repeated call changes nothing, so one unsubscribe() is enough.
    if (!client || clients_.contains(client)) return;
    clients_.insert(client);
    // By the time destroyed arrives the client is partly torn down; its pointer serves only as a
    // key here.
    connect(client, &QObject::destroyed, this, [this](QObject* gone) { unsubscribe(gone); });
    if (!timer_.isActive()) timer_.start();
}

void SceneFrameClock::unsubscribe(QObject* client) {
    clients_.remove(client);
    if (clients_.isEmpty()) timer_.stop();
}

}  // namespace brevanto::app
