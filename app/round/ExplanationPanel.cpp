/*
 * Tells whether the picked answer was right and offers rows that open the explanation and the
 * comments. The panel builds its rows once, from the question and the pick, and leaves out the
 * explanation row when there is no text for it. A click on that row builds an ExplanationSheet,
 * has it presented as a dialog and then connects its close button to that dialog. The sheet splits
 * the text into paragraphs inside a scroll area, whose transparent background lets the gradient
 * painted by the sheet show through.
 */
#include "app/round/ExplanationPanel.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/design/QVPressStyle.h"
#include "app/design/QVText.h"
#include "app/design/Shapes.h"
#include "app/round/QuestionCard.h"
#include "app/round/RoundEnvironment.h"
#include "app/round/RoundWidgets.h"

namespace brevanto::app {

namespace {

// Leading and trailing white space and line breaks removed; inner ones kept.
QString trimmed(const std::string& s) { return QString::fromStdString(s).trimmed(); }

// A clickable row with a symbol at the left, text, and a chevron at the right. The symbol is a
// plain function pointer, so a lambda passed for it cannot capture anything.
class PanelRow : public QVButton {
public:
    using Symbol = void (*)(QPainter&, const QRectF&, const QColor&);
    explicit PanelRow(QString text, QWidget* parent, Symbol symbol = symbol::book)
        : QVButton(parent), text_(std::move(text)), symbol_(symbol) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAccessibleName(text_);
    }
    QSize sizeHint() const override {
        const QFontMetricsF f(rstyle::subheadline(QFont::DemiBold));
        // Painting uses 14 + 14 for the margins, 24 for the symbol column and 20 for the chevron,
        // 72 in all, so 80 leaves 8 to spare. The height holds the 16 pixel symbol even with a
        // smaller font.
        return QSize(int(f.horizontalAdvance(text_) + 80), int(std::ceil(std::max(f.height(), 16.0) + 20)));
    }

protected:
    void paintLabel(QPainter& p, const QRectF& rect, const PalomirThemeColors& theme) override {
        const auto& t = theme.tokens;
        p.fillPath(continuousRoundedRect(rect, 12), withOpacity(Color(t.accent), 0.12));
        const QColor c = Color(t.accentText);
        const QRectF in = rect.adjusted(14, 10, -14, -10);
        symbol_(p, QRectF(in.left(), in.center().y() - 8, 16, 16), c);
        p.setFont(rstyle::subheadline(QFont::DemiBold));
        p.setPen(c);
        p.drawText(in.adjusted(24, 0, -20, 0), Qt::AlignLeft | Qt::AlignVCenter, text_);
        symbol::chevronRight(p, QRectF(in.right() - 10, in.center().y() - 6, 10, 12), c, 1.8);
    }

private:
    QString text_;
    Symbol symbol_;
};

// Two overlapping speech bubbles.
void bubbles(QPainter& p, const QRectF& r, const QColor& c) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(c, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const qreal w = r.width(), h = r.height();
    // In a 16 pixel square the first bubble spans 0 to 9.92 across and 0.8 to 8.8 down, the second
    // 5.76 to 15.68 and 6.4 to 14.4, so they overlap in the middle and stay inside.
    p.drawRoundedRect(QRectF(r.left(), r.top() + h * 0.05, w * 0.62, h * 0.5), h * 0.14, h * 0.14);
    p.drawRoundedRect(QRectF(r.left() + w * 0.36, r.top() + h * 0.4, w * 0.62, h * 0.5), h * 0.14, h * 0.14);
    p.restore();
}

}  // namespace

ExplanationPanel::ExplanationPanel(palomir::trainer::domain::Question question, std::optional<int> pickedIndex,
                                   QWidget* parent)
    : QWidget(parent), question_(std::move(question)), picked_(pickedIndex) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(14, 14, 14, 14);
    col->setSpacing(10);
    headline_ = new WrapText(headline(), rstyle::headline(QFont::Bold),
                             [this](const PalomirThemeColors& t) {
                                 return Color(correct() ? t.tokens.correctBg : t.tokens.wrongBg);
                             },
                             this);
    col->addWidget(headline_);
    if (hasExplanation()) {
        explain_ = new PanelRow(roundText("play.explanationShow"), this);
        connect(explain_, &QAbstractButton::clicked, this, &ExplanationPanel::openExplanation);
        col->addWidget(explain_);
    }
    comments_ = new PanelRow(roundText("community.comments.open"), this, bubbles);
    connect(comments_, &QAbstractButton::clicked, this, &ExplanationPanel::openComments);
    col->addWidget(comments_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

// Without a pick the result is false, so headline and outline show the wrong state.
bool ExplanationPanel::correct() const { return picked_ && *picked_ == question_.correctIndex(); }
QString ExplanationPanel::headline() const { return roundText(correct() ? "play.correct" : "play.wrong"); }
// The sheet trims its text with the same helper, so an explanation of white space alone gets no
// row here.
bool ExplanationPanel::hasExplanation() const { return !trimmed(question_.explanation()).isEmpty(); }

void ExplanationPanel::openExplanation() {
    // sheet_ is a QPointer and turns null once the dialog is deleted; until then another click
    // opens no second sheet.
    if (sheet_) return;
    QPointer<QDialog>* slot = &sheet_;
    // The dismiss callback stays empty because the dialog does not exist yet; the close button is
    // connected to it further down.
    auto* content = new ExplanationSheet(question_.explanation(), {});
    sheet_ = presentRoundSheet(this, content, 560, 600);
    // The indicator takes the colours of the theme the sheet now has.
    if (auto* scroll = content->findChild<QScrollArea*>()) slimScrollIndicator(scroll, palomirTheme(this));
    sheet_->setWindowTitle(roundText("play.explanationTitle"));
    // The handler keeps its own guarded pointer instead of using the panel, so it does not depend
    // on the panel still being there.
    QPointer<QDialog> d = sheet_;
    connect(content->closeButton(), &QAbstractButton::clicked, content, [d] {
        if (d) d->close();
    });
    (void)slot;
}

void ExplanationPanel::openComments() {
    // While a comments sheet is held, another click does nothing.
    if (commentsSheet_) return;
    commentsSheet_ = RoundEnvironment::openComments(this, question_.id());
}

void ExplanationPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& t = palomirTheme(this).tokens;
    const QPainterPath shape = continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18);
    p.fillPath(shape, Color(t.cardBg));
    p.setPen(QPen(Color(correct() ? t.correctBg : t.wrongBg), 1));
    p.drawPath(shape);
}

// ---- sheet ----

ExplanationSheet::ExplanationSheet(std::string explanation, std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent), shown_(trimmed(explanation)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // Title bar: title and the close action.
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(20, 12, 16, 8);
    bar->addWidget(new QVText(roundText("play.explanationTitle"), rstyle::headline(QFont::Bold), role::text, this));
    bar->addStretch(1);
    auto* close = new QPushButton(roundText("common.close"), this);
    close->setFlat(true);
    close->setCursor(Qt::PointingHandCursor);
    QPalette pal = close->palette();
    pal.setColor(QPalette::ButtonText, Color(palomirTheme(this).tokens.accentText));
    close->setPalette(pal);
    close_ = close;
    connect(close, &QPushButton::clicked, this, [dismiss] {
        if (dismiss) dismiss();
    });
    bar->addWidget(close);
    outer->addLayout(bar);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // Viewport and body must not fill their background, or they would cover the gradient that
    // paintEvent() draws behind them.
    scroll->viewport()->setAutoFillBackground(false);
    slimScrollIndicator(scroll, palomirTheme(parent ? parent : this));
    auto* body = new QWidget;
    body->setAutoFillBackground(false);
    auto* col = new QVBoxLayout(body);
    if (!shown_.isEmpty()) {
        col->setContentsMargins(20, 20, 20, 20);
        col->setSpacing(16);
        auto* text = new QWidget(body);
        auto* paras = new QVBoxLayout(text);
        paras->setContentsMargins(0, 0, 0, 0);
        // One line height between paragraphs looks like the blank line that separated them in the
        // text.
        paras->setSpacing(QFontMetrics(rstyle::body()).lineSpacing());
        for (QString para : paragraphs(shown_)) {
            // The text layout breaks lines only at line separators.
            para.replace(QLatin1Char('\n'), QChar::LineSeparator);
            auto* w = new WrapText(para, rstyle::body(), role::text, text);
            paras->addWidget(w);
            paragraphWidgets_ << w;
        }
        col->addWidget(text);
        col->addWidget(new WrapText(roundText("play.explanationDisclaimer"), rstyle::caption2(), role::softText, body));
    } else {
        col->setContentsMargins(24, 60, 24, 0);
        col->setSpacing(14);
        // A button serves as a plain picture here, so it is disabled to take no clicks. The 40
        // pixel book sits centred in 48.
        auto* icon = new SymbolButton(
            [](QPainter& p, const QRectF& r, const PalomirThemeColors& t) {
                symbol::book(p, QRectF(r.center() - QPointF(20, 20), QSizeF(40, 40)),
                             withOpacity(Color(t.tokens.softText), 0.6));
            },
            QSize(48, 48), body);
        icon->setEnabled(false);
        col->addWidget(icon, 0, Qt::AlignHCenter);
        auto* empty = new WrapText(roundText("play.explanationEmpty"), rstyle::subheadline(), role::softText, body);
        empty->setAlignment(Qt::AlignHCenter);
        col->addWidget(empty);
    }
    // Takes up the spare height, so short content stays at the top.
    col->addStretch(1);
    scroll->setWidget(body);
    body->setAutoFillBackground(false);  // setWidget turns it on
    outer->addWidget(scroll, 1);
}

// Splits at blank lines, also those holding only spaces, tabs or carriage returns; a single line
// break stays inside its paragraph. The closing white space of the pattern swallows further blank
// lines and the indent of the next paragraph. "a\nb\n\n\n  c" gives "a\nb" and "c". With
// "A\r\n\r\nB" the first part is "A\r", which is why carriage returns are removed afterwards.
QStringList ExplanationSheet::paragraphs(const QString& shown) {
    QStringList out;
    static const QRegularExpression blank(QStringLiteral("\\n[ \\t\\r]*\\n\\s*"));
    for (const QString& part : shown.split(blank, Qt::SkipEmptyParts)) {
        QString p = part;
        p.remove(QLatin1Char('\r'));
        // Trailing blanks of a line are no content.
        while (!p.isEmpty() && p.back().isSpace()) p.chop(1);
        if (!p.isEmpty()) out << p;
    }
    return out;
}

void ExplanationSheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const auto sky = palomirTheme(this).sky();
    if (sky.isEmpty()) {
        p.fillRect(rect(), Color(palomirTheme(this).tokens.cardBg));
        return;
    }
    QLinearGradient g(0, 0, 0, height());
    // Spreads the colours evenly from top to bottom: three of them land at 0, 0.5 and 1. A single
    // colour goes to 0, since size minus one would divide by zero.
    for (int i = 0; i < sky.size(); ++i) g.setColorAt(sky.size() == 1 ? 0 : qreal(i) / (sky.size() - 1), sky[i]);
    p.fillRect(rect(), g);
}

}  // namespace brevanto::app
