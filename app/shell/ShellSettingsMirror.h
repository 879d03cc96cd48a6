#pragma once
#include <QObject>
#include <QString>
#include <QTimer>

#include <string_view>

#include "app/shell/CoreFacade.h"

namespace brevanto::app {

// The window's mirror of the settings it needs (theme, display language,
// motion level, licence), polled every second; publishes only changes.
class ShellSettingsMirror : public QObject {
    Q_OBJECT
public:
    explicit ShellSettingsMirror(CoreFacade& core, QObject* parent = nullptr);

    const ShellSettings& current() const { return current_; }
    const std::string& selectedTheme() const { return current_.selectedTheme; }
    const std::string& backgroundMotion() const { return current_.backgroundMotion; }
    // UI text of a key in the mirror's display language.
    QString s(std::string_view key) const;

    // Loads the stored settings; failures are absorbed, the poller catches up.
    void load();
    // Reads the core's state now and publishes it when it changed.
    void refresh();

signals:
    void changed();

private:
    CoreFacade& core_;
    ShellSettings current_;
    QTimer poll_;
};

}  // namespace brevanto::app
