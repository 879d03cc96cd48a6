/*
 * Builds a centred column of symbol, title, hint and back button, and paints the sky behind it.
 * Equal stretches above and below keep the column in the middle. The texts are fixed at
 * construction, while colours are read from the theme during painting, so a theme change shows at
 * the next repaint.
 */
#include "app/shell/MissingRecordView.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "app/design/QVFont.h"
#include "app/design/Theme.h"
#include "app/shell/L.h"
#include "app/shell/ShellText.h"
#include "app/shell/ShellWidgets.h"

namespace brevanto::app {
namespace {

// The question-mark-in-a-circle symbol, light weight, at 40 pt.
class QuestionSymbol : public QLabel {
public:
    using QLabel::QLabel;
    QSize sizeHint() const override { return QSize(54, 54); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor c = Color(palomirTheme(this).tokens.softText);
        qreal d = 46;
        // At the minimum size of 54 the circle starts at 4 and spans 46; its 2.2 px pen reaches
        // 1.1 px further out and still fits.
        QRectF r((width() - d) / 2, (height() - d) / 2, d, d);
        p.setPen(QPen(c, 2.2));
        p.drawEllipse(r);
        QFont f = font();
        f.setPointSizeF(22);
        f.setWeight(QFont::Light);
        p.setFont(f);
        p.drawText(r, Qt::AlignCenter, QStringLiteral("?"));
    }
};

}  // namespace

// The callback is copied into the click handler and may be empty, in which case the button does
// nothing.
MissingRecordView::MissingRecordView(const QString& title, const QString& hint, std::function<void()> onBack,
                                     QWidget* parent)
    : QWidget(parent) {
    setObjectName("MissingRecordView");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(14);
    layout->addStretch(1);

    symbol_ = new QuestionSymbol(this);
    symbol_->setMinimumSize(54, 54);
    layout->addWidget(symbol_, 0, Qt::AlignHCenter);

    title_ = new QLabel(title, this);
    title_->setObjectName("title");
    // Plain text keeps characters such as < in a title from being read as markup; the hint does
    // the same.
    title_->setTextFormat(Qt::PlainText);
    title_->setWordWrap(true);
    title_->setAlignment(Qt::AlignCenter);
    title_->setFont(QVTextStyle::headline());
    layout->addWidget(title_);

    hint_ = new QLabel(hint, this);
    hint_->setObjectName("hint");
    hint_->setTextFormat(Qt::PlainText);
    hint_->setWordWrap(true);
    hint_->setAlignment(Qt::AlignCenter);
    QFont sub = QVTextStyle::body();
    sub.setPointSizeF(sub.pointSizeF() * 0.92);
    hint_->setFont(sub);
    layout->addWidget(hint_);

    layout->addSpacing(4);
    // The language is read once here, so a view already open keeps its button text when the
    // language changes.
    auto* back = makeAccentTextButton(uiText(L::lang(), "common.back"), this);
    back->setObjectName("backButton");
    connect(back, &QAbstractButton::clicked, this, [onBack] {
        if (onBack) onBack();
    });
    layout->addWidget(back, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}

void MissingRecordView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintSky(p, rect(), this);
    const ThemeTokens& t = palomirTheme(this).tokens;
    for (auto [label, token] : {std::pair{title_, t.text}, std::pair{hint_, t.softText}}) {
        QPalette pal = label->palette();
        // The palette is set only on a difference, since setting it repaints the label and can
        // lead straight back into this paintEvent.
        if (pal.color(QPalette::WindowText) != Color(token)) {
            pal.setColor(QPalette::WindowText, Color(token));
            label->setPalette(pal);
        }
    }
}

}  // namespace brevanto::app
