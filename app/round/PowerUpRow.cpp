/*
 * Builds a row of two equally stretched buttons, one per power-up, each painting its label on the
 * left and its remaining count on the right. The row decides nothing about the round: the caller
 * pushes counts and flags through setValues, which turns them into a count and an enabled flag per
 * button. A click goes back to the caller through onUse with the matching kind, and the buttons
 * change only when setValues runs again.
 */
#include "app/round/PowerUpRow.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

#include "app/design/Shapes.h"
#include "app/round/RoundWidgets.h"

namespace brevanto::app {

namespace {

class PowerUpButton : public QVButton {
public:
    PowerUpButton(QString label, QWidget* parent) : QVButton(parent), label_(std::move(label)) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    void set(int count, bool enabled) {
        // Unchanged values skip the repaint. count_ starts at -1, so a first call with a count of
        // 0 or more gets through and sets the accessible name.
        if (count == count_ && enabled == isEnabled()) return;
        count_ = count;
        setEnabled(enabled);
        setAccessibleName(label_ + " " + countText());
        update();
    }
    QString countText() const { return QString::fromUtf8("\u00D7") + QString::number(count_); }
    QSize sizeHint() const override {
        const QFontMetricsF a(rstyle::callout(QFont::DemiBold)), b(rstyle::caption());
        // 28 and 20 are the insets of paintLabel (14 left and right, 10 top and bottom) and 12
        // keeps label and count apart; change them together.
        return QSize(int(28 + a.horizontalAdvance(label_) + 12 + b.horizontalAdvance(countText())),
                     int(std::ceil(std::max(a.height(), b.height()) + 20)));
    }

protected:
    void paintLabel(QPainter& p, const QRectF& rect, const PalomirThemeColors& theme) override {
        const auto& t = theme.tokens;
        const qreal k = isEnabled() ? 1.0 : 0.4;
        const QPainterPath shape = continuousRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 12);
        p.fillPath(shape, withOpacity(Color(t.cardBg), k));
        p.setPen(QPen(withOpacity(Color(t.lineHi), k), 1));
        p.drawPath(shape);
        const QRectF in = rect.adjusted(14, 10, -14, -10);
        p.setFont(rstyle::callout(QFont::DemiBold));
        p.setPen(withOpacity(Color(t.text), k));
        p.drawText(in, Qt::AlignLeft | Qt::AlignVCenter, label_);
        p.setFont(rstyle::caption());
        p.setPen(withOpacity(Color(t.softText), k));
        p.drawText(in, Qt::AlignRight | Qt::AlignVCenter, countText());
    }

private:
    QString label_;
    int count_ = -1;
};

}  // namespace

PowerUpRow::PowerUpRow(int fiftyAvail, int doubleXpAvail, bool doubleXpArmed, bool eliminatedEmpty,
                       std::function<void(Kind)> onUse, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    fifty_ = new PowerUpButton(QStringLiteral("50/50"), this);
    doubleXp_ = new PowerUpButton(QString::fromUtf8("\u00D72 h"), this);
    row->addWidget(fifty_, 1);
    row->addWidget(doubleXp_, 1);
    // A disabled button takes no clicks; the check guards the shortcut path too.
    connect(fifty_, &QAbstractButton::clicked, this, [this, onUse] {
        if (fifty_->isEnabled() && onUse) onUse(Kind::FIFTY);
    });
    connect(doubleXp_, &QAbstractButton::clicked, this, [this, onUse] {
        if (doubleXp_->isEnabled() && onUse) onUse(Kind::DOUBLE_XP);
    });
    setValues(fiftyAvail, doubleXpAvail, doubleXpArmed, eliminatedEmpty);
}

void PowerUpRow::setValues(int fiftyAvail, int doubleXpAvail, bool doubleXpArmed, bool eliminatedEmpty) {
    // Fifty-fifty needs a charge and a question with nothing eliminated yet: with 2 left after a
    // use here, the button shows ×2 but dimmed.
    static_cast<PowerUpButton*>(fifty_)->set(fiftyAvail, fiftyAvail > 0 && eliminatedEmpty);
    static_cast<PowerUpButton*>(doubleXp_)->set(doubleXpAvail, doubleXpAvail >= 1 && !doubleXpArmed);
}

}  // namespace brevanto::app
