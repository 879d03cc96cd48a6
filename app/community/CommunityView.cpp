#include "app/community/CommunityView.h"

#include "app/design/FocusRing.h"

#include <QAction>
#include <QDialog>
#include <QGridLayout>
#include <QHash>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QShowEvent>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <sstream>

#include "app/accounts/AccountSheets.h"
#include "app/accounts/AccountWidgets.h"
#include "app/community/CommentsSheet.h"
#include "app/community/CommunityAvatar.h"
#include "app/community/CommunityWidgets.h"
#include "app/community/UsernameSetupSheet.h"
#include "app/design/AccentPill.h"
#include "app/design/PadLayout.h"
#include "app/design/PalomirCard.h"
#include "app/design/QVFont.h"
#include "app/design/Shapes.h"
#include "app/platform/GuiDelivery.h"
#include "app/scenes/ParallaxDrifter.h"
#include "app/scenes/SceneMotion.h"
#include "core/data/community/CommunityText.h"
#include "core/domain/FlightTime.h"
#include "core/i18n/SubjectStrings.h"

namespace brevanto::app {

using namespace community;
namespace cm = palomir::trainer::data::community;
using palomir::trainer::async::Outcome;
using palomir::trainer::domain::UserProfile;

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
bool blank(const QString& s) { return s.trimmed().isEmpty(); }

// A row of the boards or the search: cardBg, corner 12, line border. The
// finished shape is kept per size, density and colours, so scrolling a long
// list only blits it.
class RowCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const auto& t = palomirTheme(this).tokens;
        const qreal dpr = devicePixelRatioF();
        const QString key = QStringLiteral("%1x%2@%3:%4:%5").arg(width()).arg(height()).arg(dpr).arg(t.cardBg).arg(t.line);
        static auto* cache = new QHash<QString, QPixmap>();
        auto it = cache->find(key);
        if (it == cache->end()) {
            if (cache->size() > 64) cache->clear();
            QImage img(size() * dpr, QImage::Format_ARGB32_Premultiplied);
            img.setDevicePixelRatio(dpr);
            img.fill(Qt::transparent);
            QPainter ip(&img);
            ip.setRenderHint(QPainter::Antialiasing);
            const QPainterPath shape = continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12);
            ip.fillPath(shape, Color(t.cardBg));
            ip.setPen(QPen(Color(t.line), 1));
            ip.drawPath(shape);
            ip.end();
            it = cache->insert(key, QPixmap::fromImage(std::move(img)));
        }
        p.drawPixmap(0, 0, *it);
    }
};

// The search field's box: panel2, corner 12, line border.
class FieldBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto& t = palomirTheme(this).tokens;
        const QPainterPath shape = continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12);
        p.fillPath(shape, Color(t.panel2));
        p.setPen(QPen(Color(t.line), 1));
        p.drawPath(shape);
    }
};

// A feed tile: cardBg, corner 12, accent border at 0.25, at least 120 high.
class FeedTile : public QVButton {
public:
    FeedTile(QWidget* parent) : QVButton(parent) { setMinimumHeight(120); }
    QVBoxLayout* column() {
        if (!col_) {
            col_ = new QVBoxLayout(this);
            col_->setContentsMargins(12, 12, 12, 12);
            col_->setSpacing(4);
        }
        return col_;
    }
    QSize sizeHint() const override { return layout() ? layout()->sizeHint().expandedTo(QSize(120, 120)) : QSize(120, 120); }

protected:
    void paintLabel(QPainter& p, const QRectF& rect, const PalomirThemeColors& theme) override {
        p.setRenderHint(QPainter::Antialiasing);
        const QPainterPath shape = continuousRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 12);
        p.fillPath(shape, Color(theme.tokens.cardBg));
        p.setPen(QPen(withOpacity(Color(theme.tokens.accent), 0.25), 1));
        p.drawPath(shape);
    }

private:
    QVBoxLayout* col_ = nullptr;
};

// A destination pill: icon, label, chevron on a cardBg capsule with lineHi.
class DestinationPill : public QVButton {
public:
    DestinationPill(SymbolPainter icon, const QString& label, QWidget* parent)
        : QVButton(parent), icon_(std::move(icon)) {
        setText(label);
        setAccessibleName(label);
        setMinimumHeight(46);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        QFontMetricsF fm(QVTextStyle::subheadline(QFont::DemiBold));
        return QSize(int(std::ceil(fm.horizontalAdvance(text()) + 28 + 14 + 7 + 2 + 10 + 7)), 46);
    }
    QSize minimumSizeHint() const override {
        QFontMetricsF fm(QVTextStyle::subheadline(QFont::DemiBold));
        return QSize(int(std::ceil(fm.horizontalAdvance(text()) * 0.7 + 68)), 46);
    }

protected:
    void paintLabel(QPainter& p, const QRectF& rect, const PalomirThemeColors& theme) override {
        const auto& t = theme.tokens;
        p.setRenderHint(QPainter::Antialiasing);
        const QPainterPath shape = capsule(rect.adjusted(0.5, 0.5, -0.5, -0.5));
        p.fillPath(shape, Color(t.cardBg));
        p.setPen(QPen(Color(t.lineHi), 1));
        p.drawPath(shape);
        const QColor ink = Color(t.text);
        const QRectF in = rect.adjusted(14, 0, -14, 0);
        icon_(p, QRectF(in.left(), in.center().y() - 7, 14, 14), ink);
        QFont f = QVTextStyle::subheadline(QFont::DemiBold);
        const qreal room = in.width() - 14 - 7 - 2 - 7 - 10;
        const qreal w = QFontMetricsF(f).horizontalAdvance(text());
        if (w > room && w > 0) f.setPointSizeF(f.pointSizeF() * std::max(0.7, room / w));
        p.setFont(f);
        p.setPen(ink);
        p.drawText(QRectF(in.left() + 21, in.top(), room, in.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(f).elidedText(text(), Qt::ElideRight, room));
        symbols::chevronRight(p, QRectF(in.right() - 6, in.center().y() - 5, 6, 10), ink);
    }

private:
    SymbolPainter icon_;
};

// Two pills side by side when they fit, else one above the other.
class DestinationRow : public QWidget {
public:
    DestinationRow(QWidget* a, QWidget* b, QWidget* parent) : QWidget(parent), a_(a), b_(b) {
        box_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
        box_->setContentsMargins(0, 0, 0, 0);
        box_->setSpacing(10);
        box_->addWidget(a);
        box_->addWidget(b);
    }
    bool sideBySide() const { return box_->direction() == QBoxLayout::LeftToRight; }

protected:
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        const int needed = a_->sizeHint().width() + b_->sizeHint().width() + 10;
        box_->setDirection(e->size().width() >= needed ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    }

private:
    QWidget* a_;
    QWidget* b_;
    QBoxLayout* box_;
};

// Monospace text with letter spacing.
QVText* monoText(const QString& text, qreal size, QFont::Weight w, qreal kerning, QVText::ColorRole color, QWidget* parent) {
    auto* t = new QVText(text, QVFont::mono(size, w), std::move(color), parent);
    t->setKerning(kerning);
    return t;
}

template <class T>
std::string listSignature(const std::vector<T>& rows) {
    std::string s;
    for (const auto& r : rows) s += r.toString() + "|";
    return s;
}

}  // namespace

CommunityView::CommunityView(CommunityCore core, Done onBack, Done onFlightSchools, Done onLogbook, QWidget* parent)
    : QWidget(parent), core_(std::move(core)), onBack_(std::move(onBack)), onFlightSchools_(std::move(onFlightSchools)),
      onLogbook_(std::move(onLogbook)) {
    setObjectName("CommunityView");
    const std::string lang = core_.lang();
    auto* stack = new QStackedLayout(this);
    stack->setStackingMode(QStackedLayout::StackAll);
    sky_ = new ParallaxDrifter(this);
    sky_->setBackgroundMotion(backgroundMotionFromText(
        core_.accounts.backgroundMotion ? core_.accounts.backgroundMotion() : std::string("off")));

    auto* column = new QWidget;
    column->setAttribute(Qt::WA_TranslucentBackground);
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    // Header.
    auto* header = new QWidget(column);
    auto* hl = new QHBoxLayout(header);
    hl->setContentsMargins(8, 8, 8 + 48, 4);
    auto* back = new QVButton(header);
    back->setObjectName("backButton");
    back->setFixedSize(44, 44);
    back->setAccessibleName(uiq(lang, "common.back"));
    back->setLabelPainter([](QPainter& p, const QRectF& r, const PalomirThemeColors& t) {
        symbols::chevronLeft(p, QRectF(r.center() - QPointF(6, 9), QSizeF(12, 18)), Color(t.tokens.text));
    });
    connect(back, &QAbstractButton::clicked, this, [this] {
        if (onBack_) onBack_();
    });
    back_ = back;
    hl->addWidget(back);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* title = new QVText(uiq(lang, "community.title"), QVFont::display(22), role::text, header);
    title->setKerning(0.4);
    title->setObjectName("title");
    titles->addWidget(title);
    auto* sub = monoText(uiq(lang, "community.subtitle"), 11, QFont::DemiBold, 3.85, role::softText, header);
    sub->setUppercase(true);
    titles->addWidget(sub);
    hl->addLayout(titles, 1);
    col->addWidget(header);

    // Scroll content.
    auto* body = new QWidget;
    auto* rows = new QVBoxLayout(body);
    rows->setContentsMargins(16, 8, 16, 24);
    rows->setSpacing(18);
    keyringHost_ = new QWidget(body);
    keyringHost_->setObjectName("keyringSlot");
    new QVBoxLayout(keyringHost_);
    keyringHost_->layout()->setContentsMargins(0, 0, 0, 0);
    keyringHost_->hide();
    rows->addWidget(keyringHost_);
    slotHost_ = new QWidget(body);
    slotHost_->setObjectName("bannerSlot");
    new QVBoxLayout(slotHost_);
    slotHost_->layout()->setContentsMargins(0, 0, 0, 0);
    rows->addWidget(slotHost_);
    feedHost_ = new QWidget(body);
    feedHost_->setObjectName("feedSection");
    new QVBoxLayout(feedHost_);
    feedHost_->layout()->setContentsMargins(0, 0, 0, 0);
    rows->addWidget(feedHost_);
    tabsHost_ = new QWidget(body);
    {
        auto* tl = new QHBoxLayout(tabsHost_);
        tl->setContentsMargins(0, 0, 0, 0);
        tl->setSpacing(8);
        const char* keys[] = {"community.leaderboard.wrongToday", "community.leaderboard.xp"};
        for (int i = 0; i < 2; ++i) {
            auto* b = new CapsuleTab(uiq(lang, keys[i]), QVTextStyle::subheadline(QFont::DemiBold), 10, tabsHost_);
            b->setObjectName(QStringLiteral("boardTab%1").arg(i));
            connect(b, &QAbstractButton::clicked, this, [this, i] { setTab(i); });
            tl->addWidget(b, 1);
        }
    }
    rows->addWidget(tabsHost_);
    boardHost_ = new QWidget(body);
    boardHost_->setObjectName("leaderboard");
    new QVBoxLayout(boardHost_);
    boardHost_->layout()->setContentsMargins(0, 0, 0, 0);
    rows->addWidget(boardHost_);

    // Search.
    auto* search = new QWidget(body);
    auto* sl = new QVBoxLayout(search);
    sl->setContentsMargins(0, 0, 0, 0);
    sl->setSpacing(10);
    auto* field = new FieldBox(search);
    auto* fl = new QHBoxLayout(field);
    fl->setContentsMargins(12, 12, 12, 12);
    fl->setSpacing(10);
    fl->addWidget(new accounts::SymbolView(symbols::magnifier, role::softText, QSize(16, 16), field));
    searchEdit_ = new QLineEdit(field);
    searchEdit_->setObjectName("searchField");
    searchEdit_->setFrame(false);
    searchEdit_->setPlaceholderText(uiq(lang, "community.search.placeholder"));
    searchEdit_->setFont(QVTextStyle::body());
    searchEdit_->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    searchEdit_->setStyleSheet(QStringLiteral("QLineEdit{background:transparent;border:none;}"));
    connect(searchEdit_, &QLineEdit::textChanged, this, [this](const QString& t) {
        searchClear_->setVisible(!t.isEmpty());
        scheduleSearch(t);
    });
    fl->addWidget(searchEdit_, 1);
    auto* clear = new QVButton(field);
    clear->setObjectName("searchClear");
    clear->setFixedSize(44, 44);
    clear->setAccessibleName(uiq(lang, "common.close"));
    clear->setLabelPainter([](QPainter& p, const QRectF& r, const PalomirThemeColors& t) {
        symbols::xmarkCircle(p, QRectF(r.center() - QPointF(8, 8), QSizeF(16, 16)), Color(t.tokens.softText));
    });
    connect(clear, &QAbstractButton::clicked, this, [this] {
        searchResults_.clear();
        searchEdit_->clear();
    });
    clear->hide();
    searchClear_ = clear;
    fl->addWidget(clear);
    field->setFixedHeight(44 + 8);
    fl->setContentsMargins(12, 4, 4, 4);
    sl->addWidget(field);
    resultsHost_ = new QWidget(search);
    resultsHost_->setObjectName("searchResults");
    new QVBoxLayout(resultsHost_);
    resultsHost_->layout()->setContentsMargins(0, 0, 0, 0);
    resultsHost_->layout()->setSpacing(10);
    sl->addWidget(resultsHost_);
    rows->addWidget(search);

    // Destinations.
    auto* dest = new QWidget(body);
    auto* dl = new QVBoxLayout(dest);
    dl->setContentsMargins(0, 0, 0, 0);
    dl->setSpacing(10);
    auto* eyebrow = monoText(uiq(lang, "community.title"), 11, QFont::DemiBold, 3.85, role::softText, dest);
    eyebrow->setUppercase(true);
    dl->addWidget(eyebrow);
    auto* schools = new DestinationPill(symbols::building, uiq(lang, "schools.navCta"), dest);
    schools->setObjectName("flightSchoolsPill");
    connect(schools, &QAbstractButton::clicked, this, [this] {
        if (onFlightSchools_) onFlightSchools_();
    });
    auto* logbook = new DestinationPill(symbols::bookClosed, uiq(lang, "menu.logbook"), dest);
    logbook->setObjectName("logbookPill");
    connect(logbook, &QAbstractButton::clicked, this, [this] {
        if (onLogbook_) onLogbook_();
    });
    destinations_ = new DestinationRow(schools, logbook, dest);
    destinations_->setObjectName("destinations");
    dl->addWidget(destinations_);
    rows->addWidget(dest);
    rows->addStretch(1);

    auto* scroll = scrollAround(body, column);
    scroll_ = scroll;
    col->addWidget(scroll, 1);
    auto* padded = padColumn(column, 840);
    padded->setAttribute(Qt::WA_TranslucentBackground);
    stack->addWidget(padded);
    stack->addWidget(sky_);
    stack->setCurrentWidget(padded);
    sky_->lower();

    sheets_ = new AccountSheets(
        this, core_.accounts,
        [this](std::function<void()> done) {
            abmeldenGewollt_ = false;
            loadAll(std::move(done));
        },
        [this](std::function<void()> done) {
            loadAll([this, done] {
                if (!myUserId_) abmeldenGewollt_ = true;
                done();
            });
        });
    connect(sheets_, &AccountSheets::sheetChanged, this, [this] { refresh(); });

    watch_ = new SessionWatch(
        WATCH_MS, core_.accounts, [this](bool angemeldet, Done done) { sitzungGewechselt(angemeldet, std::move(done)); },
        this);
    refresh();
}

CommunityView::~CommunityView() { watch_->stop(); }

void CommunityView::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (e->spontaneous()) return;
    betreten();
    watch_->start();
}

void CommunityView::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    if (!e->spontaneous()) watch_->stop();
}

// ---- derived ----

bool CommunityView::hasUsername() const { return profile_ && profile_->username && !profile_->username->empty(); }

bool CommunityView::kannHandeln(const std::string& userId) const { return myUserId_ && *myUserId_ != userId; }

bool CommunityView::sheetUp() const { return sheets_->sheet().has_value() || sheets_->next().has_value(); }

CommunityView::Slot CommunityView::slot() const {
    if (bereitstellen_) return Slot::preparing;
    if (kontoProblem_ && !myUserId_) return Slot::kontoProblem;
    if (loadedProfile_ && !myUserId_) return Slot::signIn;
    if (loadFailed_) return Slot::loadFailed;
    if (profile_) return Slot::identity;
    return Slot::none;
}

std::vector<LeaderboardEntry> CommunityView::boardEntries() const {
    std::vector<LeaderboardEntry> out;
    const std::string mistakes = ui(core_.lang(), "community.metric.wrong");
    if (tab_ == 0) {
        for (const auto& r : wrongRows_)
            if (!blockiert_.count(r.userId))
                out.push_back({r.userId, r.username, r.avatarUrl, std::to_string(r.wrong) + " " + mistakes});
    } else {
        for (const auto& r : xpRows_)
            if (!blockiert_.count(r.userId))
                out.push_back({r.userId, r.username, r.avatarUrl, palomir::trainer::domain::FlightTime::label(r.totalXp)});
    }
    return out;
}

std::vector<CommunityView::PlayerRow> CommunityView::shownResults() const {
    std::vector<PlayerRow> out;
    for (const auto& r : searchResults_)
        if (!blockiert_.count(r.userId)) out.push_back(r);
    return out;
}

QString CommunityView::query() const { return searchEdit_->text(); }
void CommunityView::setQuery(const QString& text) { searchEdit_->setText(text); }

QMenu* CommunityView::pilotMenuFor(const std::string& userId, HinweisOrt ort) const {
    auto it = menus_.find({userId, int(ort)});
    return it == menus_.end() ? nullptr : it->second.data();
}

// ---- entry ----

void CommunityView::betreten(Done done) {
    if (!done) done = [] {};
    if (!core_.repo()) {
        loadAll(std::move(done));
        return;
    }
    auto provision = [this, done] {
        kontoProblem_.reset();
        bereitstellen_ = true;
        refresh();
        gui::onGui(this, GuestAccounts::communityBereitstellen(core_.accounts, "community"),
                   [this, done](const Outcome<GuestAccounts::GuestAccountResult>& o) {
                       GuestAccounts::problemNachBereitstellen(
                           this, core_.accounts, o.value(), ui(core_.lang(), "community.signInHint"),
                           [this, done](GuestAccounts::Problem p) {
                               kontoProblem_ = std::move(p);
                               ladeProfil([this, done] {
                                   bereitstellen_ = false;
                                   refresh();
                                   reloadBoard([this, done] { ladeFeed([this, done] { pilotNameCompletion(done); }); });
                               });
                           });
                   });
    };
    // Without a keyring a new guest lasts only for this run: the student
    // hears so first and makes the guest with the button that says it.
    auto provisionOrAsk = [this, done, provision] {
        if (secretsForgotten() && !guestForRunWanted_) loadAll(done);
        else provision();
    };
    if (!core_.accounts.authRepositoryPresent()) {
        provisionOrAsk();
        return;
    }
    gui::onGui(this, core_.accounts.currentProfile(),
               [this, done, provisionOrAsk](const Outcome<std::optional<UserProfile>>& o) {
                   if (!o.error() && o.value()) loadAll([this, done] { pilotNameCompletion(done); });
                   else provisionOrAsk();
               });
}

void CommunityView::pilotNameCompletion(Done done) {
    if (!(istGast_ && profile_ && !hasUsername())) {
        done();
        return;
    }
    gui::onGui(this, GuestAccounts::communityBereitstellen(core_.accounts, "community"),
               [this, done](const Outcome<GuestAccounts::GuestAccountResult>&) {
                   auto repo = core_.repo();
                   if (!repo) {
                       done();
                       return;
                   }
                   gui::onGui(this, repo->getMyProfile(), [this, done](const Outcome<std::optional<MyProfile>>& o) {
                       if (!o.error() && o.value() && myUserId_ && o.value()->id == *myUserId_) {
                           profile_ = o.value();
                           refresh();
                       }
                       done();
                   });
               });
}

void CommunityView::loadAll(Done done) {
    if (!done) done = [] {};
    if (!core_.repo()) {
        loadedProfile_ = true;
        loadingBoard_ = false;
        refresh();
        done();
        return;
    }
    ladeProfil([this, done] { reloadBoard([this, done] { ladeFeed(done); }); });
}

void CommunityView::ladeProfil(Done done) {
    if (!done) done = [] {};
    auto repo = core_.repo();
    if (!repo) {
        loadedProfile_ = true;
        refresh();
        done();
        return;
    }
    const int gen = ++profileGen_;
    auto apply = [this, gen, done](std::optional<UserProfile> user, std::optional<MyProfile> profile) {
        if (gen == profileGen_) {
            myUserId_ = user ? std::optional<std::string>(user->id) : std::nullopt;
            istGast_ = user && user->isAnonymous();
            if (user) kontoProblem_.reset();
            profile_ = profile;
            optIn_ = profile ? profile->leaderboardOptIn : false;
            optInBestaetigt_ = optIn_;
            loadFailed_ = user && !profile;
            loadedProfile_ = true;
            refresh();
        }
        done();
    };
    if (!core_.accounts.authRepositoryPresent()) {
        apply(std::nullopt, std::nullopt);
        return;
    }
    gui::onGui(this, core_.accounts.currentProfile(), [this, repo, apply](const Outcome<std::optional<UserProfile>>& o) {
        std::optional<UserProfile> user = o.error() ? std::nullopt : o.value();
        if (!user) {
            apply(std::nullopt, std::nullopt);
            return;
        }
        gui::onGui(this, repo->getMyProfile(), [apply, user](const Outcome<std::optional<MyProfile>>& p) {
            apply(user, p.error() ? std::nullopt : p.value());
        });
    });
}

void CommunityView::reloadBoard(Done done) {
    if (!done) done = [] {};
    auto repo = core_.repo();
    if (!repo) {
        loadingBoard_ = false;
        refresh();
        done();
        return;
    }
    const int gen = ++boardGen_;
    loadingBoard_ = true;
    refresh();
    gui::onGui(this, repo->leaderboardWrongToday(), [this, repo, gen, done](const Outcome<std::vector<WrongRow>>& w) {
        auto wrong = w.error() ? std::vector<WrongRow>{} : w.value();
        gui::onGui(this, repo->leaderboardXpAllTime(), [this, repo, gen, done, wrong](const Outcome<std::vector<XpRow>>& x) {
            auto xp = x.error() ? std::vector<XpRow>{} : x.value();
            auto write = [this, gen, done, wrong, xp](bool probed, bool probeFailed, std::optional<MyProfile> probe) {
                if (gen == boardGen_) {
                    wrongRows_ = wrong;
                    xpRows_ = xp;
                    if (probed && probeFailed) {
                        loadFailed_ = true;
                    } else if (probed && probe && !profile_) {
                        profile_ = probe;
                        optIn_ = optInBestaetigt_ = probe->leaderboardOptIn;
                        loadFailed_ = false;
                    }
                    loadingBoard_ = false;
                    refresh();
                }
                done();
            };
            if (myUserId_ && wrong.empty() && xp.empty()) {
                gui::onGui(this, repo->getMyProfile(), [write](const Outcome<std::optional<MyProfile>>& p) {
                    const bool failed = p.error() || !p.value();
                    write(true, failed, failed ? std::nullopt : p.value());
                });
                return;
            }
            write(false, false, std::nullopt);
        });
    });
}

void CommunityView::ladeFeed(Done done) {
    if (!done) done = [] {};
    const int gen = ++feedGen_;
    if (!core_.profilFeed) {
        feed_ = ProfilFeed{};
        refresh();
        done();
        return;
    }
    gui::onGui(this, core_.profilFeed(core_.lang(), FEED_LIMIT), [this, gen, done](const Outcome<ProfilFeed>& o) {
        if (gen == feedGen_) {
            feed_ = o.error() ? std::nullopt : std::optional<ProfilFeed>(o.value());
            refresh();
        }
        done();
    });
}

// ---- session watch ----

void CommunityView::sitzungGewechselt(bool angemeldet, Done done) {
    if (!done) done = [] {};
    if (angemeldet) {
        abmeldenGewollt_ = false;
        if (myUserId_ || bereitstellen_ || sheetUp()) {
            done();
            return;
        }
        loadAll(std::move(done));
        return;
    }
    if (bereitstellen_ || !core_.repo()) {
        done();
        return;
    }
    if (!abmeldenGewollt_ && !sheetUp() && !offeneFrage_) {
        betreten(std::move(done));
        return;
    }
    kontoProblem_.reset();
    loadAll(std::move(done));
}

// ---- opt-in ----

void CommunityView::setOptIn(bool v) {
    optIn_ = v;
    optInFehler_.reset();
    optInQueue_.push_back(v);
    refresh();
    if (!optInRunning_) runOptInQueue();
}

// Saves reach the backend one after the other, in click order.
void CommunityView::runOptInQueue() {
    if (optInQueue_.empty()) {
        optInRunning_ = false;
        return;
    }
    optInRunning_ = true;
    const bool v = optInQueue_.front();
    optInQueue_.pop_front();
    auto repo = core_.repo();
    auto reread = [this, v](bool confirmed) {
        auto repo = core_.repo();
        auto after = [this, v, confirmed](std::optional<MyProfile> p) {
            if (p) {
                profile_ = p;
                optIn_ = optInBestaetigt_ = p->leaderboardOptIn;
            } else if (confirmed) {
                optInBestaetigt_ = v;
            } else {
                optIn_ = optInBestaetigt_;
            }
            if (!confirmed) optInFehler_ = uiq(core_.lang(), "community.optInFailed");
            refresh();
            if (confirmed) reloadBoard([this] { runOptInQueue(); });
            else runOptInQueue();
        };
        if (!repo) {
            after(std::nullopt);
            return;
        }
        gui::onGui(this, repo->getMyProfile(), [after](const Outcome<std::optional<MyProfile>>& o) {
            after(o.error() ? std::nullopt : o.value());
        });
    };
    if (!repo) {
        reread(false);
        return;
    }
    gui::onGui(this, repo->setLeaderboardOptIn(v), [reread](const Outcome<bool>& o) { reread(!o.error() && o.value()); });
}

// ---- search ----

void CommunityView::scheduleSearch(const QString& text) {
    const int gen = ++searchGen_;  // the previous search is cancelled
    const std::string trimmed = cm::trimUnicodeSpace(text.toStdString());
    searchFailed_ = false;
    if (trimmed.empty() || !myUserId_) {
        searchResults_.clear();
        refresh();
        return;
    }
    refresh();
    QTimer::singleShot(SEARCH_PAUSE_MS, this, [this, gen, trimmed] {
        if (gen != searchGen_) return;
        auto repo = core_.repo();
        auto finish = [this, gen](std::vector<PlayerRow> rows, bool failed) {
            if (gen != searchGen_) return;
            searchResults_ = std::move(rows);
            searchFailed_ = failed;
            refresh();
        };
        if (!repo) {
            finish({}, true);
            return;
        }
        gui::onGui(this, repo->searchPlayers(trimmed), [this, gen, repo, finish](const Outcome<std::vector<PlayerRow>>& o) {
            if (gen != searchGen_) return;
            auto rows = o.error() ? std::vector<PlayerRow>{} : o.value();
            if (!rows.empty()) {
                finish(std::move(rows), false);
                return;
            }
            gui::onGui(this, repo->getMyProfile(), [finish](const Outcome<std::optional<MyProfile>>& p) {
                finish({}, p.error() || !p.value());
            });
        });
    });
}

// ---- report and block ----

void CommunityView::melden(const PilotRef& ref) {
    auto repo = core_.repo();
    if (!repo) return;
    zeilenHinweis_.reset();
    refresh();
    gui::onGui(this, repo->reportUser(ref.id), [this, ref](const Outcome<bool>& o) {
        if (!o.error() && o.value()) {
            gemeldet_.insert(ref.id);
            zeilenHinweis_ = ZeilenHinweis{uiq(core_.lang(), "community.reported"), ref.ort};
        } else {
            zeilenHinweis_ = ZeilenHinweis{uiq(core_.lang(), "community.actionFailed"), ref.ort};
        }
        refresh();
    });
}

void CommunityView::askBlock(const PilotRef& ref) {
    if (confirm_) return;
    blockZiel_ = ref;
    const std::string lang = core_.lang();
    auto* box = new QMessageBox(window());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setObjectName("blockConfirm");
    box->setTextFormat(Qt::PlainText);
    box->setText(uiq(lang, "community.block.confirmTitle"));
    box->setInformativeText(uiq(lang, "community.block.confirmBody"));
    QPushButton* b = box->addButton(uiq(lang, "community.block"), QMessageBox::DestructiveRole);
    b->setObjectName("confirmBlock");
    QPushButton* cancel = box->addButton(uiq(lang, "common.cancel"), QMessageBox::RejectRole);
    cancel->setObjectName("confirmCancel");
    box->setDefaultButton(cancel);
    connect(b, &QAbstractButton::clicked, this, [this, ref] { blockieren(ref); });
    // However it closes, the target goes.
    connect(box, &QObject::destroyed, this, [this] { blockZiel_.reset(); });
    connect(box, &QDialog::finished, this, [this] { blockZiel_.reset(); });
    confirm_ = box;
    box->open();
}

void CommunityView::blockieren(const PilotRef& ref) {
    auto repo = core_.repo();
    if (!repo) return;
    zeilenHinweis_.reset();
    refresh();
    gui::onGui(this, repo->blockUser(ref.id), [this, ref](const Outcome<bool>& o) {
        if (o.error() || !o.value()) {
            zeilenHinweis_ = ZeilenHinweis{uiq(core_.lang(), "community.actionFailed"), ref.ort};
            refresh();
            return;
        }
        // Hidden at once, before anything is reloaded.
        blockiert_.insert(ref.id);
        refresh();
        reloadBoard([this] {
            if (!blank(query())) scheduleSearch(query());
        });
    });
}

// ---- tabs, feed, sheets ----

void CommunityView::setTab(int tab) {
    tab_ = tab;
    refresh();
}

void CommunityView::setFeedTab(int tab) {
    feedTab_ = tab;
    refresh();
}

void CommunityView::openFeedQuestion(const std::string& questionId) {
    if (commentsSheet_) return;
    offeneFrage_ = questionId;
    commentsSheet_ = presentCommentsSheet(this, core_, questionId);
    connect(commentsSheet_, &QObject::destroyed, this, [this] {
        offeneFrage_.reset();
        ladeFeed();
    });
}

void CommunityView::openUsernameSheet() {
    if (usernameSheet_) return;
    QPointer<CommunityView> self(this);
    usernameSheet_ = presentUsernameSheet(this, core_, myUserId_, [self](const std::string& name) {
        if (!self) return;
        if (self->profile_) self->profile_->username = name;
        self->refresh();
        self->reloadBoard();
    });
}

// ---- rendering ----

bool CommunityView::secretsForgotten() const {
    return core_.accounts.secretsForgottenAtQuit && core_.accounts.secretsForgottenAtQuit();
}

// Where no keyring keeps the sign-in, the screen says so above everything,
// with the ways out: an e-mail for the guest, or a keyring and a new start.
void CommunityView::renderKeyringNote() {
    const bool shown = secretsForgotten() && core_.repo();
    const bool secure = shown && istGast_ && myUserId_;
    const std::string sig = shown ? (secure ? "secure" : "note") : "";
    if (sig == keyringSignature_) return;
    keyringSignature_ = sig;
    auto* layout = keyringHost_->layout();
    clearLayout(layout);
    keyringHost_->setVisible(shown);
    if (!shown) return;
    const std::string lang = core_.lang();
    auto* banner = new Banner;
    banner->setObjectName("keyringBanner");
    banner->column()->addWidget(symbolTextRow(symbols::personQuestion, uiq(lang, "community.keyringNote"), banner));
    if (secure) {
        auto* buttons = new QHBoxLayout;
        auto* b = bannerButton(uiq(lang, "guest.settings.secureCta"), banner);
        b->setObjectName("secureGuestButton");
        connect(b, &QAbstractButton::clicked, this, [this] { sheets_->setSheet(AccountSheet::sichern()); });
        buttons->addWidget(b);
        buttons->addStretch(1);
        banner->column()->addLayout(buttons);
    }
    layout->addWidget(banner);
}

void CommunityView::refresh() {
    renderKeyringNote();
    renderSlot();
    renderFeed();
    renderTabs();
    renderBoard();
    renderSearch();
    // Rows come and go as the hub loads: Tab follows the layout, not the
    // order they were made in.
    orderTabsByLayout(this);
}

void CommunityView::renderTabs() {
    for (int i = 0; i < 2; ++i)
        if (auto* b = tabsHost_->findChild<CapsuleTab*>(QStringLiteral("boardTab%1").arg(i))) b->setSelected(tab_ == i);
}

void CommunityView::renderSlot() {
    const Slot s = slot();
    std::ostringstream sig;
    sig << int(s);
    if (s == Slot::kontoProblem && kontoProblem_)
        sig << kontoProblem_->text << kontoProblem_->voruebergehend << kontoProblem_->erneut << kontoProblem_->anmelden;
    if (s == Slot::identity)
        sig << profile_->toString() << istGast_ << optIn_ << (optInFehler_ ? optInFehler_->toStdString() : "-");
    if (sig.str() == slotSignature_) return;
    slotSignature_ = sig.str();
    auto* layout = slotHost_->layout();
    clearLayout(layout);
    const std::string lang = core_.lang();
    switch (s) {
        case Slot::none: break;
        case Slot::preparing: {
            auto* row = new QWidget;
            auto* h = new QHBoxLayout(row);
            h->setContentsMargins(16, 16, 16, 16);
            h->setSpacing(10);
            h->addWidget(new accounts::BusySpinner(row));
            h->addWidget(new QVText(uiq(lang, "common.loading"), QVTextStyle::subheadline(), role::softText, row), 1);
            auto* card = palomirCard(row, 18, false);
            card->setObjectName("preparingRow");
            layout->addWidget(card);
            break;
        }
        case Slot::kontoProblem: {
            auto* banner = new Banner;
            banner->setObjectName("kontoBanner");
            const auto& p = *kontoProblem_;
            banner->column()->addWidget(symbolTextRow(p.voruebergehend ? symbols::wifiExclamation : symbols::personQuestion,
                                                      q(p.text), banner));
            auto* buttons = new QHBoxLayout;
            buttons->setSpacing(18);
            if (p.anmelden) {
                auto* b = bannerButton(uiq(lang, "paywall.signInCta"), banner);
                b->setObjectName("signInButton");
                const bool ohneGast = p.ohneGast;
                connect(b, &QAbstractButton::clicked, this, [this, ohneGast] { sheets_->setSheet(AccountSheet::signIn(ohneGast)); });
                buttons->addWidget(b);
            }
            if (p.erneut) {
                auto* b = bannerButton(uiq(lang, "common.retry"), banner);
                b->setObjectName("retryButton");
                connect(b, &QAbstractButton::clicked, this, [this] { betreten(); });
                buttons->addWidget(b);
            }
            buttons->addStretch(1);
            banner->column()->addLayout(buttons);
            layout->addWidget(banner);
            break;
        }
        case Slot::signIn: {
            auto* banner = new Banner;
            banner->setObjectName("signInBanner");
            banner->column()->addWidget(symbolTextRow(symbols::personQuestion, uiq(lang, "community.signInHint"), banner));
            const bool auth = core_.accounts.authRepositoryPresent();
            const bool guest = core_.accounts.guestManagerPresent();
            if (auth || guest) {
                auto* buttons = new QHBoxLayout;
                buttons->setSpacing(18);
                if (auth) {
                    auto* b = bannerButton(uiq(lang, "paywall.signInCta"), banner);
                    b->setObjectName("signInButton");
                    connect(b, &QAbstractButton::clicked, this, [this] { sheets_->setSheet(AccountSheet::signIn(false)); });
                    buttons->addWidget(b);
                }
                if (guest) {
                    auto* b = bannerButton(uiq(lang, "guest.otherAccount.continueGuest"), banner);
                    b->setObjectName("continueGuestButton");
                    connect(b, &QAbstractButton::clicked, this, [this] {
                        guestForRunWanted_ = true;
                        betreten();
                    });
                    buttons->addWidget(b);
                }
                buttons->addStretch(1);
                banner->column()->addLayout(buttons);
            }
            layout->addWidget(banner);
            break;
        }
        case Slot::loadFailed: {
            auto* banner = new Banner;
            banner->setObjectName("loadFailedBanner");
            auto* row = new QHBoxLayout;
            row->setSpacing(10);
            row->addWidget(new accounts::SymbolView(symbols::wifiExclamation, role::accentText, QSize(20, 20), banner));
            row->addWidget(new QVWrapText(uiq(lang, "community.loadFailed"), QVTextStyle::subheadline(), role::text, banner), 1);
            auto* retry = bannerButton(uiq(lang, "common.retry"), banner);
            retry->setObjectName("retryButton");
            connect(retry, &QAbstractButton::clicked, this, [this] { loadAll(); });
            row->addWidget(retry);
            banner->column()->addLayout(row);
            layout->addWidget(banner);
            break;
        }
        case Slot::identity: {
            auto* card = palomirCard(identityCard(nullptr), 18, false);
            card->setObjectName("identityCard");
            layout->addWidget(card);
            break;
        }
    }
}

QWidget* CommunityView::identityCard(QWidget* parent) {
    const std::string lang = core_.lang();
    auto* w = new QWidget(parent);
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(12);
    if (hasUsername()) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        row->addWidget(new CommunityAvatar(profile_->username, profile_->avatarUrl, 44, core_.backendUrl(), w));
        auto* names = new QVBoxLayout;
        names->setSpacing(2);
        names->addWidget(new QVText(uiq(lang, "community.username.current"), QVTextStyle::caption(), role::softText, w));
        auto* name = new QVText(q(*profile_->username), QVTextStyle::headline(), role::text, w);
        name->setObjectName("pilotName");
        names->addWidget(name);
        row->addLayout(names, 1);
        auto* change = new accounts::TextButton(uiq(lang, "community.username.change"),
                                                QVTextStyle::subheadline(QFont::DemiBold), role::accentText, w);
        change->setObjectName("changeName");
        connect(change, &QAbstractButton::clicked, this, &CommunityView::openUsernameSheet);
        row->addWidget(change);
        col->addLayout(row);
    } else {
        auto* set = new QVAccentPillButton(uiq(lang, "community.username.set"), w);
        set->setObjectName("setName");
        set->setFullWidth(true);
        const QColor ink = Color(palomirTheme(this).tokens.onAccent);
        set->setLeadingIcon(symbolIcon(symbols::personPlus, ink, 18));
        set->setTrailingIcon(symbolIcon(symbols::chevronRight, ink, 10));
        connect(set, &QAbstractButton::clicked, this, &CommunityView::openUsernameSheet);
        col->addWidget(set);
    }
    col->addWidget(new Divider(w));
    auto* opt = new QHBoxLayout;
    auto* labels = new QVBoxLayout;
    labels->setSpacing(2);
    labels->addWidget(new QVText(uiq(lang, "community.optIn.label"), QVTextStyle::subheadline(QFont::Medium), role::text, w));
    labels->addWidget(new QVWrapText(uiq(lang, "community.optIn.hint"), QVTextStyle::caption(), role::softText, w));
    opt->addLayout(labels, 1);
    auto* toggle = new ToggleSwitch(w);
    toggle->setObjectName("optInSwitch");
    toggle->setChecked(optIn_);
    connect(toggle, &QAbstractButton::clicked, this, [this](bool on) { setOptIn(on); });
    opt->addWidget(toggle, 0, Qt::AlignVCenter);
    col->addLayout(opt);
    if (optInFehler_) {
        auto* err = new QVWrapText(*optInFehler_, QVTextStyle::caption(),
                                   [](const PalomirThemeColors& t) { return Color(t.tokens.wrongBg); }, w);
        err->setObjectName("optInError");
        col->addWidget(err);
    }
    if (istGast_) {
        col->addWidget(new Divider(w));
        auto* g = new QHBoxLayout;
        g->setSpacing(8);
        g->addWidget(new accounts::SymbolView(symbols::personQuestion, role::softText, QSize(14, 14), w));
        g->addWidget(new QVText(uiq(lang, "account.guest"), QVTextStyle::footnote(QFont::DemiBold), role::softText, w));
        g->addStretch(1);
        auto* secure = new accounts::TextButton(uiq(lang, "guest.settings.secureCta"), QVTextStyle::footnote(QFont::DemiBold),
                                                role::accentText, w);
        secure->setObjectName("secureGuest");
        connect(secure, &QAbstractButton::clicked, this, [this] { sheets_->setSheet(AccountSheet::sichern()); });
        g->addWidget(secure);
        col->addLayout(g);
    }
    return w;
}

void CommunityView::renderFeed() {
    const bool shown = myUserId_ && profile_;
    std::ostringstream sig;
    sig << shown << feedTab_ << (feed_ ? feed_->toString() : "none");
    if (sig.str() == feedSignature_) return;
    feedSignature_ = sig.str();
    auto* layout = feedHost_->layout();
    clearLayout(layout);
    feedHost_->setVisible(shown);
    if (!shown) return;
    const std::string lang = core_.lang();
    auto* box = new QWidget;
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    col->addWidget(new QVText(uiq(lang, "profile.title"), QVTextStyle::headline(), role::text, box));
    auto* tabs = new QHBoxLayout;
    tabs->setSpacing(8);
    const char* keys[] = {"community.comments.title", "stats.questions", "profile.tab.topics"};
    for (int i = 0; i < 3; ++i) {
        auto* b = new CapsuleTab(uiq(lang, keys[i]), QVTextStyle::footnote(QFont::DemiBold), 9, box);
        b->setObjectName(QStringLiteral("feedTab%1").arg(i));
        b->setSelected(feedTab_ == i);
        connect(b, &QAbstractButton::clicked, this, [this, i] { setFeedTab(i); });
        tabs->addWidget(b, 1);
    }
    col->addLayout(tabs);

    struct Tile {
        std::optional<palomir::trainer::domain::Subject> fach;
        QString titel;
        std::optional<QString> fuss;
        std::optional<std::string> opens;
        std::string key;
    };
    std::vector<Tile> tiles;
    const QString dot = QStringLiteral(" \u00B7 ");
    if (feed_) {
        if (feedTab_ == 0) {
            for (const auto& k : feed_->kommentare)
                tiles.push_back({k.fach, q(k.text), k.frageText ? std::optional<QString>(q(*k.frageText)) : std::nullopt,
                                 k.questionId, k.id});
        } else if (feedTab_ == 1) {
            for (const auto& f : feed_->fragen)
                tiles.push_back({f.fach, q(f.text.value_or(f.questionId)),
                                 QString::number(f.meineKommentare) + dot + uiq(lang, "community.comments.title"),
                                 f.questionId, f.questionId});
        } else {
            for (const auto& t : feed_->themen)
                tiles.push_back({t.fach, q(palomir::trainer::i18n::SubjectStrings::name(lang, t.fach)),
                                 QString::number(t.kommentare) + dot + uiq(lang, "community.comments.title") + "\n" +
                                     QString::number(t.piloten) + dot + uiq(lang, "profile.pilots"),
                                 std::nullopt, std::string(palomir::trainer::domain::storageId(t.fach))});
        }
    }
    if (tiles.empty()) {
        col->addWidget(emptyRow(uiq(lang, "profile.empty"), box));
    } else {
        auto* grid = new QGridLayout;
        grid->setHorizontalSpacing(12);
        grid->setVerticalSpacing(12);
        grid->setColumnStretch(0, 1);
        grid->setColumnStretch(1, 1);
        int i = 0;
        for (const auto& t : tiles) {
            QWidget* tile;
            QVBoxLayout* tc;
            if (t.opens) {
                auto* b = new FeedTile(box);
                const std::string qid = *t.opens;
                connect(b, &QAbstractButton::clicked, this, [this, qid] { openFeedQuestion(qid); });
                tc = b->column();
                tile = b;
            } else {
                auto* plain = new RowCard(box);
                plain->setMinimumHeight(120);
                tc = new QVBoxLayout(plain);
                tc->setContentsMargins(12, 12, 12, 12);
                tc->setSpacing(4);
                tile = plain;
            }
            tile->setObjectName(QStringLiteral("feedTile"));
            tile->setProperty("tileKey", q(t.key));
            if (t.fach) {
                tc->addWidget(new QVText(q(palomir::trainer::i18n::SubjectStrings::shortName(lang, *t.fach)),
                                         QVTextStyle::caption2(QFont::Bold), role::accentText, tile));
            }
            auto* title = new QVWrapText(t.titel, QVTextStyle::caption(), role::text, tile);
            title->setMaxLines(4);
            title->setObjectName("tileTitle");
            tc->addWidget(title);
            tc->addStretch(1);
            tc->addSpacing(4);
            if (t.fuss) {
                auto* foot = new QVWrapText(*t.fuss, QVTextStyle::caption2(), role::softText, tile);
                foot->setMaxLines(2);
                foot->setObjectName("tileFooter");
                tc->addWidget(foot);
            }
            tile->setAccessibleName(t.titel);
            grid->addWidget(tile, i / 2, i % 2);
            ++i;
        }
        col->addLayout(grid);
    }
    layout->addWidget(box);
}

QMenu* CommunityView::makePilotMenu(const PilotRef& ref, QWidget* parent) {
    const std::string lang = core_.lang();
    auto* menu = new QMenu(parent);
    const bool reported = gemeldet_.count(ref.id) > 0;
    QAction* report = menu->addAction(uiq(lang, reported ? "community.reported" : "community.reportUser"));
    report->setObjectName("reportAction");
    report->setEnabled(!reported);
    connect(report, &QAction::triggered, this, [this, ref] { melden(ref); });
    QAction* block = menu->addAction(uiq(lang, "community.blockUser"));
    block->setObjectName("blockAction");
    connect(block, &QAction::triggered, this, [this, ref] { askBlock(ref); });
    menus_[{ref.id, int(ref.ort)}] = menu;
    return menu;
}

QWidget* CommunityView::pilotRow(const PilotRef& ref, int rank, const std::optional<std::string>& avatarUrl,
                                 const QString& metric, bool board, QWidget* parent) {
    const bool act = kannHandeln(ref.id);
    auto* row = new RowCard(parent);
    row->setObjectName(board ? "boardRow" : "searchRow");
    row->setProperty("userId", q(ref.id));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(14, zeilenPadding(act), act ? 0 : 14, zeilenPadding(act));
    h->setSpacing(12);
    if (board) {
        auto* r = monoText(QString::number(rank), 14, QFont::DemiBold, 0.5, rank <= 3 ? QVText::ColorRole(role::accentText)
                                                                                      : QVText::ColorRole(role::softText), row);
        r->setObjectName("rank");
        r->setAlignment(Qt::AlignCenter);
        r->setFixedWidth(26);
        h->addWidget(r);
    }
    h->addWidget(new CommunityAvatar(ref.name, avatarUrl, 34, core_.backendUrl(), row));
    auto* name = new QVText(ref.name ? q(*ref.name) : QString(QChar(0x2014)), QVTextStyle::subheadline(QFont::Medium),
                            role::text, row);
    name->setObjectName("pilotName");
    h->addWidget(name, 1);
    QVText* m = board ? monoText(metric, 13, QFont::DemiBold, 0.5, role::text, row)
                      : monoText(metric, 12, QFont::Normal, 0.4, role::softText, row);
    m->setObjectName("metric");
    h->addWidget(m);
    if (act) {
        const std::string lang = core_.lang();
        QMenu* menu = makePilotMenu(ref, row);
        auto* button = new QVButton(row);
        button->setObjectName("pilotMenu");
        button->setFixedSize(44, 44);
        button->setAccessibleName(uiq(lang, "paywall.moreOptions") + QStringLiteral(" \u00B7 ") +
                                  (ref.name ? q(*ref.name) : QString(QChar(0x2014))));
        button->setLabelPainter([](QPainter& p, const QRectF& r, const PalomirThemeColors& t) {
            symbols::ellipsis(p, QRectF(r.center() - QPointF(8, 4), QSizeF(16, 8)), Color(t.tokens.softText));
        });
        connect(button, &QAbstractButton::clicked, button, [button, menu] {
            menu->popup(button->mapToGlobal(QPoint(0, button->height())));
        });
        h->addWidget(button);
        row->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(row, &QWidget::customContextMenuRequested, row, [row, menu](const QPoint& at) {
            menu->popup(row->mapToGlobal(at));
        });
    }
    return row;
}

void CommunityView::renderBoard() {
    std::ostringstream sig;
    sig << loadingBoard_ << "|" << tab_ << "|" << myUserId_.value_or("-") << loadFailed_ << "|";
    if (zeilenHinweis_ && zeilenHinweis_->ort == HinweisOrt::bestenliste) sig << zeilenHinweis_->text.toStdString();
    sig << "|" << listSignature(tab_ == 0 ? std::vector<WrongRow>(wrongRows_) : std::vector<WrongRow>{})
        << (tab_ != 0 ? listSignature(xpRows_) : std::string());
    for (const auto& b : blockiert_) sig << "b" << b;
    for (const auto& g : gemeldet_) sig << "g" << g;
    if (sig.str() == boardSignature_) return;
    boardSignature_ = sig.str();
    auto* layout = static_cast<QVBoxLayout*>(boardHost_->layout());
    for (auto it = menus_.begin(); it != menus_.end();)
        it = it->first.second == int(HinweisOrt::bestenliste) ? menus_.erase(it) : std::next(it);
    clearLayout(layout);
    layout->setSpacing(8);
    if (loadingBoard_) {
        auto* box = new QWidget;
        auto* l = new QVBoxLayout(box);
        l->setContentsMargins(0, 24, 0, 24);
        l->addWidget(new accounts::BusySpinner(box), 0, Qt::AlignHCenter);
        box->setObjectName("boardSpinner");
        layout->addWidget(box);
        return;
    }
    if (zeilenHinweis_ && zeilenHinweis_->ort == HinweisOrt::bestenliste) layout->addWidget(hinweisZeile(zeilenHinweis_->text));
    const auto entries = boardEntries();
    if (entries.empty()) {
        if (myUserId_ && !loadFailed_) layout->addWidget(emptyRow(uiq(core_.lang(), "community.leaderboard.empty")));
        return;
    }
    int rank = 0;
    for (const auto& e : entries) {
        layout->addWidget(pilotRow(PilotRef{e.userId, e.username, HinweisOrt::bestenliste}, ++rank, e.avatarUrl, q(e.metric),
                                   true, boardHost_));
    }
}

void CommunityView::renderSearch() {
    const bool empty = blank(query());
    std::ostringstream sig;
    sig << empty << "|" << myUserId_.value_or("-") << searchFailed_ << "|";
    if (zeilenHinweis_ && zeilenHinweis_->ort == HinweisOrt::suche) sig << zeilenHinweis_->text.toStdString();
    sig << "|" << listSignature(searchResults_);
    for (const auto& b : blockiert_) sig << "b" << b;
    for (const auto& g : gemeldet_) sig << "g" << g;
    if (sig.str() == searchSignature_) return;
    searchSignature_ = sig.str();
    auto* layout = static_cast<QVBoxLayout*>(resultsHost_->layout());
    for (auto it = menus_.begin(); it != menus_.end();)
        it = it->first.second == int(HinweisOrt::suche) ? menus_.erase(it) : std::next(it);
    clearLayout(layout);
    if (zeilenHinweis_ && zeilenHinweis_->ort == HinweisOrt::suche) layout->addWidget(hinweisZeile(zeilenHinweis_->text));
    if (empty) return;
    const std::string lang = core_.lang();
    const auto rows = shownResults();
    if (!myUserId_) {
        layout->addWidget(emptyRow(uiq(lang, "community.signInToSearch")));
    } else if (searchFailed_) {
        layout->addWidget(emptyRow(uiq(lang, "community.loadFailed")));
    } else if (rows.empty()) {
        layout->addWidget(emptyRow(uiq(lang, "community.search.empty")));
    } else {
        auto* list = new QWidget;
        auto* l = new QVBoxLayout(list);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(8);
        for (const auto& r : rows)
            l->addWidget(pilotRow(PilotRef{r.userId, r.username, HinweisOrt::suche}, 0, r.avatarUrl,
                                  q(palomir::trainer::domain::FlightTime::label(r.totalXp)), false, list));
        layout->addWidget(list);
    }
}

}  // namespace brevanto::app
