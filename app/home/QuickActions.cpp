/*
 * Draws a tile with an icon above a caption of one or two lines, and runs a callback when it is
 * clicked. The caption is first broken at a word gap, then the first type step whose lines fit the
 * tile's width is used for both lines. Measuring and painting share the same split and the same
 * upper-casing, so a change to one has to be made in the other. The tile's height is reserved for
 * two lines at the first step, whatever the caption.
 */
#include "app/home/QuickActions.h"

#include <QFontMetricsF>
#include <QPainter>

#include "app/home/HomeFocus.h"

#include "app/design/QVFont.h"
#include "app/home/HomeArt.h"
#include "app/home/HomeText.h"

namespace brevanto::app {

const QuickActionLabel::Step QuickActionLabel::kSteps[5] = {
    {9, 0.18, false}, {9, 0.06, false}, {8, 0.04, false}, {7, 0, false}, {7, 0, true}};

// Tries each word gap and keeps the one whose longer half has the fewest characters. "A BB CC"
// costs 5 when cut after "A" but 4 after "BB", so it becomes "A BB" and "CC". On a tie the earlier
// gap wins. A single word or an empty text comes back as one line, unchanged.
QStringList QuickActionLabel::lines(const QString& text) {
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() < 2) return {text};
    int best = 1;
    qsizetype bestCost = -1;
    for (int k = 1; k < words.size(); ++k) {
        const qsizetype a = words.mid(0, k).join(QLatin1Char(' ')).size();
        const qsizetype b = words.mid(k).join(QLatin1Char(' ')).size();
        const qsizetype cost = std::max(a, b);
        if (bestCost < 0 || cost < bestCost) {
            bestCost = cost;
            best = k;
        }
    }
    return {words.mid(0, best).join(QLatin1Char(' ')), words.mid(best).join(QLatin1Char(' '))};
}

QFont QuickActionLabel::stufe(const Step& step) {
    return home_text::spaced(QVFont::mono(step.size, QFont::DemiBold), step.sperrung * step.size);
}

int QuickActionLabel::stepFor(const QStringList& lines, qreal width) {
    for (int i = 0; i < 4; ++i) {
        QFontMetricsF fm(stufe(kSteps[i]));
        bool fits = true;
        for (const QString& l : lines)
            if (fm.horizontalAdvance(l.toUpper()) > width) fits = false;
        if (fits) return i;
    }
    // The last step is returned unmeasured; it is the one that lets paint() shrink a line.
    return 4;
}

qreal QuickActionLabel::height(const QString& text) {
    const int n = int(lines(text).size());
    // One pixel between lines, matching the advance in paint().
    return n * QFontMetricsF(stufe(kSteps[0])).height() + (n - 1);
}

void QuickActionLabel::paint(QPainter& p, const QRectF& rect, const QString& text, const QColor& color) {
    const QStringList ls = lines(text);
    const Step& step = kSteps[stepFor(ls, rect.width())];
    QFont f = stufe(step);
    p.setPen(color);
    qreal y = rect.top();
    for (const QString& l : ls) {
        auto fit = home_text::fitLine(l.toUpper(), f, rect.width(), step.schrumpfen ? 0.6 : 1.0);
        p.setFont(fit.font);
        // Taken from the step's font, not the fitted one, so a shrunk line keeps the same pitch as
        // its neighbour.
        const qreal h = QFontMetricsF(f).height();
        p.drawText(QRectF(rect.left(), y, rect.width(), h), Qt::AlignHCenter | Qt::AlignVCenter, fit.text);
        y += h + 1;
    }
}

QuickActionButton::QuickActionButton(QString label, IconPainter icon, std::function<void()> action, QWidget* parent)
    : QVButton(parent, 0.97), label_(std::move(label)), icon_(std::move(icon)) {
    // Reached with Tab; a click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setOwnFocusRing(true);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(label_);
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        // Calling an empty std::function would throw.
        if (action) action();
    });
}

// The name is copied into the lambda, which outlives the caller's pointer.
QuickActionButton::QuickActionButton(const char* systemName, QString label, std::function<void()> action,
                                     QWidget* parent)
    : QuickActionButton(
          std::move(label),
          [name = std::string(systemName)](QPainter& p, const QRectF& r, const QColor& c) {
              HomeSymbols::paint(p, name, r, c);
          },
          std::move(action), parent) {}

void QuickActionButton::setLabel(QString label) {
    if (label == label_) return;
    label_ = std::move(label);
    setAccessibleName(label_);
    updateGeometry();
    update();
}

QSize QuickActionButton::sizeHint() const {
    // Padding, icon, gap, caption, padding; "A B" merely stands for any two-line caption.
    // paintLabel() relies on the same figures: its 26 is the icon's 22 plus the gap of 4.
    return QSize(80, int(std::ceil(12 + 22 + 4 + QuickActionLabel::height(QStringLiteral("A B")) + 12)));
}

void QuickActionButton::paintLabel(QPainter& p, const QRectF& rect, const PalomirThemeColors& theme) {
    const QRectF in = rect.adjusted(4, 12, -4, -12);
    const QColor accent = Color(theme.tokens.accentText);
    if (icon_) icon_(p, QRectF(in.center().x() - 11, in.top(), 22, 22), accent);
    QuickActionLabel::paint(p, QRectF(in.left(), in.top() + 26, in.width(), in.height() - 26), label_,
                            Color(theme.tokens.softText));
    if (keyboardFocused()) home_focus::paintRing(p, rect, 12, theme);
}

void QuickActionButton::keyPressEvent(QKeyEvent* e) {
    // The base class sees the key only when takeActivation() declines it.
    if (!home_focus::takeActivation(this, e, true)) QVButton::keyPressEvent(e);
}

void QuickActionButton::keyReleaseEvent(QKeyEvent* e) {
    if (!home_focus::takeActivation(this, e, false)) QVButton::keyReleaseEvent(e);
}

void QuickActionButton::focusInEvent(QFocusEvent* e) {
    QVButton::focusInEvent(e);
    // The ring is drawn in paintLabel(), so a focus change needs a repaint.
    update();
}

void QuickActionButton::focusOutEvent(QFocusEvent* e) {
    QVButton::focusOutEvent(e);
    update();
}

}  // namespace brevanto::app
