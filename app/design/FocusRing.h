#pragma once
#include <QFocusEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace brevanto::app {

// Shows where the keyboard is on every control that does not draw a ring of
// its own (a widget with the property "ownFocusRing" set): a ring in the
// theme's accent text colour just outside the control, laid over its parent
// and following it. Focus that came from a click shows none.
class FocusRing : public QObject {
    Q_OBJECT
public:
    // Once the application exists; later calls do nothing.
    static void install();
    // The control the ring is around now, if any.
    static QWidget* target();
    // Whether the student's last input was a key (not a click): focus that
    // moves on its own, as when a clicked button goes disabled, shows a ring
    // only then. True while none is installed.
    static bool keyboardInUse();
    // Whether focus that arrives so is the keyboard's: not a click's, not the
    // one a window hands out as it opens, and while the keyboard is in use.
    static bool fromKeyboard(const QFocusEvent* e);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit FocusRing(QObject* parent) : QObject(parent) {}
    void follow(QWidget* w);
    void place();
    void drop();

    bool keyboard_ = true;
    QPointer<QWidget> target_;
    QPointer<QWidget> ring_;
};

// Sets the Tab order of the controls below `root` to the order of its
// layouts (top to bottom, and along each row), as a screen that builds parts
// of itself later needs: Qt's own order is the order of creation.
void orderTabsByLayout(QWidget* root);

}  // namespace brevanto::app
