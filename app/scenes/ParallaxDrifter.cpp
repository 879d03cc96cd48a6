/*
 * Paints a sky gradient with three layers of figures drifting across it. The theme's art family
 * selects the figures, whose random traits are drawn once per layer and cached. A figure's place
 * is a pure function of those traits, the layer's parameters and the time, so no position is
 * carried from frame to frame. While animated, the frame clock calls onFrame, which marks only the
 * areas the figures left or entered; paintEvent then copies the sky and the cached pictures there.
 * Figure pictures and the last sky are shared between widgets.
 */
#include "app/scenes/ParallaxDrifter.h"

#include <algorithm>

#include <QEvent>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <array>
#include <cmath>
#include <map>
#include <optional>

#include "app/design/ReduceMotion.h"
#include "app/scenes/AircraftScenes.h"
#include "app/scenes/DrifterAircraft.h"
#include "app/scenes/DrifterBirdsClouds.h"
#include "app/scenes/NightIcons.h"
#include "app/scenes/PilotFigures.h"
#include "app/scenes/SceneRandom.h"
#include "core/design/BrandTokens.h"

namespace brevanto::app {

using palomir::trainer::design::BrandTokens;

// The text becomes part of the cache keys, so the names must stay distinct.
std::string_view toText(DrifterLayerKind layer) {
    switch (layer) {
        case DrifterLayerKind::mid: return "mid";
        case DrifterLayerKind::near: return "near";
        case DrifterLayerKind::far: break;
    }
    return "far";
}

namespace {

constexpr int kMargin = 3;  // room for strokes outside the frame

// Wraps a figure whose colours depend on the theme. The figure is copied into the function, and
// the theme is supplied only when the picture is drawn.
template <class V>
DrifterFigure themed(V v) {
    return [v](const PalomirThemeColors& t) { return v.canvas(t); };
}
// Gives figures that take no theme the same call signature, so one list can hold both kinds.
template <class V>
DrifterFigure plain(V v) {
    return [v](const PalomirThemeColors&) { return v.canvas(); };
}

std::map<std::string, std::vector<DrifterSpec>>& speciesCache() {
    static std::map<std::string, std::vector<DrifterSpec>> cache;
    return cache;
}

}  // namespace

// Takes five random draws in a fixed order. Adding, removing or reordering a draw changes the
// traits of this figure and of those added after it in the same list.
DrifterSpec ParallaxDrifter::mk(std::string id, SceneRandom& r, DrifterFigure view) {
    DrifterSpec s;
    s.id = std::move(id);
    s.view = std::move(view);
    s.yPercent = r.nextDouble(0.05, 0.65);
    s.xSeed = r.nextDouble(0, 1);
    s.direction = r.nextBool() ? 1 : -1;
    s.durationMul = r.nextDouble(0.85, 1.15);
    s.bobAmp = r.nextDouble(2, 7);
    return s;
}

// The returned reference, and pointers to its elements, stay valid while other lists are added,
// because a map does not move its entries. placeAll relies on this when it keeps the address of a
// spec.
const std::vector<DrifterSpec>& ParallaxDrifter::speciesFor(const std::string& art, DrifterLayerKind layer) {
    const std::string key = art + "#" + std::string(toText(layer));
    auto& cache = speciesCache();
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    auto list = speciesUncached(art, layer);
    return cache.emplace(key, std::move(list)).first->second;
}

// One generator serves the whole list, so a figure's traits depend on its position in it. Ids must
// be unique within a layer, since they tell the cached pictures apart.
std::vector<DrifterSpec> ParallaxDrifter::speciesUncached(const std::string& art, DrifterLayerKind layer) {
    SceneRandom r;
    std::vector<DrifterSpec> out;
    auto add = [&](const char* id, DrifterFigure f) { out.push_back(mk(id, r, std::move(f))); };
    using L = DrifterLayerKind;
    if (art == BrandTokens::SkyArt::BIRDS) {
        if (layer == L::far) add("c1", plain(CondorView{140}));
        if (layer == L::mid) {
            add("e1", plain(EagleView{72, EagleVariant::bald}));
            add("e2", plain(EagleView{68, EagleVariant::golden}));
        }
        if (layer == L::near) {
            add("h1", plain(HummingbirdView{38, HummingbirdVariant::teal}));
            add("h2", plain(HummingbirdView{34, HummingbirdVariant::ruby}));
            add("h3", plain(HummingbirdView{36, HummingbirdVariant::amber}));
            add("s1", plain(SparrowView{48, SparrowVariant::brown}));
            add("s2", plain(SparrowView{50, SparrowVariant::blue}));
            add("s3", plain(SparrowView{46, SparrowVariant::coral}));
        }
    } else if (art == BrandTokens::SkyArt::AIRCRAFT) {
        if (layer == L::far) {
            add("j1", themed(JetView{110}));
            add("el", plain(ElectraView{96}));
        }
        if (layer == L::mid) {
            add("tp", themed(TurboPropView{86}));
            add("da", plain(DiamondView{68}));
            add("he", plain(HelicopterView{62}));
            add("bp", plain(BiplaneView{66}));
        }
        if (layer == L::near) {
            add("cr", themed(CessnaView{58, CessnaVariant::red}));
            add("cy", themed(CessnaView{54, CessnaVariant::yellow}));
            add("cb", themed(CessnaView{56, CessnaVariant::blue}));
            add("pg1", plain(ParagliderView{48, ParagliderFlavor::sunset}));
            add("pg2", plain(ParagliderView{44, ParagliderFlavor::ocean}));
        }
    } else if (art == BrandTokens::SkyArt::CLOUDS) {
        if (layer == L::far) {
            add("ct", themed(CloudPuffView{130, CloudFlavor::white}));
            add("th", plain(ThunderView{220}));
        }
        if (layer == L::mid) {
            add("p1", themed(CloudPuffView{120, CloudFlavor::sunset}));
            add("p2", themed(CloudPuffView{130, CloudFlavor::white}));
        }
        if (layer == L::near) {
            add("w1", themed(CloudWispView{90, CloudFlavor::white}));
            add("pg3", plain(ParagliderView{46, ParagliderFlavor::lime}));
            add("w2", themed(CloudWispView{70, CloudFlavor::pink}));
        }
    } else if (art == BrandTokens::SkyArt::CAREER) {
        if (layer == L::far) add("j3", themed(JetView{70}));
        if (layer == L::mid) {
            add("cap", plain(CaptainView{110}));
            add("he2", plain(HelicopterView{66}));
            add("p3", themed(CloudPuffView{110, CloudFlavor::sunset}));
        }
        if (layer == L::near) {
            add("st", plain(StudentView{76}));
            add("cd", plain(CadetView{88}));
            add("w3", themed(CloudWispView{70, CloudFlavor::pink}));
        }
    } else if (art == BrandTokens::SkyArt::NIGHT) {
        if (layer == L::far) {
            add("fw1", plain(FlyingWingView{150}));
            add("nd1", plain(NightDroneView{40}));
        }
        if (layer == L::mid) {
            add("sf1", plain(StealthFighterView{84}));
            add("fw2", plain(FlyingWingView{96}));
        }
        if (layer == L::near) {
            add("sf2", plain(StealthFighterView{60}));
            add("nd2", plain(NightDroneView{48}));
            add("sf3", plain(StealthFighterView{54}));
        }
    } else {
        // An unknown art family gets a copy of the aircraft list. The recursion ends there,
        // because that family has its own branch above.
        return speciesFor(std::string(BrandTokens::SkyArt::AIRCRAFT), layer);
    }
    return out;
}

// Nearer layers cross faster: 60, 35 and 20 seconds for one pass. Calm motion triples these to
// 180, 105 and 60 and slows the bobbing equally.
DrifterLayerParams ParallaxDrifter::layerParams(DrifterLayerKind layer, BackgroundMotion motion, bool reduceMotion) {
    const double k = motion == BackgroundMotion::calm ? 3 : 1;
    // The tilt inputs stay 0 on the desktop (no motion sensor), so the tilt terms vanish.
    const double tx = 0, ty = 0;
    DrifterLayerParams p;
    p.reduceMotion = reduceMotion || motion == BackgroundMotion::off;
    // This value divides the time inside a sine, so a full bob takes 2π times as long, about 15.7
    // seconds at normal motion.
    p.bobPeriodS = 2.5 * k;
    switch (layer) {
        case DrifterLayerKind::far: p.baseDurationS = 60 * k; p.tiltX = tx * 0.3; p.tiltY = ty * 0.3; break;
        case DrifterLayerKind::mid: p.baseDurationS = 35 * k; p.tiltX = tx; p.tiltY = ty; break;
        case DrifterLayerKind::near: p.baseDurationS = 20 * k; p.tiltX = tx * 2.2; p.tiltY = ty * 2.2; break;
    }
    return p;
}

// With w = 800, xSeed 0.5, a 20 s pass, durationMul 1 and t = 15, p is 0.75 and the sum 1.25 wraps
// to f = 0.25. Travel is then 250, which puts the centre at x = 150 when flying right and at 650
// when flying left.
QPointF ParallaxDrifter::position(const DrifterSpec& s, const DrifterLayerParams& l, double w, double h, double t) {
    const double q = t / (l.baseDurationS * s.durationMul);
    const double p = q - std::trunc(q);
    const double sum = s.xSeed + p;
    const double f = sum - std::trunc(sum);
    // The centre runs from -100 to w + 100, so a figure up to 200 wide is out of sight when it
    // jumps back to the other side.
    const double travel = (w + 200) * f;
    const double x = (s.direction > 0 ? travel : w + 200 - travel) - 100 + l.tiltX * 12;
    const double bob = l.reduceMotion ? 0 : s.bobAmp * std::sin(t / l.bobPeriodS);
    const double y = h * s.yPercent + bob + l.tiltY * 8;
    return {x, y};
}

ParallaxDrifter::ParallaxDrifter(QWidget* parent) : QWidget(parent) {
    // Qt no longer erases the background before painting, so paintFrame has to lay the sky over
    // the whole area before the figures.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QString());
    reduce_ = ReduceMotion::enabled();
    connect(&ThemeContext::instance(), &ThemeContext::themeChanged, this, [this] {
        dropCaches();
        update();
    });
    // The signal is common to all users of the clock and may arrive while this widget is not
    // animating, hence the check.
    connect(&SceneFrameClock::instance(), &SceneFrameClock::frame, this, [this](double d) {
        if (ticking_) onFrame(d);
    });
}

ParallaxDrifter::~ParallaxDrifter() { SceneFrameClock::instance().unsubscribe(this); }

void ParallaxDrifter::setBackgroundMotion(BackgroundMotion motion) {
    if (motion == motion_) return;
    motion_ = motion;
    // The full update below repaints everything, so the old rectangles are no longer needed to
    // erase figures.
    lastRects_.clear();
    updateTicking();
    update();
}

void ParallaxDrifter::refreshMotionState() {
    // reduce_ is a stored copy of the setting, so a change shows only after this runs.
    reduce_ = ReduceMotion::enabled();
    updateTicking();
    update();
}

void ParallaxDrifter::updateTicking() {
    // Hidden widgets do not tick. Comparing with the current state keeps the subscribe and
    // unsubscribe calls paired however often this is called.
    const bool want = isVisible() && sceneAnimates(motion_, reduce_);
    if (want == ticking_) return;
    ticking_ = want;
    if (want) SceneFrameClock::instance().subscribe(this);
    else SceneFrameClock::instance().unsubscribe(this);
}

void ParallaxDrifter::showEvent(QShowEvent*) { updateTicking(); }
void ParallaxDrifter::hideEvent(QHideEvent*) { updateTicking(); }

void ParallaxDrifter::resizeEvent(QResizeEvent*) {
    gradient_ = QPixmap();
    lastRects_.clear();
}

void ParallaxDrifter::changeEvent(QEvent* e) {
    if (e->type() == QEvent::PaletteChange || e->type() == QEvent::StyleChange) dropCaches();
    QWidget::changeEvent(e);
}

// Only the sky needs dropping: the figure pictures are stored per theme, so a new theme cannot
// pick up old ones.
void ParallaxDrifter::dropCaches() { gradient_ = QPixmap(); }

namespace {

// The figures' pictures, shared by every sky: each screen has a sky of its
// own, and drawing the figures again made a new screen's first sky frame
// about twice as slow (2.1 against 0.9 ms at twice the density). The figures
// of two themes are kept (the one shown and the one before it), so memory
// stays flat while a user tries themes. A picture stays valid until a third
// theme is drawn; a frame draws one theme only.
class FigureStore {
public:
    static FigureStore& shared() {
        static auto* s = new FigureStore;  // never freed: pixmaps must not outlive the application
        return *s;
    }
    const QPixmap* find(const ThemeTokens& theme, const std::string& key) {
        Theme& t = use(theme);
        auto it = t.figures.find(key);
        return it == t.figures.end() ? nullptr : &it->second;
    }
    // The caller looks the key up first; if it already existed, emplace would keep the old picture
    // and drop pm.
    const QPixmap& add(const ThemeTokens& theme, const std::string& key, QPixmap pm) {
        ++drawn;
        return use(theme).figures.emplace(key, std::move(pm)).first->second;
    }
    int drawn = 0;

private:
    // Whole tokens, not the id: a theme built in place may reuse an id.
    struct Theme {
        std::optional<ThemeTokens> tokens;
        std::unordered_map<std::string, QPixmap> figures;  // node-based: references stay valid
    };
    // The front slot holds the theme used last. With A in front and B behind, asking for C
    // overwrites B and swaps, leaving C in front and A behind. An unused slot has no tokens and so
    // matches no theme.
    Theme& use(const ThemeTokens& tokens) {
        if (themes_.front().tokens == tokens) return themes_.front();
        if (themes_.back().tokens != tokens) themes_.back() = Theme{tokens, {}};
        std::swap(themes_.front(), themes_.back());
        return themes_.front();
    }
    std::array<Theme, 2> themes_;
};

}  // namespace

int ParallaxDrifter::figuresDrawn() { return FigureStore::shared().drawn; }

// The figure is drawn only on a miss. The pixel density is part of the key, so moving to a screen
// with another density draws new pictures instead of scaling the old ones.
const QPixmap& ParallaxDrifter::figurePixmap(const std::string& key, const DrifterSpec& spec, qreal dpr) {
    const PalomirThemeColors& theme = palomirTheme(this);  // read in place: this runs for each figure of each frame
    const std::string k = key + "@" + std::to_string(dpr);
    FigureStore& store = FigureStore::shared();
    if (const QPixmap* pm = store.find(theme.tokens, k)) return *pm;
    const VbCanvas canvas = spec.view(theme);
    return store.add(theme.tokens, k, QPixmap::fromImage(canvas.toImage(dpr, kMargin)));
}

std::vector<ParallaxDrifter::Placed> ParallaxDrifter::placeAll(double t, qreal dpr) {
    std::vector<Placed> out;
    if (motion_ == BackgroundMotion::off) return out;
    const std::string art = palomirTheme(this).tokens.artFamily;
    const double w = width(), h = height();
    // This is also the paint order, so near figures cover far ones. It stays the same from frame
    // to frame, which lets onFrame match old and new rectangles by index.
    for (DrifterLayerKind layer : {DrifterLayerKind::far, DrifterLayerKind::mid, DrifterLayerKind::near}) {
        const DrifterLayerParams params = layerParams(layer, motion_, reduce_);
        // At time 0 each figure rests at its xSeed position, so reduced motion shows a still sky
        // with figures, whereas off shows none.
        const double time = params.reduceMotion ? 0 : t;
        for (const DrifterSpec& spec : speciesFor(art, layer)) {
            const QPointF c = position(spec, params, w, h, time);
            const QPixmap& pm = figurePixmap(art + "#" + std::string(toText(layer)) + "#" + spec.id, spec, dpr);
            // The pixmap's size is in pixels; dividing by its density gives points. The figure is
            // then centred on the computed position.
            const QSizeF sz = QSizeF(pm.size()) / pm.devicePixelRatio();
            out.push_back({&spec, params, QRectF(c.x() - sz.width() / 2, c.y() - sz.height() / 2, sz.width(), sz.height()),
                           &pm});
        }
    }
    return out;
}

void ParallaxDrifter::onFrame(double date) {
    lastDate_ = date;
    const auto placed = placeAll(date, devicePixelRatioF());
    QRegion dirty;
    std::vector<QRectF> rects;
    rects.reserve(placed.size());
    for (const Placed& pl : placed) rects.push_back(pl.rect);
    for (std::size_t i = 0; i < rects.size(); ++i) {
        QRectF r = rects[i];
        // Joining the old and new rectangles erases the figure where it was and draws it where it
        // is. When a figure wraps, the union is a strip across the whole width for that one frame.
        if (i < lastRects_.size()) r = r.united(lastRects_[i]);
        // Positions are fractional, so the rectangle is rounded outward and widened by a pixel for
        // smoothed edges: 10.4 to 50.4 becomes 9 to 52. Clipping to the widget drops figures that
        // are out of sight.
        dirty += r.toAlignedRect().adjusted(-1, -1, 1, 1) & rect();
    }
    lastRects_ = std::move(rects);
    if (!dirty.isEmpty()) update(dirty);
}

void ParallaxDrifter::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.setClipRegion(event->region());
    // While ticking, the time must be the one onFrame used, or the figures would be drawn outside
    // the areas it marked.
    paintFrame(p, event->rect(), ticking_ ? lastDate_ : SceneFrameClock::instance().now());
}

namespace {
// The last sky picture made, under its size and colours; never freed, so
// it outlives the application object without a late pixmap teardown.
std::pair<QString, QPixmap>& sharedSky() {
    static auto* sky = new std::pair<QString, QPixmap>();
    return *sky;
}
}  // namespace

void ParallaxDrifter::paintFrame(QPainter& p, const QRect& area, double t) {
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    // The picture's size is in pixels, so a change of density also forces a new one. The image
    // below is sized by the same expression, so fractional sizes round alike and compare equal.
    if (gradient_.isNull() || gradient_.size() != size() * dpr) {
        const QList<QColor> sky = palomirTheme(this).sky();
        // Screens of one size in one theme share their sky: a new screen
        // then paints its first frame without making a picture of its own.
        QString key = QStringLiteral("%1x%2@%3:").arg(width()).arg(height()).arg(dpr);
        // Alpha is included so that skies differing only in transparency do not share a picture.
        for (const QColor& c : sky) key += c.name(QColor::HexArgb);
        if (sharedSky().first == key && !sharedSky().second.isNull()) {
            gradient_ = sharedSky().second;
        } else {
            // An opaque sky needs no alpha channel: cheaper to make and to blit.
            const bool opaque =
                !sky.isEmpty() && std::all_of(sky.begin(), sky.end(), [](const QColor& c) { return c.alpha() == 255; });
            QImage img(size() * dpr, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
            img.setDevicePixelRatio(dpr);
            // A new QImage holds undefined pixels, and a translucent gradient would blend with
            // them.
            if (!opaque) img.fill(Qt::transparent);
            if (!sky.isEmpty()) {
                QPainter gp(&img);
                QLinearGradient g(0, 0, 0, height());
                // Colours are spaced evenly from top to bottom: three of them land at 0, 0.5 and
                // 1. A single colour is placed at 0, which avoids dividing by zero.
                for (int i = 0; i < sky.size(); ++i)
                    g.setColorAt(sky.size() == 1 ? 0 : qreal(i) / (sky.size() - 1), sky[i]);
                gp.fillRect(QRectF(0, 0, width(), height()), g);
            }
            gradient_ = QPixmap::fromImage(std::move(img), Qt::NoFormatConversion);
            // Only one sky is shared, so another size or theme replaces it; widgets already
            // painted keep theirs in gradient_.
            sharedSky() = {key, gradient_};
        }
    }
    // The source rectangle is in pixels, the target in points. At density 2, an area at (10, 20)
    // of 30 by 40 reads from (20, 40) a piece of 60 by 80.
    p.drawPixmap(QRectF(area), gradient_, QRectF(QPointF(area.topLeft()) * dpr, QSizeF(area.size()) * dpr));
    for (const Placed& pl : placeAll(t, dpr)) {
        if (pl.rect.intersects(area)) p.drawPixmap(pl.rect.topLeft(), *pl.pixmap);
    }
    ++framesPainted_;
}

}  // namespace brevanto::app
