#pragma once

#include <QLayout>
#include <QWidget>
#include <optional>

class QPainter;

namespace brevanto::app {

// Horizontal size classes. The desktop offers none, so the app is always `regular`.
enum class UserInterfaceSizeClass { compact, regular };
std::optional<UserInterfaceSizeClass> horizontalSizeClass(const QWidget* widget = nullptr);

// Centres its one item and caps its width and/or height when the size class is regular; with a
// compact (or missing) size class the item gets all the space.
class PadLayout : public QLayout {
public:
    explicit PadLayout(QWidget* parent = nullptr);
    ~PadLayout() override;

    void setMaxWidth(std::optional<qreal> width);
    void setMaxHeight(std::optional<qreal> height);
    void setSizeClass(std::optional<UserInterfaceSizeClass> sizeClass);  // tests; normally from the desktop

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override { return item_ ? 1 : 0; }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    // Wrapping content asks for the height it needs at the width it actually gets.
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize maximumSize() const override { return QSize(QLAYOUTSIZE_MAX, QLAYOUTSIZE_MAX); }
    void setGeometry(const QRect& rect) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }

private:
    bool regular() const;
    QLayoutItem* item_ = nullptr;
    std::optional<qreal> maxWidth_, maxHeight_;
    std::optional<std::optional<UserInterfaceSizeClass>> sizeClass_;
};

// A widget whose layout is a PadLayout around `content`.
QWidget* padColumn(QWidget* content, qreal width);
QWidget* padWideColumn(QWidget* content);  // width 960
QWidget* padMaxHeight(QWidget* content, qreal height);
// The layout inside a widget made by the three functions above (nullptr for any other widget).
PadLayout* padLayoutOf(QWidget* wrapper);

// Art scaling: the factor to draw artwork at (scale when regular, else 1), and a painter transform
// about the centre of `bounds`; the widget's own size is unchanged.
qreal padArtScaleFactor(qreal scale, std::optional<UserInterfaceSizeClass> sizeClass = horizontalSizeClass());
void padArtScale(QPainter& painter, const QRectF& bounds, qreal scale,
                 std::optional<UserInterfaceSizeClass> sizeClass = horizontalSizeClass());

}  // namespace brevanto::app
