#pragma once
#include <QMessageBox>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/home/GameStateObserver.h"
#include "app/settings/AddEmailSheet.h"
#include "app/settings/SettingsCore.h"
#include "app/settings/SettingsObserver.h"
#include "app/settings/SettingsWidgets.h"

class QVBoxLayout;
class QMenu;

namespace brevanto::app {

class StudyPlanSection;
class ThemePicker;

// The settings screen: the student's preferences, the study plan, the
// account area, the colour themes, data, about and account deletion, in one
// scrolling column. Reads and writes the settings through the one mirror of
// the window; the account through the core.
class SettingsView : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void()> onBack;
        // The account sheets: sign-in (with the stored guest's row, no
        // address filled in) and securing the guest account. After a sheet
        // signed in or changed the account, call loadAccount().
        std::function<void()> onSignIn;
        std::function<void()> onSecureGuest;
    };

    // The four link addresses and the support mailbox: settings of the product.
    static const QUrl& datenschutzURL();
    static const QUrl& nutzungsbedingungenURL();
    static const QUrl& kontaktURL();
    static const QUrl& supportURL();
    static QString supportEmail();

    SettingsView(SettingsObserver& settings, SettingsCore core, Callbacks cb, QWidget* parent = nullptr);
    ~SettingsView() override;

    // Refreshes the account state from the core; `done` runs afterwards.
    void loadAccount(std::function<void()> done = {});
    void signOut();
    void deleteAccount();

    // "Brevanto · v2.3 (57)\n<catalogue>\n28 <languages>"
    QString versionText() const;
    QString appVersionLine() const;

    // ---- screen state (tests read it) ----
    bool isAuthenticated() const { return isAuthenticated_; }
    bool isGuest() const { return isGuest_; }
    const std::vector<SettingsCore::LinkedIdentity>& identities() const { return identities_; }
    std::optional<bool> emailOptIn() const { return emailOptIn_; }
    bool analyticsOn() const { return analyticsOn_; }
    bool signingOut() const { return signingOut_; }
    bool deleteBusy() const { return deleteBusy_; }
    std::optional<QString> deleteError() const { return deleteError_; }
    bool deleteDone() const { return deleteDone_; }
    bool showAddEmail() const { return sheet_ != nullptr; }
    const QString& newEmail() const { return newEmail_; }
    const QString& newPassword() const { return newPassword_; }
    // The alert open now, if any.
    QMessageBox* currentAlert() const { return alert_ && alert_->isVisible() ? alert_.data() : nullptr; }
    AddEmailSheet* addEmailSheet() const { return sheet_; }
    QAbstractButton* backButton() const { return back_; }
    QMenu* moreLanguagesMenu() const { return menu_; }
    QScrollArea* scrollArea() const { return scroll_; }
    StudyPlanSection* studyPlan() const { return studyPlan_; }
    ThemePicker* themePicker() const { return themes_; }
    GameStateObserver& gameState() { return *gameState_; }

    // Shows the reset confirmation, the deletion confirmation or the guest
    // sign-out alert as their buttons do.
    void askReset();
    void askDeleteAccount();
    void askGuestSignOut();
    void openAddEmail();
    void refresh();
    // The short line under the title after a change that did not stick.
    QString noticeText() const;
    static constexpr int kNoticeMs = 6000;
    // The check an address passes before it is sent.
    static bool plausibleEmail(const QString& text);

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    using Refresher = std::function<void()>;
    QWidget* block(QVBoxLayout* column, QVBoxLayout*& inner, int margin = 16);
    settingsui::ThemedLabel* label(QBoxLayout* into, std::string key, QFont font, settingsui::ColorRole color);
    settingsui::ThemedLabel* heading(QBoxLayout* into, std::string key);
    settingsui::ThemedLabel* hint(QBoxLayout* into, std::string key);
    settingsui::ChipButton* linkChip(const std::string& key, std::function<void()> action);
    void buildHeader(QVBoxLayout* column);
    void buildLicence(QVBoxLayout* column);
    void buildLanguage(QVBoxLayout* column);
    void buildExam(QVBoxLayout* column);
    void buildClock(QVBoxLayout* column);
    void buildMotion(QVBoxLayout* column);
    void buildAccount(QVBoxLayout* column);
    void buildData(QVBoxLayout* column);
    void buildAbout(QVBoxLayout* column);
    void buildDelete(QVBoxLayout* column);
    void rebuildIdentityRows();
    void setEmailOptIn(bool next);
    void showAlert(const QString& title, const QString& message,
                   std::vector<std::pair<QString, QMessageBox::ButtonRole>> buttons,
                   std::function<void(int)> chosen);
    void saveEmail();
    void showNotice(const char* key);

    SettingsObserver& settings_;
    SettingsCore core_;
    Callbacks cb_;
    std::unique_ptr<GameStateObserver> gameState_;

    // account and screen state
    bool isAuthenticated_ = false;
    bool isGuest_ = false;
    std::vector<SettingsCore::LinkedIdentity> identities_;
    std::optional<bool> emailOptIn_;
    bool analyticsOn_ = false;
    bool deleteBusy_ = false;
    std::optional<QString> deleteError_;
    bool deleteDone_ = false;
    bool signingOut_ = false;
    QString newEmail_, newPassword_;
    int startupRun_ = 0;

    std::vector<Refresher> refreshers_;
    QScrollArea* scroll_ = nullptr;
    QAbstractButton* back_ = nullptr;
    QMenu* menu_ = nullptr;
    StudyPlanSection* studyPlan_ = nullptr;
    ThemePicker* themes_ = nullptr;
    QWidget* signInBlock_ = nullptr;
    QWidget* guestBlock_ = nullptr;
    QWidget* methodsBlock_ = nullptr;
    QWidget* identityRows_ = nullptr;
    QWidget* deleteBlock_ = nullptr;
    QPointer<QWidget> scrim_;
    QColor scrimColor_;
    QPointer<QMessageBox> alert_;
    QPointer<AddEmailSheet> sheet_;
    bool emailBusy_ = false;
    settingsui::ThemedLabel* notice_ = nullptr;
    const char* noticeKey_ = nullptr;
    QTimer noticeTimer_;
};

}  // namespace brevanto::app
