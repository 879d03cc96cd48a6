#pragma once
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

#include "app/community/CommunityCore.h"

class QAbstractButton;
class QDialog;
class QGraphicsOpacityEffect;

namespace brevanto::app {

class CommunityRegelnTor;
class QVAccentPillButton;
class QVWrapText;
namespace accounts {
class InputField;
}

// The sheet in which the student picks or changes the pilot name. Closes
// itself after a saved name; a save still running when it closes finishes
// and still reports the name.
class UsernameSetupSheet : public QWidget {
    Q_OBJECT
public:
    UsernameSetupSheet(CommunityCore core, std::optional<std::string> kontoId,
                       std::function<void(const std::string&)> onSaved, std::function<void()> dismiss,
                       QWidget* parent = nullptr);

    // Characters (graphemes) of the name without spaces and tabs at its ends.
    static int trimmedLength(const QString& name);
    static QString trimmed(const QString& name);

    void save();
    bool busy() const { return busy_; }
    std::optional<QString> errorText() const { return errorText_; }
    bool saveEnabled() const;
    qreal saveOpacity() const;
    accounts::InputField* field() const { return field_; }
    QVAccentPillButton* saveButton() const { return save_; }
    QAbstractButton* closeButton() const { return close_; }
    CommunityRegelnTor* gate() const { return gate_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void sync();

    CommunityCore core_;
    std::function<void(const std::string&)> onSaved_;
    std::function<void()> dismiss_;
    accounts::InputField* field_;
    QVWrapText* error_;
    QVAccentPillButton* save_;
    QGraphicsOpacityEffect* opacity_;
    QAbstractButton* close_ = nullptr;
    CommunityRegelnTor* gate_;
    bool busy_ = false;
    std::optional<QString> errorText_;
};

// Presents the sheet as a window-modal dialog over `host` (480 × 420 at least).
QDialog* presentUsernameSheet(QWidget* host, CommunityCore core, std::optional<std::string> kontoId,
                              std::function<void(const std::string&)> onSaved);

}  // namespace brevanto::app
