/*
 * Paints the small building blocks of the school screens: scene thumbnails, kind capsules, pill
 * and filter buttons, and single-symbol widgets. The widgets look up their theme colours during
 * each paint, so a repaint is enough to pick up new colours. Text widgets measure themselves in
 * sizeHint with the same fonts they later paint with, and these pairs have to be changed together.
 * Changing a label also asks for a new layout. Rendered scenes are shared by all thumbnails
 * through one static cache, and symbols are drawn by schools::paintSymbol.
 */
#include "app/schools/SchoolWidgets.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "app/design/QVFont.h"
#include "app/design/Shapes.h"
#include "app/scenes/AirportBuildings.h"
#include "app/schools/SchoolSymbols.h"
#include "app/schools/SchoolsEnvironment.h"

namespace brevanto::app {

using palomir::trainer::data::SchoolArt;

namespace {
QFont withKerning(QFont f, qreal points) { return QVFont::tracked(f, points); }
}  // namespace

// The match is exact, so "ato" or an empty kind gets gold. No widget is passed in, whereas
// SchoolArtThumb::tint() reads the theme of its own widget.
QColor schoolDotColor(const std::string& kind) {
    return kind == "ATO" ? PalomirThemeColors::accent() : PalomirThemeColors::gold();
}

// The kind and the chosen art are copied out here, so `school` need not outlive the constructor.
SchoolArtThumb::SchoolArtThumb(const FlightSchool& school, qreal size, QWidget* parent)
    : QWidget(parent), kind_(school.kind), art_(palomir::trainer::data::schoolArtForId(school.id)), size_(size) {
    setFixedSize(int(size), int(size));
    setAccessibleName(QString());
    // Clicks fall through to the widget underneath, so a thumbnail inside a clickable parent does
    // not swallow them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QColor SchoolArtThumb::tint() const {
    const auto& t = palomirTheme(this).tokens;
    return Color(kind_ == "ATO" ? t.accent : t.softText);
}

qreal SchoolArtThumb::fillOpacity() const { return palomirTheme(this).tokens.isDark ? 0.2 : 0.14; }

// Looks the scene up by art, size and pixel ratio and renders it only on a miss. Entries are never
// evicted, so each new size or ratio adds a pixmap for the life of the process.
QPixmap SchoolArtThumb::scene(SchoolArt art, qreal size, qreal dpr) {
    static QHash<QString, QPixmap> cache;
    // Size 56 at ratio 2 gives a key ending in "/56/2". The ratio belongs in the key because a
    // pixmap rendered for a 1x screen would look blurred on a 2x one.
    const QString key = QString("%1/%2/%3").arg(int(art)).arg(size).arg(dpr);
    if (auto it = cache.find(key); it != cache.end()) return *it;
    VbCanvas canvas;
    // Each view is sized as a fraction of the tile edge: for a tile of 100 the hangar gets 80 and
    // the control tower 40. The animated views are asked for frame 0, so the result is a still
    // that can be cached.
    switch (art) {
        case SchoolArt::controlTower: {
            ControlTowerView v;
            v.size = 0.4 * size;
            v.lit = true;
            canvas = v.canvasAt(0);
            break;
        }
        case SchoolArt::hangar: canvas = HangarView{0.8 * size}.canvas(); break;
        case SchoolArt::terminal: canvas = TerminalView{0.82 * size}.canvas(); break;
        case SchoolArt::radar: {
            RadarView v;
            v.size = 0.55 * size;
            canvas = v.canvasAt(0);
            break;
        }
        case SchoolArt::commsTower: {
            CommsTowerView v;
            v.size = 0.32 * size;
            v.lit = true;
            canvas = v.canvasAt(0);
            break;
        }
        case SchoolArt::windSock: {
            WindSockView v;
            v.size = 0.56 * size;
            canvas = v.canvasAt(0);
            break;
        }
    }
    QImage img = canvas.toImage(dpr);
    QPixmap pm = QPixmap::fromImage(img);
    // paintEvent divides the pixel size by this ratio to get the logical size: 200 pixels at ratio
    // 2 count as 100 points.
    pm.setDevicePixelRatio(dpr);
    cache.insert(key, pm);
    return pm;
}

void SchoolArtThumb::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(0, 0, size_, size_);
    const QPainterPath shape = continuousRoundedRect(r, 10);
    const QColor c = tint();
    p.fillPath(shape, withOpacity(c, fillOpacity()));
    p.setPen(QPen(withOpacity(c, 0.35), 1));
    // The half-point inset keeps the 1-pt stroke wholly inside the widget, and the radius shrinks
    // from 10 to 9.5 with it so the corners stay parallel.
    p.drawPath(continuousRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 9.5));
    if (palomirTheme(this).tokens.isDark) {
        // The scenes are drawn for a light ground (the masts in thin dark
        // strokes): a dark theme keeps that ground inside its tile.
        const auto& day = PalomirThemeColors::cirrus().tokens;
        // Inset by 3, so a rim of the tinted tile stays visible around the light ground.
        const QPainterPath ground = continuousRoundedRect(r.adjusted(3, 3, -3, -3), 7.5);
        QColor base = Color(day.cardBg);
        // Made opaque so that the dark tile cannot show through; the 0.14 tint laid over it is the
        // one the light theme uses.
        base.setAlpha(255);
        p.fillPath(ground, base);
        p.fillPath(ground, withOpacity(Color(kind_ == "ATO" ? day.accent : day.softText), 0.14));
    }
    const QPixmap pm = scene(art_, size_, devicePixelRatioF());
    const QSizeF s = QSizeF(pm.size()) / pm.devicePixelRatio();
    // Tall scenes (the masts) are taller than the tile: scale them down to fit.
    const qreal fit = std::min(1.0, std::min(size_ / s.width(), size_ / s.height()));
    // With a tile of 56 and a scene of 40 × 80, fit is min(1, 1.4, 0.7) = 0.7, so it is shown at
    // 28 × 56, starting at x = 14 and y = 0. The cap of 1 means small scenes are centred but not
    // enlarged.
    const QSizeF shown = s * fit;
    // The target is in logical points, but the source rectangle counts the pixmap's own pixels,
    // hence the undivided pm.size().
    p.drawPixmap(QRectF(QPointF((size_ - shown.width()) / 2, (size_ - shown.height()) / 2), shown), pm,
                 QRectF(QPointF(0, 0), QSizeF(pm.size())));
}

SchoolKindChip::SchoolKindChip(const std::string& kind, QWidget* parent) : QWidget(parent), kind_(kind) {
    // isAto() can be used here because kind_ is set in the initializer list, before the body runs.
    setAccessibleName(schoolsText(isAto() ? "schools.atoLong" : "schools.dtoLong"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Leaves 7 points on each side of the text and 2 above and below. The font and tracking must match
// paintEvent, or the code would no longer fit its capsule.
QSize SchoolKindChip::sizeHint() const {
    const QFontMetricsF fm(withKerning(QVFont::mono(10, QFont::DemiBold), 0.8));
    return QSize(int(std::ceil(fm.horizontalAdvance(QString::fromStdString(kind_)) + 14)), int(std::ceil(fm.height() + 4)));
}

void SchoolKindChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& t = palomirTheme(this).tokens;
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = capsule(r);
    p.fillPath(shape, isAto() ? withOpacity(Color(t.accent), 0.14) : Color(t.panel2));
    p.setPen(QPen(isAto() ? withOpacity(Color(t.accent), 0.55) : Color(t.line), 1));
    p.drawPath(shape);
    p.setFont(withKerning(QVFont::mono(10, QFont::DemiBold), 0.8));
    p.setPen(Color(isAto() ? t.accentText : t.softText));
    p.drawText(rect(), Qt::AlignCenter, QString::fromStdString(kind_));
}

QVOutlinePillButton::QVOutlinePillButton(const QString& text, QWidget* parent) : QVButton(parent), text_(text) {
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The width depends on the text, so the layout has to ask for sizeHint again; a repaint alone
// would keep the old width.
void QVOutlinePillButton::setText(const QString& text) {
    text_ = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

// Rounds up so that fractional widths are not cut: text 80.3 wide needs 116.3 and gets 117. Uses
// the same 11-pt bold font as paintLabel.
QSize QVOutlinePillButton::sizeHint() const {
    QFont f = font();
    f.setPointSizeF(11);
    f.setBold(true);
    const QFontMetricsF fm(f);
    return QSize(int(std::ceil(fm.horizontalAdvance(text_) + 36)), int(std::ceil(fm.height() + 24)));
}

void QVOutlinePillButton::paintLabel(QPainter& p, const QRectF& rect, const PalomirThemeColors& theme) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Color(theme.tokens.lineHi), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(capsule(rect.adjusted(0.5, 0.5, -0.5, -0.5)));
    QFont f = font();
    f.setPointSizeF(11);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Color(theme.tokens.text));
    p.drawText(rect, Qt::AlignCenter, text_);
}

SchoolFilterChip::SchoolFilterChip(QString label, std::optional<QString> detail, std::optional<std::string> icon,
                                   QWidget* parent)
    : QVButton(parent), label_(std::move(label)), detail_(std::move(detail)), icon_(std::move(icon)) {
    setAccessibleName(label_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Selection changes only colours, so a repaint is enough, and setting the same state again costs
// nothing.
void SchoolFilterChip::setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    update();
}

void SchoolFilterChip::setIcon(std::optional<std::string> icon) {
    icon_ = std::move(icon);
    update();
}

void SchoolFilterChip::setLabel(QString label) {
    label_ = std::move(label);
    setAccessibleName(label_);
    updateGeometry();
    update();
}

namespace {
// Starts from the application's default font, not the widget's own, and serves both measuring and
// painting.
QFont chipFont() {
    QFont f;
    f.setPointSizeF(11);
    f.setWeight(QFont::DemiBold);
    return f;
}
QFont chipDetailFont() { return withKerning(QVFont::mono(11, QFont::DemiBold), 0.4); }
}  // namespace

// 28 is the 14-point margin on both sides. Without an icon, a label of 50 and a detail of 20 give
// 28 + 50 + 6 + 20 = 104. The height counts at least 13 for the content, so it is never below 31.
QSize SchoolFilterChip::sizeHint() const {
    const QFontMetricsF fm(chipFont());
    qreal w = 28 + fm.horizontalAdvance(label_);
    if (icon_) w += 11 + 6;
    if (detail_) w += 6 + QFontMetricsF(chipDetailFont()).horizontalAdvance(*detail_);
    return QSize(int(std::ceil(w)), int(std::ceil(std::max<qreal>(fm.height(), 13) + 18)));
}

void SchoolFilterChip::paintLabel(QPainter& p, const QRectF& rect, const PalomirThemeColors& theme) {
    const auto& t = theme.tokens;
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = capsule(rect.adjusted(0.5, 0.5, -0.5, -0.5));
    p.fillPath(shape, Color(selected_ ? t.accent : t.cardBg));
    p.setPen(QPen(Color(selected_ ? t.accent : t.line), 1));
    p.drawPath(shape);
    const QColor ink = Color(selected_ ? t.onAccent : t.text);
    // x is a cursor moving from left to right. In a rect starting at 0, the icon sits at 14, the
    // label at 32 and, after a label 50 wide, the detail at 88.
    qreal x = rect.left() + 14;
    const qreal cy = rect.center().y();
    if (icon_) {
        schools::paintSymbol(p, *icon_, QRectF(x, cy - 6, 12, 12), ink, 1.8);
        x += 12 + 6;
    }
    p.setFont(chipFont());
    p.setPen(ink);
    const QFontMetricsF fm(chipFont());
    // drawText takes the baseline here, not the top. With ascent 12 and descent 4 the baseline
    // lies 4 below cy, so the text spans cy - 8 to cy + 8 and is centred.
    p.drawText(QPointF(x, cy + (fm.ascent() - fm.descent()) / 2), label_);
    x += fm.horizontalAdvance(label_) + 6;
    if (detail_) {
        p.setFont(chipDetailFont());
        QColor dim = ink;
        // Scales the existing alpha instead of replacing it, so an ink that is already translucent
        // stays dimmer than the label.
        dim.setAlphaF(dim.alphaF() * 0.75);
        p.setPen(dim);
        const QFontMetricsF dm(chipDetailFont());
        p.drawText(QPointF(x, cy + (dm.ascent() - dm.descent()) / 2), *detail_);
    }
}

// `color` is called on every paint and must hold a function; an empty std::function would throw
// there.
SchoolSymbolButton::SchoolSymbolButton(std::string symbol, qreal symbolSize, ColorRole color, QWidget* parent)
    : QAbstractButton(parent), symbol_(std::move(symbol)), symbolSize_(symbolSize), color_(std::move(color)) {
    setMinimumSize(44, 44);
    setCursor(Qt::PointingHandCursor);
}

void SchoolSymbolButton::setSymbol(std::string symbol) {
    symbol_ = std::move(symbol);
    update();
}

void SchoolSymbolButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QColor c = color_(palomirTheme(this));
    if (isDown()) c.setAlphaF(c.alphaF() * 0.86);
    // The symbol keeps its own size in the middle of the button, however far the layout stretches
    // the clickable area.
    const QPointF mid = QRectF(rect()).center();
    schools::paintSymbol(p, symbol_, QRectF(mid.x() - symbolSize_ / 2, mid.y() - symbolSize_ / 2, symbolSize_, symbolSize_),
                         c, 2);
}

SchoolGlyph::SchoolGlyph(std::string symbol, qreal size, std::function<QColor(const PalomirThemeColors&)> color,
                         QWidget* parent)
    : QWidget(parent), symbol_(std::move(symbol)), size_(size), color_(std::move(color)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SchoolGlyph::setSymbol(std::string symbol) {
    symbol_ = std::move(symbol);
    update();
}

QSize SchoolGlyph::sizeHint() const { return QSize(int(std::ceil(size_)), int(std::ceil(size_))); }

// The stroke grows with the nominal size but never gets thinner than 1.2: size 18 gives 2, while
// size 9 would give 1 and is raised to 1.2. The symbol fills the actual widget rect.
void SchoolGlyph::paintEvent(QPaintEvent*) {
    QPainter p(this);
    schools::paintSymbol(p, symbol_, QRectF(rect()), color_(palomirTheme(this)), std::max<qreal>(1.2, size_ / 9));
}

}  // namespace brevanto::app
