#pragma once

#include <QIcon>
#include <QSizeF>

#include "app/design/QVPressStyle.h"

namespace brevanto::app {

// The label look of primary buttons: bold headline text in onAccent on an accent capsule, 22 pt
// sideways and 14 pt vertical margin, accent shadow at 0.25 (blur 10, 4 down).
struct QVAccentPill {
    static constexpr qreal kPadH = 22;
    static constexpr qreal kPadV = 14;
    static QFont font();
    static QSizeF pillSize(const QSizeF& contentSize) { return contentSize + QSizeF(2 * kPadH, 2 * kPadV); }
    // Room around the capsule for its shadow.
    static QMarginsF shadowMargins() { return QMarginsF(10, 6, 10, 14); }
    // Capsule and shadow; the caller draws the content inside, inset by the margins.
    static void paintBackground(QPainter& p, const QRectF& pill, const PalomirThemeColors& theme);
};

// A primary button: press style around an accent pill. The label is a text, optionally with a
// leading icon, a trailing icon pushed to the far end, or a spinner while busy.
class QVAccentPillButton : public QVButton {
    Q_OBJECT
public:
    explicit QVAccentPillButton(const QString& text, QWidget* parent = nullptr);

    void setLeadingIcon(const QIcon& icon);
    void setTrailingIcon(const QIcon& icon);
    void setBusy(bool busy);
    bool busy() const { return busy_; }
    // Stretch the label to the full width offered.
    void setFullWidth(bool fullWidth);

    QSizeF contentSize() const;
    QRectF pillRect() const;  // where the capsule is drawn

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintLabel(QPainter& p, const QRectF& rect, const PalomirThemeColors& theme) override;

private:
    QIcon leading_, trailing_;
    bool busy_ = false;
    bool fullWidth_ = false;
    int spinnerStep_ = 0;
    QTimer spinner_;
};

}  // namespace brevanto::app
