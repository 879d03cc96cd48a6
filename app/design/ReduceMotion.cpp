#include "app/design/ReduceMotion.h"

#include <QProcess>
#include <QStandardPaths>

namespace brevanto::app {
namespace {

std::optional<bool>& overrideValue() {
    static std::optional<bool> v;
    return v;
}

bool readDesktop() {
    const QString gsettings = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if (gsettings.isEmpty()) return false;
    QProcess p;
    p.start(gsettings, {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.interface"),
                        QStringLiteral("enable-animations")});
    if (!p.waitForFinished(1000)) {
        p.kill();
        p.waitForFinished(200);
        return false;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return false;
    return p.readAllStandardOutput().trimmed() == "false";
}

}  // namespace

bool ReduceMotion::enabled() {
    if (overrideValue()) return *overrideValue();
    static const bool desktop = readDesktop();
    return desktop;
}

void ReduceMotion::setOverride(std::optional<bool> value) { overrideValue() = value; }

}  // namespace brevanto::app
