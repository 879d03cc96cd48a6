/*
 * One application-wide event filter watches key, press, focus and geometry events and keeps an
 * overlay widget around the focused control. Key and press events set keyboard_; a FocusIn then
 * goes through fromKeyboard() and wantsRing() to follow(), or ends in drop(), while moves and
 * resizes of the target lead to place(). Target and overlay are held by QPointer, so a deleted
 * widget reads as null. orderTabsByLayout() stands apart: it walks layouts to chain the Tab order.
 */
#include "app/design/FocusRing.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFocusEvent>
#include <QLayout>
#include <QPainter>
#include <QScrollArea>

#include <algorithm>
#include <vector>

#include "app/design/QVPressStyle.h"
#include "app/design/Theme.h"

namespace brevanto::app {

namespace {

constexpr int kOutside = 3;  // the ring's room around the control

class RingView : public QWidget {
public:
    explicit RingView(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }
    QPointer<QWidget> around;

protected:
    void paintEvent(QPaintEvent*) override {
        if (!around) return;
        QPainter p(this);
        const QRectF r(rect());
        // The radius is half the ring's height up to 14: a control 20 high gives a ring 26 high
        // with radius 13, one 30 high a ring 36 high with radius 14.
        QVButton::paintFocusRing(p, r, std::min<qreal>(r.height() / 2, 14),
                                 Color(palomirTheme(around).tokens.accentText));
    }
};

FocusRing* installed = nullptr;

bool wantsRing(const QWidget* w) {
    if (!w || w->isWindow() || !w->parentWidget()) return false;
    if (w->property("ownFocusRing").toBool()) return false;
    // A scroll area's viewport shows what it holds, not a control.
    if (qobject_cast<const QAbstractScrollArea*>(w)) return false;
    return (w->focusPolicy() & Qt::TabFocus) != 0;
}

}  // namespace

namespace {

void collectWidget(QWidget* w, std::vector<QWidget*>& out);

void collectLayout(QLayout* l, std::vector<QWidget*>& out) {
    for (int i = 0; i < l->count(); ++i) {
        QLayoutItem* item = l->itemAt(i);
        if (QWidget* w = item->widget()) collectWidget(w, out);
        else if (QLayout* sub = item->layout()) collectLayout(sub, out);
    }
}

void collectWidget(QWidget* w, std::vector<QWidget*>& out) {
    if (w->isWindow()) return;
    if ((w->focusPolicy() & Qt::TabFocus) && !qobject_cast<QAbstractScrollArea*>(w)) out.push_back(w);
    if (auto* area = qobject_cast<QScrollArea*>(w)) {
        if (area->widget()) collectWidget(area->widget(), out);
        return;
    }
    // A layout gives the visual order, so children outside it are not visited; only a widget
    // without a layout falls back to its child list.
    if (QLayout* l = w->layout()) {
        collectLayout(l, out);
        return;
    }
    for (QObject* o : w->children())
        if (auto* child = qobject_cast<QWidget*>(o)) collectWidget(child, out);
}

}  // namespace

void orderTabsByLayout(QWidget* root) {
    std::vector<QWidget*> order;
    if (QLayout* l = root->layout()) collectLayout(l, order);
    // Chains neighbours: A, B, C gives A to B, then B to C. Starting at 1 also leaves an empty or
    // one-item list alone.
    for (std::size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

void FocusRing::install() {
    if (installed || !qApp) return;
    installed = new FocusRing(qApp);
    qApp->installEventFilter(installed);
}

QWidget* FocusRing::target() {
    return installed && installed->ring_ && installed->ring_->isVisible() ? installed->target_.data() : nullptr;
}

bool FocusRing::keyboardInUse() { return !installed || installed->keyboard_; }

bool FocusRing::fromKeyboard(const QFocusEvent* e) {
    const auto reason = e->reason();
    return reason != Qt::MouseFocusReason && reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason &&
           keyboardInUse();
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
            keyboard_ = true;
            break;
        case QEvent::MouseButtonPress:
        case QEvent::TouchBegin:
            keyboard_ = false;
            break;
        case QEvent::FocusIn: {
            auto* w = qobject_cast<QWidget*>(watched);
            if (!w) break;
            // A Tab press reaches the filter as KeyPress before the focus moves, so keyboard_ is
            // already up to date here.
            if (fromKeyboard(static_cast<QFocusEvent*>(event)) && wantsRing(w)) follow(w);
            else if (w != ring_) drop();
            break;
        }
        case QEvent::FocusOut:
            if (watched == target_) drop();
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
            if (watched == target_) place();
            break;
        case QEvent::Hide:
            if (watched == target_) drop();
            break;
        default: break;
    }
    return false;
}

void FocusRing::follow(QWidget* w) {
    target_ = w;
    QWidget* parent = w->parentWidget();
    // The ring must share the control's parent, as geometry() is in parent coordinates; a control
    // under another parent needs a new ring, a sibling reuses the old one.
    if (!ring_ || ring_->parentWidget() != parent) {
        delete ring_;
        ring_ = new RingView(parent);
    }
    static_cast<RingView*>(ring_.data())->around = w;
    place();
}

void FocusRing::place() {
    if (!target_ || !ring_) return;
    // A control at 10,10 sized 100x30 gets a ring at 7,7 sized 106x36. The Move and Resize this
    // causes go to the ring, not to target_, so eventFilter() does not call place() again.
    ring_->setGeometry(target_->geometry().adjusted(-kOutside, -kOutside, kOutside, kOutside));
    ring_->setVisible(target_->isVisible());
    ring_->raise();
    ring_->update();
}

void FocusRing::drop() {
    target_ = nullptr;
    if (ring_) ring_->hide();
}

}  // namespace brevanto::app
