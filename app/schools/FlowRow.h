#pragma once
#include <QLayout>
#include <QRectF>
#include <QSizeF>

#include <limits>
#include <optional>
#include <vector>

namespace brevanto::app {

// Lines its items up side by side from the leading edge and starts a new row
// when the next item would pass the width, like words in a paragraph. Items
// always get their ideal size; a row is as high as its tallest item.
class FlowRow : public QLayout {
public:
    explicit FlowRow(qreal spacing, QWidget* parent = nullptr);
    ~FlowRow() override;

    // The size needed for `sizes` offered `width` (none: no limit, one row;
    // the width is then the widths plus one spacing per item).
    static QSizeF sizeThatFits(const std::vector<QSizeF>& sizes, std::optional<qreal> width, qreal spacing);
    // Where each item goes inside `rect`.
    static std::vector<QRectF> place(const std::vector<QSizeF>& sizes, const QRectF& rect, qreal spacing);

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override { return int(items_.size()); }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    void setGeometry(const QRect& rect) override;

private:
    std::vector<QSizeF> itemSizes() const;
    qreal spacing_;
    std::vector<QLayoutItem*> items_;
};

}  // namespace brevanto::app
