#pragma once
// For benchmarks of the Qt app: screens of a real density and the GUI
// thread's CPU time. Include before the QApplication is made.
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QString>

#include <time.h>

#include <string>

#include "gen/StorageData.h"

namespace palomir::trainer::benchgen {

// Two offscreen screens side by side, "1x" and "2x", the second scaled by
// two. The scale comes from Qt, as with QT_SCALE_FACTOR on a desktop: a
// screen the offscreen platform itself calls 2x reports the density but
// paints into a backing store of one pixel per point. `name` names the
// folder for the screens' file.
inline void useScaledOffscreenScreens(const std::string& name) {
    const QString screens = QString::fromStdString(tempFolder(name)) + "/screens.json";
    {
        QFile f(screens);
        if (f.open(QIODevice::WriteOnly))
            f.write(R"({"screens":[{"name":"1x","x":0,"y":0,"width":1600,"height":1200,"dpr":1},)"
                    R"({"name":"2x","x":1600,"y":0,"width":3200,"height":2400,"dpr":1}]})");
    }
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screens).toUtf8());
    qputenv("QT_SCREEN_SCALE_FACTORS", "1x=1;2x=2");
}

inline QScreen* screenWithDensity(int dpr) {
    for (QScreen* s : QGuiApplication::screens())
        if (qRound(s->devicePixelRatio()) == dpr) return s;
    return QGuiApplication::primaryScreen();
}

inline double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

}  // namespace palomir::trainer::benchgen
