/*
 * Lays items out in a column whose height follows from its width. heightForWidth and setGeometry
 * share the pass in place, one measuring and the other applying, so the height asked for matches
 * the height used.
 */
#include "app/design/CardColumn.h"

#include <QScrollArea>
#include <QWidget>

#include <algorithm>

namespace brevanto::app {

// QLayout leaves its items to the subclass; deleting a widget item does not delete its widget.
CardColumn::~CardColumn() {
    while (!items_.isEmpty()) delete items_.takeFirst();
}

void CardColumn::insertWidget(int index, QWidget* w) {
    addChildWidget(w);
    // An index out of range is clamped: 9 among three items appends, -1 goes to the front.
    items_.insert(std::clamp(index, 0, int(items_.size())), new QWidgetItem(w));
    invalidate();
}

int CardColumn::place(const QRect& rect, bool apply) const {
    const QMargins m = contentsMargins();
    const int w = std::max(0, rect.width() - m.left() - m.right());
    int y = rect.top() + m.top();
    bool first = true;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        if (!first) y += gap_;
        first = false;
        const int h = item->hasHeightForWidth() ? item->heightForWidth(w) : item->sizeHint().height();
        if (apply) item->setGeometry(QRect(rect.left() + m.left(), y, w, h));
        y += h;
    }
    // Two items of 50 and 60 with a gap of -10 and no margins come to 100.
    return y + m.bottom() - rect.top();
}

int CardColumn::heightForWidth(int width) const { return place(QRect(0, 0, width, 0), false); }

QSize CardColumn::sizeHint() const {
    const QMargins m = contentsMargins();
    int w = 0;
    for (QLayoutItem* item : items_)
        if (!item->isEmpty()) w = std::max(w, item->sizeHint().width());
    w += m.left() + m.right();
    return QSize(w, heightForWidth(w));
}

QSize CardColumn::minimumSize() const {
    const QMargins m = contentsMargins();
    return QSize(m.left() + m.right(), 0);
}

void CardColumn::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    place(rect, true);
}

void makeScrollTransparent(QScrollArea* area) {
    area->setFrameShape(QFrame::NoFrame);
    area->setAttribute(Qt::WA_TranslucentBackground);
    for (QWidget* w : {static_cast<QWidget*>(area), area->viewport(), area->widget()}) {
        // The content widget is null until the area has been given one; call this after setWidget,
        // or the content keeps its own background.
        if (!w) continue;
        w->setAutoFillBackground(false);
        QPalette pal = w->palette();
        pal.setColor(QPalette::Window, Qt::transparent);
        pal.setColor(QPalette::Base, Qt::transparent);
        w->setPalette(pal);
    }
}

}  // namespace brevanto::app
