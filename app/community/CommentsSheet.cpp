/*
 * Runs the comments of one question: it enters a session, loads profile and comments, and draws
 * what the state allows. betreten() leads to load(), which gathers a Loaded for apply() to write
 * into the members; refresh() then derives the content and composer faces from them. post() sends
 * through sendOnce(), and kontoFuerSenden() obtains an account when there is no user or the answer
 * is AUTH_REQUIRED. A session watch, running while the sheet is shown, feeds sitzungGewechselt().
 * The flags loading_ and posting_ keep these flows from starting over one another.
 */
#include "app/community/CommentsSheet.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QStackedLayout>
#include <QTextBlock>
#include <QTextLayout>
#include <QVBoxLayout>

#include "app/accounts/AccountSheets.h"
#include "app/accounts/AccountWidgets.h"
#include "app/community/CommentRowView.h"
#include "app/community/CommunityFlow.h"
#include "app/community/CommunityRegeln.h"
#include "app/community/CommunityWidgets.h"
#include "app/community/UsernameSetupSheet.h"
#include "app/design/AccentPill.h"
#include "app/design/QVFont.h"
#include "app/design/Shapes.h"
#include "app/platform/GuiDelivery.h"
#include "core/data/community/CommunityText.h"

namespace brevanto::app {

using namespace community;
namespace cm = palomir::trainer::data::community;
using palomir::trainer::async::Outcome;
using palomir::trainer::domain::UserProfile;

namespace {

constexpr int kWatchMs = 500;

// The composer's text field: panel2 behind, one to four lines high.
class DraftEdit : public QPlainTextEdit {
public:
    explicit DraftEdit(QWidget* parent) : QPlainTextEdit(parent) {
        setFrameShape(QFrame::NoFrame);
        setTabChangesFocus(true);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFont(QVTextStyle::body());
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        document()->setDocumentMargin(10);
        connect(this, &QPlainTextEdit::textChanged, this, &DraftEdit::fit);
        fit();
    }
    // Counts laid-out lines, so a wrapped paragraph counts with each of its lines and a block
    // without a layout counts as one. With a line spacing of 18, four lines give 4 * 18 + 22 = 94
    // pixels; six lines are clamped to four, give 94 as well, and scroll.
    void fit() {
        const QFontMetrics fm(font());
        int lines = 0;
        for (QTextBlock b = document()->begin(); b.isValid(); b = b.next())
            lines += std::max(1, b.layout() ? b.layout()->lineCount() : 1);
        lines = std::clamp(lines, 1, 4);
        setFixedHeight(lines * fm.lineSpacing() + 22);
    }

protected:
    void paintEvent(QPaintEvent* e) override {
        {
            // The inner scope destroys this painter before the base class paints on the same
            // viewport, since Qt allows one active painter per device. The background has to come
            // first or it would cover the text.
            QPainter p(viewport());
            p.setRenderHint(QPainter::Antialiasing);
            const auto& t = palomirTheme(this).tokens;
            const QPainterPath shape = continuousRoundedRect(QRectF(viewport()->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12);
            p.fillPath(shape, Color(t.panel2));
            p.setPen(QPen(Color(t.line), 1));
            p.drawPath(shape);
        }
        QPlainTextEdit::paintEvent(e);
    }
};

// The round send button with its paper plane, or a spinner while posting.
class SendButton : public QVButton {
public:
    explicit SendButton(QWidget* parent) : QVButton(parent) {
        setFixedSize(44, 44);
        connect(&spin_, &QTimer::timeout, this, [this] {
            step_ = (step_ + 1) % 12;
            update();
        });
    }
    void setState(bool canPost, bool posting) {
        canPost_ = canPost;
        posting_ = posting;
        // refresh() calls this often while a post runs, so a running timer is left alone;
        // restarting it would hold back the next step. Twelve steps of 80 ms make one turn in 960
        // ms.
        if (posting && !spin_.isActive()) spin_.start(80);
        if (!posting) spin_.stop();
        update();
    }

protected:
    void paintLabel(QPainter& p, const QRectF& rect, const PalomirThemeColors& theme) override {
        const auto& t = theme.tokens;
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF disc = rect.adjusted(0.5, 0.5, -0.5, -0.5);
        // The disc keeps its accent colour while posting, whatever canPost_ says, because the
        // spokes are drawn in onAccent.
        const bool on = canPost_ || posting_;
        p.setPen(on ? Qt::NoPen : QPen(Color(t.line), 1));
        p.setBrush(Color(on ? t.accent : t.panel2));
        p.drawEllipse(disc);
        if (posting_) {
            for (int i = 0; i < 12; ++i) {
                QColor c = Color(t.onAccent);
                // Spoke step_ is the faintest and the one before it the brightest. With step_ = 3,
                // spoke 3 gets (12 % 12 + 1) / 12 = 1/12 and spoke 2 gets (11 % 12 + 1) / 12 = 1,
                // so a bright head turns clockwise with a fading tail. Adding 12 keeps the
                // remainder from going negative.
                c.setAlphaF(((i + 12 - step_) % 12 + 1) / 12.0);
                p.save();
                p.translate(rect.center());
                p.rotate(i * 30);
                p.setPen(QPen(c, 2, Qt::SolidLine, Qt::RoundCap));
                p.drawLine(QPointF(0, -6), QPointF(0, -10));
                p.restore();
            }
            return;
        }
        symbols::paperplane(p, QRectF(rect.center() - QPointF(8, 8), QSizeF(16, 16)),
                            Color(canPost_ ? t.onAccent : t.softText));
    }

private:
    bool canPost_ = false, posting_ = false;
    QTimer spin_;
    int step_ = 0;
};

// A centred state: big symbol, text, and the buttons given.
QWidget* stateView(SymbolPainter symbol, const QString& text, QMargins pad, QWidget* parent, int symbolSize = 38) {
    auto* w = new QWidget(parent);
    // renderContent() casts the layout of the returned widget to QVBoxLayout to add its buttons,
    // so this type must stay in step with those casts.
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(pad);
    col->setSpacing(12);
    col->addWidget(new accounts::SymbolView(std::move(symbol),
                                            [](const PalomirThemeColors& t) { return withOpacity(Color(t.tokens.softText), 0.6); },
                                            QSize(symbolSize, symbolSize), w),
                   0, Qt::AlignHCenter);
    auto* label = new QVWrapText(text, QVTextStyle::subheadline(), role::softText, Qt::AlignHCenter, w);
    label->setObjectName("stateText");
    col->addWidget(label);
    return w;
}

}  // namespace

// Collects the answers of one load so that apply() can write them together. An empty user stands
// for no session as well as for a failed fetch, and empty rows for no comments as well as for a
// failed list.
struct CommentsSheet::Loaded {
    std::optional<UserProfile> user;
    std::optional<MyProfile> profile;
    std::vector<Row> rows;
};

CommentsSheet::CommentsSheet(CommunityCore core, std::string questionId, std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent), core_(std::move(core)), questionId_(std::move(questionId)), dismiss_(std::move(dismiss)) {
    setObjectName("CommentsSheet");
    const std::string lang = core_.lang();
    auto* outer = sheetFrame(this, uiq(lang, "community.comments.title"), uiq(lang, "common.close"), [this] {
        if (dismiss_) dismiss_();
    }, &close_);

    contentHost_ = new QWidget;
    contentHost_->setObjectName("contentArea");
    contentLayout_ = new QVBoxLayout(contentHost_);
    contentLayout_->setContentsMargins(0, 0, 0, 0);
    auto* scrollBody = new QWidget;
    auto* sb = new QVBoxLayout(scrollBody);
    sb->setContentsMargins(0, 0, 0, 0);
    sb->addWidget(contentHost_);
    sb->addStretch(1);
    outer->addWidget(scrollAround(scrollBody, this), 1);

    // Composer: a hairline, then one of four faces.
    outer->addWidget(new Divider(this));
    // Only the shown face takes room: the others are hidden, not stacked.
    auto* composerHost = new QWidget(this);
    composerStack_ = new QVBoxLayout(composerHost);
    composerStack_->setContentsMargins(0, 0, 0, 0);
    composerStack_->setSpacing(0);
    // The four faces are built once and stay alive; renderComposer() only switches their
    // visibility, so a draft survives while another face is shown.
    composerNone_ = new QWidget(composerHost);
    composerNone_->setFixedHeight(1);
    composerStack_->addWidget(composerNone_);

    composerRules_ = new QWidget(composerHost);
    {
        auto* l = new QVBoxLayout(composerRules_);
        l->setContentsMargins(12, 10, 12, 10);
        l->addWidget(new CommunityRegelnKarte(lang, [this] { acceptRules(); }, composerRules_));
    }
    composerStack_->addWidget(composerRules_);

    composerOffer_ = new QWidget(composerHost);
    {
        auto* l = new QVBoxLayout(composerOffer_);
        l->setContentsMargins(14, 14, 14, 14);
        l->setSpacing(8);
        l->addWidget(new QVWrapText(uiq(lang, "community.comments.needUsername"), QVTextStyle::caption(), role::softText,
                                    Qt::AlignHCenter, composerOffer_));
        auto* b = new QVAccentPillButton(uiq(lang, "community.username.set"), composerOffer_);
        b->setObjectName("usernameOffer");
        connect(b, &QAbstractButton::clicked, this, &CommentsSheet::openUsernameSheet);
        offerButton_ = b;
        l->addWidget(b, 0, Qt::AlignHCenter);
    }
    composerStack_->addWidget(composerOffer_);

    composerInput_ = new QWidget(composerHost);
    {
        auto* l = new QVBoxLayout(composerInput_);
        l->setContentsMargins(12, 10, 12, 10);
        l->setSpacing(6);
        postErrorText_ = new QVWrapText(QString(), QVTextStyle::caption(),
                                        [](const PalomirThemeColors& t) { return Color(t.tokens.wrongBg); }, composerInput_);
        postErrorText_->setObjectName("postError");
        l->addWidget(postErrorText_);
        nameRow_ = new QWidget(composerInput_);
        auto* nr = new QHBoxLayout(nameRow_);
        nr->setContentsMargins(0, 0, 0, 0);
        auto* nb = new accounts::TextButton(uiq(lang, "community.username.set"), QVTextStyle::caption(QFont::DemiBold),
                                            role::accentText, nameRow_);
        nb->setObjectName("nameRowButton");
        connect(nb, &QAbstractButton::clicked, this, &CommentsSheet::openUsernameSheet);
        nameRowButton_ = nb;
        nr->addWidget(nb);
        nr->addStretch(1);
        l->addWidget(nameRow_);
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        draftEdit_ = new DraftEdit(composerInput_);
        draftEdit_->setObjectName("draftEdit");
        draftEdit_->setPlaceholderText(uiq(lang, "community.comments.placeholder"));
        connect(draftEdit_, &QPlainTextEdit::textChanged, this, [this] { refresh(); });
        row->addWidget(draftEdit_, 1);
        auto* send = new SendButton(composerInput_);
        send->setObjectName("sendButton");
        send->setAccessibleName(uiq(lang, "community.comments.post"));
        connect(send, &QAbstractButton::clicked, this, &CommentsSheet::post);
        send_ = send;
        row->addWidget(send, 0, Qt::AlignBottom);
        l->addLayout(row);
    }
    composerStack_->addWidget(composerInput_);
    outer->addWidget(composerHost);

    sheets_ = new AccountSheets(
        this, core_.accounts,
        [this](std::function<void()> done) {
            // An error or name offer left from an earlier post is dropped before the reload. The
            // second callback has nothing to do but must still call done.
            postError_.reset();
            nameAnbieten_ = false;
            load(std::move(done));
        },
        [](std::function<void()> done) { done(); });
    connect(sheets_, &AccountSheets::sheetChanged, this, [this] { refresh(); });
    // acceptRules() does not refresh by itself when a user is known; the composer moves on from
    // the rules through this signal.
    connect(core_.regeln.get(), &CommunityRegeln::changed, this, [this] { refresh(); });

    watch_ = new SessionWatch(kWatchMs, core_.accounts,
                              [this](bool angemeldet, std::function<void()> done) {
                                  sitzungGewechselt(angemeldet, std::move(done));
                              },
                              this);
    refresh();
}

// Stops the watch while the members its callback uses still exist.
CommentsSheet::~CommentsSheet() { watch_->stop(); }

void CommentsSheet::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Spontaneous events come from the window system, for example when a window is restored, and
    // must not count as opening the sheet. Entry runs on the first real show only; later shows
    // just start the watch again.
    if (e->spontaneous()) return;
    if (!entered_) {
        entered_ = true;
        betreten();
    }
    watch_->start();
}

void CommentsSheet::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    if (!e->spontaneous()) watch_->stop();
}

void CommentsSheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintSky(p, rect(), palomirTheme(this));
}

// ---- derived ----

bool CommentsSheet::hasUsername() const { return profile_ && profile_->username && !profile_->username->empty(); }

QString CommentsSheet::draft() const { return draftEdit_->toPlainText(); }
void CommentsSheet::setDraft(const QString& text) { draftEdit_->setPlainText(text); }

// Judges the text alone. Whether a post is running or the rules are accepted is checked separately
// in post() and renderComposer().
bool CommentsSheet::canPost() const { return !cm::isBlankText(draft().toStdString()); }

bool CommentsSheet::rulesAccepted() const {
    // Acceptance belongs to a user id. Before there is one, regelnVorgemerkt_ stands in for it,
    // and apply() files it under the id once a user is loaded.
    return myUserId_ ? core_.regeln->akzeptiert(*myUserId_) : regelnVorgemerkt_;
}

// The queued next sheet counts too, so the moment between two account sheets is not taken for none
// being open.
bool CommentsSheet::sheetUp() const { return sheets_->sheet().has_value() || sheets_->next().has_value(); }

CommentsSheet::Content CommentsSheet::content() const {
    // The order decides: loading hides the other states, and a failed load goes before the comment
    // tests because its list is empty too. Without a user, a temporary account problem shows the
    // failed face with its retry button, while other problems lead to the account face.
    if (loading_) return Content::loading;
    if (myUserId_ && loadFailed_) return Content::failed;
    if (myUserId_ && !comments_.empty()) return Content::list;
    if (myUserId_) return Content::empty;
    if (kontoProblem_ && kontoProblem_->voruebergehend) return Content::failed;
    return Content::account;
}

CommentsSheet::Composer CommentsSheet::composer() const {
    // Nothing is offered until a first load has ended. Without a user the composer opens only for
    // a temporary account problem, because post() can then try for an account itself. The rules
    // come before the name, and a guest is not held up by a missing name: with a profile and
    // accepted rules a guest gets the input at once.
    if (!loadedProfile_) return Composer::none;
    if (!myUserId_ && !(kontoProblem_ && kontoProblem_->voruebergehend)) return Composer::none;
    if (myUserId_ && !profile_) return Composer::none;
    if (!rulesAccepted()) return Composer::rules;
    if (myUserId_ && !istGast_ && !hasUsername()) return Composer::usernameOffer;
    return Composer::input;
}

QString CommentsSheet::fehlertext(CommentError e) const {
    const std::string key(cm::messageKey(e));
    const std::string found = ui(core_.lang(), key.c_str());
    // A lookup that gives back the key itself counts as having no text, so the general network
    // message is used instead of showing the key.
    if (found == key) return uiq(core_.lang(), "community.comments.error.network");
    return QString::fromStdString(found);
}

std::vector<CommentRowView*> CommentsSheet::rows() const {
    std::vector<CommentRowView*> out;
    // Views exist only while the list is on screen. They are returned in the order of comments_,
    // not in the id order of the map.
    if (shownContent_ != Content::list) return out;
    for (const auto& c : comments_) {
        auto it = rowById_.find(c.id);
        if (it != rowById_.end()) out.push_back(it->second);
    }
    return out;
}

QAbstractButton* CommentsSheet::rulesAcceptButton() const {
    auto* karte = composerRules_->findChild<CommunityRegelnKarte*>();
    return karte ? reinterpret_cast<QAbstractButton*>(karte->acceptButton()) : nullptr;
}

// ---- rendering ----

void CommentsSheet::refresh() {
    renderContent();
    renderComposer();
}

void CommentsSheet::renderContent() {
    const Content c = content();
    const std::string lang = core_.lang();
    if (c == Content::list && shownContent_ == Content::list && listBox_) {
        // Rows stay as long as their comment does; new ones join in order.
        auto* l = static_cast<QVBoxLayout*>(listBox_->layout());
        // Deleting the layout items does not delete the row widgets, so surviving rows can be
        // added again in the new order.
        std::map<std::string, CommentRowView*> keep;
        while (l->count()) delete l->takeAt(0);
        for (const auto& row : comments_) {
            const bool own = myUserId_ && *myUserId_ == row.userId;
            auto it = rowById_.find(row.id);
            CommentRowView* view = nullptr;
            // An unchanged comment keeps its view, and with it a reported mark, a notice or a
            // request still running. Taking the view out of rowById_ leaves there only the rows
            // that are no longer wanted.
            if (it != rowById_.end() && it->second->comment() == row && (myUserId_ && *myUserId_ == it->second->comment().userId) == own) {
                view = it->second;
                rowById_.erase(it);
            } else {
                // A row can report a block after the sheet has gone. The reload is skipped then,
                // but done still runs.
                QPointer<CommentsSheet> self(this);
                view = new CommentRowView(core_, row, own, [self](std::function<void()> done) {
                    if (self) self->load(std::move(done));
                    else done();
                }, listBox_);
            }
            keep[row.id] = view;
            l->addWidget(view);
        }
        // Hidden at once because deleteLater() waits for the event loop. Deleting directly could
        // destroy a row whose own callback led to this reload.
        for (auto& [id, view] : rowById_) {
            view->hide();
            view->deleteLater();
        }
        rowById_ = std::move(keep);
        return;
    }
    // A state already on screen keeps its widgets; only the list is worked through again on each
    // refresh.
    if (shownContent_ == c && c != Content::list) return;
    // The map and the pointers below refer to widgets of the old state, so they are emptied
    // together with the layout and set again only by the state that creates such widgets.
    clearLayout(contentLayout_);
    rowById_.clear();
    listBox_ = nullptr;
    signIn_ = nullptr;
    second_ = nullptr;
    shownContent_ = c;
    switch (c) {
        case Content::loading: {
            auto* box = new QWidget(contentHost_);
            auto* l = new QVBoxLayout(box);
            l->setContentsMargins(0, 60, 0, 0);
            l->addWidget(new accounts::BusySpinner(box), 0, Qt::AlignHCenter);
            contentLayout_->addWidget(box);
            break;
        }
        case Content::failed: {
            auto* w = stateView(symbols::wifiExclamation, uiq(lang, "community.loadFailed"), QMargins(24, 60, 24, 0),
                                contentHost_, 34);
            auto* retry = bannerButton(uiq(lang, "common.retry"), w);
            retry->setObjectName("retryButton");
            connect(retry, &QAbstractButton::clicked, this, [this] {
                // Set before the refresh so that the spinner replaces the retry button at once,
                // and so that sitzungGewechselt() holds back during this attempt.
                loading_ = true;
                refresh();
                betreten();
            });
            w->layout()->addWidget(retry);
            static_cast<QVBoxLayout*>(w->layout())->setAlignment(retry, Qt::AlignHCenter);
            second_ = retry;
            contentLayout_->addWidget(w);
            break;
        }
        case Content::empty:
            contentLayout_->addWidget(
                stateView(symbols::bubbles, uiq(lang, "community.comments.empty"), QMargins(24, 60, 24, 0), contentHost_));
            break;
        case Content::list: {
            listBox_ = new QWidget(contentHost_);
            auto* l = new QVBoxLayout(listBox_);
            l->setContentsMargins(16, 16, 16, 16);
            l->setSpacing(10);
            contentLayout_->addWidget(listBox_);
            shownContent_ = Content::list;
            // The second pass finds shownContent_ and listBox_ set, fills the box in the branch at
            // the top and returns. Without listBox_ it would come back here and recurse without
            // end.
            renderContent();
            return;
        }
        case Content::account: {
            // A known account problem decides which buttons appear; without one, it depends on
            // which account services are present.
            const bool anmelden = kontoProblem_ ? kontoProblem_->anmelden : core_.accounts.authRepositoryPresent();
            const bool gast = !kontoProblem_ && core_.accounts.guestManagerPresent();
            const QString text = kontoProblem_      ? QString::fromStdString(kontoProblem_->text)
                                 : secretsForgotten() ? uiq(lang, "community.keyringNote")
                                                      : uiq(lang, "community.comments.signInHint");
            auto* w = stateView(symbols::personQuestion, text, QMargins(24, 48, 24, 0), contentHost_);
            auto* col = static_cast<QVBoxLayout*>(w->layout());
            if (anmelden) {
                auto* b = new QVAccentPillButton(uiq(lang, "paywall.signInCta"), w);
                b->setObjectName("signInButton");
                // Copied when the button is built, because kontoProblem_ may have been replaced or
                // cleared by the time of the click.
                const bool ohneGast = kontoProblem_ && kontoProblem_->ohneGast;
                connect(b, &QAbstractButton::clicked, this, [this, ohneGast] {
                    sheets_->setSheet(AccountSheet::signIn(ohneGast));
                });
                col->addWidget(b, 0, Qt::AlignHCenter);
                signIn_ = b;
            }
            // Stays null when there is nothing to retry and no guest to continue as, and then no
            // second button is made.
            const char* secondKey = nullptr;
            if (kontoProblem_ && kontoProblem_->erneut) secondKey = "common.retry";
            else if (!kontoProblem_ && gast) secondKey = "guest.otherAccount.continueGuest";
            if (secondKey) {
                auto* b = bannerButton(uiq(lang, secondKey), w);
                b->setObjectName("secondButton");
                connect(b, &QAbstractButton::clicked, this, [this] {
                    // Lets betreten() pass its check for forgotten secrets, so this click goes on
                    // to the provisioning step instead of ending at the note again.
                    guestForRunWanted_ = true;
                    betreten();
                });
                col->addWidget(b, 0, Qt::AlignHCenter);
                second_ = b;
            }
            contentLayout_->addWidget(w);
            break;
        }
    }
}

void CommentsSheet::renderComposer() {
    const Composer c = composer();
    // Exactly one face matches, so the composer takes the room of that face alone. The error line
    // and the name row sit inside the input face and are seen only with it.
    composerNone_->setVisible(c == Composer::none);
    composerRules_->setVisible(c == Composer::rules);
    composerOffer_->setVisible(c == Composer::usernameOffer);
    composerInput_->setVisible(c == Composer::input);
    postErrorText_->setVisible(postError_.has_value());
    if (postError_) postErrorText_->setText(*postError_);
    nameRow_->setVisible(nameAnbieten_);
    const bool can = canPost();
    static_cast<SendButton*>(send_)->setState(can, posting_);
    // The button is disabled during a post even though the draft stays in the field and still
    // counts as postable.
    send_->setEnabled(can && !posting_);
}

// ---- entry and loading ----

bool CommentsSheet::secretsForgotten() const {
    return core_.accounts.secretsForgotten();
}

void CommentsSheet::betreten(std::function<void()> done) {
    // Without a repository there is nothing to enter; load() handles that case and still calls
    // done.
    if (!core_.repo()) {
        load(std::move(done));
        return;
    }
    Eintritt e;
    // Each step holds its own copy of done, since only the chosen path gets to use it. The paths
    // that end the entry all go through load(), which calls it.
    e.mitSitzung = [this, done] { load(done); };
    e.vorBereitstellen = [this, done](Done go) {
        // Without a keyring a new guest lasts only for this run: the student
        // hears so first and makes the guest with the button that says it.
        if (secretsForgotten() && !guestForRunWanted_) {
            // Ends the entry here by not calling go, so no guest is made until the button sets
            // guestForRunWanted_.
            load(done);
            return;
        }
        loading_ = true;
        kontoProblem_.reset();
        refresh();
        go();
    };
    e.bereitgestellt = [this, done](GuestAccounts::Problem p) {
        // Stored before the load because apply() clears the problem when it finds a user and keeps
        // it otherwise, which leaves the account face its text.
        kontoProblem_ = std::move(p);
        load(done);
    };
    eintreten(this, core_, "comments", "community.comments.signInHint", std::move(e));
}

void CommentsSheet::load(std::function<void()> done) {
    auto repo = core_.repo();
    if (!repo) {
        loading_ = false;
        // Marks the load as ended even with nothing loaded, so that composer() no longer waits for
        // it.
        loadedProfile_ = true;
        refresh();
        if (done) done();
        return;
    }
    // Numbers the loads. If load 1 is still waiting when load 2 starts, loadGen_ is 2, and the
    // late result of load 1 is ignored because 1 != 2.
    const int gen = ++loadGen_;
    auto finish = [this, gen, done](Loaded loaded) {
        // done runs even when apply() drops an outdated result; otherwise a caller waiting on the
        // older load, such as a post, would never go on.
        apply(gen, loaded);
        if (done) done();
    };
    if (!core_.accounts.authRepositoryPresent()) {
        finish({});
        return;
    }
    gui::onGui(this, core_.accounts.currentProfile(), [this, repo, finish](const Outcome<std::optional<UserProfile>>& o) {
        Loaded loaded;
        // A failed profile fetch is treated as having no user, and the two later requests are then
        // not sent.
        if (!o.error()) loaded.user = o.value();
        if (!loaded.user) {
            finish(loaded);
            return;
        }
        // The requests run one after another, each passing a copy of loaded to the next; mutable
        // lets the callback fill in its own copy.
        gui::onGui(this, repo->getMyProfile(), [this, repo, finish, loaded](const Outcome<std::optional<MyProfile>>& p) mutable {
            if (!p.error()) loaded.profile = p.value();
            gui::onGui(this, repo->listComments(questionId_, core_.lang()),
                       [finish, loaded](const Outcome<std::vector<Row>>& r) mutable {
                           if (!r.error()) loaded.rows = r.value();
                           finish(loaded);
                       });
        });
    });
}

void CommentsSheet::apply(int gen, const Loaded& loaded) {
    // Only the newest load writes; an older one that ends later is dropped.
    if (gen != loadGen_) return;
    profile_ = loaded.profile;
    myUserId_ = loaded.user ? std::optional<std::string>(loaded.user->id) : std::nullopt;
    if (!loaded.user) {
        istGast_ = false;
        loadFailed_ = false;
    } else {
        // The rules were accepted before there was an account. The acceptance is now stored under
        // the new id, and clearing the flag keeps it from passing to a later user.
        if (regelnVorgemerkt_) {
            core_.regeln->akzeptieren(loaded.user->id);
            regelnVorgemerkt_ = false;
        }
        istGast_ = loaded.user->isAnonymous();
        kontoProblem_.reset();
        // Counts as failed only when both answers are empty. A profile without rows gives the
        // empty face, and rows without a profile still show as a list.
        loadFailed_ = !loaded.profile && loaded.rows.empty();
    }
    loadedProfile_ = true;
    comments_ = loaded.rows;
    loading_ = false;
    refresh();
}

// ---- session watch ----

void CommentsSheet::sitzungGewechselt(bool angemeldet, std::function<void()> done) {
    // Makes done callable in each branch below; whichever is taken must lead to it so that the
    // caller learns of the end.
    if (!done) done = [] {};
    if (angemeldet) {
        // A new session matters only while the sheet knows no user. A running load or post, or an
        // open account sheet, is left to finish undisturbed.
        if (!myUserId_ && !loading_ && !posting_ && !sheetUp()) load(std::move(done));
        else done();
        return;
    }
    if (loading_ || posting_ || !core_.repo()) {
        done();
        return;
    }
    // With no account sheet open the whole entry runs again, which may provide a guest. With one
    // open, only the data is reloaded, so no entry starts behind the user's own sign-in.
    if (!sheetUp()) {
        betreten(std::move(done));
        return;
    }
    kontoProblem_.reset();
    load(std::move(done));
}

// ---- rules, username ----

void CommentsSheet::acceptRules() {
    if (myUserId_) {
        core_.regeln->akzeptieren(*myUserId_);
    } else {
        // There is no id to store the acceptance under yet; apply() does it after the next load
        // that finds a user.
        regelnVorgemerkt_ = true;
        refresh();
    }
}

void CommentsSheet::openUsernameSheet() {
    if (usernameSheet_) return;
    QPointer<CommentsSheet> self(this);
    usernameSheet_ = presentUsernameSheet(this, core_, myUserId_, [self](const std::string& name) {
        // The name arrives later, when the sheet may be gone or a reload may have removed the
        // profile. Otherwise the local copy is changed, which updates the composer without another
        // load.
        if (!self || !self->profile_) return;
        self->profile_->username = name;
        self->refresh();
    });
}

// ---- posting ----

void CommentsSheet::post() {
    if (!core_.repo() || posting_) return;
    if (!rulesAccepted()) return;
    const std::string text = cm::trimUnicodeSpace(draft().toStdString());
    if (text.empty()) return;
    // Stays set from here through obtaining an account and sending, so a second click does
    // nothing. Each way out of the chain has to clear it, or the button would stay disabled.
    posting_ = true;
    postError_.reset();
    nameAnbieten_ = false;
    refresh();
    // Remembered from before the account step, since myUserId_ may be set by the time the answer
    // comes.
    const bool ohneNutzer = !myUserId_;
    if (ohneNutzer) {
        kontoFuerSenden([this, text](bool ok) {
            if (!ok) {
                posting_ = false;
                refresh();
                return;
            }
            sendOnce(text, true, false);
        });
        return;
    }
    sendOnce(text, false, false);
}

// wiederholt limits the account step after AUTH_REQUIRED to one. A known user whose session has
// ended runs sendOnce(text, false, false), gets an account and runs sendOnce(text, false, true); a
// second AUTH_REQUIRED then ends with the network message instead of looping.
void CommentsSheet::sendOnce(std::string text, bool ohneNutzerAmAnfang, bool wiederholt) {
    auto repo = core_.repo();
    if (!repo) {
        posting_ = false;
        refresh();
        return;
    }
    gui::onGui(this, repo->postComment(questionId_, text, core_.lang(), std::nullopt),
               [this, repo, text, ohneNutzerAmAnfang, wiederholt](const Outcome<cm::CommentPostResult>& o) {
                   const std::string lang = core_.lang();
                   // The request itself failed. A refusal arrives as a value without an error and
                   // is handled below.
                   if (o.error()) {
                       posting_ = false;
                       postError_ = uiq(lang, "community.comments.error.network");
                       refresh();
                       return;
                   }
                   const auto& result = o.value();
                   if (const auto* f = std::get_if<cm::comment::Failure>(&result)) {
                       const CommentError e = f->error;
                       if (e == CommentError::AUTH_REQUIRED && !wiederholt && core_.accounts.guestManagerPresent()) {
                           kontoFuerSenden([this, text, ohneNutzerAmAnfang](bool ok) {
                               if (!ok) {
                                   posting_ = false;
                                   refresh();
                                   return;
                               }
                               sendOnce(text, ohneNutzerAmAnfang, true);
                           });
                           return;
                       }
                       posting_ = false;
                       // An account has just been obtained in these cases, so the text for
                       // AUTH_REQUIRED would not help and the general message is shown.
                       if (e == CommentError::AUTH_REQUIRED && (ohneNutzerAmAnfang || wiederholt)) {
                           postError_ = uiq(lang, "community.comments.error.network");
                           refresh();
                           return;
                       }
                       postError_ = fehlertext(e);
                       // Offers the name button next to the error only when a missing name caused
                       // the refusal.
                       nameAnbieten_ = e == CommentError::NEEDS_USERNAME;
                       refresh();
                       // Reached when no account step was possible; the reload lets the sheet find
                       // out whether there is still a user.
                       if (e == CommentError::AUTH_REQUIRED) load();
                       return;
                   }
                   gui::onGui(this, repo->listComments(questionId_, lang), [this, repo](const Outcome<std::vector<Row>>& r) {
                       // Cleared only after the comment was accepted, so a failed post leaves the
                       // draft in the field for another try.
                       draftEdit_->clear();
                       comments_ = r.error() ? std::vector<Row>{} : r.value();
                       posting_ = false;
                       refresh();
                       // For a guest still without a name the profile is fetched again. A failed
                       // or empty answer leaves the old profile in place.
                       if (istGast_ && !hasUsername()) {
                           gui::onGui(this, repo->getMyProfile(), [this](const Outcome<std::optional<MyProfile>>& p) {
                               if (!p.error() && p.value()) {
                                   profile_ = p.value();
                                   refresh();
                               }
                           });
                       }
                   });
               });
}

void CommentsSheet::kontoFuerSenden(std::function<void(bool)> done) {
    gui::onGui(this, GuestAccounts::communityBereitstellen(core_.accounts, "comment_send"),
               [this, done](const Outcome<GuestAccounts::GuestAccountResult>& o) {
                   GuestAccounts::problemNachBereitstellen(
                       this, core_.accounts, o.value(), ui(core_.lang(), "community.comments.signInHint"),
                       [this, done](GuestAccounts::Problem p) {
                           if (p) {
                               // Read before the move, since p must not be relied on after it.
                               const bool temporary = p->voruebergehend;
                               kontoProblem_ = std::move(p);
                               // A temporary problem leaves the input open, so the error is shown
                               // there. For others the problem's own text is shown once no user is
                               // left, and an old error is dropped.
                               if (temporary) postError_ = uiq(core_.lang(), "community.comments.error.network");
                               else postError_.reset();
                               // A user id may be left from a session that has ended, so the state
                               // is loaded again before the failure is reported.
                               if (myUserId_) {
                                   load([done] { done(false); });
                               } else {
                                   refresh();
                                   done(false);
                               }
                               return;
                           }
                           // The send waits for this load so that apply() has the new user in
                           // place, with the rules acceptance stored, before the comment goes out.
                           load([done] { done(true); });
                       });
               });
}

QDialog* presentCommentsSheet(QWidget* host, CommunityCore core, std::string questionId) {
    // Copied before core is moved into the sheet, because the window title still needs it.
    const std::string lang = core.lang();
    // The sheet needs its close action before the dialog exists, so both share a holder that is
    // filled in afterwards. Being a QPointer, it turns null when the dialog is destroyed, and a
    // late close does nothing.
    auto holder = std::make_shared<QPointer<QDialog>>();
    auto* sheet = new CommentsSheet(std::move(core), std::move(questionId), [holder] {
        if (*holder) (*holder)->close();
    });
    QDialog* d = presentSheet(host, sheet, QSize(560, 600), QSize(640, 760));
    d->setWindowTitle(uiq(lang, "community.comments.title"));
    *holder = d;
    return d;
}

}  // namespace brevanto::app
