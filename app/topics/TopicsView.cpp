#include "app/topics/TopicsView.h"

#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "app/design/ChipRow.h"
#include "app/design/PadLayout.h"
#include "app/design/PalomirCard.h"
#include "app/design/QVFont.h"
#include "app/design/QVText.h"
#include "app/design/QVWrapText.h"
#include "app/design/Shapes.h"
#include "app/scenes/ParallaxDrifter.h"
#include "app/topics/TopicChips.h"
#include "app/topics/TopicPictures.h"
#include "app/topics/TopicSymbols.h"
#include "app/topics/TopicsEnvironment.h"
#include "app/topics/TopicsWidgets.h"
#include "core/data/topics/TopicStore.h"
#include "core/i18n/SubjectStrings.h"

namespace brevanto::app {
namespace {
using palomir::trainer::data::Topic;
using palomir::trainer::domain::Subject;
using namespace topics_ui;

constexpr const char* kModeKey = "topics.viewMode.grid";

QSettings defaults() { return QSettings(TopicsEnvironment::userDefaultsFile(), QSettings::IniFormat); }

// Room a card widget keeps around its card for the shadow (a little of it
// is cut above, where the shadow is faint); also the list's side margin.
const QMargins kRoom(16, 4, 16, 14);
QRectF cardRect(const QRectF& r) { return r.marginsRemoved(QMarginsF(kRoom)); }

std::optional<Subject> subjectOf(const Topic& t) { return palomir::trainer::domain::subjectFromStorageId(t.subjectId); }

QString accessibleText(const Topic& t, const std::string& lang) {
    QString s = QString::fromStdString(t.title) + QStringLiteral(", ") + QString::fromStdString(t.heroSub);
    if (auto subj = subjectOf(t)) s += QStringLiteral(", ") + QString::fromStdString(palomir::trainer::i18n::SubjectStrings::shortName(lang, *subj));
    return s + QStringLiteral(", ") + TopicLangChip::accessibleName();
}

// Lays its tiles out in equal columns at least 150 wide, 12 apart.
class TileGrid : public QWidget {
public:
    explicit TileGrid(std::vector<TopicGridTile*> tiles) : tiles_(std::move(tiles)) {
        for (auto* t : tiles_) t->setParent(this);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override {
        if (tiles_.empty()) return 0;
        const int inner = w - kRoom.left() - kRoom.right();
        const int cols = TopicsView::gridColumns(inner);
        const int rows = int((tiles_.size() + std::size_t(cols) - 1) / std::size_t(cols));
        return rows * TopicGridTile::heightFor(tileWidth(inner)) + (rows - 1) * TopicsView::kGridSpacing +
               kRoom.top() + kRoom.bottom();
    }
    QSize sizeHint() const override { return QSize(928, heightForWidth(928)); }

protected:
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        const int inner = width() - kRoom.left() - kRoom.right();
        const int cols = TopicsView::gridColumns(inner);
        const int tw = tileWidth(inner), th = TopicGridTile::heightFor(tw);
        // Tiles overlap by their shadow room; the cards stand 12 apart.
        for (std::size_t i = 0; i < tiles_.size(); ++i) {
            const int c = int(i % std::size_t(cols)), r = int(i / std::size_t(cols));
            const QRect card(kRoom.left() + c * (tw + TopicsView::kGridSpacing),
                             kRoom.top() + r * (th + TopicsView::kGridSpacing), tw, th);
            tiles_[i]->setGeometry(card.marginsAdded(kRoom));
        }
        const int h = heightForWidth(width());
        if (minimumHeight() != h) setMinimumHeight(h);
    }

private:
    static int tileWidth(int w) {
        const int cols = TopicsView::gridColumns(w);
        return std::max(1, (w - (cols - 1) * TopicsView::kGridSpacing) / cols);
    }
    std::vector<TopicGridTile*> tiles_;
};

// Card-styled block around the end-of-feed flag and text.
class EndCard : public QWidget {
public:
    EndCard() {
        setObjectName(QStringLiteral("endCard"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        const QFontMetricsF fm(QVTextStyle::subheadline());
        setFixedHeight(int(std::ceil(28 + 22 + 8 + fm.height() + 28)) + kRoom.top() + kRoom.bottom());
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const auto& t = palomirTheme(this);
        const QRectF card = cardRect(QRectF(rect()));
        PalomirCardModifier{18, false}.paint(p, card, t);
        const QRectF in = card.adjusted(16, 28, -16, -28);
        TopicSymbols::paint(p, "flag.checkered", QRectF(in.center().x() - 11, in.top(), 22, 22),
                            Color(t.tokens.accentText));
        p.setFont(QVTextStyle::subheadline());
        p.setPen(Color(t.tokens.softText));
        p.drawText(QRectF(in.left(), in.top() + 30, in.width(), in.height() - 30), Qt::AlignHCenter | Qt::AlignTop,
                   ui(TopicsEnvironment::lang(), "topics.endOfFeed"));
    }
};

// The language note: globe, the note (wrapping), the "DE" chip; on an accent
// tint with a lineHi border.
class LanguageNote : public QWidget {
public:
    LanguageNote() {
        setObjectName(QStringLiteral("languageNote"));
        auto* l = new QHBoxLayout(this);
        l->setContentsMargins(12, 10, 12, 10);
        l->setSpacing(10);
        auto* globe = new QWidget;
        globe->setFixedSize(16, 16);
        globe->installEventFilter(this);
        globe_ = globe;
        l->addWidget(globe, 0, Qt::AlignVCenter);
        text_ = new QVWrapText(ui(TopicsEnvironment::lang(), "topics.languageNote"), QVTextStyle::footnote(), role::text);
        l->addWidget(text_, 1);
        l->addWidget(new TopicChipRow(std::nullopt, false, [] { return TopicsEnvironment::lang(); }), 0,
                     Qt::AlignVCenter);
    }
    QString text() const { return text_->text(); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == globe_ && e->type() == QEvent::Paint) {
            QPainter p(globe_);
            TopicSymbols::paint(p, "globe.europe.africa", QRectF(globe_->rect()),
                                Color(palomirTheme(this).tokens.accentText));
            return true;
        }
        return QWidget::eventFilter(o, e);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto& t = palomirTheme(this);
        const QPainterPath shape = continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12);
        p.fillPath(shape, withOpacity(Color(t.tokens.accent), 0.12));
        p.setPen(QPen(Color(t.tokens.lineHi), 1));
        p.drawPath(shape);
    }

private:
    QWidget* globe_;
    QVWrapText* text_;
};

// A subject filter chip: accent capsule when selected, else cardBg with a line.
QVButton* filterChip(const QString& label, std::function<bool()> selected, std::function<void()> action) {
    auto* b = new QVButton(nullptr, 0.97);
    b->setCursor(Qt::PointingHandCursor);
    b->setAccessibleName(label);
    const QFont f = QVTextStyle::subheadline(QFont::DemiBold);
    const QFontMetricsF fm(f);
    b->setFixedSize(int(std::ceil(fm.horizontalAdvance(label))) + 28, int(std::ceil(fm.height())) + 16);
    b->setLabelPainter([label, f, selected](QPainter& p, const QRectF& r, const PalomirThemeColors& t) {
        const bool on = selected();
        p.setRenderHint(QPainter::Antialiasing);
        const QPainterPath shape = capsule(r.adjusted(0.5, 0.5, -0.5, -0.5));
        p.fillPath(shape, on ? Color(t.tokens.accent) : Color(t.tokens.cardBg));
        p.setPen(QPen(on ? Color(t.tokens.accent) : Color(t.tokens.line), 1));
        p.drawPath(shape);
        p.setFont(f);
        p.setPen(on ? Color(t.tokens.onAccent) : Color(t.tokens.text));
        p.drawText(r, Qt::AlignCenter, label);
    });
    QObject::connect(b, &QAbstractButton::clicked, b, [action = std::move(action)] {
        if (action) action();
    });
    return b;
}

// Label pictures of cards that scrolled far away or closed, kept for the next
// card of the same size: a feed card's label at twice the density is 5 MB of
// new memory, and touching new memory for the first time cost more than a
// frame (the fill of a new label took 20–40 ms).
class LabelBuffers {
public:
    static LabelBuffers& shared() {
        static auto* b = new LabelBuffers;  // never freed: no picture teardown after the app object
        return *b;
    }
    // A transparent picture of `px` pixels at `dpr`.
    QImage take(QSize px, qreal dpr) {
        QImage img;
        for (auto it = free_.rbegin(); it != free_.rend(); ++it)
            if (it->size() == px) {
                img = std::move(*it);
                free_.erase(std::next(it).base());
                bytes_ -= img.sizeInBytes();
                break;
            }
        if (img.isNull()) img = QImage(px, QImage::Format_ARGB32_Premultiplied);
        img.setDevicePixelRatio(dpr);
        img.fill(Qt::transparent);
        return img;
    }
    void give(QImage&& img) {
        if (img.isNull()) return;
        while (!free_.empty() && bytes_ + img.sizeInBytes() > kLimit) {
            bytes_ -= free_.front().sizeInBytes();
            free_.erase(free_.begin());
        }
        if (img.sizeInBytes() > kLimit) return;
        bytes_ += img.sizeInBytes();
        free_.push_back(std::move(img));
    }

private:
    static constexpr qint64 kLimit = 64LL * 1024 * 1024;
    std::vector<QImage> free_;  // GUI thread only; the most recent last
    qint64 bytes_ = 0;
};

}  // namespace

// A card's label drawn once per size, density, theme and language and then
// copied: scrolling repaints many cards per frame, and nothing on them moves.
// The thumbnail is part of the copy. When one that was cut later lands, the
// label is drawn again whole: a picture painted over the placeholder kept a
// trace of it at its rounded corners, unlike the same card drawn later.
class CardRender {
public:
    using ThumbPainter =
        std::function<bool(QPainter&, const QRectF&, const PalomirThemeColors&, std::function<void()> whenCut)>;
    CardRender(QVButton* owner, QVButton::LabelPainter draw, ThumbPainter thumb)
        : owner_(owner), draw_(std::move(draw)), thumb_(std::move(thumb)) {}
    ~CardRender() { release(); }

    void paint(QPainter& p, const QRectF& r, const PalomirThemeColors& t) {
        p.drawImage(r.topLeft(), current(r, paintDevicePixelRatio(p), t).image);
    }

    // Whether the label for `r` at `dpr` is drawn and up to date.
    bool ready(const QRectF& r, qreal dpr, const PalomirThemeColors& t) const {
        const QString k = keyFor(r, dpr, t);
        return std::any_of(entries_->begin(), entries_->end(),
                           [&](const Entry& e) { return e.key == k && !e.image.isNull() && !e.thumbLanded; });
    }
    // Draws the label ahead of the paint that will want it.
    void prepare(const QRectF& r, qreal dpr, const PalomirThemeColors& t) { current(r, dpr, t); }
    // Called on the GUI thread when a thumbnail landed and the label wants drawing again.
    void setOnStale(std::function<void()> f) { *stale_ = std::move(f); }

    // Gives the pictures back; the next paint draws the label again.
    void release() {
        for (Entry& e : *entries_) {
            LabelBuffers::shared().give(std::move(e.image));
            e = Entry{};
        }
    }
    bool held() const {
        return std::any_of(entries_->begin(), entries_->end(), [](const Entry& e) { return !e.image.isNull(); });
    }

private:
    struct Entry {
        QString key;
        QImage image;
        bool thumbShown = false;
        bool thumbLanded = false;
    };

    static QString keyFor(const QRectF& r, qreal dpr, const PalomirThemeColors& t) {
        const QSize px = (r.size() * dpr).toSize();
        return QString::number(px.width()) + u'x' + QString::number(px.height()) + u'@' + QString::number(dpr) +
               QString::fromStdString(t.tokens.id + "/" + TopicsEnvironment::lang());
    }

    // The entry for `r` at `dpr`, drawn if it is not or a thumbnail landed since.
    Entry& current(const QRectF& r, qreal dpr, const PalomirThemeColors& t) {
        const QSize px = (r.size() * dpr).toSize();
        const QString key = keyFor(r, dpr, t);
        auto& c = *entries_;
        if (c[0].key != key) std::swap(c[0], c[1]);
        Entry& e = c[0];
        if (e.key != key || e.image.isNull() || e.thumbLanded) {
            if (e.key != key || e.image.isNull()) {
                LabelBuffers::shared().give(std::move(e.image));
                e = Entry{key, LabelBuffers::shared().take(px, dpr)};
            } else {
                e.image.fill(Qt::transparent);
            }
            QPainter ip(&e.image);
            ip.setRenderHint(QPainter::Antialiasing);
            ip.translate(-r.topLeft());
            draw_(ip, r, t);
            e.thumbShown = thumb_(ip, r, t, landed(key));
            e.thumbLanded = false;
        }
        return e;
    }
    // Only the entry that waits for this cut takes it: a cut for the other
    // density is not ready for it, and painting its placeholder again costs
    // as much as the picture.
    std::function<void()> landed(const QString& key) const {
        return [weak = std::weak_ptr(entries_), stale = std::weak_ptr(stale_), self = QPointer<QVButton>(owner_), key] {
            if (auto c = weak.lock())
                for (auto& e : *c)
                    if (e.key == key && !e.thumbShown) e.thumbLanded = true;
            if (self) self->update();
            if (auto f = stale.lock(); f && *f) (*f)();
        };
    }

    QVButton* owner_;
    QVButton::LabelPainter draw_;
    ThumbPainter thumb_;
    // Two entries: a window moved between screens of two densities keeps both.
    std::shared_ptr<std::array<Entry, 2>> entries_ = std::make_shared<std::array<Entry, 2>>();
    std::shared_ptr<std::function<void()>> stale_ = std::make_shared<std::function<void()>>();
};

namespace {

QVButton::LabelPainter cachedLabel(std::shared_ptr<CardRender>& render, QVButton* owner, QVButton::LabelPainter draw,
                                   CardRender::ThumbPainter thumb) {
    render = std::make_shared<CardRender>(owner, std::move(draw), std::move(thumb));
    return [render](QPainter& p, const QRectF& r, const PalomirThemeColors& t) { render->paint(p, r, t); };
}

}  // namespace

// ---- feed card ----

// Gap the flexible spacer keeps at least between the sub line and "read more":
// the stack's spacing on both of its sides.
constexpr qreal kReadMoreGap = 16;

TopicFeedCard::Layout TopicFeedCard::layoutFor(const Topic& topic, const QRectF& label, const std::string& lang) {
    Layout l;
    const QRectF in = cardRect(label).adjusted(12, 12, -12, -12);
    qreal y = in.top() + 172 + 12;
    const auto subject = subjectOf(topic);
    l.chipY = y;
    l.chipH = std::max(TopicLangChip::size().height(), subject ? TopicSubjectChip::size(*subject, lang).height() : 0.0);
    y += l.chipH + 8;
    const QFont head = QVTextStyle::headline();
    l.title = topic_style::wrapLines(QString::fromStdString(topic.title), head, in.width(), 2);
    l.titleY = y;
    const QFontMetricsF hm(head);
    if (!l.title.isEmpty()) y += (l.title.size() - 1) * hm.lineSpacing() + hm.height();
    y += 8;
    const QFont sub = QVTextStyle::subheadline();
    l.sub = topic_style::wrapLines(QString::fromStdString(topic.heroSub), sub, in.width(), 2);
    l.subY = y;
    const QFontMetricsF sm(sub);
    if (!l.sub.isEmpty()) y += (l.sub.size() - 1) * sm.lineSpacing() + sm.height();
    l.subBottom = y;
    const qreal lh = QFontMetricsF(QVTextStyle::subheadline(QFont::DemiBold)).height();
    // Pushed to the bottom of the card, never closer than the gap.
    l.readMore = QRectF(in.left(), std::max(in.bottom() - lh, y + kReadMoreGap), in.width(), lh);
    return l;
}

int TopicFeedCard::heightFor(const Topic& topic, int width, const std::string& lang) {
    const int room = kRoom.top() + kRoom.bottom();
    // Laid out in a card of the least height, the lines end where they need.
    const Layout l = layoutFor(topic, QRectF(0, 0, width, kHeight + room), lang);
    const qreal needed = l.readMore.bottom() + 12 + kRoom.bottom();
    return std::max(kHeight + room, int(std::ceil(needed)));
}

void TopicFeedCard::resizeEvent(QResizeEvent* e) {
    QVButton::resizeEvent(e);
    const int h = heightFor(topic_, width(), TopicsEnvironment::lang());
    if (h != minimumHeight() || h != maximumHeight()) setFixedHeight(h);
}

TopicFeedCard::TopicFeedCard(const Topic& topic, std::function<void()> onTap, QWidget* parent)
    : QVButton(parent, 0.97), topic_(topic) {
    setObjectName(QString::fromStdString("card." + topic.slug));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(kHeight + kRoom.top() + kRoom.bottom());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(accessibleText(topic, TopicsEnvironment::lang()));
    const auto thumb = [this](QPainter& p, const QRectF& r, const PalomirThemeColors& t, std::function<void()> whenCut) {
        return paintTopicThumb(p, thumbRect(r), topic_.slug, kThumbCorner, t, std::move(whenCut));
    };
    setLabelPainter(cachedLabel(render_, this, [this](QPainter& p, const QRectF& r, const PalomirThemeColors& t) {
        const std::string lang = TopicsEnvironment::lang();
        const QRectF card = cardRect(r);
        PalomirCardModifier{18, false}.paint(p, card, t);
        const QRectF in = card.adjusted(12, 12, -12, -12);
        const Layout l = layoutFor(topic_, r, lang);
        // Chip row with the reading time at its end.
        const auto subject = subjectOf(topic_);
        const qreal y = l.chipY, chipH = l.chipH;
        qreal x = in.left();
        if (subject)
            x = TopicSubjectChip::paint(p, QPointF(x, y + (chipH - TopicSubjectChip::size(*subject, lang).height()) / 2),
                                        *subject, false, t, lang)
                    .right() +
                6;
        TopicLangChip::paint(p, QPointF(x, y + (chipH - TopicLangChip::size().height()) / 2), t);
        const QFont mono = topic_style::spaced(QVFont::mono(11, QFont::Normal), 0.3);
        p.setFont(mono);
        p.setPen(Color(t.tokens.softText));
        p.drawText(QRectF(in.left(), y, in.width(), chipH), Qt::AlignRight | Qt::AlignVCenter,
                   QString::fromStdString(palomir::trainer::data::topic_format::readingTime(lang, topic_.readingMinutes())));
        p.setPen(Color(t.tokens.text));
        topic_style::drawLines(p, QRectF(in.left(), l.titleY, in.width(), 0), l.title, QVTextStyle::headline());
        p.setPen(Color(t.tokens.softText));
        topic_style::drawLines(p, QRectF(in.left(), l.subY, in.width(), 0), l.sub, QVTextStyle::subheadline());
        // "Read more" at the bottom.
        const QFont more = QVTextStyle::subheadline(QFont::DemiBold);
        const QString label = ui(lang, "topics.readMore");
        const QFontMetricsF fm(more);
        const qreal lh = l.readMore.height();
        const qreal ly = l.readMore.top();
        p.setFont(more);
        p.setPen(Color(t.tokens.accentText));
        const qreal tw = fm.horizontalAdvance(label);
        p.drawText(QRectF(in.left(), ly, tw + 1, lh), Qt::AlignLeft | Qt::AlignVCenter, label);
        TopicSymbols::paint(p, "arrow.right", QRectF(in.left() + tw + 5, ly + lh / 2 - 5, 10, 10),
                            Color(t.tokens.accentText));
    }, thumb));
    connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
        if (onTap) onTap();
    });
}

TopicFeedCard::~TopicFeedCard() = default;
QRectF TopicFeedCard::thumbRect(const QRectF& r) {
    const QRectF in = cardRect(r).adjusted(12, 12, -12, -12);
    return QRectF(in.left(), in.top(), in.width(), 172);
}
void TopicFeedCard::prepareThumb(qreal dpr, std::function<void()> whenCut) {
    prepareTopicThumb(thumbRect(QRectF(rect())).size(), dpr, topic_.slug, kThumbCorner, palomirTheme(this),
                      std::move(whenCut));
}
bool TopicFeedCard::labelReady(qreal dpr) const { return render_->ready(QRectF(rect()), dpr, palomirTheme(this)); }
bool TopicFeedCard::holdsRender() const { return render_->held(); }
void TopicFeedCard::releaseRender() { render_->release(); }

// ---- grid tile ----

int TopicGridTile::heightFor(int width) {
    const int inner = std::max(1, width - 20);
    const QFontMetricsF fm(QVTextStyle::subheadline(QFont::DemiBold));
    const qreal chipH = std::ceil(QFontMetricsF(TopicSubjectChip::font()).height()) + 8;
    return int(std::ceil(10 + inner + 8 + chipH + 8 + 3 * fm.lineSpacing() + 10));
}

TopicGridTile::TopicGridTile(const Topic& topic, std::function<void()> onTap, QWidget* parent)
    : QVButton(parent, 0.97), topic_(topic) {
    setObjectName(QString::fromStdString("tile." + topic.slug));
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(accessibleText(topic, TopicsEnvironment::lang()));
    const auto thumb = [this](QPainter& p, const QRectF& r, const PalomirThemeColors& t, std::function<void()> whenCut) {
        return paintTopicThumb(p, thumbRect(r), topic_.slug, kThumbCorner, t, std::move(whenCut));
    };
    setLabelPainter(cachedLabel(render_, this, [this](QPainter& p, const QRectF& r, const PalomirThemeColors& t) {
        const std::string lang = TopicsEnvironment::lang();
        const QRectF card = cardRect(r);
        PalomirCardModifier{12, false}.paint(p, card, t);
        const QRectF in = card.adjusted(10, 10, -10, -10);
        qreal y = in.top() + in.width() + 8;
        const qreal chipH = std::ceil(QFontMetricsF(TopicSubjectChip::font()).height()) + 8;
        if (auto subject = subjectOf(topic_)) TopicSubjectChip::paint(p, QPointF(in.left(), y), *subject, false, t, lang);
        y += chipH + 8;
        const QFont f = QVTextStyle::subheadline(QFont::DemiBold);
        p.setPen(Color(t.tokens.text));
        topic_style::drawLines(p, QRectF(in.left(), y, in.width(), 0),
                               topic_style::wrapLines(QString::fromStdString(topic_.title), f, in.width(), 3), f);
    }, thumb));
    connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
        if (onTap) onTap();
    });
}

TopicGridTile::~TopicGridTile() = default;
QRectF TopicGridTile::thumbRect(const QRectF& r) {
    const QRectF in = cardRect(r).adjusted(10, 10, -10, -10);
    return QRectF(in.left(), in.top(), in.width(), in.width());
}
void TopicGridTile::prepareThumb(qreal dpr, std::function<void()> whenCut) {
    prepareTopicThumb(thumbRect(QRectF(rect())).size(), dpr, topic_.slug, kThumbCorner, palomirTheme(this),
                      std::move(whenCut));
}
bool TopicGridTile::labelReady(qreal dpr) const { return render_->ready(QRectF(rect()), dpr, palomirTheme(this)); }

// ---- screen ----

int TopicsView::gridColumns(int width) { return std::max(1, (width + kGridSpacing) / (kMinColumn + kGridSpacing)); }

TopicsView::TopicsView(std::function<void()> onBack, std::function<void(const std::string&)> onOpenTopic,
                       QWidget* parent)
    : QWidget(parent), onBack_(std::move(onBack)), onOpenTopic_(std::move(onOpenTopic)) {
    setObjectName(QStringLiteral("TopicsView"));
    gridMode_ = defaults().value(kModeKey, false).toBool();

    sky_ = screenSky(this);

    auto* column = new QWidget;
    auto* col = screenColumn(column, buildHeader());

    scroll_ = transparentScroll();
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("topicsContent"));
    auto* cl = new QVBoxLayout(content);
    // The cards' shadow room is the list's side margin of 16.
    cl->setContentsMargins(0, 10, 0, 28);
    cl->setSpacing(14);
    auto sideInset = [](QWidget* w) {
        auto* box = new QWidget;
        auto* l = new QVBoxLayout(box);
        l->setContentsMargins(kRoom.left(), 0, kRoom.right(), 0);
        l->addWidget(w);
        return box;
    };
    note_ = buildLanguageNote();
    cl->addWidget(sideInset(note_));
    cl->addWidget(sideInset(buildChips()));
    auto* slot = new QWidget;
    listSlot_ = new QVBoxLayout(slot);
    listSlot_->setContentsMargins(0, 0, 0, 0);
    listSlot_->setSpacing(0);
    cl->addWidget(slot);
    cl->addStretch(1);
    scroll_->setWidget(content);
    content->setAutoFillBackground(false);  // the scroll area turns it on; the sky shows through
    col->addWidget(scroll_, 1);
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, &TopicsView::viewMoved);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(padWideColumn(column));
    rebuildList();
}

TopicsView::~TopicsView() = default;

QWidget* TopicsView::buildHeader() {
    const std::string lang = TopicsEnvironment::lang();
    const ScreenHeader h = screenHeader(lang, 22, 4, [this] {
        if (onBack_) onBack_();
    });
    back_ = h.back;
    h.titles->addWidget(eyebrow(ui(lang, "topics.subtitle")));
    QHBoxLayout* hl = h.row;
    auto modeButton = [this](const char* symbol, const QString& label, bool grid) {
        auto* b = new QVButton(nullptr, 0.97);
        b->setCursor(Qt::PointingHandCursor);
        b->setAccessibleName(label);
        b->setFixedSize(44, 44);
        b->setCheckable(true);
        const std::string name = symbol;
        b->setLabelPainter([this, name, grid](QPainter& p, const QRectF& r, const PalomirThemeColors& t) {
            const bool active = gridMode_ == grid;
            p.setRenderHint(QPainter::Antialiasing);
            if (active) {
                p.setPen(Qt::NoPen);
                p.setBrush(withOpacity(Color(t.tokens.accent), 0.16));
                p.drawEllipse(r);
            }
            TopicSymbols::paint(p, name, QRectF(r.center() - QPointF(9, 9), QSizeF(18, 18)),
                                active ? Color(t.tokens.accentText) : Color(t.tokens.softText));
        });
        connect(b, &QAbstractButton::clicked, this, [this, grid] { setGridMode(grid); });
        return b;
    };
    feedButton_ = modeButton("rectangle.grid.1x2", ui(lang, "topics.viewFeed"), false);
    feedButton_->setObjectName(QStringLiteral("feedMode"));
    gridButton_ = modeButton("square.grid.2x2", ui(lang, "topics.viewGrid"), true);
    gridButton_->setObjectName(QStringLiteral("gridMode"));
    hl->addWidget(feedButton_);
    hl->addWidget(gridButton_);
    return h.widget;
}

QWidget* TopicsView::buildLanguageNote() { return new LanguageNote; }

QWidget* TopicsView::buildChips() {
    const std::string lang = TopicsEnvironment::lang();
    // Ten subjects do not fit a narrow window: the row scrolls sideways.
    auto* strip = new ChipRow(nullptr);
    strip->setObjectName(QStringLiteral("subjectChips"));
    strip->setFocusPolicy(Qt::NoFocus);
    strip->setFrameShape(QFrame::NoFrame);
    strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setWidgetResizable(true);
    strip->setAttribute(Qt::WA_TranslucentBackground);
    strip->viewport()->setAutoFillBackground(false);
    strip->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    auto* row = new QWidget;
    auto* rl = new QHBoxLayout(row);
    rl->setContentsMargins(0, 2, 0, 2);
    rl->setSpacing(8);
    chips_.push_back(filterChip(ui(lang, "topics.all"), [this] { return !filter_; }, [this] { selectSubject(std::nullopt); }));
    for (Subject s : TopicsEnvironment::store().subjectsWithTopics()) {
        const std::string id(palomir::trainer::domain::storageId(s));
        chips_.push_back(filterChip(QString::fromStdString(palomir::trainer::i18n::SubjectStrings::shortName(lang, s)),
                                    [this, id] { return filter_ == id; }, [this, id] { selectSubject(id); }));
        chips_.back()->setObjectName(QString::fromStdString("chip." + id));
    }
    chips_.front()->setObjectName(QStringLiteral("chip.all"));
    for (auto* c : chips_) rl->addWidget(c);
    rl->addStretch(1);
    strip->setWidget(row);
    row->setAutoFillBackground(false);
    strip->setFixedHeight(chips_.front()->height() + 4);
    return strip;
}

std::vector<const Topic*> TopicsView::filtered() const {
    std::vector<const Topic*> out;
    for (const Topic& t : TopicsEnvironment::store().topics())
        if (!filter_ || t.subjectId == *filter_) out.push_back(&t);
    return out;
}

void TopicsView::setGridMode(bool grid) {
    {
        QSettings s = defaults();
        s.setValue(kModeKey, grid);
        s.sync();
    }
    const bool changed = gridMode_ != grid;
    gridMode_ = grid;
    feedButton_->setChecked(!grid);
    gridButton_->setChecked(grid);
    feedButton_->update();
    gridButton_->update();
    if (changed) rebuildList();
}

void TopicsView::selectSubject(std::optional<std::string> storageId) {
    filter_ = std::move(storageId);
    visible_ = kPageSize;
    for (auto* c : chips_) c->update();
    rebuildList();
}

void TopicsView::rebuildList() {
    feedButton_->setChecked(!gridMode_);
    gridButton_->setChecked(gridMode_);
    if (list_) {
        listSlot_->removeWidget(list_);
        list_->hide();
        list_->deleteLater();  // may hold the chip that was clicked
    }
    cards_.clear();
    tiles_.clear();
    endCard_ = nullptr;
    empty_ = nullptr;
    feedLayout_ = nullptr;
    const auto items = filtered();
    if (gridMode_) {
        for (const Topic* t : items) {
            const std::string slug = t->slug;
            tiles_.push_back(new TopicGridTile(*t, [this, slug] {
                if (onOpenTopic_) onOpenTopic_(slug);
            }));
            tiles_.back()->labelRender().setOnStale(aheadHook());
        }
        list_ = new TileGrid(tiles_);
    } else {
        list_ = new QWidget;
        feedLayout_ = new QVBoxLayout(list_);
        feedLayout_->setContentsMargins(0, 0, 0, 0);
        // The cards' shadow room stands for the 14 between them.
        feedLayout_->setSpacing(0);
        growFeed();
    }
    list_->setObjectName(gridMode_ ? QStringLiteral("grid") : QStringLiteral("feed"));
    list_->installEventFilter(this);
    listSlot_->addWidget(list_);
    if (isVisible()) QTimer::singleShot(0, this, &TopicsView::viewMoved);
}

// Adds the cards up to `visible`, then the end card or the empty state.
void TopicsView::growFeed() {
    if (!feedLayout_) return;
    const auto items = filtered();
    const int count = int(items.size());
    if (endCard_) {
        feedLayout_->removeWidget(endCard_);
        delete endCard_;
        endCard_ = nullptr;
    }
    const int shown = std::min(count, visible_);
    for (int i = int(cards_.size()); i < shown; ++i) {
        const std::string slug = items[std::size_t(i)]->slug;
        auto* card = new TopicFeedCard(*items[std::size_t(i)], [this, slug] {
            if (onOpenTopic_) onOpenTopic_(slug);
        });
        card->labelRender().setOnStale(aheadHook());
        cards_.push_back(card);
        feedLayout_->addWidget(card);
    }
    if (count == 0 && !empty_) {
        auto* e = new QVWrapText(ui(TopicsEnvironment::lang(), "topics.endOfFeed"), QVTextStyle::subheadline(),
                                 role::softText, Qt::AlignHCenter);
        auto* box = new QWidget;
        box->setObjectName(QStringLiteral("emptyState"));
        auto* bl = new QVBoxLayout(box);
        bl->setContentsMargins(kRoom.left(), 32, kRoom.right(), 32);
        bl->addWidget(e);
        empty_ = box;
        feedLayout_->addWidget(box);
    } else if (count > 0 && visible_ >= count) {
        endCard_ = new EndCard;
        feedLayout_->addWidget(endCard_);
    }
}

void TopicsView::pageIn(int index) {
    const int count = int(filtered().size());
    const int shown = std::min(count, visible_);
    if (index < shown - kLookAhead) return;
    if (visible_ >= count) return;
    visible_ = std::min(count, visible_ + kPageSize);
    growFeed();
    if (isVisible()) QTimer::singleShot(0, this, &TopicsView::viewMoved);
}

// Whether the layout has placed the cards. A list just built or grown first
// sits squeezed into the room it had, where every card seems on screen or
// near, until the scroll area gives it the height it asks for; its resize
// then brings viewMoved back.
bool TopicsView::cardsPlaced() const {
    if (!list_ || !list_->isVisible()) return false;
    for (const TopicFeedCard* c : cards_)
        if (!c->isVisible()) return false;  // the layout shows a new card a pass later
    const int needed = feedLayout_ ? list_->minimumSizeHint().height() : list_->heightForWidth(list_->width());
    return list_->height() >= needed;
}

// Tells pageIn about every feed card that is on screen now.
void TopicsView::checkInView() {
    if (checking_ || gridMode_ || cards_.empty() || !cardsPlaced()) return;
    checking_ = true;
    const QRect view = scroll_->viewport()->rect();
    for (int i = 0; i < int(cards_.size()); ++i) {
        TopicFeedCard* c = cards_[std::size_t(i)];
        const QRect r(c->mapTo(scroll_->viewport(), QPoint(0, 0)), c->size());
        if (r.intersects(view)) pageIn(i);
    }
    checking_ = false;
}

void TopicsView::viewMoved() {
    checkInView();
    // A page just revealed is not placed yet: its resize comes back here.
    if (cardsPlaced()) tendCards();
}

// Cards within a screen of the visible part have their thumbnails cut ahead
// on the pool, so that they come in with their picture, and their labels
// drawn between frames (drawAhead). Feed cards farther away let their label
// go: a feed at twice the density would keep 5 MB a card, and the card that
// comes in next takes the memory over.
void TopicsView::tendCards() {
    QWidget* vp = scroll_->viewport();
    const QRect view = vp->rect();
    const QRect near = view.adjusted(0, -view.height(), 0, view.height());
    const qreal dpr = devicePixelRatioF();
    auto nearBy = [&](QWidget* c) { return QRect(c->mapTo(vp, QPoint(0, 0)), c->size()).intersects(near); };
    const auto cut = aheadHook();
    for (TopicFeedCard* c : cards_) {
        if (!nearBy(c)) c->releaseRender();
        else c->prepareThumb(dpr, cut);
    }
    for (TopicGridTile* t : tiles_)
        if (nearBy(t)) t->prepareThumb(dpr, cut);
    scheduleAhead();
}

std::function<void()> TopicsView::aheadHook() {
    return [self = QPointer<TopicsView>(this)] {
        if (self) self->scheduleAhead();
    };
}

void TopicsView::scheduleAhead() {
    if (aheadQueued_) return;
    aheadQueued_ = true;
    QTimer::singleShot(0, this, &TopicsView::drawAhead);
}

// Draws the labels a coming frame will copy, a few milliseconds a pass of the
// event loop: a row of tiles or a feed card coming in took a frame 10-20 ms
// at twice the density. On-screen cards first, then the nearest. A card
// whose thumbnail is still being cut gets the placeholder now and is drawn
// again when the picture lands: both between frames.
void TopicsView::drawAhead() {
    aheadQueued_ = false;
    if (!isVisible() || !cardsPlaced()) return;
    constexpr qint64 kBudgetNs = 5'000'000;
    QWidget* vp = scroll_->viewport();
    const QRect view = vp->rect();
    const QRect near = view.adjusted(0, -view.height(), 0, view.height());
    const qreal dpr = devicePixelRatioF();
    struct Wanted {
        QVButton* card;
        CardRender* render;
        int distance;  // 0 on screen
    };
    std::vector<Wanted> wanted;
    auto consider = [&](auto* c) {
        const QRect r(c->mapTo(vp, QPoint(0, 0)), c->size());
        if (!r.intersects(near)) return;
        const QRectF label(c->rect());
        if (c->labelRender().ready(label, dpr, palomirTheme(c))) return;
        const int distance = r.intersects(view) ? 0 : std::min(std::abs(r.top() - view.bottom()), std::abs(view.top() - r.bottom()));
        wanted.push_back({c, &c->labelRender(), distance});
    };
    for (TopicFeedCard* c : cards_) consider(c);
    for (TopicGridTile* t : tiles_) consider(t);
    std::stable_sort(wanted.begin(), wanted.end(), [](const Wanted& a, const Wanted& b) { return a.distance < b.distance; });
    QElapsedTimer clock;
    clock.start();
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        if (i > 0 && clock.nsecsElapsed() > kBudgetNs) {
            scheduleAhead();
            break;
        }
        wanted[i].render->prepare(QRectF(wanted[i].card->rect()), dpr, palomirTheme(wanted[i].card));
    }
}

std::vector<TopicFeedCard*> TopicsView::feedCards() const { return cards_; }
std::vector<TopicGridTile*> TopicsView::gridTiles() const { return tiles_; }

void TopicsView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    sky_->setGeometry(rect());
}

bool TopicsView::eventFilter(QObject* o, QEvent* e) {
    if (o == list_ && e->type() == QEvent::Resize && isVisible()) QTimer::singleShot(0, this, &TopicsView::viewMoved);
    return QWidget::eventFilter(o, e);
}

void TopicsView::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    QTimer::singleShot(0, this, &TopicsView::viewMoved);
}

}  // namespace brevanto::app
