#pragma once

#include <unordered_map>
#include <QPixmap>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "app/design/Theme.h"
#include "app/scenes/SceneMotion.h"
#include "app/scenes/VbCanvas.h"

namespace brevanto::app {

enum class DrifterLayerKind { far, mid, near };
std::string_view toText(DrifterLayerKind layer);

// A figure of the drifter, configured with its size and variant; theme-reading figures take the
// theme of the place where they are shown.
using DrifterFigure = std::function<VbCanvas(const PalomirThemeColors&)>;

struct DrifterSpec {
    std::string id;
    DrifterFigure view;
    double yPercent = 0;
    double xSeed = 0;
    int direction = 1;
    double durationMul = 1;
    double bobAmp = 0;
};

struct DrifterLayerParams {
    double baseDurationS = 60;
    double tiltX = 0, tiltY = 0;
    bool reduceMotion = false;
    double bobPeriodS = 2.5;
};

// Full-screen sky background: the theme's sky gradient and, with motion on, three layers of
// drifting figures. Figures are cached as pixmaps per size; each frame repaints only the
// rectangles of figures that moved. Nothing ticks while hidden, with motion off or under reduce
// motion (the figures then stand still).
class ParallaxDrifter : public QWidget {
    Q_OBJECT
public:
    explicit ParallaxDrifter(QWidget* parent = nullptr);
    ~ParallaxDrifter() override;

    void setBackgroundMotion(BackgroundMotion motion);
    BackgroundMotion backgroundMotion() const { return motion_; }
    // Reads ReduceMotion::enabled() again (after the desktop setting or an override changed).
    void refreshMotionState();

    // Drifter lists, drawn once per process and art family and layer; unknown families share
    // the aircraft lists.
    static const std::vector<DrifterSpec>& speciesFor(const std::string& art, DrifterLayerKind layer);
    static std::vector<DrifterSpec> speciesUncached(const std::string& art, DrifterLayerKind layer);
    static DrifterSpec mk(std::string id, class SceneRandom& random, DrifterFigure view);

    static DrifterLayerParams layerParams(DrifterLayerKind layer, BackgroundMotion motion, bool reduceMotion);
    // Centre of a figure in a W × H layer at date t.
    static QPointF position(const DrifterSpec& spec, const DrifterLayerParams& layer, double w, double h, double t);

    // Paints the whole frame for date t (used by paintEvent, the gallery and the benchmark).
    void paintFrame(QPainter& painter, const QRect& area, double t);
    bool ticking() const { return ticking_; }
    int framesPainted() const { return framesPainted_; }
    // Figure pictures drawn so far in this process, by all skies.
    static int figuresDrawn();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Placed {
        const DrifterSpec* spec;
        DrifterLayerParams params;
        QRectF rect;
        const QPixmap* pixmap;
    };
    void updateTicking();
    void onFrame(double date);
    const QPixmap& figurePixmap(const std::string& key, const DrifterSpec& spec, qreal dpr);
    std::vector<Placed> placeAll(double t, qreal dpr);
    void dropCaches();

    BackgroundMotion motion_ = BackgroundMotion::off;
    bool reduce_ = false;
    bool ticking_ = false;
    int framesPainted_ = 0;
    QPixmap gradient_;
    double lastDate_ = 0;
    std::vector<QRectF> lastRects_;
};

}  // namespace brevanto::app
