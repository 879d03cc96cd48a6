/*
 * Builds a scrolling column of badge cards, with a count in the header, from the latest game
 * state. The observer holds that state; its stateChanged signal leads to rebuild(), which discards
 * the old cards and makes new ones through row(). The AchievementsModel functions supply the
 * figures and opacities and hold no state, while the small painted widgets keep the values they
 * were built with. Nothing is patched in place, so a new language or state reaches the cards
 * through the next rebuild().
 */
#include "app/progress/AchievementsView.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/design/PadLayout.h"
#include "app/design/PalomirCard.h"
#include "app/design/QVFont.h"
#include "app/design/ScrollBarStyle.h"
#include "app/design/Shapes.h"
#include "app/home/GameStateObserver.h"
#include "app/progress/MilitaryBadgeView.h"
#include "app/progress/ProgressText.h"
#include "app/progress/ProgressWidgets.h"
#include "app/scenes/ParallaxDrifter.h"
#include "core/i18n/BadgeStrings.h"

namespace brevanto::app {
namespace {
using palomir::trainer::i18n::BadgeStrings;
namespace pt = progress_text;
namespace pu = progress_ui;

// Wraps a colour role so that the fade is applied when the role is asked for a colour with a given
// theme. The result therefore follows a theme change, which a colour computed here would not.
QVText::ColorRole faded(QVText::ColorRole role, qreal opacity) {
    return [role = std::move(role), opacity](const PalomirThemeColors& t) { return withOpacity(role(t), opacity); };
}

// The emblem at the row's opacity.
class Emblem : public QWidget {
public:
    Emblem(std::string id, qreal opacity) : id_(std::move(id)), opacity_(opacity) { setFixedSize(48, 48); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // Painter opacity affects what is drawn after it, so it has to be set before the badge is
        // painted.
        p.setOpacity(opacity_);
        MilitaryBadgeView::paint(p, QPointF(0, 0), id_, 48);
    }

private:
    std::string id_;
    qreal opacity_;
};

// A 4-point bar: lineHi capsule track, accent capsule fill from the leading edge.
class ProgressBar : public QWidget {
public:
    // `fraction` is used as given: paintEvent() does not clamp it, so callers pass a value from 0
    // to 1, as AchievementsModel::fraction() returns.
    explicit ProgressBar(double fraction) : fraction_(fraction) {
        setFixedHeight(4);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    double fraction() const { return fraction_; }

protected:
    void paintEvent(QPaintEvent*) override {
        const auto& t = palomirTheme(this).tokens;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(capsule(QRectF(0, 0, width(), 4)), Color(t.lineHi));
        const double w = fraction_ * width();
        if (w > 0) p.fillPath(capsule(QRectF(0, 0, w, 4)), Color(t.accent));
    }

private:
    double fraction_;
};

}  // namespace

// Without a state each badge counts as locked; the test on `s` comes first because the set must
// not be read through an empty optional.
bool AchievementsModel::unlocked(const std::optional<GameState>& s, const Badge& badge) {
    return s && s->unlockedBadgeIds.contains(badge.id);
}

// Walks the listed badges and asks unlocked() for each, rather than taking the size of the id set,
// so the count cannot exceed the list's length.
int AchievementsModel::unlockedCount(const std::optional<GameState>& s, const std::vector<Badge>& badges) {
    return int(std::count_if(badges.begin(), badges.end(), [&](const Badge& b) { return unlocked(s, b); }));
}

QString AchievementsModel::countText(const std::optional<GameState>& s, const std::vector<Badge>& badges) {
    return QString::number(unlockedCount(s, badges)) + QLatin1Char('/') + QString::number(badges.size());
}

// 3 of 10 gives 0.3 and 12 of 10 is held at 1. A target of 0 with nothing done divides by 1 and
// gives 0, and a negative current also ends at 0.
double AchievementsModel::fraction(std::int32_t current, std::int32_t target) {
    const double d = target < 2 ? 1.0 : double(target);
    const double f = std::min(double(current) / d, 1.0);
    return f < 0 ? 0 : f;
}

// 12 of 10 reads "10/10", in step with the full bar. The target is printed as it is, without the
// floor that fraction() applies.
QString AchievementsModel::progressLabel(std::int32_t current, std::int32_t target) {
    return QString::number(std::min(current, target)) + QLatin1Char('/') + QString::number(target);
}

AchievementsView::AchievementsView(ProgressCore core, std::function<void()> onBack, std::vector<Badge> allBadges,
                                   QWidget* parent)
    : QWidget(parent), core_(std::move(core)), onBack_(std::move(onBack)), allBadges_(std::move(allBadges)) {
    setObjectName(QStringLiteral("AchievementsView"));
    // Created before the first rebuild(), which reads observer_->state(). The view is its parent
    // and so deletes it.
    observer_ = new GameStateObserver(core_.snapshot, this);
    lang_ = core_.lang();

    auto* column = new QWidget;
    auto* col = pu::vbox(column, 0);
    auto top = pu::screenTop(this, core_.backgroundMotion(), lang_, pt::ui(lang_, "menu.achievements"),
                             pt::title3(QFont::DemiBold), QMargins(8, 0, 8, 0), [this] {
                                 if (onBack_) onBack_();
                             });
    sky_ = top.sky;
    back_ = top.back;
    title_ = top.title;
    auto* header = top.header;
    auto* hl = top.row;
    count_ = pu::text(QString(), pt::spaced(QVFont::mono(14, QFont::DemiBold), 1.12), role::softText);
    count_->setObjectName(QStringLiteral("count"));
    hl->addWidget(count_);
    hl->addSpacing(48);
    header->setMinimumHeight(44);
    col->addWidget(header);

    scroll_ = new QScrollArea;
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ScrollBarStyle::use(scroll_);
    scroll_->setWidgetResizable(true);
    list_ = new QWidget;
    listLayout_ = new CardColumn(list_);
    listLayout_->setGap(cardGap(10));
    listLayout_->setContentsMargins(0, 4, 0, 0);
    scroll_->setWidget(list_);
    makeScrollTransparent(scroll_);
    col->addWidget(scroll_, 1);

    auto* outer = pu::vbox(this, 0);
    outer->addWidget(padWideColumn(column));

    // The direct call after the connection fills the list at once, with or without a state,
    // instead of waiting for the first signal.
    connect(observer_, &GameStateObserver::stateChanged, this, &AchievementsView::rebuild);
    rebuild();
}

AchievementsView::~AchievementsView() = default;

// The sky is given the view's whole rectangle by hand here, so it covers the area behind the
// header and the list at any size.
void AchievementsView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    sky_->setGeometry(rect());
}

void AchievementsView::rebuild() {
    lang_ = core_.lang();
    const auto& s = observer_->state();
    title_->setText(pt::ui(lang_, "menu.achievements"));
    back_->setAccessibleName(pt::ui(lang_, "common.back"));
    count_->setVisible(s.has_value());
    count_->setText(AchievementsModel::countText(s, allBadges_));

    // Emptying the list can move the scroll bar, so the position is kept here and put back at the
    // end. setValue() limits it to the range the bar has at that moment.
    const int scrollY = scroll_->verticalScrollBar()->value();
    list_->setUpdatesEnabled(false);
    // takeAt() hands over the layout item, which must be deleted here; that does not delete its
    // widget. The widget goes through deleteLater() and lives until the event loop runs again, so
    // it is hidden first, or old cards would show beneath the new ones.
    while (QLayoutItem* item = listLayout_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // The old pointers are about to dangle, so they go before the new rows are added. Afterwards
    // rows_ has one entry per badge, in the order of allBadges_.
    rows_.clear();
    for (const Badge& b : allBadges_) {
        QWidget* r = row(b, AchievementsModel::unlocked(s, b));
        listLayout_->addWidget(r);
        rows_.push_back(r);
    }
    list_->setUpdatesEnabled(true);
    scroll_->verticalScrollBar()->setValue(scrollY);
}

// Builds one card from left to right: emblem, texts, then a check mark if unlocked. The caller
// places it in a layout, which gives it its parent.
QWidget* AchievementsView::row(const Badge& badge, bool unlocked) {
    const qreal op = AchievementsModel::rowOpacity(unlocked);
    auto* content = new QWidget;
    auto* h = pu::hbox(content, 12, QMargins(14, 14, 14, 14));
    auto* emblem = new Emblem(badge.id, op);
    emblem->setObjectName(QStringLiteral("emblem"));
    h->addWidget(emblem, 0, Qt::AlignVCenter);

    auto* texts = pu::vbox(2);
    const qreal textOp = AchievementsModel::textOpacity(unlocked);
    auto* name = pu::text(pt::q(BadgeStrings::name(lang_, badge)), pt::subheadline(QFont::Bold), faded(role::text, textOp));
    name->setObjectName(QStringLiteral("name"));
    texts->addWidget(name);
    auto* desc = new WrapText(pt::q(BadgeStrings::description(lang_, badge)), pt::caption(), faded(role::softText, textOp));
    desc->setObjectName(QStringLiteral("desc"));
    texts->addWidget(desc);
    const auto& s = observer_->state();
    // The progress line needs a locked badge, a known state and a badge that has a progress
    // function; `s` is dereferenced inside, so its test cannot be dropped.
    if (!unlocked && s && badge.progress) {
        const auto progress = badge.progress(*s);
        auto* line = new QWidget;
        line->setObjectName(QStringLiteral("progress"));
        auto* pl = pu::hbox(line, 8, QMargins(0, 4, 0, 0));
        auto* bar = new ProgressBar(AchievementsModel::fraction(progress.current, progress.target));
        bar->setObjectName(QStringLiteral("bar"));
        pl->addWidget(bar, 1, Qt::AlignVCenter);
        auto* label = pu::text(AchievementsModel::progressLabel(progress.current, progress.target),
                               pt::spaced(QVFont::mono(10, QFont::DemiBold), 1), role::softText);
        label->setObjectName(QStringLiteral("progressLabel"));
        pl->addWidget(label);
        texts->addWidget(line);
    }
    h->addLayout(texts, 1);
    if (unlocked) {
        auto* check = pu::text(QStringLiteral("\u2713"), pt::title3(QFont::Bold), role::accentText);
        check->setObjectName(QStringLiteral("check"));
        h->addWidget(check, 0, Qt::AlignVCenter);
    }
    auto* card = palomirCard(content, 18, false);
    card->setObjectName(QStringLiteral("badge.") + pt::q(badge.id));
    card->setProperty("unlocked", unlocked);
    if (!unlocked) {
        // This effect fades the whole card on top of the opacities set above: a locked emblem ends
        // at 0.4 × 0.85 = 0.34, its texts at 0.85. The card owns the effect and deletes it.
        auto* fx = new QGraphicsOpacityEffect(card);
        fx->setOpacity(AchievementsModel::kLockedCardOpacity);
        card->setGraphicsEffect(fx);
    }
    return card;
}

}  // namespace brevanto::app
