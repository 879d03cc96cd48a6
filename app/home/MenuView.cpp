/*
 * Builds the home screen and keeps it in step with the game state, the language, the selected
 * licence and the visible page. A stage picture lies at the back, a small aircraft over it, and a
 * transparent column with the pager and the menu rows on top. page_ is the shared state: the pager
 * reads and writes it, and refreshLower passes it on to the dots, compass, stage and aircraft. A
 * repeating load pass compares the licence's subjects and radio areas with those shown and has
 * buildPager swap or refill the pager. Timers run while the view is shown and stop when it is
 * hidden.
 */
#include "app/home/MenuView.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

#include "app/design/PadLayout.h"
#include "app/design/ReduceMotion.h"
#include "app/design/PalomirCard.h"
#include "app/design/QVPressStyle.h"
#include "app/design/Shapes.h"
#include "app/home/AngemeldetAls.h"
#include "app/home/GameStateObserver.h"
#include "app/home/HomeArt.h"
#include "app/home/HomeCards.h"
#include "app/home/HomeAsync.h"
#include "app/home/HomeFocus.h"
#include "app/home/HomePager.h"
#include "app/home/MenuSubjects.h"
#include "app/home/QuickActions.h"
#include "app/home/StatsBar.h"
#include "app/scenes/AircraftScenes.h"
#include "app/scenes/VbCanvas.h"
#include "core/design/BrandTokens.h"
#include "core/domain/LicenseCatalog.h"
#include "core/i18n/RadioAreaStrings.h"
#include "core/i18n/SubjectStrings.h"

namespace brevanto::app {
namespace {
using palomir::trainer::design::BrandTokens;
using palomir::trainer::domain::LicenseCatalog;
namespace ht = home_text;
namespace async = palomir::trainer::async;

// Compares two lists by key and position, so the same keys in another order count as different.
// Other changes inside an item go unnoticed.
template <class T, class K>
bool sameKeys(const std::vector<T>& a, const std::vector<T>& b, K key) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (key(a[i]) != key(b[i])) return false;
    return true;
}

// The sheet behind the lower stack: the theme's first sky colour, clear at
// the top and opaque from `fade` points down.
class StageSheet : public QWidget {
public:
    explicit StageSheet(qreal fade) : fade_(fade) {}

    QColor color() const {
        const auto sky = palomirTheme(this).sky();
        return sky.isEmpty() ? Color(palomirTheme(this).tokens.cardBg) : sky.front();
    }
    // The part below the fade, where nothing behind the sheet shows.
    QRect solidRect() const {
        // A translucent sky colour lets the stage show through everywhere, so no part of the sheet
        // counts as solid.
        if (color().alpha() < 255) return {};
        // One extra point keeps the last row of the fade out. A fade of 72 on a sheet 600 high
        // gives a solid part from 73 down, 527 high; a sheet of 73 or less has none.
        const int top = int(std::ceil(fade_)) + 1;
        return top < height() ? QRect(0, top, width(), height() - top) : QRect();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const QColor c = color();
        QPainter p(this);
        QLinearGradient g(0, 0, 0, height());
        g.setColorAt(0, withOpacity(c, 0));
        // The stop is the fade as a share of the height: 72 of 600 is 0.12. The cap keeps it below
        // the final stop on a very low sheet, and max avoids dividing by a zero height.
        g.setColorAt(std::min(0.999, fade_ / std::max(1, height())), c);
        g.setColorAt(1, c);
        p.fillRect(rect(), g);
    }

private:
    qreal fade_;
};

// The symbol sits 11 points inside the disc, so a disc of 42 carries a symbol of 20.
void paintDisc(QPainter& p, const QRectF& r, const char* symbol, const PalomirThemeColors& t) {
    p.setPen(Qt::NoPen);
    p.setBrush(Color(t.tokens.accent));
    p.drawEllipse(r);
    HomeSymbols::paint(p, symbol, r.adjusted(11, 11, -11, -11), Color(t.tokens.onAccent));
}

// A control of the screen that the keyboard reaches with Tab (a click does
// not take the focus from the pager) and presses with Return, Enter or Space;
// a ring shows where the focus is.
class HomeButton : public QVButton {
public:
    HomeButton(QWidget* parent, qreal ringRadius) : QVButton(parent, 0.97), ringRadius_(ringRadius) {
        setFocusPolicy(Qt::TabFocus);
        setOwnFocusRing(true);
    }

protected:
    void keyPressEvent(QKeyEvent* e) override {
        // The base class sees a key only when takeActivation does not claim it. Press and release
        // go through the same helper, told apart by the last argument.
        if (!home_focus::takeActivation(this, e, true)) QVButton::keyPressEvent(e);
    }
    void keyReleaseEvent(QKeyEvent* e) override {
        if (!home_focus::takeActivation(this, e, false)) QVButton::keyReleaseEvent(e);
    }
    void focusInEvent(QFocusEvent* e) override {
        QVButton::focusInEvent(e);
        // The ring is drawn by the label painter, so a focus change needs a repaint to show or
        // remove it.
        update();
    }
    void focusOutEvent(QFocusEvent* e) override {
        QVButton::focusOutEvent(e);
        update();
    }

private:
    qreal ringRadius_;
};

// `ringAround` gives the part of the label the focus ring goes round (all of
// it when not given).
QVButton* button(QWidget* parent, QVButton::LabelPainter painter, int height, std::function<void()> action,
                 qreal ringRadius = 12, bool overStage = false,
                 std::function<QRectF(const QRectF&)> ringAround = {}) {
    auto* b = new HomeButton(parent, ringRadius);
    b->setCursor(Qt::PointingHandCursor);
    // The caller's painter runs first and the ring goes on top of it. The lambda owns copies of
    // both functions, since it is called long after this function has returned. Over the stage the
    // ring takes a fixed ink colour; elsewhere it follows the theme.
    b->setLabelPainter([b, ringRadius, overStage, painter = std::move(painter), ringAround = std::move(ringAround)](
                           QPainter& p, const QRectF& r, const PalomirThemeColors& t) {
        painter(p, r, t);
        if (!b->keyboardFocused()) return;
        const QRectF ring = ringAround ? ringAround(r) : r;
        if (overStage) home_focus::paintRing(p, ring, ringRadius, Color(BrandTokens::Stage::INK));
        else home_focus::paintRing(p, ring, ringRadius, t);
    });
    b->setFixedHeight(height);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The button is also the context object, so the connection ends with it. An empty action makes
    // a click do nothing.
    QObject::connect(b, &QAbstractButton::clicked, b, [action = std::move(action)] {
        if (action) action();
    });
    return b;
}

// Wraps a widget in a box that carries its margins. The layout makes the box the widget's parent;
// the box itself has none until the caller adds it to a layout. Hiding the box hides the margins
// as well.
QWidget* inset(QWidget* w, int l, int t, int r, int b) {
    auto* box = new QWidget;
    auto* lay = new QVBoxLayout(box);
    lay->setContentsMargins(l, t, r, b);
    lay->setSpacing(0);
    lay->addWidget(w);
    return box;
}

}  // namespace

// A light aircraft over the stage. The screen lays it out: in a picture cut
// to fill any window it sat on the status bar's Avgas at one size and on the
// pager's arrow at another.
class StageAeroplane : public QWidget {
public:
    explicit StageAeroplane(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("StageAeroplane"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }
    void setKind(int which) {
        if (which == which_) return;
        which_ = which;
        // The cached picture shows the former aircraft at a size that may still match, so
        // paintEvent would reuse it if it were not dropped here.
        picture_ = {};
        update();
    }
    // Width over height of the aircraft drawn.
    qreal aspect() const {
        const VbCanvas c = lightAircraft(which_, kSize);
        // Callers divide by the aspect, so a canvas without height answers 2 instead of dividing
        // by zero.
        return c.height > 0 ? c.width / c.height : 2;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const qreal dpr = paintDevicePixelRatio(p);
        const QSize px = (QSizeF(size()) * dpr).toSize();
        // The picture is drawn once and then copied on each paint. Its size is in device pixels,
        // so a widget of 168 by 84 at ratio 2 keeps one of 336 by 168, and a resize or a move to a
        // screen with another ratio normally leads to a new one.
        if (picture_.isNull() || picture_.size() != px) {
            picture_ = QPixmap(px);
            picture_.fill(Qt::transparent);
            picture_.setDevicePixelRatio(dpr);
            const VbCanvas c = lightAircraft(which_, kSize);
            QPainter pp(&picture_);
            pp.setRenderHint(QPainter::Antialiasing);
            // The smaller of the two ratios fits the whole aircraft without distortion, and the
            // translation centres what is left over on the other axis.
            const qreal k = std::min(width() / c.width, height() / c.height);
            pp.translate((width() - c.width * k) / 2, (height() - c.height * k) / 2);
            pp.scale(k, k);
            c.render(pp, QPointF(0, 0));
        }
        p.drawPixmap(0, 0, picture_);
    }

private:
    static constexpr double kSize = 100;
    int which_ = 0;
    QPixmap picture_;
};

MenuView::MenuView(HomeCore core, Callbacks callbacks, QWidget* parent)
    : QWidget(parent), core_(std::move(core)), cb_(std::move(callbacks)) {
    setObjectName(QStringLiteral("MenuView"));
    observer_ = new GameStateObserver(core_.snapshot, this);
    // Must come before the first stageSubject() call below, which picks its answer from this list.
    subjects_ = MenuSubjects::forSelectedLicense(core_.settings ? core_.settings() : std::nullopt);
    // Widgets and painters keep these functions rather than a string, so each redraw asks for the
    // language in force at that moment.
    const LangSource lang = [this] { return core_.lang(); };
    const LangSource observerLang = [this] { return core_.observerLanguage(); };

    stage_ = HomeArt::makeStage(this);
    stage_->setSubject(stageSubject());
    stage_->setCoverSource([this] { return stageCover(); });
    plane_ = new StageAeroplane(this);

    auto* column = new QWidget;
    column->setAttribute(Qt::WA_TranslucentBackground);
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    header_ = new AngemeldetAls(core_.signedIn, observerLang, lang, [this] {
        if (cb_.onCommunity) cb_.onCommunity();
    });
    auto* headerBox = new QWidget;
    auto* hl = new QVBoxLayout(headerBox);
    hl->setContentsMargins(0, 0, 48, 0);
    hl->addWidget(header_);
    col->addWidget(headerBox);

    statusButton_ = button(
        nullptr,
        [this, observerLang](QPainter& p, const QRectF& r, const PalomirThemeColors& t) {
            if (observer_->state()) StatsBar::paintCached(p, r, *observer_->state(), observerLang(), t);
        },
        60,
        [this] {
            if (cb_.onStatistics) cb_.onStatistics();
        },
        12, true);
    statusButton_->setObjectName(QStringLiteral("StatsBarButton"));
    // Holds the status bar's place until there is a state. refreshFromState shows one of the two
    // at a time, and statusBand() names the one in use.
    emptyBand_ = new QWidget;
    emptyBand_->setObjectName(QStringLiteral("EmptyStatusBand"));
    emptyBand_->setFixedHeight(60);
    auto* statusBox = new QWidget;
    auto* sl = new QVBoxLayout(statusBox);
    sl->setContentsMargins(0, 0, 48, 14);
    sl->setSpacing(0);
    sl->addWidget(statusButton_);
    sl->addWidget(emptyBand_);
    col->addWidget(statusBox);

    scroll_ = new QScrollArea;
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(true);
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setAttribute(Qt::WA_TranslucentBackground);
    // The viewport, the scroll area and its content all have to stay unfilled; a single opaque one
    // would cover the stage and the aircraft behind the column.
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
        // The bar counts down from the top while scrollY_ is the content's offset: a bar value of
        // 120 becomes -120. The stage and the aircraft both take their parallax from it.
        scrollY_ = -qreal(v);
        stage_->setScrollY(scrollY_);
        placeAeroplane();
    });
    connect(scroll_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { placeAeroplane(); });
    // The signed-in line and the status bar arriving move the scroll area down.
    scroll_->installEventFilter(this);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* cl = new QVBoxLayout(content);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->setSpacing(0);
    auto* pagerHost = new QWidget;
    // The fixed height lets buildPager delete one pager and add the other without moving the rows
    // below.
    pagerHost->setFixedHeight(320);
    pagerSlot_ = new QVBoxLayout(pagerHost);
    pagerSlot_->setContentsMargins(0, 0, 0, 0);
    cl->addWidget(pagerHost);

    auto* lower = new StageSheet(72);
    sheet_ = lower;
    auto* ll = new QVBoxLayout(lower);
    ll->setContentsMargins(0, 0, 0, 36);
    ll->setSpacing(0);
    compass_ = HomeArt::makeCompass(nullptr);
    auto* compassBox = new QWidget;
    auto* cbl = new QHBoxLayout(compassBox);
    cbl->setContentsMargins(0, 2, 0, 0);
    cbl->addStretch();
    cbl->addWidget(compass_);
    cbl->addStretch();
    compassBox->setFixedHeight(98);
    ll->addWidget(compassBox);
    dots_ = new PageDots;
    dots_->setFixedHeight(6);
    auto* dotsBox = inset(dots_, 0, 8, 0, 2);
    dotsBox->setObjectName(QStringLiteral("PageDotsBox"));
    ll->addWidget(dotsBox);

    teaser_ = button(
        nullptr,
        [this, lang](QPainter& p, const QRectF& r, const PalomirThemeColors& t) {
            auto e = HomeArt::dailyTopic(QDateTime::currentDateTime());
            // The row can be painted after its topic has gone and before relabel hides it; it then
            // stays blank.
            if (!e) return;
            // The thumbnail is cut on a worker; the row repaints once it is.
            auto repaint = [row = QPointer<QWidget>(teaser_)] {
                if (row) row->update();
            };
            // When the full teaser cannot be drawn, a plain card with the title stands in. The
            // text keeps 14 points free on both sides, hence the 28 taken off the width for the
            // ellipsis.
            if (HomeArt::paintTeaser(p, r, t, *e, lang(), repaint)) return;
            PalomirCardModifier{14, false}.paint(p, r.adjusted(0, 2, 0, -2), t);
            p.setPen(Color(t.tokens.text));
            p.setFont(ht::headline());
            p.drawText(r.adjusted(14, 0, -14, 0), Qt::AlignLeft | Qt::AlignVCenter,
                       QFontMetricsF(ht::headline()).elidedText(QString::fromStdString(e->title), Qt::ElideRight,
                                                                r.width() - 28));
        },
        HomeArt::teaserHeight(), [this] {
            // Asked again: the topic may have gone since it was drawn.
            if (auto e = HomeArt::dailyTopic(QDateTime::currentDateTime())) {
                if (cb_.onOpenTopic) cb_.onOpenTopic(e->slug);
            } else if (cb_.onTopics) {
                cb_.onTopics();
            }
        });
    ll->addWidget(inset(teaser_, 24, 10, 24, 0));

    // The link sits at the row's right end; the ring goes round its text
    // and chevron, not round the empty row before them.
    auto topicsTextWidth = [lang] {
        return QFontMetricsF(ht::footnote(QFont::DemiBold)).horizontalAdvance(ht::ui(lang(), "topics.title"));
    };
    topics_ = button(
        nullptr,
        [lang, topicsTextWidth](QPainter& p, const QRectF& r, const PalomirThemeColors& t) {
            const qreal w = topicsTextWidth();
            p.setFont(ht::footnote(QFont::DemiBold));
            p.setPen(Color(t.tokens.accentText));
            // The text ends 12 points before the right edge and the chevron takes the last 8,
            // which leaves a gap of 4.
            p.drawText(QRectF(r.right() - w - 12, r.top(), w, r.height()), Qt::AlignVCenter,
                       ht::ui(lang(), "topics.title"));
            HomeSymbols::paint(p, "chevron.right", QRectF(r.right() - 8, r.center().y() - 4, 8, 8),
                               Color(t.tokens.accentText));
        },
        18,
        [this] {
            if (cb_.onTopics) cb_.onTopics();
        },
        12, false,
        [topicsTextWidth](const QRectF& r) {
            // A text 60 wide gives 80 with gap and chevron. The ring then grows by 2 on each side,
            // but the intersection cuts it at the row's right edge, so 82 remain.
            const qreal w = topicsTextWidth() + 12 + 8;
            return QRectF(r.right() - w, r.top(), w, r.height()).adjusted(-2, 0, 2, 0).intersected(r);
        });
    ll->addWidget(inset(topics_, 24, 6, 24, 0));

    auto menuRow = [lang](const char* titleKey, const char* subKey, const char* symbol) {
        // Returns the label painter for one row. The keys and the symbol are captured as plain
        // pointers and looked up at each paint, so they have to be string literals or live as long
        // as the button.
        return [=](QPainter& p, const QRectF& r, const PalomirThemeColors& t) {
            p.fillRect(QRectF(r.left(), r.top(), r.width(), 1), Color(t.tokens.line));
            qreal x = r.left();
            // Without a symbol the text starts at the left edge; with one it starts 54 points in,
            // after the disc of 42 and a gap of 12.
            if (symbol) {
                paintDisc(p, QRectF(x, r.center().y() - 21, 42, 42), symbol, t);
                x += 42 + 12;
            }
            // The title sits at the bottom of the upper half and the subtitle at the top of the
            // lower half, so they meet around the middle. A row of 64 leaves 42 for both; the 24
            // on the right are for the chevron.
            const QRectF text(x, r.top() + 11, r.right() - x - 24, r.height() - 22);
            p.setPen(Color(t.tokens.text));
            p.setFont(ht::headline());
            p.drawText(QRectF(text.left(), text.top(), text.width(), text.height() / 2 + 1),
                       Qt::AlignLeft | Qt::AlignBottom, ht::ui(lang(), titleKey));
            p.setPen(Color(t.tokens.softText));
            p.setFont(ht::subheadline());
            p.drawText(QRectF(text.left(), text.center().y() + 2, text.width(), text.height() / 2),
                       Qt::AlignLeft | Qt::AlignTop, ht::ui(lang(), subKey));
            HomeSymbols::paint(p, "chevron.right", QRectF(r.right() - 10, r.center().y() - 5, 10, 10),
                               Color(t.tokens.softText));
        };
    };
    mixed_ = button(nullptr, menuRow("menu.mixedFlight", "menu.mixedFlightSub", nullptr), 58, [this] {
        if (cb_.onMixedFlight) cb_.onMixedFlight();
    });
    mixed_->setObjectName(QStringLiteral("mixedFlightBox"));
    ll->addWidget(inset(mixed_, 24, 10, 24, 0));
    radio_ = button(nullptr, menuRow("radio.title", "settings.radioLicense", "antenna.radiowaves.left.and.right"), 64,
                    [this] {
                        if (cb_.onRadio) cb_.onRadio();
                    });
    radio_->setObjectName(QStringLiteral("radioBox"));
    ll->addWidget(inset(radio_, 24, 12, 24, 0));
    community_ = button(
        nullptr,
        [lang](QPainter& p, const QRectF& r, const PalomirThemeColors& t) {
            // Half a point inwards, so that the outline of width 1, centred on the path, stays
            // inside the button.
            const QPainterPath shape = continuousRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 18);
            p.fillPath(shape, withOpacity(Color(t.tokens.accent), 0.14));
            p.setPen(QPen(withOpacity(Color(t.tokens.accent), 0.55), 1));
            p.setBrush(Qt::NoBrush);
            p.drawPath(shape);
            // In the row of 70 this leaves a height of 42, exactly that of the disc.
            const QRectF in = r.adjusted(14, 14, -14, -14);
            paintDisc(p, QRectF(in.left(), in.center().y() - 21, 42, 42), "bubble.left.and.bubble.right.fill", t);
            const qreal x = in.left() + 42 + 14;
            p.setPen(Color(t.tokens.text));
            p.setFont(ht::headline(QFont::Bold));
            p.drawText(QRectF(x, in.top(), in.right() - x - 20, in.height() / 2), Qt::AlignLeft | Qt::AlignBottom,
                       ht::ui(lang(), "community.title"));
            p.setPen(Color(t.tokens.softText));
            p.setFont(ht::subheadline());
            p.drawText(QRectF(x, in.center().y() + 2, in.right() - x - 20, in.height() / 2),
                       Qt::AlignLeft | Qt::AlignTop, ht::ui(lang(), "community.subtitle"));
            HomeSymbols::paint(p, "chevron.right", QRectF(in.right() - 10, in.center().y() - 5, 10, 10),
                               Color(t.tokens.accentText));
        },
        70,
        [this] {
            if (cb_.onCommunity) cb_.onCommunity();
        },
        18);
    community_->setObjectName(QStringLiteral("communityBox"));
    ll->addWidget(inset(community_, 24, 12, 24, 0));

    auto* quickRow = new QWidget;
    auto* ql = new QHBoxLayout(quickRow);
    ql->setContentsMargins(24, 12, 24, 20);
    ql->setSpacing(8);
    // The returned lambda refers to the callback inside cb_ instead of copying it, so it must be
    // given members of cb_ and not temporaries. An empty callback is skipped.
    auto call = [](const std::function<void()>& f) { return [&f] { if (f) f(); }; };
    quick_.push_back(new QuickActionButton("map.fill", {}, call(cb_.onFlightPath)));
    quick_.push_back(new QuickActionButton("cart.fill", {}, call(cb_.onShop)));
    quick_.push_back(new QuickActionButton(
        {},
        [this](QPainter& p, const QRectF& r, const QColor& tint) {
            // Before the first state arrives the badge is that of "student". refreshFromState
            // repaints this button by its place, index 2, so the order of quick_ matters.
            const std::string id = observer_->state() ? observer_->state()->rating().id : std::string("student");
            HomeArt::paintRatingBadge(p, r, id, tint);
        },
        call(cb_.onAchievements)));
    quick_.push_back(new QuickActionButton("gearshape.fill", {}, call(cb_.onSettings)));
    for (auto* q : quick_) {
        q->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        ql->addWidget(q, 1);
    }
    ll->addWidget(quickRow);
    cl->addWidget(lower);
    cl->addStretch();
    scroll_->setWidget(content);
    content->setAutoFillBackground(false);  // the scroll area turns it on; the stage shows through
    col->addWidget(scroll_, 1);

    columnWrap_ = padColumn(column, 840);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(columnWrap_);

    // Needs everything built above: it sets the tab order through the rows and quick buttons, and
    // its refreshLower call writes to the dots, compass, stage and aircraft.
    buildPager();
    connect(observer_, &GameStateObserver::stateChanged, this, &MenuView::refreshFromState);
    // Called once by hand, because the signal reports later changes and the right band has to show
    // from the start.
    refreshFromState();
    relabel();

    // Each pass arms the timer again when it ends, so a slow fetch delays the next pass instead of
    // letting passes pile up.
    loadTimer_.setSingleShot(true);
    loadTimer_.setInterval(kLoadIntervalMs);
    connect(&loadTimer_, &QTimer::timeout, this, &MenuView::loadPass);
    // The settings observer's rhythm: texts follow a language change.
    settingsPoll_.setInterval(1000);
    connect(&settingsPoll_, &QTimer::timeout, this, &MenuView::relabel);
}

MenuView::~MenuView() = default;

// The part of the stage hidden by the opaque sheet, in the stage's own coordinates. The sheet is
// cut to the viewport, since what is scrolled out of it covers nothing.
QRegion MenuView::stageCover() const {
    // The stage receives this function before the constructor has made the sheet.
    if (!sheet_) return {};
    const QRect solid = static_cast<const StageSheet*>(sheet_)->solidRect();
    if (solid.isEmpty()) return {};
    const QRect inView(sheet_->mapTo(this, solid.topLeft()), solid.size());
    const QRect viewport(scroll_->viewport()->mapTo(this, QPoint(0, 0)), scroll_->viewport()->size());
    return QRegion(inView & viewport).translated(-stage_->pos());
}

HomePager* MenuView::pager() const {
    return radioPager_ ? static_cast<HomePager*>(radioPager_) : static_cast<HomePager*>(categoryPager_);
}

QWidget* MenuView::statusBand() const { return observer_->state() ? static_cast<QWidget*>(statusButton_) : emptyBand_; }

// Radio areas all share the communication picture. Otherwise the page is clamped: page 12 of nine
// subjects gives the last one, index 8. The empty list leaves first, because a clamp with an upper
// bound of -1 is not allowed.
MenuView::Subject MenuView::stageSubject() const {
    if (!radioAreas_.empty()) return Subject::COMMUNICATION;
    if (subjects_.empty()) return Subject::COMMUNICATION;
    return subjects_[std::size_t(std::clamp(page_, 0, int(subjects_.size()) - 1))];
}

// The strip calls this when it settles on a card. An unchanged page returns early, which spares
// the lower stack a needless refresh.
void MenuView::setPage(int page) {
    if (page == page_) return;
    page_ = page;
    refreshLower();
}

// Exactly one pager: the radio one while there are areas.
void MenuView::buildPager() {
    // The pager keeps these functions and not the values, so a new pager starts on the page the
    // old one left in page_.
    const LangSource lang = [this] { return core_.lang(); };
    auto read = [this] { return page_; };
    auto write = [this](int p) { setPage(p); };
    const bool radio = !radioAreas_.empty();
    if (radio && !radioPager_) {
        // Deleting the old pager also takes it out of the slot's layout. Its pointer has to be
        // cleared, since pager() and the tests here tell by the pointers which one exists.
        delete categoryPager_;
        categoryPager_ = nullptr;
        radioPager_ = new RadioPager(read, write, lang, radioAreas_, [this](const std::string& id) { onRadioStart(id); });
        pagerSlot_->addWidget(radioPager_);
        // A swap destroys the pager that may hold the focus, so the new one takes it. While the
        // view is still hidden this is left to showEvent.
        if (isVisible()) radioPager_->setFocus();
    } else if (!radio && !categoryPager_) {
        delete radioPager_;
        radioPager_ = nullptr;
        categoryPager_ = new CategoryPager(read, write, lang, subjects_, [this](Subject s) {
            if (cb_.onSelectCategory) cb_.onSelectCategory(s);
        });
        pagerSlot_->addWidget(categoryPager_);
        if (isVisible()) categoryPager_->setFocus();
    } else if (radio) {
        // The right kind of pager is already there, so it gets the new list and stays the same
        // widget, with its focus and place in the layout.
        radioPager_->setAreas(radioAreas_);
    } else {
        categoryPager_->setSubjects(subjects_);
    }
    // Set again on every call, because a swap has destroyed the former proxy.
    setFocusProxy(pager());
    // Tab runs down the screen, the pager in its place (it is built last).
    std::vector<QWidget*> chain = {header_, statusButton_, pager(), teaser_, topics_, mixed_, radio_, community_};
    chain.insert(chain.end(), quick_.begin(), quick_.end());
    // Links each widget to the one after it: the eight in the list and the four quick buttons make
    // 12 widgets and 11 links.
    for (std::size_t i = 0; i + 1 < chain.size(); ++i) QWidget::setTabOrder(chain[i], chain[i + 1]);
    refreshLower();
}

// The licence the areas were loaded for starts the round, even when the
// selection has changed since.
void MenuView::onRadioStart(const std::string& areaId) {
    const std::string license = radioLizenz_.value_or("BZF_I");
    if (cb_.onRadioArea) cb_.onRadioArea(license, areaId);
}

void MenuView::refreshFromState() {
    const bool has = observer_->state().has_value();
    statusButton_->setVisible(has);
    emptyBand_->setVisible(!has);
    // The height depends on the state, so it is set before the repaint and the column moves the
    // rows below to match.
    if (has) statusButton_->setFixedHeight(int(StatsBar::heightFor(*observer_->state())));
    statusButton_->update();
    if (quick_.size() > 2) quick_[2]->update();
}

void MenuView::refreshLower() {
    const std::string lang = core_.lang();
    const bool radio = !radioAreas_.empty();
    const int n = radio ? int(radioAreas_.size()) : int(subjects_.size());
    // Keeps the index for the name lookup inside the list; with no items the name stays empty and
    // nothing is looked up.
    const int cur = n > 0 ? std::clamp(page_, 0, n - 1) : 0;
    QString name;
    if (n > 0) {
        name = radio ? QString::fromStdString(palomir::trainer::i18n::RadioAreaStrings::name(lang, radioAreas_[std::size_t(cur)].id))
                     : QString::fromStdString(palomir::trainer::i18n::SubjectStrings::name(lang, subjects_[std::size_t(cur)]));
    }
    dots_->set(n, page_, name);
    // The parent is the box made by inset, so the margins go along with the dots. A single page
    // shows no dots.
    dots_->parentWidget()->setVisible(n >= 2);
    compass_->setHeadingFromIndex(page_);
    stage_->setSubject(stageSubject());
    plane_->setKind(int(stageSubject()));
    prepareStage();
}

// The pictures of the pages next to this one, made ready while the strip rests.
void MenuView::prepareStage() {
    // Radio pages share one picture, so they have no neighbours to prepare, and a hidden view does
    // no work in advance.
    if (!radioAreas_.empty() || subjects_.empty() || !isVisible()) return;
    const int cur = std::clamp(page_, 0, int(subjects_.size()) - 1);
    std::vector<Subject> next;
    // The next page comes before the previous one. At either end one of the two falls out: page 0
    // of nine prepares page 1 alone.
    for (int i : {cur + 1, cur - 1})
        if (i >= 0 && i < int(subjects_.size())) next.push_back(subjects_[std::size_t(i)]);
    stage_->prepare(next);
}

// Runs once a second while the view is shown. The background motion and the daily topic are
// checked each time; the labels and the full repaint below follow only when the language has
// changed.
void MenuView::relabel() {
    const std::string lang = core_.lang();
    if (core_.settings) {
        if (auto s = core_.settings()) compass_->setBackgroundMotion(backgroundMotionFromText(s->backgroundMotion));
    }
    const auto topic = HomeArt::dailyTopic(QDateTime::currentDateTime());
    teaser_->setVisible(topic.has_value());
    if (topic) teaser_->setAccessibleName(HomeArt::teaserName(*topic, lang));
    if (lang == shownLang_) return;
    shownLang_ = lang;
    // In the order of quick_, one key per button: a fifth button would read past the end of this
    // array.
    const char* keys[4] = {"menu.flightPath", "menu.shop", "menu.logbook", "menu.settings"};
    for (std::size_t i = 0; i < quick_.size(); ++i) quick_[i]->setLabel(ht::ui(lang, keys[i]));
    statusButton_->setAccessibleDescription(ht::ui(lang, "stats.open"));
    refreshLower();
    update();
    // Most texts are fetched while painting, so a repaint of each child is enough to change their
    // language.
    for (QWidget* w : findChildren<QWidget*>()) w->update();
}

// ---- loading task ----

void MenuView::loadPass() {
    // One pass at a time. The flag stays set across the asynchronous fetch, and each way out
    // clears it, either here or in finishPass.
    if (passRunning_) return;
    passRunning_ = true;
    std::vector<Subject> fresh = MenuSubjects::forSelectedLicense(core_.settings ? core_.settings() : std::nullopt);
    // Rebuilds only when the subjects differ, so an ordinary pass leaves the strip alone.
    if (!sameKeys(fresh, subjects_, [](Subject s) { return palomir::trainer::domain::storageId(s); })) {
        subjects_ = std::move(fresh);
        page_ = std::min(page_, int(subjects_.size()) - 1);
        buildPager();
    }
    const std::optional<std::string> license = core_.selectedLicense();
    // The areas for this licence are already settled, so the pass ends without a fetch.
    if (license == radioLizenz_) {
        passRunning_ = false;
        scheduleNextPass();
        return;
    }
    // No areas can come for this licence, so the empty list is final and is recorded as settled.
    // The dereference further down relies on isRadio refusing a missing licence.
    if (!LicenseCatalog::isRadio(license) || !core_.radioAreas) {
        finishPass(license, {}, true);
        return;
    }
    async::Future<HomeCore::Katalog> f;
    try {
        f = core_.radioAreas(*license);
    } catch (...) {
        // An exception while starting the request is handled like a failed one: no areas, and not
        // settled.
        finishPass(license, {}, false);
        return;
    }
    // A failed fetch counts as no areas; nothing is logged, the next pass retries.
    home_async::onGui(this, f, [this, license](const async::Outcome<HomeCore::Katalog>& o) {
        std::vector<Area> areas = o.ok() ? o.value().areas : std::vector<Area>{};
        // Read before the list is moved away in the next line. An empty answer does not settle
        // either, so the next pass asks again while the same licence stays selected.
        const bool settle = !areas.empty();
        finishPass(license, std::move(areas), settle);
    });
}

// Ends a pass: records the licence if settled, shows the new areas and arms the timer. Without
// settle radioLizenz_ keeps its old value, which is how loadPass sees that work remains.
void MenuView::finishPass(const std::optional<std::string>& license, std::vector<Area> areas, bool settle) {
    if (settle) radioLizenz_ = license;
    if (!sameKeys(areas, radioAreas_, [](const Area& a) { return a.id; })) {
        // Must precede buildPager, which chooses between the radio and the subject pager by this
        // list.
        radioAreas_ = std::move(areas);
        // The test keeps page_ from becoming -1 when the areas go away. With page 7 and four
        // areas, the page becomes 3.
        if (!radioAreas_.empty()) page_ = std::min(page_, int(radioAreas_.size()) - 1);
        buildPager();
    }
    passRunning_ = false;
    scheduleNextPass();
}

void MenuView::scheduleNextPass() {
    // A fetch may end after the view was hidden; it then arms nothing, and showEvent starts the
    // passes again.
    if (active_) loadTimer_.start();
}

void MenuView::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    active_ = true;
    settingsPoll_.start();
    // After the paint this show asks for; the scaling runs on a worker.
    QTimer::singleShot(0, this, [this] { prepareStage(); });
    relabel();
    // A pass begun before the last hide may still be waiting for its fetch. It arms the timer
    // itself when it ends, now that active_ is set again.
    if (!passRunning_) loadPass();
    if (HomePager* p = pager()) p->setFocus();
    QTimer::singleShot(0, this, [this] { placeAeroplane(); });
}

void MenuView::hideEvent(QHideEvent* e) {
    // Cleared so that a fetch still under way cannot restart the timer stopped below. The fetch
    // itself is not cancelled.
    active_ = false;
    loadTimer_.stop();
    settingsPoll_.stop();
    QWidget::hideEvent(e);
}

void MenuView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // The stage is not in the root layout, so it is fitted to the view by hand and kept behind the
    // column.
    stage_->setGeometry(rect());
    stage_->lower();
    prepareStage();
    // The column's layout places the pager after this.
    QTimer::singleShot(0, this, [this] { placeAeroplane(); });
}

QWidget* MenuView::aeroplane() const { return plane_; }

bool MenuView::eventFilter(QObject* watched, QEvent* event) {
    // The event is only watched, not consumed: it goes on to the base class and the scroll area
    // handles it as usual.
    if (watched == scroll_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) placeAeroplane();
    return QWidget::eventFilter(watched, event);
}

// The aircraft flies in the free sky of the pager's band: above the tallest
// text of any card and left of the next arrow, which the scroll carries up
// past it. It drifts up with the stage's parallax, but no further than to
// just under the status bar.
void MenuView::placeAeroplane() {
    HomePager* pg = pager();
    if (!pg || !pg->isVisible() || !isVisible()) {
        plane_->hide();
        return;
    }
    // With reduced motion the aircraft keeps its resting height while the page scrolls.
    const qreal drift = ReduceMotion::enabled() ? 0.0 : 0.12;
    const QWidget* band = statusBand();
    const qreal statusBottom = band->mapTo(this, QPoint(0, band->height())).y();
    const QPoint pagerAt = pg->mapTo(this, QPoint(0, 0));
    // mapTo gives the scrolled position; adding the bar's value undoes that. The free band is thus
    // the same at any scroll position, and drift alone moves the aircraft.
    const qreal pagerTop = pagerAt.y() + scroll_->verticalScrollBar()->value();  // at rest
    const qreal top = std::max(statusBottom, pagerTop) + 12;
    const qreal bottom = pagerTop + StageCard::tallestContentTop(QSizeF(pg->size())) - 12;
    const qreal right = pg->nextButton()->mapTo(this, QPoint(0, 0)).x() - 16;
    const qreal left = pagerAt.x() + pg->width() * 0.4;
    // The height is bound by the free band, by 84 and by the width between 40 percent of the pager
    // and the arrow. With top at 126 and bottom at 232 the band is 106, so 84 wins if the width
    // allows it.
    const qreal h = std::min({bottom - top, 84.0, (right - left) / plane_->aspect()});
    // Too little sky, or a negative band in a small window, hides the aircraft instead of
    // squeezing it in.
    if (h < 24) {
        plane_->hide();
        return;
    }
    const qreal w = h * plane_->aspect();
    // Centred in the band, then drifted. With top 126, a band of 106 and h 84 it rests at 137;
    // scrolled by 200 it moves up 24 to 113. A status bar ending at 100 stops it at 108.
    const qreal y = std::max(top + (bottom - top - h) / 2 + drift * scrollY_, statusBottom + 8);
    const QRect r(int(std::round(right - w)), int(std::round(y)), int(std::round(w)), int(std::round(h)));
    if (plane_->geometry() != r) plane_->setGeometry(r);
    plane_->show();
    // The three calls together fix the order from back to front: stage, aircraft, column. The
    // cards and the opaque sheet therefore pass in front of the aircraft.
    plane_->raise();
    stage_->lower();
    columnWrap_->raise();
}

void MenuView::keyPressEvent(QKeyEvent* e) {
    // Arrow and activation keys that reach the view itself are handed to the pager, so they work
    // when the focus is on a widget that leaves them unhandled.
    if ((e->key() == Qt::Key_Left || e->key() == Qt::Key_Right || home_focus::isActivation(e)) && pager()) {
        QCoreApplication::sendEvent(pager(), e);
        return;
    }
    QWidget::keyPressEvent(e);
}

}  // namespace brevanto::app
