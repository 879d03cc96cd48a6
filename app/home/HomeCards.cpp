#include "app/home/HomeCards.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QCache>
#include <QCoreApplication>
#include <QPointer>
#include <QSet>
#include <QTextLayout>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <future>
#include <memory>

#include "app/design/AppJobs.h"
#include "app/design/QVFont.h"
#include "app/design/Shapes.h"
#include "app/home/HomeFocus.h"
#include "core/design/BrandTokens.h"
#include "core/i18n/RadioAreaStrings.h"
#include "core/i18n/SubjectStrings.h"

namespace brevanto::app {
namespace {
using palomir::trainer::design::BrandTokens;
using palomir::trainer::domain::Subject;
namespace ht = home_text;

constexpr qreal kChipPadH = 9, kChipPadV = 4;
constexpr qreal kPillPadH = 26;
constexpr qreal kInsetH = 36, kInsetTop = 72;

QFont chipFont() { return ht::spaced(QVFont::mono(12, QFont::DemiBold), 3.6); }
QFont startFont() { return ht::headline(QFont::Bold); }

// Words into at most two lines of `width`; false when a word or a third line does not fit.
bool wrapTwo(const QString& text, const QFont& font, qreal width, QStringList& out) {
    QFontMetricsF fm(font);
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    out.clear();
    QString line;
    for (const QString& w : words) {
        QString candidate = line.isEmpty() ? w : line + QLatin1Char(' ') + w;
        if (fm.horizontalAdvance(candidate) <= width) {
            line = candidate;
            continue;
        }
        if (line.isEmpty() || fm.horizontalAdvance(w) > width) {
            out.append(line.isEmpty() ? w : line);
            if (!line.isEmpty()) out.append(w);
            return false;
        }
        out.append(line);
        line = w;
        if (out.size() >= 2) {
            out.append(line);
            return false;
        }
    }
    if (!line.isEmpty()) out.append(line);
    return out.size() <= 2;
}

// Draws `text` with the two stage shadows: a tight dark one and a wide soft one.
void drawShadowedLines(QPainter& p, const QFont& font, const QStringList& lines, const QRectF& rect, qreal dpr) {
    QFontMetricsF fm(font);
    const qreal lh = fm.height();
    const QSize px = (rect.size() * dpr + QSizeF(48 * dpr, 48 * dpr)).toSize();
    QImage mask(px, QImage::Format_ARGB32_Premultiplied);
    mask.setDevicePixelRatio(dpr);
    mask.fill(Qt::transparent);
    {
        QPainter mp(&mask);
        mp.setRenderHint(QPainter::TextAntialiasing);
        mp.setFont(font);
        mp.setPen(Qt::black);
        for (int i = 0; i < lines.size(); ++i) mp.drawText(QPointF(24, 24 + fm.ascent() + i * lh), lines[i]);
    }
    auto blurred = [&](qreal radius) {
        const qreal k = std::max<qreal>(1, radius * dpr / 1.5);
        QImage small = mask.scaled((QSizeF(mask.size()) / k).toSize().expandedTo(QSize(1, 1)), Qt::IgnoreAspectRatio,
                                   Qt::SmoothTransformation);
        QImage big = small.scaled(mask.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        big.setDevicePixelRatio(dpr);
        return big;
    };
    const QPointF origin = rect.topLeft() - QPointF(24, 24);
    p.save();
    p.setOpacity(p.opacity() * 0.55);
    p.drawImage(origin + QPointF(0, 2), blurred(12));
    p.setOpacity(p.opacity() / 0.55 * 0.92);
    p.drawImage(origin + QPointF(0, 1), blurred(2));
    p.restore();
    p.setFont(font);
    for (int i = 0; i < lines.size(); ++i)
        p.drawText(QPointF(rect.left(), rect.top() + fm.ascent() + i * lh), lines[i]);
}

void paintPill(QPainter& p, const QRectF& r, const palomir::trainer::design::SubjectPalette& pal) {
    const QPainterPath shape = capsule(r);
    p.fillPath(shape, Color(pal.accent));
    p.setPen(QPen(withOpacity(Color(BrandTokens::Stage::INK), BrandTokens::Stage::EDGE), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(capsule(r.adjusted(0.5, 0.5, -0.5, -0.5)));
}

// The device rows of a label with anything on them: the lettering sits at
// the bottom, and copying the clear rows above it costs every frame the
// stage moves beneath the card. Found where the label is drawn.
struct Rows {
    int first = 0, count = 0;
};

Rows rowsOf(const QImage& img) {
    int first = img.height(), last = -1;
    for (int y = 0; y < img.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        if (std::any_of(line, line + img.width(), [](QRgb px) { return qAlpha(px) != 0; })) {
            first = std::min(first, y);
            last = y;
        }
    }
    return last < 0 ? Rows{} : Rows{first, last - first + 1};
}

// A finished label; pixmaps are made on the GUI thread only. The cache
// drops labels there too: a worker frees the pixels. The pixels start
// `top` device rows down the card (the clear rows above are not kept);
// `rows` counts from the card's top.
struct Label {
    QPixmap pixmap;
    Rows rows;
    int top = 0;
    ~Label() { AppJobs::letGo(std::move(pixmap)); }
};

// Finished labels by texts, size, density and colours: a card built anew as
// the strip moves reuses its label instead of blurring the shadows again.
QCache<QString, Label>& labelCache() {
    static QCache<QString, Label> cache(48);
    return cache;
}

QString cacheKey(const StageCard::Texts& t, const QSize& s, qreal dpr,
                 const palomir::trainer::design::SubjectPalette& pal) {
    return QStringList{t.chip, t.title, t.subtitle, t.start, QString::number(s.width()), QString::number(s.height()),
                       QString::number(dpr), QString::number(pal.accent), QString::number(pal.onAccent)}
        .join(QChar(0x1F));
}

}  // namespace

StageCard::StageCard(LangSource lang, QWidget* parent) : QVButton(parent, 0.97), lang_(std::move(lang)) {
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

qreal StageCard::scaleFor(qreal available) {
    const qreal s = (available - 96) / 224;
    return s < 0.42 ? 0.42 : std::min<qreal>(s, 1);
}

StageCard::Fonts StageCard::fontsFor(const QSizeF& size) {
    return {chipFont(), startFont(), ht::footnote(), QVFont::display(titleSize(size.height()))};
}

StageCard::Layout StageCard::layoutOf(const Texts& t, const QSizeF& size, const Fonts& fonts) {
    Layout l;
    l.scale = scaleFor(size.height());
    l.spacing = 7 * l.scale;
    const qreal width = std::max<qreal>(1, size.width() - 2 * kInsetH);
    qreal y = size.height() - 6 * l.scale;

    // Start pill, bottom first.
    QFontMetricsF sfm(fonts.start);
    QSizeF pill(sfm.horizontalAdvance(t.start) + 2 * kPillPadH, sfm.height() + 2 * 11 * l.scale);
    l.start = QRectF(QPointF(kInsetH, y - pill.height()), pill);
    y = l.start.top() - 3 * l.scale - l.spacing;

    // Subtitle: one line, down to 80 %.
    auto sub = ht::fitLine(t.subtitle, fonts.subtitle, width, 0.8);
    l.subtitleFont = sub.font;
    l.subtitleText = sub.text;
    const qreal subH = QFontMetricsF(sub.font).height();
    l.subtitle = QRectF(kInsetH, y - subH, width, subH);
    y = l.subtitle.top() - l.spacing;

    // Title: at most two lines, down to 55 %, then cut.
    const QFont base = fonts.title;
    const int basePx = base.pixelSize();
    QStringList lines;
    QFont chosen = base;
    bool fits = false;
    for (int px = basePx; px >= int(std::ceil(basePx * 0.55)); --px) {
        chosen = ht::scaled(base, qreal(px) / basePx);
        if (wrapTwo(t.title, chosen, width, lines)) {
            fits = true;
            break;
        }
    }
    if (!fits) {
        QFontMetricsF fm(chosen);
        while (lines.size() > 2) lines.removeLast();
        QString rest = t.title;
        if (!lines.isEmpty()) rest = rest.mid(rest.indexOf(lines[0]) + lines[0].size()).trimmed();
        QStringList cut;
        cut << fm.elidedText(lines.value(0), Qt::ElideRight, width);
        if (!rest.isEmpty()) cut << fm.elidedText(rest, Qt::ElideRight, width);
        lines = cut;
    }
    l.titleFont = chosen;
    l.titleLines = lines;
    const qreal titleH = QFontMetricsF(chosen).height() * std::max<qsizetype>(1, lines.size());
    l.title = QRectF(kInsetH, y - titleH, width, titleH);
    y = l.title.top() - l.spacing;

    QFontMetricsF cfm(fonts.chip);
    QSizeF chip(cfm.horizontalAdvance(t.chip) + 2 * kChipPadH, cfm.height() + 2 * kChipPadV);
    l.chip = QRectF(QPointF(kInsetH, y - chip.height()), chip);
    return l;
}

qreal StageCard::tallestContentTop(const QSizeF& size) {
    const qreal scale = scaleFor(size.height());
    const qreal spacing = 7 * scale;
    const qreal pill = QFontMetricsF(startFont()).height() + 2 * 11 * scale;
    const qreal subtitle = QFontMetricsF(ht::footnote()).height();
    const qreal title = 2 * QFontMetricsF(QVFont::display(titleSize(size.height()))).height();
    const qreal chip = QFontMetricsF(chipFont()).height() + 2 * kChipPadV;
    return size.height() - 6 * scale - pill - 3 * scale - spacing - subtitle - spacing - title - spacing - chip;
}

QString StageCard::accessibleText() const {
    const Texts t = texts();
    return QStringList{t.chip, t.title, t.subtitle, t.start}.join(QStringLiteral(", "));
}

void StageCard::setFocusRing(bool on) {
    if (on == focusRing_) return;
    focusRing_ = on;
    update();
}

void StageCard::paintLabel(QPainter& p, const QRectF& rect, const PalomirThemeColors&) {
    if (focusRing_) {
        const QRectF pill = layoutFor(rect.size()).start.adjusted(-4, -4, 4, 4);
        paintCachedLabel(p, rect);
        home_focus::paintRing(p, pill, pill.height() / 2, Color(BrandTokens::Stage::INK));
        return;
    }
    paintCachedLabel(p, rect);
}

namespace {
// Laid out where it is drawn: a new card's first layout measured its title
// at every size down to the one that fits, each a face loaded on the GUI
// thread.
struct LabelJob {
    QSizeF size;
    StageCard::Texts texts;
    palomir::trainer::design::SubjectPalette palette;
    StageCard::Fonts fonts;
    QSize px;
    qreal dpr;
};

// The first device row anything of the label may be drawn on: the chip's
// top or the title's shadow, whichever is higher, a whole number of points
// that is a whole number of device rows down, so the lettering lands on the
// same device pixels as in an image of the whole card.
int labelTop(const StageCard::Layout& l, qreal dpr) {
    const qreal top = std::min(l.chip.top(), std::min(l.title.top(), l.subtitle.top()) - 24) - 1;
    int points = std::max(0, int(std::floor(top)));
    while (points > 0 && std::abs(points * dpr - std::round(points * dpr)) > 1e-6) --points;
    return int(std::lround(points * dpr));
}

// The device columns anything of the label may be drawn on, from the left
// edge: past the widest of its lines and pills, with room for a shadow's blur
// (it spreads about 16 points) and a glyph's overhang.
int labelWidth(const StageCard::Layout& l, qreal dpr) {
    qreal right = std::max(l.chip.right(), l.start.right());
    const QFontMetricsF title(l.titleFont);
    for (const QString& line : l.titleLines) right = std::max(right, l.title.left() + title.horizontalAdvance(line) + 40);
    right = std::max(right, l.subtitle.left() + QFontMetricsF(l.subtitleFont).horizontalAdvance(l.subtitleText) + 40);
    return int(std::ceil((right + 1) * dpr));
}

// The card's chip, title and subtitle with their shadows, and start pill,
// from `top` device rows down and only as wide as they reach (the rest
// stays clear: the lettering sits at the bottom left, and a label the size
// of the card was mostly empty pixels). Safe on any thread: the fonts come
// with the job.
QImage renderLabel(const LabelJob& j, int& top) {
    const StageCard::Layout l = StageCard::layoutOf(j.texts, j.size, j.fonts);
    top = std::min(labelTop(l, j.dpr), std::max(0, j.px.height() - 1));
    const int width = std::clamp(labelWidth(l, j.dpr), 1, std::max(1, j.px.width()));
    QImage img(QSize(width, j.px.height() - top), QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(j.dpr);
    img.fill(Qt::transparent);
    QPainter cp(&img);
    cp.translate(0, -top / j.dpr);
    cp.setRenderHint(QPainter::Antialiasing);
    cp.setRenderHint(QPainter::TextAntialiasing);
    const QColor ink = Color(BrandTokens::Stage::INK);

    paintPill(cp, l.chip, j.palette);
    cp.setPen(Color(j.palette.onAccent));
    cp.setFont(j.fonts.chip);
    cp.drawText(l.chip.adjusted(kChipPadH, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, j.texts.chip);

    cp.setPen(ink);
    drawShadowedLines(cp, l.titleFont, l.titleLines, l.title, j.dpr);
    cp.setPen(withOpacity(ink, BrandTokens::Stage::TIER2));
    drawShadowedLines(cp, l.subtitleFont, {l.subtitleText}, l.subtitle, j.dpr);

    paintPill(cp, l.start, j.palette);
    cp.setPen(Color(j.palette.onAccent));
    cp.setFont(j.fonts.start);
    cp.drawText(l.start, Qt::AlignCenter, j.texts.start);
    cp.end();
    return img;
}

// A label handed to a worker: whoever takes it first draws it. A paint that
// needs it before the worker is done waits for it, or draws it itself while
// the worker has not begun, rather than drawing it a second time.
// The image is handed over as the only reference to its pixels, so making
// the pixmap of it copies nothing.
struct LabelWork {
    explicit LabelWork(LabelJob j) : job(std::move(j)), done(drawn.get_future()) {}
    LabelJob job;
    std::atomic<bool> taken = false;
    QImage image;  // written by whoever took the job, before `drawn`
    Rows rows;
    int top = 0;
    std::promise<void> drawn;
    std::future<void> done;
};

struct Drawn {
    QImage image;
    Rows rows;
    int top = 0;
};

Drawn drawLabel(const LabelJob& job) {
    Drawn d;
    d.image = renderLabel(job, d.top);
    d.rows = rowsOf(d.image);
    if (d.rows.count > 0) d.rows.first += d.top;
    return d;
}

Label finished(Drawn d) {
    return Label{QPixmap::fromImage(std::move(d.image), Qt::NoOpaqueDetection), d.rows, d.top};
}

// Labels a worker is drawing, by cache key.
QHash<QString, std::shared_ptr<LabelWork>>& labelsUnderWay() {
    static auto& s = *new QHash<QString, std::shared_ptr<LabelWork>>;  // GUI thread only
    return s;
}
}  // namespace

// Blurring the shadows takes longer than a frame at two device pixels per
// point, so a card built beside the visible one has its label drawn on a
// worker before the strip brings it in.
void StageCard::prepareLabel() {
    const qreal dpr = devicePixelRatioF();
    if (size().isEmpty() || (preparedSize_ == size() && preparedDpr_ == dpr)) return;
    preparedSize_ = size();
    preparedDpr_ = dpr;
    const Texts t = texts();
    const auto pal = palette();
    const QString key = cacheKey(t, size(), dpr, pal);
    if (labelCache().contains(key) || labelsUnderWay().contains(key)) return;
    auto work = std::make_shared<LabelWork>(
        LabelJob{QSizeF(size()), t, pal, fontsFor(QSizeF(size())), (QSizeF(size()) * dpr).toSize(), dpr});
    labelsUnderWay().insert(key, work);
    QPointer<StageCard> self(this);
    AppJobs::start([self, key, work] {
        if (work->taken.exchange(true)) return;
        // The rows are found here; the pixmap, a plain wrapper of the image
        // on this platform, is made on the GUI thread.
        Drawn d = drawLabel(work->job);
        work->image = std::move(d.image);
        work->rows = d.rows;
        work->top = d.top;
        work->drawn.set_value();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, key, work] {
                labelsUnderWay().remove(key);
                // A paint that waited for it has taken the image already.
                if (!labelCache().contains(key) && !work->image.isNull())
                    labelCache().insert(key, new Label(finished({std::move(work->image), work->rows, work->top})));
                if (self) self->update();
            },
            Qt::QueuedConnection);
    });
}

void StageCard::paintCachedLabel(QPainter& p, const QRectF& rect) {
    const Texts t = texts();
    const auto pal = palette();
    const qreal dpr = paintDevicePixelRatio(p);
    if (cached_.isNull() || !(t == cachedTexts_) || cachedSize_ != size() || cachedDpr_ != dpr ||
        !(pal == cachedPalette_)) {
        const QString key = cacheKey(t, size(), dpr, pal);
        Label label;
        if (Label* hit = labelCache().object(key)) {
            label = *hit;
        } else if (auto work = labelsUnderWay().take(key)) {
            // Handed to a worker at the first layout: its result, or drawn
            // here should the worker not have begun.
            if (work->taken.exchange(true)) {
                work->done.wait();
                label = finished({std::move(work->image), work->rows, work->top});
            } else {
                label = finished(drawLabel(work->job));
            }
            labelCache().insert(key, new Label(label));
        } else {
            // Not drawn ahead (a new size): drawn here.
            const LabelJob job{rect.size(), t, pal, fontsFor(rect.size()), (rect.size() * dpr).toSize(), dpr};
            label = finished(drawLabel(job));
            labelCache().insert(key, new Label(label));
        }
        cached_ = label.pixmap;
        cachedTop_ = label.top;
        // Whole points, so that the copy stays one device pixel per pixel.
        const int top = int(std::floor(label.rows.first / dpr));
        const int bottom = int(std::ceil((label.rows.first + label.rows.count) / dpr));
        const int width = std::min(size().width(), int(std::ceil(label.pixmap.width() / dpr)));
        cachedRows_ = QRect(0, top, width, std::max(0, bottom - top));
        cachedTexts_ = t;
        cachedSize_ = size();
        cachedDpr_ = dpr;
        cachedPalette_ = pal;
        setAccessibleName(accessibleText());
    }
    if (cachedRows_.isEmpty()) return;
    const QRectF rows = QRectF(cachedRows_).translated(rect.topLeft());
    p.drawPixmap(rows, cached_,
                 QRectF(QPointF(0, cachedRows_.top() * dpr - cachedTop_), QSizeF(cachedRows_.size()) * dpr));
}

SubjectCard::SubjectCard(Subject subject, palomir::trainer::design::SubjectPalette palette, LangSource lang,
                         std::function<void()> onTap, QWidget* parent)
    : StageCard(std::move(lang), parent), subject_(subject), palette_(palette) {
    setObjectName(QStringLiteral("SubjectCard.") + QString::fromUtf8(storageId(subject).data()));
    connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
        if (onTap) onTap();
    });
}

StageCard::Texts SubjectCard::texts() const {
    const std::string lang = lang_ ? lang_() : "DE";
    using palomir::trainer::i18n::SubjectStrings;
    return {QString::fromUtf8(icao(subject_).data(), qsizetype(icao(subject_).size())),
            QString::fromStdString(SubjectStrings::name(lang, subject_)),
            QString::fromStdString(SubjectStrings::tagline(lang, subject_)), ht::ui(lang, "menu.start")};
}

RadioAreaCard::RadioAreaCard(palomir::trainer::domain::RadioAreas::Area area, LangSource lang,
                             std::function<void()> onTap, QWidget* parent)
    : StageCard(std::move(lang), parent), area_(std::move(area)) {
    setObjectName(QStringLiteral("RadioAreaCard.") + QString::fromStdString(area_.id));
    connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
        if (onTap) onTap();
    });
}

StageCard::Texts RadioAreaCard::texts() const {
    const std::string lang = lang_ ? lang_() : "DE";
    return {QString::number(area_.count) + QLatin1Char(' ') + ht::ui(lang, "stats.questions"),
            QString::fromStdString(palomir::trainer::i18n::RadioAreaStrings::name(lang, area_.id)),
            ht::ui(lang, "radio.title"), ht::ui(lang, "menu.start")};
}

palomir::trainer::design::SubjectPalette RadioAreaCard::palette() const {
    return BrandTokens::paletteFor(Subject::COMMUNICATION);
}

}  // namespace brevanto::app
