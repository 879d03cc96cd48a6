#pragma once

#include <QObject>
#include <QSet>
#include <QTimer>
#include <functional>
#include <string_view>

namespace brevanto::app {

// The student's decorative-motion level; stored as "off", "calm", "lively".
enum class BackgroundMotion { off, calm, lively };
BackgroundMotion backgroundMotionFromText(std::string_view text);  // anything else is off
std::string_view toText(BackgroundMotion motion);

// Seconds since 1 January 2001 00:00 UTC: the date every moving figure is a function of.
using SceneTime = std::function<double()>;
SceneTime systemSceneTime();

// Motion runs only with a level other than off and reduce motion off.
bool sceneAnimates(BackgroundMotion motion, bool reduceMotion);
// 0 when gated, else the date slowed three times under calm.
double motionTime(double date, BackgroundMotion motion, bool reduceMotion);

// The one frame clock of the scenes: ticks at display rate while at least one widget asks for
// frames, and not at all otherwise. Its time source is replaceable (tests, benchmarks).
class SceneFrameClock : public QObject {
    Q_OBJECT
public:
    static SceneFrameClock& instance();

    double now() const { return time_(); }
    void setTimeSource(SceneTime time);  // empty restores the system time

    void subscribe(QObject* client);
    void unsubscribe(QObject* client);
    bool running() const { return timer_.isActive(); }
    int intervalMs() const { return timer_.interval(); }

signals:
    void frame(double date);

private:
    SceneFrameClock();
    SceneTime time_;
    QTimer timer_;
    QSet<QObject*> clients_;
};

}  // namespace brevanto::app
