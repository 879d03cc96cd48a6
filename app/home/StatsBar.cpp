/*
 * Lays out and draws the strip as one static paint() that works from a state, a language and a
 * theme, so it serves both the widget and callers that draw into their own painter. The vertical
 * steps and the headline sum are written out again in heightFor(), valueLabelRect() and
 * headlineWithLabel(); a changed gap, font or padding has to change in all of them, or the
 * measured places drift from the drawn ones. paintEvent() draws afresh each time, while
 * paintCached() puts one shared picture in front of paint(). The progress lines exist only when
 * the state has a next rating, which makes the height depend on the state.
 */
#include "app/home/StatsBar.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>

#include "app/design/QVFont.h"
#include "app/design/Shapes.h"
#include "app/home/HomeArt.h"
#include "core/design/BrandTokens.h"
#include "core/domain/FlightTime.h"
#include "core/i18n/RatingStrings.h"

namespace brevanto::app {
namespace {
using palomir::trainer::design::BrandTokens;
using palomir::trainer::domain::FlightTime;
using palomir::trainer::i18n::RatingStrings;
namespace ht = home_text;

// These fonts are used for measuring as well as for drawing, so a new size here moves the layout
// and the drawing together.
QFont flightFont() { return ht::spaced(QVFont::display(30), 0.5); }
QFont labelFont() { return ht::spaced(QVFont::mono(10, QFont::DemiBold), 2.5); }
QFont rankFont() { return ht::subheadline(QFont::DemiBold); }
QFont toGoFont() { return ht::spaced(QVFont::mono(9, QFont::DemiBold), 1.8); }
QFont valueFont() { return ht::spaced(QVFont::mono(16, QFont::DemiBold), 1.28); }
QFont colLabelFont() { return ht::spaced(QVFont::mono(9, QFont::DemiBold), 1.98); }

QString q(const std::string& s) { return QString::fromStdString(s); }
QColor ink() { return Color(BrandTokens::Stage::INK); }
}  // namespace

StatsBar::StatsBar(GameState state, LangSource lang, QWidget* parent)
    : QWidget(parent), state_(std::move(state)), lang_(std::move(lang)) {
    setObjectName(QStringLiteral("StatsBar"));
}

// The height in sizeHint() changes when the next rating comes or goes, so the layout is told as
// well as the painter.
void StatsBar::setState(GameState state) {
    state_ = std::move(state);
    updateGeometry();
    update();
}

// A goal of zero or less counts as 1, which avoids dividing by zero. 59 of 60 gives 98.33 and
// shows 98, so 100 appears only once the goal is met. The early return also keeps huge ratios away
// from the cast to int, and a negative share becomes 0.
int StatsBar::goalPercent(const GameState& s) {
    const double d = double(s.todayXp) / double(std::max(s.dailyGoalXp, 1));
    if (d >= 1) return 100;
    return int(std::max(d, 0.0) * 100);
}

// Measured from the current rank's threshold, not from zero: with thresholds 100 and 300 and a
// total of 150 the result is 50 / 200 = 0.25. The differences are taken in 64 bits so they cannot
// overflow, and a span below 1 counts as 1.
std::optional<double> StatsBar::rankProgress(const GameState& s) {
    const auto next = s.nextRating();
    if (!next) return std::nullopt;
    const auto& cur = s.rating();
    const double p = double(std::int64_t(s.totalXp) - cur.minXp) /
                     double(std::max<std::int64_t>(std::int64_t(next->minXp) - cur.minXp, 1));
    return std::clamp(p, 0.0, 1.0);
}

// Empty at the top rank. The time shown is the next threshold minus the total, worded by the same
// FlightTime::label as the headline.
QString StatsBar::toGoText(const GameState& s, const std::string& lang) {
    const auto next = s.nextRating();
    if (!next) return {};
    return QStringLiteral("\u2192 ") + q(RatingStrings::name(lang, *next)) + QStringLiteral(" \u00B7 ") +
           q(FlightTime::label(next->minXp - s.totalXp));
}

// Takes off one leading "#" and then wants exactly six characters. A sign may stand in for the
// first digit: "+A8987" is read as 0A8987, which is 10, 137, 135, while a minus is accepted only
// before five zeros and gives black.
std::optional<QColor> StatsBar::colorFromHex(const QString& text) {
    QString t = text;
    if (t.startsWith(QLatin1Char('#'))) t.remove(0, 1);
    if (t.size() != 6) return std::nullopt;
    std::uint32_t v = 0;
    int start = 0;
    if (t[0] == QLatin1Char('+')) {
        start = 1;
    } else if (t[0] == QLatin1Char('-')) {
        if (t.mid(1) != QStringLiteral("00000")) return std::nullopt;
        return QColor(0, 0, 0);
    }
    for (int i = start; i < 6; ++i) {
        // ASCII only: other scripts' digits are no hex digits.
        const char16_t c = t[i].unicode();
        const int d = c >= u'0' && c <= u'9'   ? c - u'0'
                      : c >= u'a' && c <= u'f' ? c - u'a' + 10
                      : c >= u'A' && c <= u'F' ? c - u'A' + 10
                                               : -1;
        if (d < 0) return std::nullopt;
        // Each digit moves the earlier ones up four bits, so A89878 ends as 0xA89878 and splits
        // into 168, 152 and 120 below.
        v = v * 16 + std::uint32_t(d);
    }
    return QColor(int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF));
}

// Adds up the same steps paint() takes: 8 above, the headline, the optional gap, 2-point bar, gap
// and to-go line, 10, the value row, 12 below. With font heights of 36, 11, 19 and 11 this is 8 +
// 36 + 25 + 10 + 32 + 12 = 123. Rounded up so the last line is not cut.
qreal StatsBar::heightFor(const GameState& s) {
    qreal h = 8 + QFontMetricsF(flightFont()).height();
    if (s.nextRating()) h += 6 + 2 + 6 + QFontMetricsF(toGoFont()).height();
    h += 10 + std::max<qreal>(26, QFontMetricsF(valueFont()).height() + 2 + QFontMetricsF(colLabelFont()).height());
    return std::ceil(h + 12);
}

// Repeats the walk of paint() down to the label without drawing. A column outside 0 to 2 is moved
// to the nearest one, which keeps the key lookup in bounds.
QRectF StatsBar::valueLabelRect(const QRectF& rect, const GameState& s, const std::string& lang, int column) {
    static const char* const keys[3] = {"stats.dailyGoal", "stats.dayStreak", "result.avgas"};
    column = std::clamp(column, 0, 2);
    const QRectF in = rect.adjusted(20, 8, -20, -12);
    // Below the headline and, short of the top rank, the progress and to-go lines.
    qreal y = in.top() + QFontMetricsF(flightFont()).height();
    if (s.nextRating()) y += 6 + 2 + 6 + QFontMetricsF(toGoFont()).height();
    y += 10;
    const QFontMetricsF vfm(valueFont()), lfm(colLabelFont());
    const qreal rowH = std::max<qreal>(26, vfm.height() + 2 + lfm.height());
    // Two 1-point rules are taken off before dividing: an inner width of 320 gives columns of 106,
    // starting at 0, 107 and 214 and ending at 320.
    const qreal colW = (in.width() - 2) / 3;
    const qreal x = in.left() + column * (colW + 1);
    const qreal top = y + (rowH - vfm.height() - 2 - lfm.height()) / 2 + vfm.height() + 2;
    const auto lab = ht::fitLine(ht::ui(lang, keys[column]).toUpper(), colLabelFont(), colW - 4, 0.6);
    const qreal w = QFontMetricsF(lab.font).horizontalAdvance(lab.text);
    return QRectF(x + (colW - w) / 2, top, w, lfm.height());
}

// Must stay the same sum as the test in paint(). The 40 is the side padding of 20 on both sides,
// and 22 + 6 is the badge with its gap. Without a language source the text is measured in "DE", as
// paintEvent() draws it.
bool StatsBar::headlineWithLabel(qreal width) const {
    const std::string lang = lang_ ? lang_() : "DE";
    const qreal inner = width - 40;
    const qreal flight = QFontMetricsF(flightFont()).horizontalAdvance(q(FlightTime::label(state_.totalXp)));
    const qreal label =
        QFontMetricsF(labelFont()).horizontalAdvance(ht::ui(lang, "stats.flightTime").toUpper());
    const qreal rank = 22 + 6 + QFontMetricsF(rankFont()).horizontalAdvance(q(RatingStrings::name(lang, state_.rating())));
    return flight + 8 + label + 8 + 4 + 8 + rank <= inner;
}

// Works downwards with y as the running top edge of the next block; the painter's clip, fonts and
// hints are put back at the end.
void StatsBar::paint(QPainter& p, const QRectF& rect, const GameState& s, const std::string& lang,
                     const PalomirThemeColors& theme) {
    p.save();
    p.setClipRect(rect);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QColor secondary = withOpacity(ink(), BrandTokens::Stage::TIER3);
    const QColor hair = withOpacity(ink(), BrandTokens::Stage::HAIRLINE);
    p.fillRect(QRectF(rect.left(), rect.bottom() - 1, rect.width(), 1), hair);
    const QRectF in = rect.adjusted(20, 8, -20, -12);
    const auto& rating = s.rating();

    // Headline: flight time, label when it fits, rank group at the end.
    QFontMetricsF ffm(flightFont());
    const QString flight = q(FlightTime::label(s.totalXp));
    const QString rankName = q(RatingStrings::name(lang, rating));
    const qreal baseline = in.top() + ffm.ascent();
    // The rank name gets at most 45 % of the inner width: of 320 that is 144, so the group takes
    // at most 172 and the flight time keeps at least 136 after the 12-point gap.
    const qreal rankW = std::min(in.width() * 0.45, QFontMetricsF(rankFont()).horizontalAdvance(rankName));
    const qreal groupW = 22 + 6 + rankW;
    p.setPen(ink());
    p.setFont(flightFont());
    const auto fl = ht::fitLine(flight, flightFont(), in.width() - groupW - 12, 0.7);
    p.setFont(fl.font);
    p.drawText(QPointF(in.left(), baseline), fl.text);
    const qreal flightW = QFontMetricsF(fl.font).horizontalAdvance(fl.text);
    const QString label = ht::ui(lang, "stats.flightTime").toUpper();
    const qreal labelW = QFontMetricsF(labelFont()).horizontalAdvance(label);
    // First fit: the label stays only when the whole headline fits at its ideal width
    // (flight time, label, the 4-point spacer and the rank group, 8 apart).
    const qreal idealFlight = QFontMetricsF(flightFont()).horizontalAdvance(flight);
    const qreal idealGroup = 22 + 6 + QFontMetricsF(rankFont()).horizontalAdvance(rankName);
    if (idealFlight + 8 + labelW + 8 + 4 + 8 + idealGroup <= in.width()) {
        p.setFont(labelFont());
        p.setPen(secondary);
        p.drawText(QPointF(in.left() + flightW + 8, baseline), label);
    }
    // The badge and the rank name are centred on the headline's height, while the flight time and
    // its label share the baseline.
    const qreal midY = in.top() + ffm.height() / 2;
    const QRectF badge(in.right() - groupW, midY - 11, 22, 22);
    HomeArt::paintRatingBadge(p, badge, rating.id, std::nullopt);
    auto rn = ht::fitLine(rankName, rankFont(), rankW, 0.6);
    p.setFont(rn.font);
    p.setPen(ink());
    p.drawText(QRectF(badge.right() + 6, midY - 10, rankW + 1, 20), Qt::AlignLeft | Qt::AlignVCenter, rn.text);
    qreal y = in.top() + ffm.height();

    // rankProgress() is empty exactly when there is no next rating, the same condition heightFor()
    // uses for these lines.
    if (const auto pr = rankProgress(s)) {
        y += 6;
        // A rating colour that cannot be read falls back to the theme's accent.
        const QColor fill = colorFromHex(q(rating.colorHex)).value_or(Color(theme.tokens.accent));
        p.fillRect(QRectF(in.left(), y, in.width(), 2), hair);
        p.fillRect(QRectF(in.left(), y, in.width() * *pr, 2), fill);
        y += 2 + 6;
        auto tg = ht::fitLine(toGoText(s, lang), toGoFont(), in.width(), 0.7);
        p.setFont(tg.font);
        p.setPen(secondary);
        p.drawText(QPointF(in.left(), y + QFontMetricsF(tg.font).ascent()), tg.text);
        // Advances by the unfitted font, so a to-go line in a smaller font does not pull the value
        // row up and away from heightFor().
        y += QFontMetricsF(toGoFont()).height();
    }
    y += 10;

    // Value row: three equal columns split by hairline rules.
    const QString values[3] = {QString::number(goalPercent(s)) + QLatin1Char('%'), QString::number(s.dailyStreak),
                               QString::number(s.gems)};
    const char* keys[3] = {"stats.dailyGoal", "stats.dayStreak", "result.avgas"};
    const qreal colW = (in.width() - 2) / 3;
    QFontMetricsF vfm(valueFont());
    QFontMetricsF lfm(colLabelFont());
    const qreal rowH = std::max<qreal>(26, vfm.height() + 2 + lfm.height());
    for (int i = 0; i < 3; ++i) {
        const qreal x = in.left() + i * (colW + 1);
        // The rule fills the single point left free between two columns, so the first column has
        // none.
        if (i > 0) p.fillRect(QRectF(x - 1, y + (rowH - 26) / 2, 1, 26), hair);
        const qreal top = y + (rowH - vfm.height() - 2 - lfm.height()) / 2;
        p.setFont(valueFont());
        p.setPen(ink());
        p.drawText(QRectF(x, top, colW, vfm.height()), Qt::AlignCenter, values[i]);
        auto lab = ht::fitLine(ht::ui(lang, keys[i]).toUpper(), colLabelFont(), colW - 4, 0.6);
        p.setFont(lab.font);
        p.setPen(secondary);
        p.drawText(QRectF(x, top + vfm.height() + 2, colW, lfm.height()), Qt::AlignCenter, lab.text);
    }
    p.restore();
}

QSize StatsBar::sizeHint() const { return QSize(600, int(heightFor(state_))); }

// Holds one picture for the whole process. Two callers that differ in size or state would replace
// each other's picture at each call, and as it is a QPixmap in an unguarded static, calls belong
// on the GUI thread.
void StatsBar::paintCached(QPainter& p, const QRectF& rect, const GameState& s, const std::string& lang,
                           const PalomirThemeColors& theme) {
    const qreal dpr = paintDevicePixelRatio(p);
    // Scaled (a pressed button) or off the pixel grid, a picture would blur.
    const QPointF at = p.transform().map(rect.topLeft());
    if (p.transform().type() > QTransform::TxTranslate || at != at.toPoint() || rect.isEmpty()) {
        paint(p, rect, s, lang, theme);
        return;
    }
    struct Kept {
        std::optional<GameState> state;
        std::string lang;
        std::optional<PalomirThemeColors> theme;
        QSizeF size;
        qreal dpr = 0;
        QPixmap picture;
    };
    static Kept& kept = *new Kept;  // never destroyed: its pixmap must not outlive the application
    // The first call finds an empty state, which equals no real one, so the picture is drawn
    // before it is used.
    if (!(kept.state == s) || kept.lang != lang || !(kept.theme == theme) || kept.size != rect.size() ||
        kept.dpr != dpr) {
        // The pixmap is sized in device pixels: 600 by 123 at a ratio of 2 becomes 1200 by 246.
        // With the ratio set before painting, paint() still works in logical points.
        QPixmap pm((rect.size() * dpr).toSize());
        pm.setDevicePixelRatio(dpr);
        pm.fill(Qt::transparent);
        {
            // The inner block ends this painter before the pixmap is copied into `kept`; copying
            // one that is still being painted on makes a deep copy.
            QPainter pp(&pm);
            paint(pp, QRectF(QPointF(0, 0), rect.size()), s, lang, theme);
        }
        kept = Kept{s, lang, theme, rect.size(), dpr, pm};
    }
    p.drawPixmap(rect.topLeft(), kept.picture);
}

void StatsBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, QRectF(rect()), state_, lang_ ? lang_() : "DE", palomirTheme(this));
}

}  // namespace brevanto::app
