/*
 * Draws the lettered answer buttons and the button that moves on, and turns clicks and key presses
 * into calls of a callback. An option keeps the values its owner passed in; state() reduces them
 * to one case, from which the background and text colours follow. A click and the letter key both
 * end in activate(), which reports the tap but changes nothing itself, so the owner has to hand
 * the new situation back through setValues(). Measuring and painting share paddings, font and line
 * breaking, so the wrapped text fits the height asked for.
 */
#include "app/round/AnswerOptions.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

#include "app/design/Shapes.h"
#include "app/round/RoundEnvironment.h"
#include "app/round/RoundWidgets.h"

namespace brevanto::app {

namespace {
// Outer padding, side of the round badge, and space between badge and text. They take 14 + 14 + 28
// + 12 = 68 from the width, so an option 400 wide wraps its text at 332.
constexpr qreal kPad = 14, kBadge = 28, kGap = 12;
const char* const kLetters[4] = {"A", "B", "C", "D"};
const Qt::Key kKeys[4] = {Qt::Key_A, Qt::Key_B, Qt::Key_C, Qt::Key_D};

// Wraps the option text into `width` and returns its height; sizing and
// painting share it so they always agree.
qreal layOut(QTextLayout& layout, qreal width) {
    QTextOption o;
    o.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(o);
    layout.beginLayout();
    qreal y = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        // A button narrower than 68 leaves a negative text width; the lower bound of 1 keeps the
        // line width positive.
        line.setLineWidth(std::max<qreal>(width, 1));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

qreal textHeight(const QString& text, qreal width) {
    QTextLayout layout(text, rstyle::body());
    return layOut(layout, width);
}
}  // namespace

OptionButton::OptionButton(int index, QString text, std::optional<int> picked, int correctIndex, bool answered,
                           bool reveal, bool eliminated, std::function<void()> onTap, QWidget* parent)
    : QVButton(parent), index_(std::clamp(index, 0, 3)), text_(std::move(text)), picked_(picked),
      correctIndex_(correctIndex), answered_(answered), reveal_(reveal), eliminated_(eliminated),
      onTap_(std::move(onTap)) {
    QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    setAccessibleName(QString::fromLatin1(kLetters[index_]) + ": " + text_);
    connect(this, &QAbstractButton::clicked, this, &OptionButton::activate);
    // The plain letter key, with no modifier; a shortcut of this window.
    key_ = new QShortcut(QKeySequence(kKeys[index_]), this);
    // The key works wherever the focus sits in this window, so the handler checks for itself that
    // the button is shown and enabled.
    key_->setContext(Qt::WindowShortcut);
    connect(key_, &QShortcut::activated, this, [this] {
        if (isVisible() && isEnabled()) activate();
    });
    setEnabled(!answered_ && !eliminated_);
}

void OptionButton::activate() {
    if (answered_ || eliminated_) return;
    if (onTap_) onTap_();
}

void OptionButton::setValues(std::optional<int> picked, bool answered, bool reveal, bool eliminated) {
    // The same values again cause no repaint. None of them affects the size, so a change needs
    // update() but no updateGeometry().
    if (picked == picked_ && answered == answered_ && reveal == reveal_ && eliminated == eliminated_) return;
    picked_ = picked;
    answered_ = answered;
    reveal_ = reveal;
    eliminated_ = eliminated;
    setEnabled(!answered_ && !eliminated_);
    // The shortcut follows the button, so a closed option stops listening for its letter and a
    // reopened one hears it again.
    key_->setEnabled(!answered_ && !eliminated_);
    update();
}

void OptionButton::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    setAccessibleName(QString::fromLatin1(kLetters[index_]) + ": " + text_);
    // The new text may wrap into another number of lines, so the layout has to ask for the height
    // again.
    updateGeometry();
    update();
}

// The order of the tests decides, and elimination comes first. With correct index 2 and pick 0, a
// reveal makes option 2 revealedCorrect, option 0 revealedWrongPick, and options 1 and 3
// revealedOther. Without a reveal the same pick makes option 0 pickedExam and leaves the others
// open, so the right answer is not given away.
OptionButton::State OptionButton::state() const {
    if (eliminated_) return State::eliminated;
    if (reveal_ && answered_ && index_ == correctIndex_) return State::revealedCorrect;
    if (reveal_ && answered_ && picked_ && *picked_ == index_) return State::revealedWrongPick;
    if (reveal_ && answered_) return State::revealedOther;
    if (!reveal_ && answered_ && picked_ && *picked_ == index_) return State::pickedExam;
    return State::open;
}

QColor OptionButton::bgColor(const PalomirThemeColors& theme) const {
    const auto& t = theme.tokens;
    switch (state()) {
        case State::eliminated: return withOpacity(Color(t.cardBg), 0.4);
        case State::revealedCorrect: return Color(t.correctBg);
        case State::revealedWrongPick: return Color(t.wrongBg);
        case State::pickedExam: return withOpacity(Color(t.accent), 0.18);
        default: return Color(t.cardBg);
    }
}

QColor OptionButton::fgColor(const PalomirThemeColors& theme) const {
    const auto& t = theme.tokens;
    switch (state()) {
        case State::eliminated: return withOpacity(Color(t.softText), 0.4);
        case State::revealedCorrect:
        case State::revealedWrongPick: return Color(t.onState);
        default: return Color(t.text);
    }
}

QString OptionButton::badgeText() const {
    if (correctMark() || wrongMark()) return {};
    return QString::fromLatin1(kLetters[index_]);
}

int OptionButton::heightForWidth(int width) const {
    const qreal textW = width - 2 * kPad - kBadge - kGap;
    // Text lower than the badge still gets the badge's 28, so the least height is 56. Text 40 high
    // gives 40 + 28 = 68.
    return int(std::ceil(std::max(kBadge, textHeight(text_, textW)) + 2 * kPad));
}

QSize OptionButton::sizeHint() const { return QSize(400, heightForWidth(400)); }
QSize OptionButton::minimumSizeHint() const { return QSize(int(2 * kPad + kBadge + kGap + 40), int(kBadge + 2 * kPad)); }

void OptionButton::paintLabel(QPainter& p, const QRectF& rect, const PalomirThemeColors& theme) {
    const auto& t = theme.tokens;
    // Half a pixel inwards keeps the 1 pixel outline whole inside the widget and on pixel centres.
    const QPainterPath shape = continuousRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 12);
    p.fillPath(shape, bgColor(theme));
    p.setPen(QPen(Color(t.line), 1));
    p.drawPath(shape);
    const QColor fg = fgColor(theme);
    const QRectF badge(rect.left() + kPad, rect.center().y() - kBadge / 2, kBadge, kBadge);
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(fg, 0.15));
    p.drawEllipse(badge);
    if (correctMark()) {
        symbol::checkmark(p, badge.adjusted(7, 7, -7, -7), fg, 2.2);
    } else if (wrongMark()) {
        symbol::xmark(p, badge.adjusted(6, 6, -6, -6), fg, 2.2);
    } else {
        p.setFont(rstyle::callout(QFont::Bold));
        p.setPen(fg);
        p.drawText(badge, Qt::AlignCenter, badgeText());
    }
    const qreal tx = badge.right() + kGap;
    const qreal tw = rect.right() - kPad - tx;
    QTextLayout layout(text_, rstyle::body());
    // The returned height centres the text block: 40 in a rect 68 high starts 14 below the top.
    const qreal y = layOut(layout, tw);
    p.setPen(fg);
    layout.draw(&p, QPointF(tx, rect.center().y() - y / 2));
}

// ---- NextButton ----

NextButton::NextButton(std::function<void()> action, QWidget* parent) : QVButton(parent), action_(std::move(action)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(roundText("play.next"));
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (action_) action_();
    });
    // Qt reports the main Return key and the keypad's Enter as two different keys, so each gets
    // its own shortcut.
    for (auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* sc = new QShortcut(QKeySequence(key), this);
        sc->setContext(Qt::WindowShortcut);
        connect(sc, &QShortcut::activated, this, [this] {
            if (isVisible() && action_) action_();
        });
    }
}

QSize NextButton::sizeHint() const {
    const QFontMetricsF f(rstyle::headline(QFont::Bold));
    return QSize(int(f.horizontalAdvance(roundText("play.next")) + 40), int(std::ceil(f.height() + 28)));
}

void NextButton::paintLabel(QPainter& p, const QRectF& rect, const PalomirThemeColors& theme) {
    const auto& t = theme.tokens;
    p.fillPath(capsule(rect), Color(t.accent));
    p.setFont(rstyle::headline(QFont::Bold));
    p.setPen(Color(t.onAccent));
    p.drawText(rect, Qt::AlignCenter, roundText("play.next"));
}

}  // namespace brevanto::app
