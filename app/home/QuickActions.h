#pragma once
#include <QStringList>

#include <functional>

#include "app/design/QVPressStyle.h"

namespace brevanto::app {

// A caption split into at most two balanced lines, fitted to a narrow tile by
// stepping down size and letter spacing.
struct QuickActionLabel {
    struct Step {
        qreal size;
        qreal sperrung;  // letter spacing as a share of the size
        bool schrumpfen;  // may shrink to 60 %
    };
    static const Step kSteps[5];

    static QStringList lines(const QString& text);
    // The first step whose lines fit `width` (the last when none does).
    static int stepFor(const QStringList& lines, qreal width);
    static QFont stufe(const Step& step);
    static void paint(QPainter& p, const QRectF& rect, const QString& text, const QColor& color);
    static qreal height(const QString& text);
};

// One tile of the row at the foot of the home screen: icon over caption.
class QuickActionButton : public QVButton {
    Q_OBJECT
public:
    using IconPainter = std::function<void(QPainter&, const QRectF&, const QColor&)>;
    QuickActionButton(QString label, IconPainter icon, std::function<void()> action, QWidget* parent = nullptr);
    // A symbol image by its name.
    QuickActionButton(const char* systemName, QString label, std::function<void()> action,
                      QWidget* parent = nullptr);
    void setLabel(QString label);
    QString label() const { return label_; }
    QSize sizeHint() const override;
    // A tile never gets shorter than its icon and two caption lines: the
    // screen scrolls instead.
    QSize minimumSizeHint() const override { return QSize(0, sizeHint().height()); }

protected:
    void paintLabel(QPainter& p, const QRectF& rect, const PalomirThemeColors& theme) override;
    void keyPressEvent(QKeyEvent*) override;
    void keyReleaseEvent(QKeyEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;

private:
    QString label_;
    IconPainter icon_;
};

}  // namespace brevanto::app
