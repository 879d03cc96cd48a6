#pragma once
#include <QAbstractButton>
#include <QScrollArea>

namespace brevanto::app {

// A row of chips wider than its room: the plain vertical wheel scrolls it
// sideways, and an arrow at either end shows (and goes to) what lies beyond.
class ChipRow : public QScrollArea {
    Q_OBJECT
public:
    explicit ChipRow(QWidget* content, QWidget* parent = nullptr);
    bool moreBefore() const;
    bool moreAfter() const;
    QAbstractButton* beforeArrow() const { return before_; }
    QAbstractButton* afterArrow() const { return after_; }

protected:
    void wheelEvent(QWheelEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void updateArrows();
    void page(int direction);
    QAbstractButton* before_;
    QAbstractButton* after_;
};

}  // namespace brevanto::app
