/*
 * Shows the shop and carries out its purchases. The constructor builds all widgets once, and
 * refresh() then maps the observed game state onto them, at the end of construction and on each
 * stateChanged signal. ShopModel derives balance, stock and affordability from a state that may be
 * absent, which counts as zero. A click leads to a ProgressCore function returning a future; its
 * outcome comes back through gui::onGui, sets the message line and has the observer read the state
 * again. Power-ups and the theme share the buying_ flag, so one purchase blocks both kinds.
 */
#include "app/progress/ShopView.h"

#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

#include "app/design/PadLayout.h"
#include "app/design/PalomirCard.h"
#include "app/design/QVFont.h"
#include "app/design/ScrollBarStyle.h"
#include "app/design/Shapes.h"
#include "app/home/GameStateObserver.h"
#include "app/platform/GuiDelivery.h"
#include "app/progress/ProgressText.h"
#include "app/progress/ProgressWidgets.h"
#include "app/scenes/NightIcons.h"
#include "app/scenes/ParallaxDrifter.h"
#include "core/design/BrandTokens.h"

namespace brevanto::app {
namespace {
using palomir::trainer::design::BrandTokens;
using palomir::trainer::domain::PowerUpKind;
using palomir::trainer::usecase::BuyThemeResult;
using palomir::trainer::usecase::BuyThemeUseCase;
namespace pt = progress_text;
namespace pu = progress_ui;
namespace async = palomir::trainer::async;

// Names the theme both for the purchase and for the switch that follows it. Ownership is looked up
// under a different id, STEALTH_UNLOCK_ID.
constexpr const char* kStealthId = "stealth";

// sizeHint() and paintEvent() both use this font; if they differed, the measured pill would not
// fit its text.
QFont balanceFont() { return pt::spaced(QVFont::mono(14, QFont::DemiBold), 0.84); }
QFont priceFont() { return pt::callout(QFont::Bold); }

// The balance in the header: accentText on a cardBg capsule with a lineHi edge.
class BalancePill : public QWidget {
public:
    // The text is a function, so the pill stores no copy of the balance and asks for it whenever
    // it measures or paints. The fixed policy makes layouts use sizeHint() exactly.
    explicit BalancePill(std::function<QString()> text) : text_(std::move(text)) {
        setObjectName(QStringLiteral("balance"));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        const QFontMetricsF fm(balanceFont());
        // Leaves 12 on each side of the text and 6 above and below. The width follows the digits,
        // so a changed balance needs updateGeometry() as well as a repaint.
        return QSize(int(std::ceil(fm.horizontalAdvance(text_()) + 24)), int(std::ceil(fm.height() + 12)));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const auto& t = palomirTheme(this).tokens;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset centres the 1-wide edge on whole pixels and keeps it inside the
        // widget, where it is neither blurred nor cut off on the straight sides.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.fillPath(capsule(r), Color(t.cardBg));
        p.setPen(QPen(Color(t.lineHi), 1));
        p.drawPath(capsule(r));
        p.setFont(balanceFont());
        p.setPen(Color(t.accentText));
        p.drawText(rect(), Qt::AlignCenter, text_());
    }

private:
    std::function<QString()> text_;
};

// The 48 × 48 rounded tile behind a card's icon.
class IconTile : public QWidget {
public:
    using Content = std::function<void(QPainter&, const QRectF&, const PalomirThemeColors&)>;
    // Without a fill the tile uses the theme's cardBg, looked up at each paint.
    IconTile(Content content, std::optional<QColor> fill) : content_(std::move(content)), fill_(fill) {
        setFixedSize(48, 48);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const auto& theme = palomirTheme(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r(0, 0, 48, 48);
        const QPainterPath shape = continuousRoundedRect(r, 12);
        p.fillPath(shape, fill_.value_or(Color(theme.tokens.cardBg)));
        p.setPen(QPen(Color(theme.tokens.lineHi), 1));
        // The radius shrinks with the 0.5 inset, 12 to 11.5, so the edge runs parallel to the
        // filled shape.
        p.drawPath(continuousRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 11.5));
        content_(p, r, theme);
    }

private:
    Content content_;
    std::optional<QColor> fill_;
};

// The price pill: fuel pump and amount in onAccent on an accent capsule,
// at 0.4 while the price is out of reach.
void paintPricePill(QPainter& p, const QRectF& r, const QString& text, bool enabled, const PalomirThemeColors& t) {
    p.setRenderHint(QPainter::Antialiasing);
    // Only the capsule fades; the price keeps its full opacity and stays readable.
    p.fillPath(capsule(r), withOpacity(Color(t.tokens.accent), enabled ? 1.0 : 0.4));
    p.setFont(priceFont());
    p.setPen(Color(t.tokens.onAccent));
    p.drawText(r, Qt::AlignCenter, text);
}

// Adds 14 on each side and 8 above and below, then rounds up so that the text is not squeezed. A
// text 40.2 wide gives 68.2 and so a pill 69 wide.
QSize pillSize(const QString& text, const QFont& font) {
    const QFontMetricsF fm(font);
    return QSize(int(std::ceil(fm.horizontalAdvance(text) + 28)), int(std::ceil(fm.height() + 16)));
}

}  // namespace

// An exact match is enough: a balance of 30 buys an item that costs 30. An absent state has
// balance 0, which rules out anything with a positive cost.
bool ShopModel::affordable(const std::optional<GameState>& s, PowerUpKind kind) {
    return balance(s) >= palomir::trainer::domain::cost(kind);
}

// Owning the theme is recorded as an entry among the unlocked badges. An absent state counts as
// not owned.
bool ShopModel::stealthOwned(const std::optional<GameState>& s) {
    return s && s->unlockedBadgeIds.contains(std::string(BrandTokens::Themes::STEALTH_UNLOCK_ID));
}

// Once the theme is owned this is false whatever the balance, because it can be bought only once.
bool ShopModel::stealthAffordable(const std::optional<GameState>& s, std::int32_t stealthCost) {
    return !stealthOwned(s) && balance(s) >= stealthCost;
}

QString ShopModel::priceText(std::int32_t amount) { return QStringLiteral("\u26FD ") + QString::number(amount); }

// The order of kinds_ is the order of the cards, and buy_ and stock_ use the same indexes. A
// further kind needs all three arrays and the loops over them extended.
ShopView::ShopView(ProgressCore core, std::function<void()> onBack, QWidget* parent)
    : QWidget(parent),
      core_(std::move(core)),
      onBack_(std::move(onBack)),
      kinds_{PowerUpKind::FREEZE, PowerUpKind::FIFTY, PowerUpKind::DOUBLE_XP},
      stealthCost_(BuyThemeUseCase::STEALTH_COST()) {
    setObjectName(QStringLiteral("ShopView"));
    // The observer must exist before the balance pill, whose text function reads its state. As a
    // child of the screen it is deleted along with it.
    observer_ = new GameStateObserver(core_.snapshot, this);
    // The language is read once, so a screen that is already built keeps its language.
    lang_ = core_.lang();

    auto* column = new QWidget;
    auto* col = pu::vbox(column, 0);

    auto top = pu::screenTop(this, core_.backgroundMotion(), lang_, pt::ui(lang_, "shop.title"), pt::title3(QFont::DemiBold),
                             QMargins(8, 0, 8, 0), [this] {
                                 if (onBack_) onBack_();
                             });
    sky_ = top.sky;
    back_ = top.back;
    title_ = top.title;
    auto* header = top.header;
    auto* hl = top.row;
    balance_ = new BalancePill([this] { return balanceText(); });
    hl->addWidget(balance_);
    hl->addSpacing(48);
    header->setMinimumHeight(44);
    col->addWidget(header);

    scroll_ = new QScrollArea;
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ScrollBarStyle::use(scroll_);
    // The content follows the width of the viewport, so descriptions wrap instead of running past
    // the edge, where no horizontal bar would reach them.
    scroll_->setWidgetResizable(true);
    auto* content = new QWidget;
    // The cards' shadow room supplies the side inset of the column.
    auto* cl = pu::vbox(content, 16, QMargins(0, 16, 0, 16));
    auto* section = new QWidget;
    section->setObjectName(QStringLiteral("spendSection"));
    auto* sl = pu::vbox(section, 0);
    auto* heading = pu::text(pt::ui(lang_, "shop.spendTitle"), pt::headline(QFont::DemiBold), role::text);
    auto* headingBox = pu::hold(pu::hbox(0));
    // The column has no side margins because the cards bring their own shadow room. The heading
    // and the message therefore need an inset of their own.
    headingBox->layout()->setContentsMargins(16, 0, 16, 0);
    headingBox->layout()->addWidget(heading);
    sl->addWidget(headingBox);
    message_ = new WrapText(QString(), pt::caption(QFont::DemiBold), role::accentText);
    message_->setObjectName(QStringLiteral("purchaseMessage"));
    auto* messageBox = pu::hold(pu::hbox(0));
    messageBox->layout()->setContentsMargins(16, 6, 16, 0);
    messageBox->layout()->addWidget(message_);
    // Hidden until showOutcome() is given a key.
    message_->hide();
    sl->addWidget(messageBox);
    auto* cardsBox = new QWidget;
    auto* cards = new CardColumn(cardsBox);
    cards->setGap(cardGap(10));
    // All three slots must be filled before refresh() runs, since it uses each button and stock
    // label without a null check.
    for (int i = 0; i < 3; ++i) cards->addWidget(powerUpCard(kinds_[i], i));
    cards->addWidget(stealthCard());
    sl->addWidget(cardsBox);
    cl->addWidget(section);

    backLink_ = new QVButton(nullptr, 0.97);
    backLink_->setObjectName(QStringLiteral("backLink"));
    backLink_->setCursor(Qt::PointingHandCursor);
    backLink_->setAccessibleName(pt::ui(lang_, "common.back"));
    backLink_->setLabelPainter([this](QPainter& p, const QRectF& r, const PalomirThemeColors& t) {
        p.setFont(pt::body());
        p.setPen(Color(t.tokens.softText));
        p.drawText(r, Qt::AlignCenter, pt::ui(lang_, "common.back"));
    });
    // Measured with the same font the label painter sets, plus 6 above and below.
    backLink_->setFixedHeight(int(std::ceil(QFontMetricsF(pt::body()).height() + 12)));
    backLink_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(backLink_, &QAbstractButton::clicked, this, [this] {
        if (onBack_) onBack_();
    });
    cl->addSpacing(8);
    cl->addWidget(backLink_);
    cl->addStretch(1);
    scroll_->setWidget(content);
    // The sky lies behind the whole screen, so the scroll area must not cover it with a background
    // of its own.
    makeScrollTransparent(scroll_);
    col->addWidget(scroll_, 1);

    auto* outer = pu::vbox(this, 0);
    outer->addWidget(padColumn(column, 840));

    // The direct call fills the screen from whatever state the observer already holds. Without it
    // the stock lines would stay blank, and both the buy button and the owned pill would show,
    // until the first signal.
    connect(observer_, &GameStateObserver::stateChanged, this, &ShopView::refresh);
    refresh();
}

ShopView::~ShopView() = default;

// An absent state reads as 0 here, but refresh() hides the pill in that case.
QString ShopView::balanceText() const {
    return QString::number(ShopModel::balance(observer_->state())) + QLatin1Char(' ') + pt::ui(lang_, "result.avgas");
}

// Returns null for a kind the shop does not sell, so callers have to check.
QVButton* ShopView::buyButton(PowerUpKind kind) const {
    for (int i = 0; i < 3; ++i)
        if (kinds_[i] == kind) return buy_[i];
    return nullptr;
}

QVText* ShopView::stockText(PowerUpKind kind) const {
    for (int i = 0; i < 3; ++i)
        if (kinds_[i] == kind) return stock_[i];
    return nullptr;
}

QString ShopView::stealthDescription() const { return stealthDesc_->text(); }

// `index` must be the position of `kind` in kinds_, because refresh() and the lookups by kind pair
// the arrays that way. The method fills stock_[index] and buy_[index] as it builds the card.
QWidget* ShopView::powerUpCard(PowerUpKind kind, int index) {
    auto* row = new QWidget;
    auto* h = pu::hbox(row, 12, QMargins(16, 16, 16, 16));
    // The icon is a piece of text drawn with a font, not an image.
    const QString icon = pt::q(std::string(palomir::trainer::domain::icon(kind)));
    h->addWidget(new IconTile(
                     [icon](QPainter& p, const QRectF& r, const PalomirThemeColors& t) {
                         QFont f = pt::title(QFont::Bold);
                         p.setFont(f);
                         p.setPen(Color(t.tokens.accentText));
                         p.drawText(r, Qt::AlignCenter, icon);
                     },
                     std::nullopt),
                 0, Qt::AlignVCenter);
    auto* texts = pu::vbox(2);
    // Both texts are found through the storage id: an id `x` would give `shop.powerup.x.name` and
    // `shop.powerup.x.desc`. A new kind needs strings under both keys.
    const std::string base = "shop.powerup." + std::string(palomir::trainer::domain::storageId(kind));
    texts->addWidget(pu::text(pt::ui(lang_, base + ".name"), pt::headline(), role::text));
    texts->addWidget(new WrapText(pt::ui(lang_, base + ".desc"), pt::caption(), role::softText));
    // Starts empty; refresh() writes the count.
    stock_[index] = pu::text(QString(), pt::spaced(QVFont::mono(11, QFont::DemiBold), 1.1), role::softText);
    stock_[index]->setObjectName(QStringLiteral("stock"));
    texts->addWidget(stock_[index]);
    h->addLayout(texts, 1);
    auto* buy = new QVButton(nullptr, 0.97);
    buy->setObjectName(QStringLiteral("buy.") + pt::q(std::string(palomir::trainer::domain::storageId(kind))));
    buy->setCursor(Qt::PointingHandCursor);
    const QString price = ShopModel::priceText(palomir::trainer::domain::cost(kind));
    buy->setAccessibleName(price);
    // The price is fixed when the card is built, so the button never has to be measured again.
    buy->setFixedSize(pillSize(price, priceFont()));
    // The enabled flag is read at paint time, so refresh() only has to set it and ask for a
    // repaint to fade or restore the pill.
    buy->setLabelPainter([price, buy](QPainter& p, const QRectF& r, const PalomirThemeColors& t) {
        paintPricePill(p, r, price, buy->isEnabled(), t);
    });
    connect(buy, &QAbstractButton::clicked, this, [this, kind] { buyPowerUp(kind); });
    buy_[index] = buy;
    h->addWidget(buy, 0, Qt::AlignVCenter);
    auto* card = palomirCard(row, 18, false);
    card->setObjectName(QStringLiteral("card.") + pt::q(std::string(palomir::trainer::domain::storageId(kind))));
    return card;
}

QWidget* ShopView::stealthCard() {
    auto* row = new QWidget;
    auto* h = pu::hbox(row, 12, QMargins(16, 16, 16, 16));
    h->addWidget(new IconTile(
                     [](QPainter& p, const QRectF& r, const PalomirThemeColors&) {
                         const VbCanvas art = StealthFighterView{46}.canvas();
                         // Places the top left corner half the drawing's size away from the tile's
                         // centre, which centres the drawing.
                         art.render(p, r.center() - QPointF(art.width / 2, art.height / 2));
                     },
                     QColor(10, 12, 16)),
                 0, Qt::AlignVCenter);
    auto* texts = pu::vbox(2);
    texts->addWidget(pu::text(pt::ui(lang_, "shop.stealthName"), pt::headline(), role::text));
    stealthDesc_ = new WrapText(pt::ui(lang_, "shop.stealthDesc"), pt::caption(), role::softText);
    stealthDesc_->setObjectName(QStringLiteral("stealthDesc"));
    texts->addWidget(stealthDesc_);
    h->addLayout(texts, 1);

    const QString check = QStringLiteral("\u2713");
    class CheckPill : public QWidget {
    public:
        using QWidget::QWidget;

    protected:
        void paintEvent(QPaintEvent*) override {
            const auto& t = palomirTheme(this).tokens;
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.fillPath(capsule(QRectF(rect())), Color(t.accent));
            p.setFont(pt::callout(QFont::Bold));
            p.setPen(Color(t.onAccent));
            p.drawText(rect(), Qt::AlignCenter, QStringLiteral("\u2713"));
        }
    };
    // The owned pill and the buy button sit side by side in the row, and refresh() shows exactly
    // one of them.
    auto* owned = new CheckPill;
    owned->setObjectName(QStringLiteral("stealthOwned"));
    // Uses the font that the pill paints with, so the check mark fits; a change to one must be
    // made to the other.
    owned->setFixedSize(pillSize(check, pt::callout(QFont::Bold)));
    owned->setAccessibleName(check);
    stealthOwned_ = owned;
    h->addWidget(owned, 0, Qt::AlignVCenter);

    auto* buy = new QVButton(nullptr, 0.97);
    buy->setObjectName(QStringLiteral("buy.stealth"));
    buy->setCursor(Qt::PointingHandCursor);
    const QString price = ShopModel::priceText(stealthCost_);
    buy->setAccessibleName(price);
    buy->setFixedSize(pillSize(price, priceFont()));
    buy->setLabelPainter([price, buy](QPainter& p, const QRectF& r, const PalomirThemeColors& t) {
        paintPricePill(p, r, price, buy->isEnabled(), t);
    });
    connect(buy, &QAbstractButton::clicked, this, &ShopView::buyStealth);
    stealthBuy_ = buy;
    h->addWidget(buy, 0, Qt::AlignVCenter);
    auto* card = palomirCard(row, 18, false);
    card->setObjectName(QStringLiteral("card.stealth"));
    return card;
}

// Brings every part that depends on the state up to date in one pass. It needs the finished widget
// tree and starts no read of its own, so it can run on each signal without setting off another.
void ShopView::refresh() {
    const auto& s = observer_->state();
    // While no state is known the pill is hidden, so the player is not shown a balance of 0.
    balance_->setVisible(s.has_value());
    // Going from 99 to 100 adds a digit; without this call the layout would keep the old width.
    balance_->updateGeometry();
    balance_->update();
    for (int i = 0; i < 3; ++i) {
        stock_[i]->setText(pt::ui(lang_, "shop.stock") + QStringLiteral(": ") +
                           QString::number(ShopModel::stock(s, kinds_[i])));
        buy_[i]->setEnabled(ShopModel::affordable(s, kinds_[i]));
        buy_[i]->update();
    }
    const bool owned = ShopModel::stealthOwned(s);
    stealthOwned_->setVisible(owned);
    stealthBuy_->setVisible(!owned);
    stealthBuy_->setEnabled(ShopModel::stealthAffordable(s, stealthCost_));
    stealthBuy_->update();
    // The description line doubles as the note that the theme is unlocked.
    stealthDesc_->setText(pt::ui(lang_, owned ? "shop.unlocked" : "shop.stealthDesc"));
}

// Runs each time the screen is shown, not just the first time, so coming back to it tracks another
// opening and reads the state again.
void ShopView::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    opened();
}

void ShopView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // The sky belongs to no layout, so it has to be stretched over the screen by hand.
    sky_->setGeometry(rect());
}

void ShopView::opened() {
    // Tracking is optional: with no function set the event is skipped and the refresh still
    // happens.
    if (core_.track) core_.track("shop_opened", {{"source", "shop"}});
    observer_->refresh();
}

// A null key means there is nothing to report: it clears and hides the line, which also removes
// the message of an earlier attempt.
void ShopView::showOutcome(const char* key) {
    message_->setText(key ? pt::ui(lang_, key) : QString());
    message_->setVisible(key != nullptr);
}

// Purchases are not bound to the screen: the use case stores the change
// whether or not the screen is still there; only the re-read needs it. One
// purchase at a time: a second click while one runs buys nothing more.
void ShopView::buyPowerUp(PowerUpKind kind) {
    // With no purchase function set, a click does nothing. The balance is not compared here; the
    // use case decides and can answer NotEnoughGems.
    if (!core_.buyPowerUp || buying_) return;
    async::Future<ProgressCore::BuyResult> f;
    try {
        // The call itself can throw before there is a future. buying_ is still false at that
        // point, so the handler has no flag to reset and the next click can try again.
        f = core_.buyPowerUp(kind);
    } catch (...) {
        showOutcome("shop.error.failed");
        observer_->refresh();
        return;
    }
    buying_ = true;
    // The pointer turns null when the screen is destroyed, and the callback then leaves without
    // touching it. Passing qApp instead of the screen keeps the delivery from being tied to the
    // screen's lifetime.
    QPointer<ShopView> self(this);
    gui::onGui(qApp, f, [self](const async::Outcome<ProgressCore::BuyResult>& o) {
        if (!self) return;
        self->buying_ = false;
        using palomir::trainer::usecase::BuyResult;
        // The error is tested first, so value() is read only from an outcome without one. A result
        // other than NotEnoughGems clears the message.
        self->showOutcome(o.error() ? "shop.error.failed"
                          : o.value() == BuyResult::NotEnoughGems ? "shop.error.notEnough"
                                                                  : nullptr);
        // Every outcome ends in a re-read of what is stored.
        self->observer_->refresh();
    });
}

void ShopView::buyStealth() {
    // The flag is shared, so a power-up purchase still in progress blocks this one too.
    if (!core_.buyTheme || buying_) return;
    async::Future<ProgressCore::BuyThemeResult> f;
    try {
        f = core_.buyTheme(kStealthId);
    } catch (...) {
        showOutcome("shop.error.failed");
        observer_->refresh();
        return;
    }
    buying_ = true;
    QPointer<ShopView> self(this);
    // setTheme is copied into the callback because core_ goes away with the screen, while the
    // callback may run later.
    gui::onGui(qApp, f, [self, setTheme = core_.setTheme](const async::Outcome<ProgressCore::BuyThemeResult>& o) {
        const bool bought = !o.error() && o.value() == BuyThemeResult::Success;
        // A bought theme is switched on at once. This has to come before the check of `self`, so
        // that it also happens when the player has already left the shop.
        if (bought && setTheme) setTheme(kStealthId);
        if (!self) return;
        self->buying_ = false;
        // Here success is the one outcome without a message, and a result not named below counts
        // as a failure. With power-ups it is the other way round: a result not named there hides
        // the line.
        self->showOutcome(bought ? nullptr
                          : o.error() ? "shop.error.failed"
                          : o.value() == BuyThemeResult::AlreadyOwned ? "shop.error.alreadyOwned"
                          : o.value() == BuyThemeResult::NotEnoughGems ? "shop.error.notEnough"
                                                                       : "shop.error.failed");
        // Reading the state again is what lets refresh() replace the buy button with the owned
        // pill; the callback does not change the card itself.
        self->observer_->refresh();
    });
}

}  // namespace brevanto::app
