/*
 * Measures and draws the chips, the eyebrow line, the wrapped titles and the teaser row made of
 * them. The drawing sits in functions that need no widget, only a painter, a place, the theme and
 * where needed a language, so paintRow() also serves callers without a TopicTeaserRow. The widgets
 * add stored state, size hints, clicks and accessible names. Each size() measures the same text
 * and font that its paint() draws, so padding has to change in both together.
 */
#include "app/topics/TopicChips.h"

#include <QFontMetricsF>
#include <QPointer>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

#include "app/design/QVFont.h"
#include "app/design/Shapes.h"
#include "app/topics/TopicPictures.h"
#include "app/topics/TopicSymbols.h"
#include "core/design/BrandTokens.h"
#include "core/i18n/SubjectStrings.h"
#include "core/i18n/UiStrings.h"

namespace brevanto::app {
namespace {
using palomir::trainer::design::BrandTokens;
using palomir::trainer::domain::Subject;

QString ui(const std::string& lang, const char* key) {
    const auto v = palomir::trainer::i18n::UiStrings::get(lang, key);
    return QString::fromUtf8(v.data(), qsizetype(v.size()));
}
}  // namespace

namespace topic_style {

QFont spaced(QFont font, qreal points) { return QVFont::tracked(font, points); }

QFont eyebrowFont() { return spaced(QVFont::mono(11, QFont::DemiBold), 3.85); }
qreal eyebrowHeight() { return std::ceil(QFontMetricsF(eyebrowFont()).height()); }

void paintEyebrow(QPainter& p, const QRectF& r, const QString& text, const PalomirThemeColors& t, Qt::Alignment a) {
    p.setFont(eyebrowFont());
    p.setPen(Color(t.tokens.softText));
    // Upper case comes before the eliding, since capitals are usually wider and the width must be
    // that of the text drawn.
    const QString up = text.toUpper();
    p.drawText(r, int(a), QFontMetricsF(eyebrowFont()).elidedText(up, Qt::ElideRight, r.width()));
}

// Breaks the text at word boundaries, or inside a word too long for a line, and returns the lines
// as strings. A maxLines of 0 or less means no limit; an empty text or a width of 0 gives no
// lines.
QStringList wrapLines(const QString& text, const QFont& font, qreal width, int maxLines) {
    QStringList out;
    if (text.isEmpty() || width <= 0) return out;
    QTextLayout layout(text, font);
    QTextOption opt;
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(opt);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        // The last permitted line takes the whole rest of the text, not just its own share, so
        // that elidedText() can tell whether something is cut. With maxLines 2 this happens at the
        // second line; a rest that fits stays without an ellipsis.
        if (maxLines > 0 && out.size() == maxLines - 1) {
            const QString rest = text.mid(line.textStart()).simplified();
            out << QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width);
            break;
        }
        // A wrapped line can include the blank it broke at, which would push centred text aside.
        out << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return out;
}

qreal drawLines(QPainter& p, const QRectF& r, const QStringList& lines, const QFont& font, Qt::Alignment a) {
    const QFontMetricsF fm(font);
    p.setFont(font);
    qreal y = r.top();
    for (const QString& l : lines) {
        p.drawText(QRectF(r.left(), y, r.width(), fm.height()), int(a | Qt::AlignVCenter), l);
        y += fm.lineSpacing();
    }
    // Returns the height used, without the gap after the last line: two lines with spacing 20 and
    // height 18 give 40 - 2 = 38.
    return lines.isEmpty() ? 0 : y - r.top() - (fm.lineSpacing() - fm.height());
}

}  // namespace topic_style

// ---- subject chip ----

QFont TopicSubjectChip::font() { return topic_style::spaced(QVFont::mono(10, QFont::DemiBold), 2.5); }

// Used for measuring and drawing alike, because upper case can change the length: "ß" becomes
// "SS".
static QString chipText(Subject s, const std::string& lang) {
    return QString::fromStdString(palomir::trainer::i18n::SubjectStrings::shortName(lang, s)).toUpper();
}

QSizeF TopicSubjectChip::size(Subject s, const std::string& lang) {
    const QFontMetricsF fm(font());
    // The 16 and 8 are twice the insets of 8 and 4 that paint() takes off again. A text 41.3 wide
    // is rounded up to 42 and gives a chip 58 wide.
    return QSizeF(std::ceil(fm.horizontalAdvance(chipText(s, lang))) + 16, std::ceil(fm.height()) + 8);
}

QColor TopicSubjectChip::textColor(Subject s, bool filled, const PalomirThemeColors& t) {
    return filled ? Color(BrandTokens::paletteFor(s).onAccent) : Color(t.tokens.text);
}

QColor TopicSubjectChip::fillColor(Subject s, bool filled) {
    const QColor accent = Color(BrandTokens::paletteFor(s).accent);
    // An unfilled chip keeps only an 18 % tint of the accent, which is why textColor() then uses
    // the theme's normal text colour instead of onAccent.
    return filled ? accent : withOpacity(accent, 0.18);
}

QRectF TopicSubjectChip::paint(QPainter& p, QPointF topLeft, Subject s, bool filled, const PalomirThemeColors& t,
                               const std::string& lang) {
    const QRectF r(topLeft, size(s, lang));
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(capsule(r), fillColor(s, filled));
    p.setFont(font());
    p.setPen(textColor(s, filled, t));
    p.drawText(r.adjusted(8, 4, -8, -4), Qt::AlignCenter, chipText(s, lang));
    p.restore();
    return r;
}

// ---- language chip ----

QFont TopicLangChip::font() { return topic_style::spaced(QVFont::mono(10, QFont::DemiBold), 3); }

QSizeF TopicLangChip::size() {
    const QFontMetricsF fm(font());
    // Twice the insets of 7 and 3 in paint().
    return QSizeF(std::ceil(fm.horizontalAdvance(QStringLiteral("DE"))) + 14, std::ceil(fm.height()) + 6);
}

QRectF TopicLangChip::paint(QPainter& p, QPointF topLeft, const PalomirThemeColors& t) {
    const QRectF r(topLeft, size());
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Color(t.tokens.lineHi), 1));
    p.setBrush(Qt::NoBrush);
    // A stroke is centred on its path, so the inset of half a unit keeps the line of width 1
    // inside r.
    p.drawPath(capsule(r.adjusted(0.5, 0.5, -0.5, -0.5)));
    p.setFont(font());
    p.setPen(Color(t.tokens.softText));
    p.drawText(r.adjusted(7, 3, -7, -3), Qt::AlignCenter, QStringLiteral("DE"));
    p.restore();
    return r;
}

// ---- chip row ----

TopicChipRow::TopicChipRow(std::optional<Subject> subject, bool filled, std::function<std::string()> lang,
                           QWidget* parent)
    : QWidget(parent), subject_(subject), filled_(filled), lang_(std::move(lang)) {
    // The row only displays; clicks pass to the widget beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(TopicLangChip::accessibleName());
}

QSize TopicChipRow::sizeHint() const {
    QSizeF lang = TopicLangChip::size();
    qreal w = lang.width(), h = lang.height();
    if (subject_) {
        const QSizeF s = TopicSubjectChip::size(*subject_, lang_());
        // The gap of 6 must match the one in paintEvent(), or the language chip is cut off. Chips
        // 58 and 30 wide give 94.
        w += s.width() + 6;
        h = std::max(h, s.height());
    }
    return QSize(int(std::ceil(w)), int(std::ceil(h)));
}

void TopicChipRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const auto& t = palomirTheme(this);
    qreal x = 0;
    const qreal h = height();
    if (subject_) {
        const QSizeF s = TopicSubjectChip::size(*subject_, lang_());
        // For a QRectF, right() is exactly left plus width, without QRect's offset of one, so the
        // gap is a true 6.
        x = TopicSubjectChip::paint(p, QPointF(0, (h - s.height()) / 2), *subject_, filled_, t, lang_()).right() + 6;
    }
    TopicLangChip::paint(p, QPointF(x, (h - TopicLangChip::size().height()) / 2), t);
}

// ---- teaser ----

QStringList TopicTeaserRow::titleLines(const QString& title, qreal width) {
    // Wraps with the same font that paintRow() draws the title in; otherwise lines could run past
    // the text column.
    return topic_style::wrapLines(title, QVTextStyle::headline(), width, 2);
}

// Lays out the row from both ends: the thumbnail at the left, the chevron at the right, and the
// text column in what remains. The column's height is added up first so that eyebrow, title and
// chips can be centred as one block.
void TopicTeaserRow::paintRow(QPainter& p, const QRectF& r, const PalomirThemeColors& t,
                              const palomir::trainer::data::TopicIndexEntry& e, const std::string& lang,
                              std::function<void()> whenCut) {
    p.fillRect(QRectF(r.left(), r.top(), r.width(), 1), Color(t.tokens.line));
    const QRectF thumb(r.left(), r.center().y() - 36, 72, 72);
    // Of the topic's picture only this cut is shown: the decoded picture
    // (800 KB) is not kept for other sizes.
    paintTopicThumb(p, thumb, e.slug, 10, t, std::move(whenCut), false);
    const qreal chevronW = 8;
    const qreal x = thumb.right() + 12;
    // In a row 360 wide the thumbnail ends at 72, the text starts at 84 and gets 360 - 8 - 4 - 12
    // - 84 = 252. In a row too narrow the width stops at 0, and wrapLines() then returns no lines.
    const qreal textW = std::max<qreal>(0, r.right() - chevronW - 4 - 12 - x);
    const QStringList lines = titleLines(QString::fromStdString(e.title), textW);
    const QFontMetricsF hm(QVTextStyle::headline());
    const auto subject = palomir::trainer::domain::subjectFromStorageId(e.subjectId);
    // The chip line is as high as the taller chip, and each chip is centred in it. An unknown
    // subject id gives no subject, so only the language chip counts and is drawn.
    const qreal chipH = std::max(TopicLangChip::size().height(),
                                 subject ? TopicSubjectChip::size(*subject, lang).height() : 0.0);
    const qreal eyebrowH = topic_style::eyebrowHeight();
    // For one or two lines this equals the height that drawLines() returns, needed here before
    // anything is drawn.
    const qreal titleH = lines.size() * hm.lineSpacing() - (hm.lineSpacing() - hm.height());
    const qreal total = eyebrowH + 4 + titleH + 4 + chipH;
    // With an eyebrow of 14, a title of 38 and chips of 20 the total is 80, so the block starts 40
    // above the middle.
    qreal y = r.center().y() - total / 2;
    topic_style::paintEyebrow(p, QRectF(x, y, textW, eyebrowH), ui(lang, "topics.teaserEyebrow"), t);
    y += eyebrowH + 4;
    p.setPen(Color(t.tokens.text));
    topic_style::drawLines(p, QRectF(x, y, textW, titleH), lines, QVTextStyle::headline());
    y += titleH + 4;
    qreal cx = x;
    if (subject) {
        const QSizeF cs = TopicSubjectChip::size(*subject, lang);
        cx = TopicSubjectChip::paint(p, QPointF(cx, y + (chipH - cs.height()) / 2), *subject, false, t, lang).right() + 6;
    }
    TopicLangChip::paint(p, QPointF(cx, y + (chipH - TopicLangChip::size().height()) / 2), t);
    TopicSymbols::paint(p, "chevron.right", QRectF(r.right() - chevronW, r.center().y() - 5, chevronW, 10),
                        Color(t.tokens.softText));
}

TopicTeaserRow::TopicTeaserRow(std::function<void()> onTap,
                               std::optional<palomir::trainer::data::TopicIndexEntry> entry,
                               std::function<std::string()> lang, QWidget* parent)
    : QVButton(parent, 0.97), lang_(std::move(lang)) {
    setObjectName(QStringLiteral("TopicTeaserRow"));
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(kMinHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setLabelPainter([this](QPainter& p, const QRectF& r, const PalomirThemeColors& t) {
        // The callback holds a QPointer rather than a plain this, so a call that comes after the
        // row has gone does nothing. While the row lives, it asks for a repaint.
        if (entry_) paintRow(p, r, t, *entry_, lang_(), [self = QPointer<TopicTeaserRow>(this)] {
            if (self) self->update();
        });
    });
    connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
        if (onTap) onTap();
    });
    // Goes through the setter so that a row created without an entry is hidden and flat from the
    // start. It reads lang_, which the initialiser list has already set.
    setEntry(std::move(entry));
}

void TopicTeaserRow::setEntry(std::optional<palomir::trainer::data::TopicIndexEntry> entry) {
    entry_ = std::move(entry);
    // No entry: no row and no space. (Never shown while parentless: that
    // would make it a window.)
    if (!entry_) hide();
    else if (isHidden() && parentWidget()) show();
    // Fixing the height sets both minimum and maximum, so 0 also overrides the minimum height from
    // the constructor.
    setFixedHeight(entry_ ? kMinHeight : 0);
    // The name is put together here, in the language of this moment, while painting asks lang_
    // each time.
    if (entry_) setAccessibleName(accessibleNameFor(*entry_, lang_()));
    update();
}

// Joins eyebrow, title, the subject's short name and the language chip's name with commas, in the
// order they are drawn. Without a known subject that part is left out together with its comma.
QString TopicTeaserRow::accessibleNameFor(const palomir::trainer::data::TopicIndexEntry& e, const std::string& lang) {
    QString name = ui(lang, "topics.teaserEyebrow") + QStringLiteral(", ") + QString::fromStdString(e.title);
    if (auto s = palomir::trainer::domain::subjectFromStorageId(e.subjectId))
        name += QStringLiteral(", ") + QString::fromStdString(palomir::trainer::i18n::SubjectStrings::shortName(lang, *s));
    return name + QStringLiteral(", ") + TopicLangChip::accessibleName();
}

}  // namespace brevanto::app
