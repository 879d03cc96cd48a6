/*
 * Paints the app's small charts: bars with a line, a ring of slices, paired bars, a week-by-hour
 * grid and a rank bar. Constructors take the data and fix the height, and for the ring the width
 * too. Painting then asks geometry helpers, which work from the current width, and reads its
 * colours from the theme on every paint. Row heights and gaps are summed once in sizeHint and
 * again where things are drawn, so the two must change together.
 */
#include "app/design/Charts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "app/design/QVFont.h"
#include "app/design/Shapes.h"

namespace brevanto::app {

// --- QVBarLineChart ---------------------------------------------------------------------------

QVBarLineChart::QVBarLineChart(std::vector<int> answered, std::vector<std::optional<float>> line, qreal height,
                               QWidget* parent)
    : QWidget(parent), answered_(std::move(answered)), line_(std::move(line)), height_(height) {
    setFixedHeight(int(std::lround(height)));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Kept at 1 or more, because barRect divides by it even when no count is above zero.
int QVBarLineChart::maxValue() const {
    const int m = answered_.empty() ? 0 : *std::max_element(answered_.begin(), answered_.end());
    return m < 2 ? 1 : m;
}

qreal QVBarLineChart::slotWidth(qreal width) const {
    const qreal n = answered_.size() < 2 ? 1 : qreal(answered_.size());
    return width / n;
}

// The bar takes 0.62 of its slot, centred: width 100 with five bars gives slots of 20 and bars of
// 12.4, inset by 3.8. In a height of 80, a count of 4 against a maximum of 10 is 32 high. Small
// counts are raised to 2, and a zero leaves a stub of 1, so the two can still be told apart.
QRectF QVBarLineChart::barRect(int i, qreal W, qreal H) const {
    const qreal slot = slotWidth(W);
    const qreal w = std::max<qreal>(slot * 0.62, 2);
    const int a = answered_[size_t(i)];
    const qreal h = a != 0 ? std::max<qreal>(H * a / maxValue(), 2) : 1;
    return QRectF(slot * i + (slot - w) / 2, H - h, w, h);
}

qreal QVBarLineChart::barOpacity(int i) const { return answered_[size_t(i)] != 0 ? 0.85 : 0.12; }

// Line values are fractions of the height, 1 being the top. A missing value breaks the line, and
// the next one starts afresh; a single value between two gaps is a bare moveTo and leaves no
// stroke. Slots are counted from the bars, so point i sits over the middle of bar i.
QPainterPath QVBarLineChart::linePath(qreal W, qreal H) const {
    QPainterPath path;
    const qreal slot = slotWidth(W);
    bool previous = false;
    for (size_t i = 0; i < line_.size(); ++i) {
        if (!line_[i]) {
            previous = false;
            continue;
        }
        const QPointF pt(slot * qreal(i) + slot / 2, H - H * qreal(*line_[i]));
        if (previous) path.lineTo(pt);
        else path.moveTo(pt);
        previous = true;
    }
    return path;
}

void QVBarLineChart::paintEvent(QPaintEvent*) {
    const auto& t = palomirTheme(this).tokens;
    const qreal W = width(), H = height();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    for (qreal f : {0.0, 0.5, 1.0}) {
        // A 1-pt band raised from the bottom by f × H; the top one is kept inside the widget, which
        // clips what lies above it.
        p.fillRect(QRectF(0, std::max<qreal>(0, H - f * H - 1), W, 1), Color(t.line));
    }
    const QColor accent = Color(t.accent);
    for (int i = 0; i < int(answered_.size()); ++i)
        p.fillPath(continuousRoundedRect(barRect(i, W, H), 2), withOpacity(accent, barOpacity(i)));
    const QPainterPath path = linePath(W, H);
    if (!path.isEmpty()) {
        QPen pen(withOpacity(Color(t.text), 0.55), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        pen.setMiterLimit(10);
        p.strokePath(path, pen);
    }
}

// --- QVDonut ------------------------------------------------------------------------------------

QVDonut::QVDonut(std::vector<Slice> slices, qreal size, qreal lineWidth, QWidget* parent)
    : QWidget(parent), slices_(std::move(slices)), size_(size), lineWidth_(lineWidth) {
    setFixedSize(sizeHint());
}

QSize QVDonut::sizeHint() const {
    // The stroke straddles the ring, half its width lying outside: size 100 with a line of 12
    // needs 112.
    const int edge = int(std::ceil(size_ + lineWidth_));
    return QSize(edge, edge);
}

QRectF QVDonut::ringFrame() const {
    const QRectF all(rect());
    return QRectF(all.center().x() - size_ / 2, all.center().y() - size_ / 2, size_, size_);
}

std::vector<QVDonut::Segment> QVDonut::cumulative() const {
    std::vector<Segment> out;
    double t = 0;
    for (const Slice& s : slices_) {
        const double start = t;
        t += s.value;
        out.push_back({start, std::min(t, 1.0), s.color});
    }
    return out;
}

void QVDonut::paintEvent(QPaintEvent*) {
    const auto& t = palomirTheme(this).tokens;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = ringFrame();
    QPen track(Color(t.line), lineWidth_, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    p.setPen(track);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(frame);
    for (const Segment& s : cumulative()) {
        // Written as a negation so that a NaN value is skipped as well as an empty or reversed
        // segment.
        if (!(s.end > s.start)) continue;
        QPen pen(s.color, lineWidth_, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        p.setPen(pen);
        QPainterPath arc;
        // Qt angles run counter-clockwise from 3 o'clock; the ring starts at 12 and runs clockwise.
        const double startDeg = 90 - s.start * 360;
        // Moves to the start of the arc first; otherwise arcTo would join it to the path's origin
        // with a line. A start of 0.25 gives 0°, which is 3 o'clock, and the negative sweep runs
        // clockwise from there.
        arc.arcMoveTo(frame, startDeg);
        arc.arcTo(frame, startDeg, -(s.end - s.start) * 360);
        p.drawPath(arc);
    }
}

// --- QVPairedBars -------------------------------------------------------------------------------

namespace {
constexpr qreal kRowSpacing = 10, kInnerSpacing = 4, kBarBand = 14, kBarHeight = 8;
}

QVPairedBars::QVPairedBars(std::vector<Row> rows, QWidget* parent) : QWidget(parent), rows_(std::move(rows)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(sizeHint().height());
}

QString QVPairedBars::percentText(float own) {
    const double v = double(own) * 100;
    // Checked before the cast below, since converting NaN or a value too large for qint64 is
    // undefined.
    if (!std::isfinite(v) || std::abs(v) > 1e9) return QStringLiteral("– %");
    // Cuts off rather than rounds, so 0.999 reads 99 % and not 100 %.
    return QString::number(qint64(std::trunc(v))) + QStringLiteral(" %");
}

qreal QVPairedBars::headerHeight() const {
    return std::max(QFontMetricsF(QVTextStyle::caption()).height(),
                    QFontMetricsF(QVFont::mono(11, QFont::DemiBold)).height());
}

qreal QVPairedBars::rowHeight() const { return headerHeight() + kInnerSpacing + kBarBand; }

// With a header of 15 a row is 15 + 4 + 14 = 33 high; row 1 starts at 43 and its band at 62.
QRectF QVPairedBars::barArea(int row, qreal width) const {
    const qreal top = row * (rowHeight() + kRowSpacing) + headerHeight() + kInnerSpacing;
    return QRectF(0, top, width, kBarBand);
}

QSize QVPairedBars::sizeHint() const {
    const qreal n = qreal(rows_.size());
    // Without the test, no rows would give a height of minus one gap.
    const qreal h = n == 0 ? 0 : n * rowHeight() + (n - 1) * kRowSpacing;
    return QSize(300, int(std::ceil(h)));
}

void QVPairedBars::paintEvent(QPaintEvent*) {
    const auto& t = palomirTheme(this).tokens;
    const qreal W = width();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont caption = QVTextStyle::caption();
    const QFont mono = QVFont::mono(11, QFont::DemiBold);
    const QFontMetricsF capM(caption), monoM(mono);
    const qreal hh = headerHeight();
    for (int i = 0; i < int(rows_.size()); ++i) {
        const Row& r = rows_[size_t(i)];
        const qreal top = i * (rowHeight() + kRowSpacing);
        const QString pct = percentText(r.own);
        const qreal pctW = monoM.horizontalAdvance(pct);
        p.setPen(Color(t.text));
        p.setFont(mono);
        p.drawText(QRectF(W - pctW, top, pctW, hh), Qt::AlignRight | Qt::AlignVCenter, pct);
        p.setFont(caption);
        // The percentage is measured first and shown whole; the label is elided to what it leaves,
        // less a gap of 8.
        const qreal labelRoom = std::max<qreal>(0, W - pctW - 8);
        p.drawText(QRectF(0, top, labelRoom, hh), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   capM.elidedText(r.label, Qt::ElideRight, labelRoom));
        const QRectF band = barArea(i, W);
        // The bar is centred in a taller band, so the cohort mark, which fills the band, stands
        // out 3 above and below it.
        const QRectF track(0, band.center().y() - kBarHeight / 2, W, kBarHeight);
        p.fillPath(capsule(track), Color(t.line));
        const qreal ownW = W * qreal(r.own);
        if (ownW > 0) p.fillPath(capsule(QRectF(0, track.top(), ownW, kBarHeight)), Color(t.accent));
        // Drawn last to stay visible over the bar, and centred on its value: 0.6 of 300 covers 179
        // to 181.
        if (r.cohort) p.fillRect(QRectF(W * qreal(*r.cohort) - 1, band.top(), 2, kBarBand), withOpacity(Color(t.text), 0.55));
    }
}

// --- QVRhythmGrid -------------------------------------------------------------------------------

namespace {
constexpr qreal kGap = 3, kLabelWidth = 22, kCellHeight = 11;
}

QVRhythmGrid::QVRhythmGrid(std::vector<Cell> cells, int peak, QStringList dayLabels, QWidget* parent)
    : QWidget(parent), cells_(std::move(cells)), peak_(peak), dayLabels_(std::move(dayLabels)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(sizeHint().height());
}

// A pair without a cell counts as 0; if a pair occurs twice, the first one wins.
int QVRhythmGrid::value(int dow, int hour) const {
    for (const Cell& c : cells_)
        if (c.dow == dow && c.hour == hour) return c.answered;
    return 0;
}

// Any positive count starts above 0.25 so that it stands out from an empty cell: 5 with a peak of
// 20 gives 0.4375. Zero returns before the division, so a grid of zeros may have a peak of 0.
double QVRhythmGrid::cellOpacity(int dow, int hour) const {
    const int k = value(dow, hour);
    if (k == 0) return 0;
    return 0.25 + 0.75 * double(k) / double(peak_);
}

QRectF QVRhythmGrid::cellRect(int dow, int hour, qreal width) const {
    // The 24 gaps are one after the labels and 23 between cells. At width 382 each cell is (382 -
    // 22 - 72) / 24 = 12 wide, and the last ends exactly at 382.
    const qreal cellW = std::max<qreal>(0, (width - kLabelWidth - 24 * kGap) / 24);
    return QRectF(kLabelWidth + kGap + hour * (cellW + kGap), dow * (kCellHeight + kGap), cellW, kCellHeight);
}

QString QVRhythmGrid::dayLabel(int row) const { return row < dayLabels_.size() ? dayLabels_[row] : QString(); }

QString QVRhythmGrid::hourLabel(int hour) { return hour % 6 == 0 ? QString::number(hour) : QString(); }

qreal QVRhythmGrid::hourRowHeight() const { return QFontMetricsF(QVFont::mono(7, QFont::Normal)).height(); }

QSize QVRhythmGrid::sizeHint() const {
    // The seventh gap separates the last row from the hour labels; paintEvent places them at the
    // same 7 × (cell + gap).
    return QSize(360, int(std::ceil(7 * kCellHeight + 7 * kGap + hourRowHeight())));
}

void QVRhythmGrid::paintEvent(QPaintEvent*) {
    const auto& t = palomirTheme(this).tokens;
    const qreal W = width();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor line = Color(t.line), accent = Color(t.accent), soft = Color(t.softText);
    const QFont labelFont = QVFont::mono(8, QFont::DemiBold);
    const QFontMetricsF labelM(labelFont);
    for (int r = 0; r < 7; ++r) {
        const qreal top = r * (kCellHeight + kGap);
        p.setFont(labelFont);
        p.setPen(soft);
        // Taller than the row by 4 on both sides, which leaves the text centred on the row while
        // giving its line more height than the 11 of a cell.
        p.drawText(QRectF(0, top - 4, kLabelWidth, kCellHeight + 8), Qt::AlignLeft | Qt::AlignVCenter,
                   labelM.elidedText(dayLabel(r), Qt::ElideNone, kLabelWidth));
        for (int h = 0; h < 24; ++h) {
            const double o = cellOpacity(r, h);
            p.fillPath(continuousRoundedRect(cellRect(r, h, W), 1.5), o == 0 ? line : withOpacity(accent, o));
        }
    }
    p.setFont(QVFont::mono(7, QFont::Normal));
    p.setPen(soft);
    const qreal top = 7 * (kCellHeight + kGap);
    for (int h = 0; h < 24; h += 6) {
        const QRectF c = cellRect(0, h, W);
        // Widened by 10 on both sides, since a number can be wider than its cell; it stays centred
        // under it.
        p.drawText(QRectF(c.left() - 10, top, c.width() + 20, hourRowHeight()), Qt::AlignHCenter | Qt::AlignVCenter,
                   hourLabel(h));
    }
}

// --- QVRankProgress -----------------------------------------------------------------------------

QVRankProgress::QVRankProgress(float progress, QString current, std::optional<QString> next, QWidget* parent)
    : QWidget(parent), progress_(progress), current_(std::move(current)), next_(std::move(next)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(sizeHint().height());
}

QRectF QVRankProgress::fillRect(qreal width) const { return QRectF(0, 0, width * qreal(progress_), 10); }

QString QVRankProgress::nextCaption() const { return next_ ? QStringLiteral("→ ") + *next_ : QString(); }

QSize QVRankProgress::sizeHint() const {
    const qreal caption = QFontMetricsF(QVFont::mono(10, QFont::DemiBold)).height();
    // Bar of 10, gap of 6, then the caption. paintEvent starts the caption at the sum, 16, so
    // change them together.
    return QSize(300, int(std::ceil(10 + 6 + caption)));
}

void QVRankProgress::paintEvent(QPaintEvent*) {
    const auto& t = palomirTheme(this).tokens;
    const qreal W = width();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(capsule(QRectF(0, 0, W, 10)), Color(t.line));
    const QRectF fill = fillRect(W);
    if (fill.width() > 0) p.fillPath(capsule(fill), Color(t.accent));
    const QRectF caption(0, 16, W, height() - 16);
    const QFont semi = QVFont::mono(10, QFont::DemiBold), regular = QVFont::mono(10, QFont::Normal);
    const QString next = nextCaption();
    const qreal nextW = next.isEmpty() ? 0 : QFontMetricsF(regular).horizontalAdvance(next);
    if (!next.isEmpty()) {
        p.setFont(regular);
        p.setPen(Color(t.softText));
        p.drawText(caption, Qt::AlignRight | Qt::AlignVCenter, next);
    }
    p.setFont(semi);
    p.setPen(Color(t.text));
    // The next rank's caption keeps its full width; the current one is elided to the rest, less a
    // gap of 8 when there is a next rank.
    const qreal room = std::max<qreal>(0, W - nextW - (next.isEmpty() ? 0 : 8));
    p.drawText(QRectF(0, caption.top(), room, caption.height()), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(semi).elidedText(current_, Qt::ElideRight, room));
}

}  // namespace brevanto::app
