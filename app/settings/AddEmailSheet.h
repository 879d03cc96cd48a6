#pragma once
#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>

#include <functional>

#include "app/settings/SettingsObserver.h"

namespace brevanto::app {

class QVAccentPillButton;

// The sheet that adds an e-mail address and password as a further sign-in.
// The field texts live with the settings screen and survive the sheet.
class AddEmailSheet : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMinWidth = 480, kMinHeight = 420;

    AddEmailSheet(SettingsObserver& settings, QString& email, QString& password, std::function<void()> onSave,
                  std::function<void()> onCancel, QWidget* parent);

    QLineEdit* emailField() const { return email_; }
    QLineEdit* passwordField() const { return password_; }
    QAbstractButton* saveButton() const { return save_; }
    QAbstractButton* cancelButton() const { return cancel_; }
    QSize sizeHint() const override { return {640, 760}; }
    // A line under the fields saying why the address was not added; empty hides it.
    void showError(const QString& text);
    QString errorText() const;
    // While a save runs, Save takes no second click.
    void setBusy(bool busy);

protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    QLineEdit* email_;
    QLineEdit* password_;
    QAbstractButton* save_;
    QAbstractButton* cancel_;
    QLabel* error_;
};

}  // namespace brevanto::app
