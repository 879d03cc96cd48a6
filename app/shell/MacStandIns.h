#pragma once
#include <QAbstractButton>
#include <QDialog>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <functional>

class QAbstractScrollArea;
class QGraphicsOpacityEffect;

namespace brevanto::app {

// Whether a screen shows its own back button: a property on the screen or
// an ancestor, default true. The window sets it false on section roots.
void setQvBackVisible(QWidget* screen, bool visible);
bool qvBackVisible(const QWidget* widget);
// Makes `button` follow qvBackVisible of where it sits: hidden (taking no
// space) when false.
void qvBackButton(QAbstractButton* button);

enum class UserInterfaceSizeClass { compact, regular };
// Always regular on the desktop: every layout takes its wide form.
inline UserInterfaceSizeClass horizontalSizeClass() { return UserInterfaceSizeClass::regular; }

// Reports the vertical scroll position whenever it changes.
void qvOnScrollOffset(QAbstractScrollArea* area, std::function<void(qreal)> onOffset);

// Sheet sizing: minimum as given, ideal at least 640 × 760.
struct MacSheetFrame {
    QSize minimum;
    QSize ideal;
};
MacSheetFrame macSheetFrame(int minWidth, int minHeight);

// Shows `content` as a window-modal sheet over `parent`'s window, sized by
// macSheetFrame; the dialog deletes itself when closed.
QDialog* presentSheet(QWidget* parent, QWidget* content, int minWidth, int minHeight);
// The full-screen cover of the mac build, shown as a sheet of at least 560 × 600.
QDialog* fullScreenCover(QWidget* parent, QWidget* content);

// Previous and next arrows over a paged view. Left/right arrow keys work
// while the paged view has focus; arrows fade to 0.45 when the pointer is
// elsewhere and vanish where there is no page to go to.
class MacPagerControls : public QObject {
    Q_OBJECT
public:
    MacPagerControls(QWidget* pagedView, std::function<void(int)> go);

    void setPage(int current, int count);
    // Where the paged view's own content begins: the arrows are centred in the
    // free band above it instead of on the view's middle, where they would
    // cover the content. Without one (or without room) they stay centred.
    void setContentTop(std::function<int()> top);
    int current() const { return current_; }
    int count() const { return count_; }
    bool hovering() const { return hovering_; }
    QAbstractButton* previousButton() const { return prev_; }
    QAbstractButton* nextButton() const { return next_; }
    // Opacity the arrow is heading to (0, 0.45 or 1).
    qreal targetOpacity(int step) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void step(int delta);
    void relayout();
    void refresh(bool animated);

    QPointer<QWidget> view_;
    std::function<void(int)> go_;
    std::function<int()> contentTop_;
    QAbstractButton* prev_;
    QAbstractButton* next_;
    QGraphicsOpacityEffect* prevFx_;
    QGraphicsOpacityEffect* nextFx_;
    int current_ = 0;
    int count_ = 0;
    bool hovering_ = false;
};

}  // namespace brevanto::app
