/*
 * Provides back-button visibility, scroll reports, sheets and pager arrows for Qt screens. The
 * back-button helpers share one dynamic property, looked up through the parent chain.
 * MacPagerControls holds the current page and the count: clicks and arrow keys pass through step()
 * to the caller's callback, the caller reports the new page with setPage(), and refresh() turns
 * that state into arrow opacity. An event filter on the paged view drives placement and hover. The
 * two SQLite functions at the end just return an error.
 */
#include "app/shell/MacStandIns.h"

#include <sqlite3.h>

#include <QAbstractScrollArea>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

namespace brevanto::app {
namespace {

constexpr const char* kBackVisible = "qvBackVisible";

// Looks the visibility up again when the button is polished or gets a new parent, since a button
// is often made before it sits in its screen. A property changed later does not reach the button
// by itself, so set it before those events.
class BackButtonFollower : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Polish || event->type() == QEvent::ParentChange) {
            auto* w = static_cast<QWidget*>(watched);
            w->setVisible(qvBackVisible(w->parentWidget()));
        }
        // The filter only watches; returning true would keep the event from the button.
        return false;
    }
};

class PagerArrow : public QAbstractButton {
public:
    PagerArrow(bool forward, QWidget* parent) : QAbstractButton(parent), forward_(forward) {
        // The widget is 68 px wide: a 40 px circle with 14 px of empty margin on both sides.
        setFixedSize(40 + 2 * 14, 40);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        setAccessibleName(forward ? QStringLiteral("›") : QStringLiteral("‹"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QRectF circle(14, 0, 40, 40);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, int(0.35 * 255)));
        p.drawEllipse(circle);
        p.setPen(QPen(QColor(255, 255, 255, int(0.25 * 255)), 1));
        p.setBrush(Qt::NoBrush);
        // Half a pixel inwards, so the 1 px outline lies inside the disc.
        p.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
        // The chevron, drawn rather than taken from a font.
        QPen pen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        QPointF c = circle.center();
        qreal dx = forward_ ? 3.5 : -3.5;
        // Forward, around the centre (34, 20), this runs (30.5, 13), (37.5, 20), (30.5, 27); a
        // negative dx mirrors it.
        p.drawPolyline(QPolygonF({c + QPointF(-dx, -7), c + QPointF(dx, 0), c + QPointF(-dx, 7)}));
    }
    // Limits clicks to the disc, leaving out the margins: x 14 at mid-height is exactly 20 from
    // the centre and hits, x 10 is 24 away and misses.
    bool hitButton(const QPoint& pos) const override {
        QPointF d = QPointF(pos) - QRectF(14, 0, 40, 40).center();
        return d.x() * d.x() + d.y() * d.y() <= 20.0 * 20.0;
    }

private:
    bool forward_;
};

}  // namespace

void setQvBackVisible(QWidget* screen, bool visible) {
    if (screen) screen->setProperty(kBackVisible, visible);
}

// The nearest ancestor with the property set decides, so a screen can override the value of a
// widget around it.
bool qvBackVisible(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        QVariant v = w->property(kBackVisible);
        if (v.isValid()) return v.toBool();
    }
    return true;
}

void qvBackButton(QAbstractButton* button) {
    if (!button) return;
    button->installEventFilter(new BackButtonFollower(button));
    // Skipped without a parent, because showing a parentless widget would open it as a window of
    // its own.
    if (button->parentWidget()) button->setVisible(qvBackVisible(button->parentWidget()));
}

// Reports changes only; the offset at the time of the call is not sent. The area is the
// connection's context, so the callback is dropped with it.
void qvOnScrollOffset(QAbstractScrollArea* area, std::function<void(qreal)> onOffset) {
    if (!area || !onOffset) return;
    QObject::connect(area->verticalScrollBar(), &QScrollBar::valueChanged, area,
                     [onOffset](int value) { onOffset(qreal(value)); });
}

// For example, 560 × 600 gives an ideal of 640 × 760, and 700 × 500 gives 700 × 760.
MacSheetFrame macSheetFrame(int minWidth, int minHeight) {
    return {QSize(minWidth, minHeight), QSize(std::max(minWidth, 640), std::max(minHeight, 760))};
}

// Returns at once without waiting for the sheet to close. The layout reparents the content to the
// dialog, so closing deletes both, and the returned pointer must not be used after that.
QDialog* presentSheet(QWidget* parent, QWidget* content, int minWidth, int minHeight) {
    auto* dialog = new QDialog(parent ? parent->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    MacSheetFrame frame = macSheetFrame(minWidth, minHeight);
    dialog->setMinimumSize(frame.minimum);
    dialog->resize(frame.ideal);
    dialog->show();
    return dialog;
}

QDialog* fullScreenCover(QWidget* parent, QWidget* content) { return presentSheet(parent, content, 560, 600); }

// The paged view is the parent of this object, the arrows and the shortcuts, so they go when it
// goes. Until setPage() is called the count is 0 and both arrows stay invisible and disabled.
MacPagerControls::MacPagerControls(QWidget* pagedView, std::function<void(int)> go)
    : QObject(pagedView), view_(pagedView), go_(std::move(go)) {
    prev_ = new PagerArrow(false, pagedView);
    next_ = new PagerArrow(true, pagedView);
    prevFx_ = new QGraphicsOpacityEffect(prev_);
    nextFx_ = new QGraphicsOpacityEffect(next_);
    prev_->setGraphicsEffect(prevFx_);
    next_->setGraphicsEffect(nextFx_);
    connect(prev_, &QAbstractButton::clicked, this, [this] { step(-1); });
    connect(next_, &QAbstractButton::clicked, this, [this] { step(+1); });
    // The shortcut works while the view or one of its children has focus, and is idle when focus
    // is elsewhere.
    auto* left = new QShortcut(QKeySequence(Qt::Key_Left), pagedView, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    auto* right = new QShortcut(QKeySequence(Qt::Key_Right), pagedView, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(left, &QShortcut::activated, this, [this] { step(-1); });
    connect(right, &QShortcut::activated, this, [this] { step(+1); });
    pagedView->setAttribute(Qt::WA_Hover);
    pagedView->installEventFilter(this);
    relayout();
    refresh(false);
}

void MacPagerControls::setPage(int current, int count) {
    current_ = current;
    count_ = count;
    refresh(false);
}

qreal MacPagerControls::targetOpacity(int delta) const {
    int target = current_ + delta;
    if (target < 0 || target >= count_) return 0.0;
    return hovering_ ? 1.0 : 0.45;
}

// Does not change current_; the callback's owner has to call setPage() once the page has moved.
void MacPagerControls::step(int delta) {
    int target = current_ + delta;
    if (target < 0 || target >= count_ || !go_) return;
    go_(target);
}

void MacPagerControls::setContentTop(std::function<int()> top) {
    contentTop_ = std::move(top);
    relayout();
}

void MacPagerControls::relayout() {
    if (!view_) return;
    int y = (view_->height() - prev_->height()) / 2;
    if (contentTop_) {
        const int top = contentTop_();
        // The band must hold the arrow plus 8 px. With arrows 40 px high, a top of 100 puts them
        // at y 30 and a top of 48 at y 4, while 47 leaves them centred on the view.
        if (top >= prev_->height() + 8) y = (top - prev_->height()) / 2;
    }
    prev_->move(0, y);
    next_->move(view_->width() - next_->width(), y);
    // Siblings added to the view later would otherwise cover the arrows.
    prev_->raise();
    next_->raise();
}

void MacPagerControls::refresh(bool animated) {
    const std::pair<QAbstractButton*, QGraphicsOpacityEffect*> arrows[] = {{prev_, prevFx_}, {next_, nextFx_}};
    int delta = -1;
    for (auto [button, fx] : arrows) {
        qreal target = targetOpacity(delta);
        // An opacity of 0 only hides the arrow; disabling it is what stops clicks on the invisible
        // disc.
        button->setEnabled(target > 0.0);
        if (animated && target > 0.0) {
            // No start value is set, so the fade begins at the present opacity, even halfway
            // through an earlier one.
            auto* anim = new QPropertyAnimation(fx, "opacity", fx);
            anim->setDuration(150);
            anim->setEasingCurve(QEasingCurve::OutCubic);
            anim->setEndValue(target);
            anim->start(QAbstractAnimation::DeleteWhenStopped);
        } else {
            fx->setOpacity(target);
        }
        delta = +1;
    }
}

bool MacPagerControls::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_) {
        switch (event->type()) {
            case QEvent::Resize: relayout(); break;
            case QEvent::Enter:
            case QEvent::HoverEnter:
                // Qt can send both Enter and HoverEnter for one arrival; the flag lets just the
                // first start a fade.
                if (!hovering_) { hovering_ = true; refresh(true); }
                break;
            case QEvent::Leave:
            case QEvent::HoverLeave:
                if (hovering_) { hovering_ = false; refresh(true); }
                break;
            default: break;
        }
    }
    return false;
}

}  // namespace brevanto::app

// The program never loads SQLite extensions: both entry points refuse.
extern "C" int sqlite3_load_extension(sqlite3*, const char*, const char*, char** errorOut) {
    // Clears the caller's message pointer, so reading or freeing it afterwards does not touch an
    // uninitialised value.
    if (errorOut) *errorOut = nullptr;
    return SQLITE_ERROR;
}
extern "C" int sqlite3_enable_load_extension(sqlite3*, int) { return SQLITE_ERROR; }
