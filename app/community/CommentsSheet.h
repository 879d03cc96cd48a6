/*
 * Declares the widget that holds the comments of one question together with the state around them:
 * the profile, the posting flags, the errors and the draft. Two enums name what the upper area and
 * the composer can show, and the getters expose the state and the widgets to callers. The flows
 * take an optional callback, so a caller can start one and go on when it has finished. At the end
 * stands a free function that puts the sheet into a dialog over a host widget.
 */
#pragma once
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/accounts/GuestAccounts.h"
#include "app/community/CommunityCore.h"
#include "core/data/community/CommunityResults.h"
#include "core/data/community/CommunityRows.h"
#include "core/data/community/MyProfile.h"

class QAbstractButton;
class QDialog;
class QPlainTextEdit;
class QStackedLayout;
class QVBoxLayout;

namespace brevanto::app {

namespace community {
class SessionWatch;
}
class AccountSheets;
class CommentRowView;
class QVButton;
class QVWrapText;

// The comments of one question, with the composer below them. Entry makes a
// community account ready (a guest one when there is no session); posting
// needs the community rules accepted.
class CommentsSheet : public QWidget {
    Q_OBJECT
public:
    using Row = palomir::trainer::data::community::CommentRow;
    using MyProfile = palomir::trainer::data::community::MyProfile;
    using CommentError = palomir::trainer::data::community::CommentError;

    // Shares its type name pattern with Composer but is independent of it: content() and
    // composer() are asked separately, so a change to one enum does not cover the other.
    enum class Content { loading, failed, list, empty, account };
    enum class Composer { none, rules, usernameOffer, input };

    // A std::function can be empty and throws std::bad_function_call when called so, hence dismiss
    // needs a test before the call wherever it may be left out.
    CommentsSheet(CommunityCore core, std::string questionId, std::function<void()> dismiss, QWidget* parent = nullptr);
    ~CommentsSheet() override;

    // ---- flows (each calls `done` when finished) ----
    void betreten(std::function<void()> done = {});
    void load(std::function<void()> done = {});
    void sitzungGewechselt(bool angemeldet, std::function<void()> done = {});
    void post();

    // ---- state, read by tests ----
    Content content() const;
    Composer composer() const;
    bool canPost() const;
    bool hasUsername() const;
    // True when no keyring keeps a sign-in past this run.
    bool secretsForgotten() const;
    // True from construction on, because loading_ starts as true: a new sheet reads as loading
    // before load() has been called.
    bool loading() const { return loading_; }
    bool posting() const { return posting_; }
    bool loadedProfile() const { return loadedProfile_; }
    // Refers to the member itself, not a copy. Iterators and element references taken from it can
    // dangle once the vector changes, so don't keep them across a flow.
    const std::vector<Row>& comments() const { return comments_; }
    const std::optional<std::string>& myUserId() const { return myUserId_; }
    const std::optional<MyProfile>& profile() const { return profile_; }
    bool istGast() const { return istGast_; }
    bool loadFailed() const { return loadFailed_; }
    bool regelnVorgemerkt() const { return regelnVorgemerkt_; }
    bool nameAnbieten() const { return nameAnbieten_; }
    // No value and an empty string are different answers here; test the optional, not the text.
    const std::optional<QString>& postError() const { return postError_; }
    const GuestAccounts::Problem& kontoProblem() const { return kontoProblem_; }
    QString draft() const;
    void setDraft(const QString& text);
    QString fehlertext(CommentError e) const;

    // ---- widgets, driven by tests ----
    QPlainTextEdit* draftEdit() const { return draftEdit_; }
    QVButton* sendButton() const { return send_; }
    QWidget* contentArea() const { return contentHost_; }
    std::vector<CommentRowView*> rows() const;
    AccountSheets* accountSheets() const { return sheets_; }
    // Null when no such dialog is up, including after Qt has destroyed it, since the member is a
    // QPointer.
    QDialog* usernameSheet() const { return usernameSheet_; }
    QAbstractButton* closeButton() const { return close_; }
    // Buttons of the account state (null when absent).
    QAbstractButton* signInButton() const { return signIn_; }
    QAbstractButton* secondButton() const { return second_; }
    QAbstractButton* rulesAcceptButton() const;
    QAbstractButton* usernameOfferButton() const { return offerButton_; }
    QAbstractButton* nameRowButton() const { return nameRowButton_; }
    void openUsernameSheet();

protected:
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    // Defined outside the header, which is enough because apply() takes it by reference.
    struct Loaded;
    void apply(int gen, const Loaded& loaded);
    void refresh();
    void renderContent();
    void renderComposer();
    bool rulesAccepted() const;
    void acceptRules();
    // The answer comes through the bool callback, not a return value, so whatever depends on the
    // account belongs inside done.
    void kontoFuerSenden(std::function<void(bool)> done);
    // Takes the text by value, so the call has its own copy whatever happens to the draft editor
    // meanwhile.
    void sendOnce(std::string text, bool ohneNutzerAmAnfang, bool wiederholt);
    bool sheetUp() const;

    CommunityCore core_;
    std::string questionId_;
    std::function<void()> dismiss_;

    std::vector<Row> comments_;
    bool loading_ = true;
    std::optional<MyProfile> profile_;
    // Kept beside profile_ because an empty optional alone can't tell "not loaded" from "loaded,
    // but there is none".
    bool loadedProfile_ = false;
    std::optional<std::string> myUserId_;
    bool istGast_ = false;
    bool posting_ = false;
    std::optional<QString> postError_;
    bool nameAnbieten_ = false;
    bool loadFailed_ = false;
    GuestAccounts::Problem kontoProblem_;
    bool regelnVorgemerkt_ = false;
    bool guestForRunWanted_ = false;  // asked for although no keyring keeps it
    int loadGen_ = 0;

    community::SessionWatch* watch_ = nullptr;  // the signed-in state while shown
    bool entered_ = false;

    AccountSheets* sheets_ = nullptr;
    QPointer<QDialog> usernameSheet_;
    QAbstractButton* close_ = nullptr;
    // Has no default, like the layout below it and the composer stack with its four widgets: the
    // constructor must assign them before anything reads them.
    QWidget* contentHost_;
    QVBoxLayout* contentLayout_;
    // Empty until a first value is stored, so "nothing shown yet" needs no extra enum value.
    std::optional<Content> shownContent_;
    // Plain pointers that Qt does not reset: an entry has to leave the map when its row widget is
    // deleted.
    std::map<std::string, CommentRowView*> rowById_;
    QWidget* listBox_ = nullptr;
    QAbstractButton* signIn_ = nullptr;
    QAbstractButton* second_ = nullptr;

    QVBoxLayout* composerStack_;
    QWidget* composerNone_;
    QWidget* composerRules_;
    QWidget* composerOffer_;
    QWidget* composerInput_;
    QAbstractButton* offerButton_ = nullptr;
    QAbstractButton* nameRowButton_ = nullptr;
    QWidget* nameRow_ = nullptr;
    QVWrapText* postErrorText_ = nullptr;
    QPlainTextEdit* draftEdit_ = nullptr;
    QVButton* send_ = nullptr;
};

// Presents the sheet as a window-modal dialog (560 × 600 at least) over `host`.
QDialog* presentCommentsSheet(QWidget* host, CommunityCore core, std::string questionId);

}  // namespace brevanto::app
