#pragma once
#include <QLayout>
#include <QList>

class QScrollArea;

namespace brevanto::app {

// Items stacked top to bottom at the full width, each exactly as high as it
// asks for at that width (wrapping texts included), `gap` apart; hidden
// items take no room. The gap may be negative: cards keep room for their
// shadows inside their own rectangles, so a list of cards overlaps those
// margins to sit as close as the design asks.
class CardColumn : public QLayout {
public:
    explicit CardColumn(QWidget* parent = nullptr, int gap = 0) : QLayout(parent), gap_(gap) {}
    ~CardColumn() override;
    void setGap(int gap) { gap_ = gap; invalidate(); }
    int gap() const { return gap_; }

    void insertWidget(int index, QWidget* w);
    void addItem(QLayoutItem* item) override { items_.append(item); }
    QLayoutItem* itemAt(int index) const override { return items_.value(index); }
    QLayoutItem* takeAt(int index) override {
        return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
    }
    int count() const override { return int(items_.size()); }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }

private:
    int place(const QRect& rect, bool apply) const;
    QList<QLayoutItem*> items_;
    int gap_;
};

// A scroll area that shows what lies behind it (the sky).
void makeScrollTransparent(QScrollArea* area);

}  // namespace brevanto::app
