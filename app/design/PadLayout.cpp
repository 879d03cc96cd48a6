/*
 * Lays out a single item in the centre of the space it gets and limits its size. The size hints,
 * heightForWidth() and setGeometry() apply the same caps, which count only while regular() is
 * true, so what the layout asks for agrees with what it later gives the item. The wrapper
 * functions build plain widgets around such a layout; the art functions scale painting instead of
 * geometry.
 */
#include "app/design/PadLayout.h"

#include <QPainter>
#include <QWidgetItem>
#include <algorithm>

namespace brevanto::app {

std::optional<UserInterfaceSizeClass> horizontalSizeClass(const QWidget*) { return UserInterfaceSizeClass::regular; }

PadLayout::PadLayout(QWidget* parent) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); }

PadLayout::~PadLayout() { delete item_; }

void PadLayout::setMaxWidth(std::optional<qreal> width) {
    maxWidth_ = width;
    invalidate();
}

void PadLayout::setMaxHeight(std::optional<qreal> height) {
    maxHeight_ = height;
    invalidate();
}

void PadLayout::setSizeClass(std::optional<UserInterfaceSizeClass> sizeClass) {
    sizeClass_ = sizeClass;
    invalidate();
}

bool PadLayout::regular() const {
    // The outer optional tells whether a class was set at all, and the inner one may be empty:
    // setSizeClass(nullopt) means a missing class, which is not regular, and does not go back to
    // the desktop's.
    const auto sc = sizeClass_ ? *sizeClass_ : horizontalSizeClass(parentWidget());
    return sc == UserInterfaceSizeClass::regular;
}

void PadLayout::addItem(QLayoutItem* item) {
    // Only one item is held. The old one is deleted here, but a widget inside a QWidgetItem lives
    // on under its parent.
    delete item_;
    item_ = item;
}

QLayoutItem* PadLayout::itemAt(int index) const { return index == 0 ? item_ : nullptr; }

QLayoutItem* PadLayout::takeAt(int index) {
    if (index != 0 || !item_) return nullptr;
    QLayoutItem* it = item_;
    item_ = nullptr;
    return it;
}

QSize PadLayout::sizeHint() const {
    if (!item_) return QSize(0, 0);
    QSize s = item_->sizeHint();
    if (regular() && maxWidth_) s.setWidth(std::min(s.width(), int(*maxWidth_)));
    if (regular() && maxHeight_) s.setHeight(std::min(s.height(), int(*maxHeight_)));
    return s;
}

QSize PadLayout::minimumSize() const {
    if (!item_) return QSize(0, 0);
    QSize s = item_->minimumSize();
    if (regular() && maxWidth_) s.setWidth(std::min(s.width(), int(*maxWidth_)));
    if (regular() && maxHeight_) s.setHeight(std::min(s.height(), int(*maxHeight_)));
    return s;
}

bool PadLayout::hasHeightForWidth() const { return item_ && item_->hasHeightForWidth(); }

int PadLayout::heightForWidth(int width) const {
    if (!hasHeightForWidth()) return -1;
    int w = width;
    // The height is asked for the width the item will really get: with 1200 offered and a cap of
    // 960, for 960.
    if (regular() && maxWidth_) w = std::min(w, int(*maxWidth_));
    int h = item_->heightForWidth(w);
    if (regular() && maxHeight_) h = std::min(h, int(*maxHeight_));
    return h;
}

void PadLayout::setGeometry(const QRect& r) {
    QLayout::setGeometry(r);
    if (!item_) return;
    int w = r.width(), h = r.height();
    if (regular() && maxWidth_) w = std::min(w, int(*maxWidth_));
    if (regular() && maxHeight_) h = std::min(h, int(*maxHeight_));
    // Half of the spare room goes before the item: 1200 wide with a cap of 960 puts it 120 from
    // the left.
    item_->setGeometry(QRect(r.x() + (r.width() - w) / 2, r.y() + (r.height() - h) / 2, w, h));
}

namespace {

QWidget* wrap(QWidget* content, std::optional<qreal> width, std::optional<qreal> height) {
    auto* w = new QWidget;
    auto* l = new PadLayout(w);
    l->setMaxWidth(width);
    l->setMaxHeight(height);
    if (content) l->addWidget(content);
    return w;
}

}  // namespace

QWidget* padColumn(QWidget* content, qreal width) { return wrap(content, width, std::nullopt); }
QWidget* padWideColumn(QWidget* content) { return padColumn(content, 960); }
QWidget* padMaxHeight(QWidget* content, qreal height) { return wrap(content, std::nullopt, height); }

PadLayout* padLayoutOf(QWidget* wrapper) { return wrapper ? dynamic_cast<PadLayout*>(wrapper->layout()) : nullptr; }

qreal padArtScaleFactor(qreal scale, std::optional<UserInterfaceSizeClass> sizeClass) {
    return sizeClass == UserInterfaceSizeClass::regular ? scale : 1.0;
}

void padArtScale(QPainter& p, const QRectF& bounds, qreal scale, std::optional<UserInterfaceSizeClass> sizeClass) {
    const qreal f = padArtScaleFactor(scale, sizeClass);
    const QPointF c = bounds.center();
    // The centre stays put: at factor 1.5 the corner 0,0 of a 100x100 rect lands at -25,-25. The
    // painter is not restored here, so a caller that draws unscaled afterwards has to save it
    // first.
    p.translate(c);
    p.scale(f, f);
    p.translate(-c);
}

}  // namespace brevanto::app
