#pragma once
#include <QAbstractButton>
#include <QColor>
#include <QWidget>

class QPainter;
class QLabel;

namespace brevanto::app {

// Fills `rect` with the theme's sky gradient, top to bottom (the theme's
// window colour when it has no sky).
void paintSky(QPainter& p, const QRectF& rect, const QWidget* themed);

// A text button in the kit's press style (scale 0.97), its label in the
// theme's accentText, subheadline size, semibold.
QAbstractButton* makeAccentTextButton(const QString& text, QWidget* parent);

// A page drawn on the theme's sky: used for every screen that has not been
// built yet, showing the section title; pushed pages get a back button.
class PlaceholderPage : public QWidget {
    Q_OBJECT
public:
    PlaceholderPage(const QString& title, QWidget* parent = nullptr);
    // Adds the page's own back-style button calling `onAction`.
    void addBackButton(const QString& label, std::function<void()> onAction);
    QString title() const { return title_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent*) override;

private:
    QString title_;
    QLabel* label_;
};

}  // namespace brevanto::app
