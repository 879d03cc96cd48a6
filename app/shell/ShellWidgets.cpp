/*
 * Draws the sky background, builds the accent text button and joins both in a page with a centred
 * title. The page stores no colours: paintEvent() reads the theme each time and hands the text
 * colour to the label, so a palette change needs only a repaint. addBackButton() relies on the
 * layout that the constructor set up.
 */
#include "app/shell/ShellWidgets.h"

#include <QEvent>
#include <QFontDatabase>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

#include "app/design/QVFont.h"
#include "app/design/QVPressStyle.h"
#include "app/design/Theme.h"
#include "app/shell/MacStandIns.h"

namespace brevanto::app {

void paintSky(QPainter& p, const QRectF& rect, const QWidget* themed) {
    const PalomirThemeColors& theme = palomirTheme(themed);
    QList<QColor> sky = theme.sky();
    if (sky.isEmpty()) {
        p.fillRect(rect, Color(theme.tokens.panel2));
        return;
    }
    QLinearGradient g(rect.topLeft(), rect.bottomLeft());
    // A single colour is doubled so that the divisor size() - 1 below is not zero. Three colours
    // get their stops at 0, 0.5 and 1.
    if (sky.size() == 1) sky.append(sky.front());
    for (qsizetype i = 0; i < sky.size(); ++i) g.setColorAt(qreal(i) / qreal(sky.size() - 1), sky[i]);
    p.fillRect(rect, g);
}

QAbstractButton* makeAccentTextButton(const QString& text, QWidget* parent) {
    auto* button = new QVButton(parent, 0.97);
    button->setText(text);
    button->setCursor(Qt::PointingHandCursor);
    QFont f = QVTextStyle::headline(QFont::DemiBold);
    f.setPointSizeF(f.pointSizeF() * 0.92);
    button->setFont(f);
    button->setLabelPainter([button](QPainter& p, const QRectF& r, const PalomirThemeColors& theme) {
        p.setPen(Color(theme.tokens.accentText));
        p.setFont(button->font());
        p.drawText(r, Qt::AlignCenter, button->text());
    });
    QFontMetrics fm(f);
    // Measured once, from the text given here, while the painter above reads text and font from
    // the button at each paint. A longer text set later needs a new minimum size.
    button->setMinimumSize(fm.horizontalAdvance(text) + 16, fm.height() + 10);
    return button;
}

PlaceholderPage::PlaceholderPage(const QString& title, QWidget* parent) : QWidget(parent), title_(title) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(14);
    layout->addStretch(1);
    label_ = new QLabel(title, this);
    label_->setObjectName("placeholderTitle");
    label_->setTextFormat(Qt::PlainText);
    label_->setAlignment(Qt::AlignCenter);
    label_->setWordWrap(true);
    label_->setFont(QVFont::display(30));
    layout->addWidget(label_);
    layout->addStretch(1);
}

void PlaceholderPage::addBackButton(const QString& label, std::function<void()> onAction) {
    auto* button = makeAccentTextButton(label, this);
    button->setObjectName("backButton");
    connect(button, &QAbstractButton::clicked, this, [onAction] { onAction(); });
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    // The last layout item is the closing stretch, so the button goes in just before it: with
    // stretch, title and stretch the count is 3 and the index 2.
    layout->insertWidget(layout->count() - 1, button, 0, Qt::AlignHCenter);
    qvBackButton(button);
}

void PlaceholderPage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintSky(p, rect(), this);
    QPalette pal = label_->palette();
    QColor text = Color(palomirTheme(this).tokens.text);
    // Setting the palette makes the label repaint, and with it the page behind it. Without this
    // test each paint could ask for the next one.
    if (pal.color(QPalette::WindowText) != text) {
        pal.setColor(QPalette::WindowText, text);
        label_->setPalette(pal);
    }
}

void PlaceholderPage::changeEvent(QEvent* e) {
    if (e->type() == QEvent::PaletteChange) update();
    QWidget::changeEvent(e);
}

}  // namespace brevanto::app
