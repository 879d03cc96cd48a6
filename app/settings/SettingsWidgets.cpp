/*
 * Draws the controls of the settings screen by hand from the theme's colour tokens, and lays them
 * out in wrapping rows and grids. Colours are looked up at paint time, so the widgets hold no
 * theme of their own. Input goes one way: a click reports a key or a wanted value through a signal
 * or callback, and the control looks different only once its owner calls the setter. Chips and
 * grids work out size and painting from the same helpers, so a change to padding, wrapping or
 * scaling in one place must stay in step with the others.
 */
#include "app/settings/SettingsWidgets.h"

#include "app/design/FocusRing.h"

#include <QEvent>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/design/QVWrapText.h"
#include "app/design/Shapes.h"
#include "app/settings/FlagPainter.h"

namespace brevanto::app::settingsui {

namespace {
// setPixelSize takes whole pixels, so a fractional size is rounded to the nearest one.
QFont sys(qreal px, QFont::Weight w) {
    QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    f.setPixelSize(int(std::lround(px)));
    f.setWeight(w);
    return f;
}

// Lines of `text` broken to `width` with `font`; at most `limit` (0: no limit).
QStringList wrapLines(const QString& text, const QFont& font, qreal width, int limit) {
    // The text layout is used only for measuring: it finds the break positions, and callers draw
    // the returned strings themselves.
    QStringList out;
    QTextLayout layout(text, font);
    QTextOption opt;
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(opt);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        // A very narrow button can leave zero or negative room for its text. One pixel is the
        // floor, and since the wrap mode may break anywhere, each pass still takes some text and
        // the loop ends.
        line.setLineWidth(std::max<qreal>(1, width));
        out << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    // The last permitted line is joined with everything after it and then elided, so the cut is
    // visible. With limit 2 and lines A, B, C, D the result is A and the elided form of "B C D".
    if (limit > 0 && out.size() > limit) {
        QStringList cut = out.mid(0, limit);
        QString rest = out.mid(limit - 1).join(QLatin1Char(' '));
        cut[limit - 1] = QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width);
        return cut;
    }
    return out;
}
}  // namespace

QFont title3(QFont::Weight w) { return sys(15, w); }
QFont headline(QFont::Weight w) { return sys(13, w); }
QFont callout(QFont::Weight w) { return sys(12, w); }
QFont subheadline(QFont::Weight w) { return sys(11, w); }
QFont caption(QFont::Weight w) { return sys(10, w); }
QFont caption2(QFont::Weight w) { return sys(10, w); }

// Takes the theme and returns a colour, the form in which the text widgets here hold their colour,
// so it is evaluated anew for the theme in use.
QColor lineHi(const PalomirThemeColors& t) { return Color(t.tokens.lineHi); }

// ---------------------------------------------------------------- ThemedLabel

ThemedLabel::ThemedLabel(const QString& text, const QFont& font, ColorRole color, QWidget* parent)
    : QLabel(parent), color_(std::move(color)) {
    // QLabel would otherwise guess the format and could measure a text with tags as rich text,
    // while paintEvent draws the raw characters.
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setFont(font);
    setText(text);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
}

void ThemedLabel::setBoxed(bool boxed) {
    if (boxed_ == boxed) return;
    boxed_ = boxed;
    // The margin is part of QLabel's own size calculation, so the height it asks for includes the
    // room around the text. paintEvent insets the text by the same margin.
    setMargin(boxed ? 9 : 0);
    update();
}

void ThemedLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (boxed_) {
        p.setRenderHint(QPainter::Antialiasing);
        const auto& t = palomirTheme(this).tokens;
        // A one pixel pen is centred on its path, so the half pixel inset keeps the whole border
        // inside the widget. contentsRect() does not take off the label's margin, so the box fills
        // the widget and only the text moves in.
        const QPainterPath box = continuousRoundedRect(QRectF(contentsRect()).adjusted(0.5, 0.5, -0.5, -0.5), 10);
        p.fillPath(box, Color(t.cardBg));
        p.setPen(QPen(Color(t.line), 1));
        p.drawPath(box);
    }
    if (text().isEmpty()) return;
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font());
    p.setPen(shownColor());
    // As in the design kit's text views: the paragraph takes its direction
    // from its text (Arabic runs right to left) and the alignment stays. The
    // wrap is the label's own, so the height it asked for fits.
    QTextOption o = QVWrapText::paragraphOption(alignment());
    o.setWrapMode(wordWrap() ? QTextOption::WordWrap : QTextOption::NoWrap);
    const int m = margin();
    p.drawText(QRectF(contentsRect().adjusted(m, m, -m, -m)), text(), o);
}

// ---------------------------------------------------------------- ChipButton

ChipButton::Look optionChipLook(int lineLimit) {
    ChipButton::Look l;
    l.font = callout(QFont::Medium);
    l.selectedFont = callout(QFont::Bold);
    l.padH = 12;
    l.padV = 9;
    l.minContentHeight = 22;
    l.lineLimit = lineLimit;
    // A chip held to one line may shrink its 12 px text to 9 px. One that can wrap has other room
    // to use and stops at 0.85, which is 10 px after rounding down.
    l.minScale = lineLimit == 1 ? 0.75 : 0.85;
    // Lets the chip stretch with its grid cell, and lets minimumSizeHint() go below the width of
    // the text.
    l.fillWidth = true;
    return l;
}

ChipButton::Look modeChipLook(qreal padH, qreal padV, bool shrink) {
    ChipButton::Look l;
    l.font = caption(QFont::Bold);
    // Both states share one font, so selecting a chip does not change its width or push its
    // neighbours.
    l.selectedFont = l.font;
    l.padH = padH;
    l.padV = padV;
    l.minScale = shrink ? 0.7 : 1;
    l.fillWhenUnselected = true;
    return l;
}

ChipButton::Look linkChipLook() {
    ChipButton::Look l;
    l.font = caption(QFont::Medium);
    l.selectedFont = l.font;
    l.padH = 14;
    l.padV = 9;
    return l;
}

ChipButton::ChipButton(const QString& label, Look look, QWidget* parent) : QVButton(parent), look_(std::move(look)) {
    setText(label);
    // Only the width can stretch. The look has to be in place before this point, as it decides the
    // policy.
    setSizePolicy(look_.fillWidth ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

void ChipButton::setLabel(const QString& label) {
    if (label == text()) return;
    setText(label);
    updateGeometry();
    update();
}

void ChipButton::setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    // The selected font may be bolder and so wider, hence a new size as well as a repaint.
    updateGeometry();
    update();
}

void ChipButton::setFlagCode(const std::string& code) {
    // A flag code changes both the text that is shown and the room beside it, so the size has to
    // be worked out again.
    flagCode_ = code;
    updateGeometry();
    update();
}

void ChipButton::setDimmed(bool dimmed) {
    if (dimmed_ == dimmed) return;
    // Affects the painting only: a dimmed chip stays enabled and still reports clicks.
    dimmed_ = dimmed;
    update();
}

QString ChipButton::shownText() const {
    // With a flag code set, whatever stands before the first double space is replaced by the drawn
    // flag: "XX  Deutsch" shows as "Deutsch". Without a double space the whole text is shown.
    // text() itself keeps the full label.
    if (flagCode_.empty()) return text();
    const int at = text().indexOf(QStringLiteral("  "));
    return at < 0 ? text() : text().mid(at + 2);
}

// The 18 px flag and a 7 px gap. paintLabel draws the flag 18 px wide, so the two numbers must
// change together.
qreal ChipButton::flagRoom() const { return flagCode_.empty() ? 0 : 18 + 7; }

int ChipButton::linesFor(qreal textWidth, const QFont& f) const {
    if (look_.lineLimit <= 1) return 1;
    return int(std::max<qsizetype>(1, wrapLines(shownText(), f, textWidth, look_.lineLimit).size()));
}

QSize ChipButton::sizeHint() const {
    // The hint is for unwrapped text on a single line; heightForWidth() deals with wrapping. With
    // the option look, a font lower than 22 px gives 22 + 2 * 9 = 40 px, unless minHeight asks for
    // more.
    const QFontMetricsF fm(fontNow());
    const qreal w = fm.horizontalAdvance(shownText()) + flagRoom() + 2 * look_.padH + 2;
    const qreal h = std::max(fm.height(), look_.minContentHeight) + 2 * look_.padV;
    return QSize(int(std::ceil(w)), int(std::ceil(std::max(h, look_.minHeight))));
}

QSize ChipButton::minimumSizeHint() const {
    // A filling chip accepts far less than its text needs, 2 * 12 + 8 = 32 px with the option
    // look, because labelScale() and eliding make the text fit.
    if (look_.fillWidth) return QSize(int(2 * look_.padH + 8), sizeHint().height());
    return sizeHint();
}

int ChipButton::heightForWidth(int w) const {
    const QFontMetricsF fm(fontNow());
    // Lines are counted at full font size and capped at the line limit. A label that paintLabel
    // later shrinks therefore fits in the height reserved here.
    const int lines = linesFor(w - 2 * look_.padH - flagRoom(), fontNow());
    const qreal h = std::max(fm.height() * lines, look_.minContentHeight) + 2 * look_.padV;
    return int(std::ceil(std::max(h, look_.minHeight)));
}

qreal ChipButton::labelScale(qreal width) const {
    const qreal avail = width - 2 * look_.padH - flagRoom();
    const QFontMetricsF fm(fontNow());
    if (look_.lineLimit > 1) {
        // Limit 0 returns the true number of lines; with the real limit the surplus would be cut
        // off and never noticed.
        const auto lines = wrapLines(shownText(), fontNow(), avail, 0);
        if (lines.size() <= look_.lineLimit) return 1;
        // Shrink until it fits the line limit, but not below the minimum.
        for (qreal s = 0.98; s >= look_.minScale; s -= 0.02) {
            QFont f = fontNow();
            // Rounded down exactly as in paintLabel, so the size tested is the size drawn. Fonts
            // have whole pixel sizes: 12 px at 0.98 is already 11 px, and several steps of the
            // loop can test the same font.
            f.setPixelSize(std::max(1, int(std::floor(fontNow().pixelSize() * s))));
            if (wrapLines(shownText(), f, avail, 0).size() <= look_.lineLimit) return s;
        }
        // The text may still be too long at this scale; paintLabel then elides the last line.
        return look_.minScale;
    }
    const qreal natural = fm.horizontalAdvance(shownText());
    // Empty text has no width, and leaving here also avoids dividing by it.
    if (natural <= avail || natural <= 0) return 1;
    // With 80 px free, a text 100 px wide gets 0.8, so a 12 px font becomes 9 px. A text 120 px
    // wide would need 0.67; with a minimum of 0.75 it stays there and is elided.
    return std::max(look_.minScale, avail / natural);
}

void ChipButton::paintLabel(QPainter& p, const QRectF& rect, const PalomirThemeColors& theme) {
    const auto& t = theme.tokens;
    p.setRenderHint(QPainter::Antialiasing);
    // Multiplied rather than set, so an opacity already on the painter is kept.
    if (dimmed_) p.setOpacity(p.opacity() * 0.6);
    const QPainterPath shape = capsule(rect.adjusted(0.5, 0.5, -0.5, -0.5));
    if (selected_) p.fillPath(shape, Color(t.accent));
    else if (look_.fillWhenUnselected) p.fillPath(shape, Color(t.cardBg));
    if (!selected_ && look_.borderWhenUnselected) {
        p.setPen(QPen(look_.borderLine ? Color(t.line) : Color(t.lineHi), 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(shape);
    }
    // The scale must be known before wrapping, since the line breaks below depend on the reduced
    // font.
    const qreal scale = labelScale(rect.width());
    QFont f = fontNow();
    if (scale < 1) f.setPixelSize(std::max(1, int(std::floor(f.pixelSize() * scale))));
    p.setFont(f);
    p.setPen(selected_ ? Color(t.onAccent) : Color(t.text));
    QRectF inner = rect.adjusted(look_.padH, look_.padV, -look_.padH, -look_.padV);
    const QStringList lines = wrapLines(shownText(), f, inner.width() - flagRoom(), look_.lineLimit);
    const QFontMetricsF fm(f);
    if (!flagCode_.empty()) {
        // Flag and name centred together.
        const qreal textW = std::min(inner.width() - flagRoom(), lines.isEmpty() ? 0.0 : fm.horizontalAdvance(lines.front()));
        const qreal x = inner.center().x() - (flagRoom() + textW) / 2;
        paintLanguageFlag(p, QRectF(x, rect.center().y() - 6, 18, 12), flagCode_);
        // The flag was drawn with the same painter, so font and pen are set again rather than
        // relying on what it left behind.
        p.setFont(f);
        p.setPen(selected_ ? Color(t.onAccent) : Color(t.text));
        // The spare pixel keeps a text of exactly this width from being elided through rounding.
        inner = QRectF(x + flagRoom(), inner.top(), textW + 1, inner.height());
    }
    // The block of lines is centred on the whole chip, so one line and several lines both sit in
    // the middle.
    const qreal total = fm.height() * lines.size();
    qreal y = rect.center().y() - total / 2;
    for (const QString& line : lines) {
        // Half a pixel of tolerance absorbs rounding between wrapping and measuring; without it a
        // fitting line could end in an ellipsis.
        const QString shown = fm.horizontalAdvance(line) > inner.width() + 0.5
                                  ? fm.elidedText(line, Qt::ElideRight, inner.width())
                                  : line;
        p.drawText(QRectF(inner.left(), y, inner.width(), fm.height()), Qt::AlignCenter, shown);
        y += fm.height();
    }
}

// ---------------------------------------------------------------- ToggleSwitch

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setProperty("ownFocusRing", true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // A click does not move the switch. It only announces the opposite of the current value, and
    // the owner calls setValue() once the change holds, so a refused change leaves the switch as
    // it was.
    connect(this, &QAbstractButton::clicked, this, [this] { emit wanted(!on_); });
}

void ToggleSwitch::setValue(bool on) {
    // Emits nothing, so an owner can bring the switch in line with the settings without setting
    // off another change.
    if (on_ == on) return;
    on_ = on;
    update();
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    const auto& t = palomirTheme(this).tokens;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn before the opacity is lowered, so the ring keeps its full strength.
    if (hasFocus() && keyboardFocus_)
        QVButton::paintFocusRing(p, QRectF(rect()), height() / 2.0, Color(t.accentText));
    if (!isEnabled()) p.setOpacity(0.5);
    // The 4 px border around the track leaves space for the focus ring.
    const QRectF track = QRectF(rect()).adjusted(4, 4, -4, -4);
    p.fillPath(capsule(track), on_ ? Color(t.accent) : Color(t.line));
    // The knob keeps 2 px from the track on each side. In a widget of 40 by 32 the track runs from
    // 4 to 36 and the knob is 20 wide, so it starts at 6 when off and at 14 when on.
    const qreal d = track.height() - 4;
    const qreal x = on_ ? track.right() - 2 - d : track.left() + 2;
    p.setPen(Qt::NoPen);
    // A faint shadow, drawn first and 0.6 px lower, so that only its lower edge shows under the
    // white knob.
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawEllipse(QRectF(x, track.top() + 2.6, d, d));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(x, track.top() + 2, d, d));
}

void ToggleSwitch::focusInEvent(QFocusEvent* e) {
    // How the focus arrived is known only from this event, so it is stored for the later repaints.
    keyboardFocus_ = FocusRing::fromKeyboard(e);
    update();
    QAbstractButton::focusInEvent(e);
}

void ToggleSwitch::focusOutEvent(QFocusEvent* e) {
    keyboardFocus_ = false;
    update();
    QAbstractButton::focusOutEvent(e);
}

// ---------------------------------------------------------------- ToggleRow

ToggleRow::ToggleRow(std::function<void(bool)> onChange, int gap, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(gap);
    title_ = new ThemedLabel({}, subheadline(QFont::Medium), role::text, this);
    hint_ = new ThemedLabel({}, caption(), role::softText, this);
    texts->addWidget(title_);
    texts->addWidget(hint_);
    // The texts take all the spare width, which keeps the switch at the far edge.
    row->addLayout(texts, 1);
    switch_ = new ToggleSwitch(this);
    row->addWidget(switch_, 0, Qt::AlignVCenter);
    // The row passes the wanted value on and leaves the switch alone; whoever handles it has to
    // set the new value. An empty callback is allowed, and the click then has no effect.
    connect(switch_, &ToggleSwitch::wanted, this, [onChange = std::move(onChange)](bool on) {
        if (onChange) onChange(on);
    });
}

void ToggleRow::setTexts(const QString& title, const QString& hint) {
    title_->setText(title);
    hint_->setText(hint);
    // A hidden label also drops out of the layout, so a row without a hint keeps no gap below its
    // title.
    hint_->setVisible(!hint.isEmpty());
}

// ---------------------------------------------------------------- FlowLayout

FlowLayout::FlowLayout(qreal spacing, QWidget* parent) : QLayout(parent), spacing_(spacing) {
    // arrange() works on the bare rectangle and does not take margins into account, so they are
    // zero.
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items and deletes them here. The widgets inside them belong to their parent
// widget and are not deleted with the items.
FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.append(item); }

// Qt's layout code and the destructor call takeAt(0) until it returns null, so an index out of
// range must not fail.
QLayoutItem* FlowLayout::takeAt(int i) { return i >= 0 && i < items_.size() ? items_.takeAt(i) : nullptr; }

// The preferred size is a single row. Widths 50 and 30 with spacing 8 add up to 96, less the
// trailing gap 88. With no items the sum is negative and is raised to 0.
QSize FlowLayout::sizeHint() const {
    int w = 0, h = 0;
    for (auto* it : items_) {
        if (it->isEmpty()) continue;
        w += it->sizeHint().width() + int(spacing_);
        h = std::max(h, it->sizeHint().height());
    }
    return QSize(std::max(0, w - int(spacing_)), h);
}

QSize FlowLayout::minimumSize() const {
    QSize s;
    // The row can wrap down to one item per line, so the largest single item sets the minimum.
    for (auto* it : items_) s = s.expandedTo(it->minimumSize());
    return s;
}

void FlowLayout::setGeometry(const QRect& r) {
    QLayout::setGeometry(r);
    arrange(r, true);
}

// Measuring and placing share this one pass, so the reported height always matches the real
// arrangement. With apply false nothing is moved.
int FlowLayout::arrange(const QRect& r, bool apply) const {
    qreal x = r.x(), y = r.y(), rowH = 0;
    bool first = true;
    for (auto* it : items_) {
        if (it->isEmpty()) continue;
        const QSize s = it->sizeHint();
        // QRect::right() is the last pixel inside, so one is added to get the edge. In a width of
        // 100, items of 50 and 42 with spacing 8 end exactly at 100 and share a row; 43 would
        // wrap. The first item never wraps, or one that is too wide would leave an empty row above
        // it.
        if (!first && x + s.width() > r.right() + 1) {
            x = r.x();
            y += rowH + spacing_;
            rowH = 0;
        }
        if (apply) it->setGeometry(QRect(QPoint(int(x), int(y)), s));
        x += s.width() + spacing_;
        rowH = std::max<qreal>(rowH, s.height());
        first = false;
    }
    return int(std::ceil(y + rowH - r.y()));
}

// ---------------------------------------------------------------- AdaptiveGrid

AdaptiveGrid::AdaptiveGrid(qreal minColumn, qreal columnSpacing, qreal rowSpacing, bool fillCells, QWidget* parent)
    : QWidget(parent), minColumn_(minColumn), colSpacing_(columnSpacing), rowSpacing_(rowSpacing), fill_(fillCells) {
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
}

void AdaptiveGrid::addCell(QWidget* w) {
    // Setting the parent hides the widget, and layoutCells() skips hidden cells, so show() has to
    // follow. The grid keeps plain pointers: a cell must not be deleted while the grid is still in
    // use.
    w->setParent(this);
    cells_.push_back(w);
    w->show();
    updateGeometry();
}

int AdaptiveGrid::columnsFor(qreal width, qreal minColumn, qreal spacing) {
    // n columns need n minimum widths and n - 1 gaps, so one gap is added to the width before
    // dividing. With a minimum of 100 and spacing 8, a width of 316 gives 324 / 108 = 3 columns
    // and 315 gives 2. Even a narrower grid has one column.
    return std::max(1, int(std::floor((width + spacing) / (minColumn + spacing))));
}

int AdaptiveGrid::layoutCells(int width, bool apply) const {
    std::vector<QWidget*> shown;
    // isHidden() is true only for cells hidden themselves. isVisible() would also be false while
    // the window is not yet shown, and the grid would then measure as empty.
    for (auto* c : cells_)
        if (!c->isHidden()) shown.push_back(c);
    const int cols = columnsFor(width, minColumn_, colSpacing_);
    // What is left after the gaps is shared equally: a width of 340 with three columns and spacing
    // 8 gives (340 - 16) / 3 = 108 px each.
    const qreal cw = (width - colSpacing_ * (cols - 1)) / cols;
    qreal y = 0;
    for (size_t i = 0; i < shown.size(); i += size_t(cols)) {
        int rowH = 0;
        for (size_t j = i; j < std::min(shown.size(), i + size_t(cols)); ++j) {
            QWidget* c = shown[j];
            // A cell that wraps is asked for its height at the column width; the tallest cell then
            // sets the height of its row.
            const int h = c->hasHeightForWidth() ? c->heightForWidth(int(cw)) : c->sizeHint().height();
            rowH = std::max(rowH, h);
        }
        if (apply) {
            for (size_t j = i; j < std::min(shown.size(), i + size_t(cols)); ++j) {
                QWidget* c = shown[j];
                const qreal x = (j - i) * (cw + colSpacing_);
                // Filling cells take the whole column and row height, so neighbours with fewer
                // lines are equally tall. Otherwise a cell keeps its own size, limited to the
                // column, and is centred.
                if (fill_) c->setGeometry(QRect(int(std::round(x)), int(y), int(std::floor(cw)), rowH));
                else {
                    const QSize s = c->sizeHint().boundedTo(QSize(int(cw), rowH));
                    c->setGeometry(QRect(int(std::round(x + (cw - s.width()) / 2)), int(y + (rowH - s.height()) / 2),
                                         s.width(), s.height()));
                }
            }
        }
        y += rowH + rowSpacing_;
    }
    // Each row added a gap below itself, and the last one is taken off: two rows of 40 with
    // spacing 8 reach 96 and count as 88.
    return shown.empty() ? 0 : int(std::ceil(y - rowSpacing_));
}

QSize AdaptiveGrid::sizeHint() const {
    // The height depends on the width, so the current one is used, or three columns' worth while
    // there is none. The hint's own width stays at one column, which lets the grid become narrow.
    const int w = std::max(int(minColumn_), width() > 0 ? width() : int(minColumn_ * 3 + colSpacing_ * 2));
    return QSize(int(minColumn_), layoutCells(w, false));
}

QSize AdaptiveGrid::minimumSizeHint() const { return QSize(int(minColumn_ / 2), 0); }

// The enclosing column does not always ask for the height at our width, so
// the height the cells need is also our minimum.
void AdaptiveGrid::resizeEvent(QResizeEvent*) {
    layoutCells(width(), true);
    // The height follows from the width alone. The resize caused by a new minimum therefore finds
    // the same value again, and the adjustment stops.
    const int h = layoutCells(width(), false);
    if (h != minimumHeight()) setMinimumHeight(h);
}

bool AdaptiveGrid::event(QEvent* e) {
    // The grid has no QLayout, so it must react itself when a cell is shown, hidden or changes its
    // size hint. Its own width may stay the same then, and no resize event would come.
    if (e->type() == QEvent::LayoutRequest) {
        layoutCells(width(), true);
        const int h = layoutCells(width(), false);
        if (h != minimumHeight()) setMinimumHeight(h);
    }
    return QWidget::event(e);
}

FlowRow::FlowRow(qreal spacing, QWidget* parent) : QWidget(parent), flow_(new FlowLayout(spacing, this)) {}

void FlowRow::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // As in AdaptiveGrid, the wrapped height becomes the minimum, so the enclosing column cannot
    // cut off the lower rows.
    const int h = flow_->heightForWidth(width());
    if (h != minimumHeight()) setMinimumHeight(h);
}

// ---------------------------------------------------------------- FlowChips

FlowChips::FlowChips(Items items, std::string selected, qreal minWidth, int lineLimit,
                     std::function<void(const std::string&)> onSelect, QWidget* parent)
    : AdaptiveGrid(minWidth, 8, 8, true, parent), items_(std::move(items)), selected_(std::move(selected)) {
    for (const auto& [key, label] : items_) {
        auto* chip = new ChipButton(label, optionChipLook(lineLimit));
        chip->setObjectName(QString::fromStdString("chip." + key));
        chip->setSelected(key == selected_);
        // The chip does not select itself; the owner calls setSelected() with the key it accepts.
        // The key is copied into the handler, as the loop variable is gone by the time of a click.
        connect(chip, &QAbstractButton::clicked, this, [onSelect, key = key] {
            if (onSelect) onSelect(key);
        });
        // chips_ and items_ run in parallel: the methods below find a chip's key by its index, so
        // the order must never differ.
        chips_.push_back(chip);
        addCell(chip);
    }
}

void FlowChips::setItems(const Items& labels) {
    // Replaces only the labels, matched by position and not by key. The new list must have the
    // order given at construction; chips beyond its end keep their old label, and surplus entries
    // are ignored.
    for (size_t i = 0; i < chips_.size() && i < labels.size(); ++i) chips_[i]->setLabel(labels[i].second);
    updateGeometry();
}

void FlowChips::setSelected(const std::string& key) {
    selected_ = key;
    // A key that matches no item leaves every chip unselected.
    for (size_t i = 0; i < chips_.size(); ++i) chips_[i]->setSelected(items_[i].first == key);
}

ChipButton* FlowChips::chip(const std::string& key) const {
    for (size_t i = 0; i < chips_.size(); ++i)
        if (items_[i].first == key) return chips_[i];
    return nullptr;
}

void FlowChips::setDrawnFlags() {
    // Each key doubles as the flag code, so this suits only chips whose keys are language codes.
    for (size_t i = 0; i < chips_.size(); ++i) chips_[i]->setFlagCode(items_[i].first);
    updateGeometry();
}

std::vector<std::string> FlowChips::keys() const {
    std::vector<std::string> out;
    for (const auto& it : items_) out.push_back(it.first);
    return out;
}

// ---------------------------------------------------------------- PanelBox, DangerButton, TextButton, Divider

void PanelBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(continuousRoundedRect(QRectF(rect()), 12), Color(palomirTheme(this).tokens.panel2));
}

DangerButton::DangerButton(const QString& text, QWidget* parent) : QVButton(parent) {
    setText(text);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

void DangerButton::setDimmed(bool dimmed) {
    dimmed_ = dimmed;
    update();
}

QSize DangerButton::sizeHint() const {
    const QFontMetricsF fm(headline(QFont::Bold));
    // Leaves 22 px on each side of the text and 14 px above and below.
    return QSize(int(fm.horizontalAdvance(text()) + 44), int(std::ceil(fm.height() + 28)));
}

void DangerButton::paintLabel(QPainter& p, const QRectF& rect, const PalomirThemeColors& theme) {
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(capsule(rect), Color(theme.tokens.wrongBg));
    // The capsule is already painted, so dimming fades only the label, unlike ChipButton, where
    // the fill fades too. Restoring gives the caller its opacity, font and pen back.
    p.save();
    p.setOpacity(p.opacity() * (dimmed_ ? 0.6 : 1.0));
    p.setFont(headline(QFont::Bold));
    p.setPen(Color(theme.tokens.onState));
    p.drawText(rect, Qt::AlignCenter, text());
    p.restore();
}

TextButton::TextButton(const QString& text, QFont font, ColorRole color, QWidget* parent)
    : QVButton(parent), font_(std::move(font)), color_(std::move(color)) {
    setText(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

QSize TextButton::sizeHint() const {
    const QFontMetricsF fm(font_);
    return QSize(int(std::ceil(fm.horizontalAdvance(text()) + 4)), int(std::ceil(fm.height() + 6)));
}

void TextButton::paintLabel(QPainter& p, const QRectF& rect, const PalomirThemeColors& theme) {
    p.setFont(font_);
    // The colour role is evaluated at each paint, so a change of theme needs only a repaint.
    p.setPen(color_(theme));
    p.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, text());
}

Divider::Divider(QWidget* parent) : QWidget(parent) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Divider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Color(palomirTheme(this).tokens.line));
}

}  // namespace brevanto::app::settingsui
