/*
 * Shows one question as a card and its picture in a zoomable sheet. The picture address is derived
 * from the question, checked against the backend's picture storage and loaded through one loader
 * that serves both the card and the zoom view. The card fixes its widgets when built; later calls
 * push texts and answer state into them. The zoom view keeps a model (scale and offset, plus their
 * values at the last gesture end) apart from the drawn values: a running gesture copies the model
 * across at once, and its end clamps the offset and lets springs carry the drawing there.
 */
#include "app/round/QuestionCard.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

#include "app/design/Shapes.h"
#include "app/platform/BackendAddress.h"
#include "app/platform/Download.h"
#include "app/round/AnswerOptions.h"
#include "app/round/RoundEnvironment.h"
#include "app/round/RoundMotion.h"
#include "app/round/RoundWidgets.h"
#include "app/design/QVText.h"

namespace brevanto::app {

using palomir::trainer::domain::Question;

// Fixed colours of the zoom view, the same in every theme.
static const QColor QVDarkScopeBackdrop(10, 12, 16);
static const QColor QVDarkScopeInk(238, 242, 246);

// ---- loading ----

namespace {
QuestionImageLoader::Fetcher& fetcher() {
    static QuestionImageLoader::Fetcher f;
    return f;
}
}  // namespace

void QuestionImageLoader::setFetcherForTesting(Fetcher f) { fetcher() = std::move(f); }

namespace {
bool isPictureAddress(const QUrl& url) {
    return isBackendAddress(url, RoundEnvironment::builtInBackendUrl(), QString::fromLatin1(Question::IMAGE_PATH.data(), static_cast<qsizetype>(Question::IMAGE_PATH.size())));
}
}  // namespace

// An address outside the picture storage gets a null image before this call returns, so `done` may
// run inside the caller's constructor. The check comes first, so a replaced fetcher sees only
// accepted addresses too.
void QuestionImageLoader::load(const QUrl& url, QObject* context, Done done) {
    if (!isPictureAddress(url)) {
        done(QImage());
        return;
    }
    if (fetcher()) {
        fetcher()(url, context, std::move(done));
        return;
    }
    // A redirect may not lead the picture away from the backend.
    startDownload({url, 20000, 0, true}, context, [done = std::move(done)](DownloadResult r) {
        QImage image;
        if (r.ok) image.loadFromData(r.body);
        done(image);
    });
}

// Yields nothing without a backend address, when the question gives no address, or when the
// strictly parsed address falls outside the picture storage. The card then builds no picture at
// all.
std::optional<QUrl> questionPictureUrl(const Question& question) {
    const std::string base = RoundEnvironment::builtInBackendUrl();
    if (base.empty()) return std::nullopt;
    const auto text = question.imageUrl(base);
    if (!text) return std::nullopt;
    QUrl url(QString::fromStdString(*text), QUrl::StrictMode);
    if (!url.isValid() || !isPictureAddress(url)) return std::nullopt;
    return url;
}

// The dialog's layout takes ownership of `content`, and closing deletes both, so hold the result
// in a QPointer. Minimums of 560 × 600 open at 640 × 760; larger minimums win.
QDialog* presentRoundSheet(QWidget* parent, QWidget* content, int minW, int minH) {
    auto* dialog = new QDialog(parent ? parent->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setMinimumSize(minW, minH);
    dialog->resize(std::max(minW, 640), std::max(minH, 760));
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    if (parent) setPalomirTheme(dialog, palomirTheme(parent));
    dialog->show();
    return dialog;
}

// ---- zoom view ----

namespace {
constexpr double kMaxScale = 5;
}

ZoomableImageView::ZoomableImageView(QUrl url, QString closeLabel, std::function<void()> onClose, QWidget* parent)
    : QWidget(parent),
      url_(std::move(url)),
      clock_(defaultMotionClock()),
      shownScale_(AnimatedValue::Kind::Spring, 0.32, 1),
      shownX_(AnimatedValue::Kind::Spring, 0.35, 0),
      shownY_(AnimatedValue::Kind::Spring, 0.35, 0) {
    frames_.setInterval(16);
    connect(&frames_, &QTimer::timeout, this, [this] {
        const double now = clock_();
        // Runs about every 16 ms while the springs move. Once all three have settled they are
        // pinned to the model's exact values and the timer stops, so an idle view does not keep
        // repainting.
        if (shownScale_.settled(now) && shownX_.settled(now) && shownY_.settled(now)) {
            shownScale_.jumpTo(scale_);
            shownX_.jumpTo(offset_.x());
            shownY_.jumpTo(offset_.y());
            frames_.stop();
        }
        update();
    });
    close_ = new SymbolButton(
        [](QPainter& p, const QRectF& r, const PalomirThemeColors&) {
            symbol::xmark(p, QRectF(r.center() - QPointF(9, 9), QSizeF(18, 18)), QVDarkScopeInk, 2.4);
        },
        QSize(44, 44), this);
    close_->setAccessibleName(closeLabel);
    connect(close_, &QAbstractButton::clicked, this, [onClose = std::move(onClose)] {
        if (onClose) onClose();
    });
    grabGesture(Qt::PinchGesture);
    QuestionImageLoader::load(url_, this, [this](const QImage& img) {
        if (img.isNull()) failed_ = true;
        else image_ = img;
        update();
    });
}

void ZoomableImageView::setImage(const QImage& image) {
    image_ = image;
    failed_ = image.isNull();
    update();
}

void ZoomableImageView::resizeEvent(QResizeEvent*) { close_->move(width() - 44 - 12, 12); }

// The picture's place at scale 1 with no offset: centred and as large as fits inside a 24 px
// margin, so small pictures are enlarged too.
QRectF ZoomableImageView::pictureRect() const {
    const QRectF area = QRectF(rect()).adjusted(24, 24, -24, -24);
    if (image_.isNull()) return area;
    QSizeF s = QSizeF(image_.size()).scaled(area.size(), Qt::KeepAspectRatio);
    return QRectF(area.center() - QPointF(s.width() / 2, s.height() / 2), s);
}

QSizeF ZoomableImageView::flaeche() const { return pictureRect().size(); }

// Half of what the scaled picture gains in size is the farthest it may move each way. A fitted
// width of 600 at scale 2.5 gives 600 × 1.5 × 0.5 = 450 px; at scale 1 the limit is 0, which
// forces the centre.
QPointF ZoomableImageView::inGrenzen(QPointF o) const {
    const QSizeF f = flaeche();
    const double lx = std::max(0.0, f.width() * (scale_ - 1) * 0.5);
    const double ly = std::max(0.0, f.height() * (scale_ - 1) * 0.5);
    return QPointF(std::clamp(o.x(), -lx, lx), std::clamp(o.y(), -ly, ly));
}

double ZoomableImageView::shownScale() const { return shownScale_.value(clock_()); }
QPointF ZoomableImageView::shownOffset() const {
    const double now = clock_();
    return QPointF(shownX_.value(now), shownY_.value(now));
}

// Moves the drawn values to scale_ and offset_, so both must be final before the call. Below full
// motion they jump and no timer runs.
void ZoomableImageView::settle(double response) {
    const double now = clock_();
    if (roundMotionLevel() != RoundMotionLevel::full) {
        frames_.stop();
        shownScale_.jumpTo(scale_);
        shownX_.jumpTo(offset_.x());
        shownY_.jumpTo(offset_.y());
        update();
        return;
    }
    // Critically damped: no overshoot past the bounds.
    auto retarget = [&](AnimatedValue& a, double target) {
        // The spring is rebuilt from the value shown now, so a gesture that ends while an earlier
        // one still settles carries on from what is on screen instead of jumping.
        const double from = a.value(now);
        a = AnimatedValue(AnimatedValue::Kind::Spring, response, from);
        a.setTarget(target, now);
    };
    retarget(shownScale_, scale_);
    retarget(shownX_, offset_.x());
    retarget(shownY_, offset_.y());
    frames_.start();
    update();
}

// While a gesture runs the picture follows it directly.
void ZoomableImageView::followScale() {
    shownScale_.jumpTo(scale_);
    update();
}

void ZoomableImageView::followOffset() {
    shownX_.jumpTo(offset_.x());
    shownY_.jumpTo(offset_.y());
    update();
}

void ZoomableImageView::applyPinch(double m) { scale_ = std::clamp(lastScale_ * m, 1.0, kMaxScale); }

void ZoomableImageView::pinchChanged(double m) {
    applyPinch(m);
    followScale();
}

void ZoomableImageView::pinchEnded() {
    lastScale_ = scale_;
    // Shrinking tightens the bounds, so an offset allowed before may now lie outside. Storing
    // scale and offset makes the next gesture start from here.
    offset_ = scale_ <= 1 ? QPointF() : inGrenzen(offset_);
    lastOffset_ = offset_;
    settle(0.35);
}

// `t` is the whole way since the press, added to the offset stored at the last gesture's end. At
// scale 1 there is nothing to pan.
void ZoomableImageView::dragChanged(QPointF t) {
    if (scale_ <= 1) return;
    const QSizeF f = flaeche();
    const double limits[2] = {std::max(0.0, f.width() * (scale_ - 1) * 0.5),
                              std::max(0.0, f.height() * (scale_ - 1) * 0.5)};
    const double proposed[2] = {lastOffset_.x() + t.x(), lastOffset_.y() + t.y()};
    double out[2];
    for (int i = 0; i < 2; ++i) {
        const double excess = std::abs(proposed[i]) - limits[i];
        // Rubber band: past the bound the picture follows with growing resistance.
        out[i] = excess > 0 ? std::copysign(limits[i] + excess * 0.55 / (excess / 160 + 1), proposed[i]) : proposed[i];
    }
    offset_ = QPointF(out[0], out[1]);
    followOffset();
}

// Drops the rubber-band overshoot from the model at once, while the drawing springs back to the
// bound. A plain click also ends up here through the release handler.
void ZoomableImageView::dragEnded() {
    offset_ = inGrenzen(offset_);
    lastOffset_ = offset_;
    settle(0.4);
}

// Toggles between fitted and 2.5×. Zooming in leaves the offset alone: a gesture that ended at
// scale 1 has already zeroed it, so the picture grows from its centre.
void ZoomableImageView::doubleClicked() {
    if (scale_ > 1) {
        scale_ = lastScale_ = 1;
        offset_ = lastOffset_ = QPointF();
    } else {
        scale_ = lastScale_ = 2.5;
    }
    settle(0.32);
}

void ZoomableImageView::mousePressEvent(QMouseEvent* e) {
    pressAt_ = e->position();
    dragging_ = false;
}

void ZoomableImageView::mouseMoveEvent(QMouseEvent* e) {
    const QPointF d = e->position() - pressAt_;
    // Moves under 10 px do not start a drag; once started, it goes on even if the pointer comes
    // back near the press point.
    if (!dragging_ && std::hypot(d.x(), d.y()) < 10) return;
    dragging_ = true;
    dragChanged(d);
}

void ZoomableImageView::mouseReleaseEvent(QMouseEvent*) {
    dragEnded();
    dragging_ = false;
}

void ZoomableImageView::mouseDoubleClickEvent(QMouseEvent*) { doubleClicked(); }

void ZoomableImageView::wheelEvent(QWheelEvent* e) {
    // Ctrl + wheel stands in for the pinch on a mouse.
    if (!(e->modifiers() & Qt::ControlModifier)) return;
    // A usual wheel notch of 120 gives 1.0015^120, about 1.2×. Each event is a complete gesture:
    // ending it stores lastScale_, so the next notch multiplies on from there and the springs
    // smooth the step.
    applyPinch(std::pow(1.0015, e->angleDelta().y()));
    pinchEnded();
}

bool ZoomableImageView::event(QEvent* e) {
    if (e->type() == QEvent::NativeGesture) {
        auto* g = static_cast<QNativeGestureEvent*>(e);
        if (g->gestureType() == Qt::ZoomNativeGesture) {
            // The native value is the change since the previous event, so it multiplies scale_
            // itself rather than lastScale_: two steps of 0.1 give 1.1, then 1.21. lastScale_
            // catches up when the end event comes.
            scale_ = std::clamp(scale_ * (1 + g->value()), 1.0, kMaxScale);
            followScale();
            return true;
        }
        if (g->gestureType() == Qt::EndNativeGesture) {
            pinchEnded();
            return true;
        }
    }
    return QWidget::event(e);
}

void ZoomableImageView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QColor backdrop = QVDarkScopeBackdrop;
    backdrop.setAlphaF(0.92f);
    p.fillRect(rect(), backdrop);
    if (!image_.isNull()) {
        const QRectF r = pictureRect();
        const double k = shownScale();
        // The origin moves to the picture's centre first, so scaling grows it around that point,
        // and the offset stays in widget pixels, the unit inGrenzen limits it in.
        p.translate(r.center() + shownOffset());
        p.scale(k, k);
        p.drawImage(QRectF(-r.width() / 2, -r.height() / 2, r.width(), r.height()), image_);
    } else if (failed_) {
        symbol::photo(p, QRectF(rect().center() - QPoint(24, 18), QSizeF(48, 36)), QVDarkScopeInk);
    } else {
        p.setPen(QVDarkScopeInk);
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("…"));
    }
}

// ---- card ----

namespace {

class Marker : public QWidget {
public:
    explicit Marker(QWidget* parent) : QWidget(parent) { setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed); }
    QSize sizeHint() const override {
        const QFontMetricsF f(rstyle::caption(QFont::Bold));
        return QSize(int(f.horizontalAdvance(roundText("play.doubleXpArmed")) + 21), int(std::ceil(f.height() + 8)));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto& t = palomirTheme(this).tokens;
        p.fillPath(capsule(QRectF(rect())), Color(t.accent));
        p.setFont(rstyle::caption(QFont::Bold));
        p.setPen(Color(t.onAccent));
        p.drawText(rect(), Qt::AlignCenter, roundText("play.doubleXpArmed"));
    }
};

// The picture in the card: at most 200 high, aspect kept, clipped to radius 12.
class CardPicture : public QWidget {
public:
    CardPicture(QUrl url, std::function<void()> onClick, QWidget* parent)
        : QWidget(parent), onClick_(std::move(onClick)) {
        setCursor(Qt::PointingHandCursor);
        QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Fixed);
        sp.setHeightForWidth(true);
        setSizePolicy(sp);
        QuestionImageLoader::load(url, this, [this](const QImage& img) {
            image_ = img;
            loading_ = false;
            // The reply changes heightForWidth; without this call the layout would keep the height
            // of the loading placeholder.
            updateGeometry();
            update();
        });
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override {
        // 60 px hold the placeholder while loading, and a failed picture takes no height.
        // Otherwise a 1000 × 500 image gives 150 at width 300, while at width 600 the 300 is
        // capped to 200.
        if (image_.isNull()) return loading_ ? 60 : 0;
        return int(std::min(200.0, w * double(image_.height()) / std::max(1, image_.width())));
    }
    QSize sizeHint() const override { return QSize(400, heightForWidth(400)); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        if (image_.isNull()) {
            if (loading_) {
                p.setPen(Color(palomirTheme(this).tokens.softText));
                p.drawText(rect(), Qt::AlignCenter, QStringLiteral("…"));
            }
            return;
        }
        const QSizeF s = QSizeF(image_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
        const QRectF r(QPointF((width() - s.width()) / 2, (height() - s.height()) / 2), s);
        p.setClipPath(continuousRoundedRect(r, 12));
        p.drawImage(r, image_);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (rect().contains(e->position().toPoint()) && onClick_) onClick_();
    }

private:
    std::function<void()> onClick_;
    QImage image_;
    bool loading_ = true;
};

}  // namespace

QuestionCard::QuestionCard(Question question, std::string lang, std::optional<int> picked, bool answered, bool reveal,
                           std::set<int> eliminated, bool doubleXpArmed, std::function<void(int)> onAnswer,
                           QWidget* parent)
    : QWidget(parent), question_(std::move(question)), lang_(std::move(lang)), onAnswer_(std::move(onAnswer)) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(20, 20, 20, 20);
    layout_->setSpacing(12);
    marker_ = new Marker(this);
    layout_->addWidget(marker_, 0, Qt::AlignLeft);
    url_ = questionPictureUrl(question_);
    if (url_) {
        picture_ = new CardPicture(*url_, [this] { openZoom(); }, this);
        layout_->addWidget(picture_);
        layout_->addWidget(new WrapText(roundText("play.zoomHint"), rstyle::caption2(), role::softText, this));
    }
    text_ = new WrapText(QString(), rstyle::headline(QFont::DemiBold), role::text, this);
    layout_->addWidget(text_);
    // One button per option the chosen texts really have, at most four: a
    // short translation never indexes past its list.
    const auto& opts = question_.optionsFor(lang_);
    const int n = int(std::min<std::size_t>(opts.size(), 4));
    for (int i = 0; i < n; ++i) {
        auto* b = new OptionButton(i, QString(), picked, question_.correctIndex(), answered, reveal,
                                   eliminated.count(i) > 0, [this, i] {
                                       if (onAnswer_) onAnswer_(i);
                                   },
                                   this);
        options_.push_back(b);
        layout_->addWidget(b);
    }
    // Where ×2 can be armed its marker keeps its place: arming it must not
    // move the options under the pointer.
    if (reveal) {
        QSizePolicy sp = marker_->sizePolicy();
        sp.setRetainSizeWhenHidden(true);
        marker_->setSizePolicy(sp);
    }
    marker_->setVisible(doubleXpArmed);
    applyTexts();
}

// After a switch to a language with fewer options the surplus buttons go blank instead of reading
// past the list. Each button keeps the index that onAnswer_ reports.
void QuestionCard::applyTexts() {
    text_->setText(QString::fromStdString(question_.textFor(lang_)));
    const auto& opts = question_.optionsFor(lang_);
    for (std::size_t i = 0; i < options_.size(); ++i)
        options_[i]->setText(i < opts.size() ? QString::fromStdString(opts[i]) : QString());
}

// Refreshes the card in place; the question, the number of buttons and the marker's reserved space
// stay as the constructor set them.
void QuestionCard::setValues(std::string lang, std::optional<int> picked, bool answered, bool reveal,
                             std::set<int> eliminated, bool doubleXpArmed) {
    if (lang != lang_) {
        lang_ = std::move(lang);
        applyTexts();
    }
    for (auto* b : options_) b->setValues(picked, answered, reveal, eliminated.count(b->index()) > 0);
    // isVisibleTo answers as if the card itself were shown; isVisible would be false for a marker
    // on a card that is not yet on screen.
    if (marker_->isVisibleTo(this) != doubleXpArmed) marker_->setVisible(doubleXpArmed);
}

QString QuestionCard::questionText() const { return text_->text(); }
bool QuestionCard::markerShown() const { return marker_->isVisibleTo(const_cast<QuestionCard*>(this)); }

void QuestionCard::openZoom() {
    if (!url_) return;
    // A fresh view per opening, so every opening starts at scale 1.
    auto* view = new ZoomableImageView(*url_, roundText("common.close"), {});
    zoom_ = presentRoundSheet(this, view, 560, 600);
    // The dialog deletes itself on close, so this guard turns null instead of dangling; zoom_ does
    // the same for zoomSheet.
    QPointer<QDialog> sheet = zoom_;
    connect(view->closeButton(), &QAbstractButton::clicked, view, [sheet] {
        if (sheet) sheet->close();
    });
}

void QuestionCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& t = palomirTheme(this).tokens;
    const QPainterPath shape = continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18);
    // Opaque whatever the token's alpha: drifting figures must not show
    // through the question.
    QColor fill = Color(t.cardBg);
    fill.setAlpha(255);
    p.fillPath(shape, fill);
    p.setPen(QPen(Color(t.lineHi), 1));
    p.drawPath(shape);
}

}  // namespace brevanto::app
