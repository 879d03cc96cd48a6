/*
 * Renders the scene artwork into PNG files under the build directory's shots folder, for looking
 * at by eye; the assertions check only that each file could be saved. The first test lines up
 * still figures through `sheet`. The second paints the animated widgets at chosen moments, which
 * it controls through two process-wide settings: the time source of SceneFrameClock and the
 * override of ReduceMotion. Both are set before the widgets that depend on them are painted and
 * cleared at the end.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QPainter>

#include "app/design/ReduceMotion.h"
#include "app/scenes/AircraftScenes.h"
#include "app/scenes/AirportBuildings.h"
#include "app/scenes/BurstEffect.h"
#include "app/scenes/CinematicView.h"
#include "app/scenes/CompassView.h"
#include "app/scenes/DrifterAircraft.h"
#include "app/scenes/DrifterBirdsClouds.h"
#include "app/scenes/NightIcons.h"
#include "app/scenes/ParallaxDrifter.h"
#include "app/scenes/PilotFigures.h"
#include "app/scenes/RatingBadgeView.h"
#include "core/design/BrandTokens.h"

using namespace brevanto::app;
using palomir::trainer::design::BrandTokens;

namespace {
QString shots() {
    const QString dir = QStringLiteral(BREVANTO_BINARY_DIR "/shots");
    // Creates missing parent folders as well and does nothing if the folder is already there, so
    // calling this for each file is fine.
    QDir().mkpath(dir);
    return dir;
}

// Lays figures out in a row on a light card at 2× so details can be inspected.
void sheet(const QString& name, const std::vector<VbCanvas>& figures, QColor bg = QColor(0xEEF2F6)) {
    // Starts with the left margin; each figure then adds its width and a gap of 16. Figures 60 and
    // 40 wide give 16 + 76 + 56 = 148 points, so an image 296 pixels wide. An empty list still
    // leaves a blank card.
    double w = 16, h = 0;
    for (const auto& f : figures) {
        w += f.width + 16;
        h = std::max(h, f.height);
    }
    QImage img(QSize(int(w * 2), int((h + 32) * 2)), QImage::Format_ARGB32_Premultiplied);
    // Must be set before the painter opens on the image. From then on the drawing code works in
    // points, and each point covers two pixels.
    img.setDevicePixelRatio(2);
    img.fill(bg);
    QPainter p(&img);
    double x = 16;
    for (const auto& f : figures) {
        // Centres each figure on the tallest one: with h = 100, a figure 40 high starts at 16 + 30
        // = 46.
        f.render(p, QPointF(x, 16 + (h - f.height) / 2));
        x += f.width + 16;
    }
    p.end();
    // A failed ASSERT returns only from this function, so the test goes on to its next sheet. The
    // macro also requires a function that returns void.
    ASSERT_TRUE(img.save(shots() + "/" + name + ".png"));
}
}  // namespace

TEST(SceneGallery, Figures) {
    const auto& t = PalomirThemeColors::cirrus();
    sheet("scenes_birds", {CondorView{140}.canvas(), EagleView{72, EagleVariant::bald}.canvas(),
                           EagleView{68, EagleVariant::golden}.canvas(),
                           HummingbirdView{38, HummingbirdVariant::teal}.canvas(),
                           HummingbirdView{34, HummingbirdVariant::ruby}.canvas(),
                           HummingbirdView{36, HummingbirdVariant::amber}.canvas(),
                           SparrowView{48, SparrowVariant::brown}.canvas(), SparrowView{50, SparrowVariant::blue}.canvas(),
                           SparrowView{46, SparrowVariant::coral}.canvas()});
    // White clouds would hardly show on the default light card, so this sheet brings its own blue;
    // the night and badge sheets pass a dark ground likewise.
    sheet("scenes_clouds", {CloudPuffView{130, CloudFlavor::white}.canvas(t), CloudPuffView{120, CloudFlavor::sunset}.canvas(t),
                            CloudWispView{90, CloudFlavor::white}.canvas(t), CloudWispView{70, CloudFlavor::pink}.canvas(t),
                            ThunderView{220}.canvas()},
          QColor(0x7FA8D0));
    sheet("scenes_aircraft", {JetView{110}.canvas(t), BiplaneView{66}.canvas(), TurboPropView{86}.canvas(t),
                              CessnaView{58, CessnaVariant::red}.canvas(t), CessnaView{54, CessnaVariant::yellow}.canvas(t),
                              CessnaView{56, CessnaVariant::blue}.canvas(t)},
          QColor(0x9FC4E4));
    sheet("scenes_aircraft_views", {ElectraView{96}.canvas(), DiamondView{68}.canvas(), HelicopterView{62}.canvas(),
                                    ParagliderView{48, ParagliderFlavor::sunset}.canvas(),
                                    ParagliderView{44, ParagliderFlavor::ocean}.canvas(),
                                    ParagliderView{46, ParagliderFlavor::lime}.canvas()},
          QColor(0x9FC4E4));
    sheet("scenes_pilots", {StudentView{76}.canvas(), CadetView{88}.canvas(), CaptainView{110}.canvas()});
    sheet("scenes_night", {StealthFighterView{84}.canvas(), FlyingWingView{150}.canvas(), NightDroneView{48}.canvas()},
          QColor(0x1A2230));
    // These figures depend on time and are drawn through canvasAt; passing 0 to each keeps the
    // sheet the same from run to run.
    WindSockView sock; sock.size = 130;
    CommsTowerView comms; comms.size = 110; comms.lit = true;
    ControlTowerView tower; tower.size = 130; tower.lit = true;
    RadarView radar; radar.size = 160;
    sheet("scenes_buildings", {TerminalView{260}.canvas(), HangarView{240}.canvas(), sock.canvasAt(0),
                               radar.canvasAt(0), tower.canvasAt(0), comms.canvasAt(0)});
    std::vector<VbCanvas> badges;
    // "unknown" is there on purpose, to show the look a badge falls back to when its id isn't in
    // the rank table.
    for (const char* id : {"student", "solo", "ppl", "night", "ifr", "cpl", "atpl", "unknown"})
        badges.push_back(RatingBadgeView::canvas(id, 96, std::nullopt));
    // The same rank as the last known one above, tinted white, so both versions can be compared
    // side by side.
    badges.push_back(RatingBadgeView::canvas("atpl", 96, QColor(Qt::white)));
    sheet("scenes_badges", badges, QColor(0x24303C));
}

TEST(SceneGallery, DrifterIntroBurstCompass) {
    // Holds the clock at 0, so the drifter pictures don't depend on when the test runs.
    SceneFrameClock::instance().setTimeSource([] { return 0.0; });
    ReduceMotion::setOverride(true);  // still figures: the positions are the seeds
    const std::pair<const char*, const palomir::trainer::design::ThemeTokens*> themes[] = {
        {"birds", &BrandTokens::Themes::Birds()}, {"aircraft", &BrandTokens::Themes::Sky()},
        {"clouds", &BrandTokens::Themes::Clouds()}, {"career", &BrandTokens::Themes::Career()},
        {"night", &BrandTokens::Themes::Stealth()}};
    for (auto [name, tokens] : themes) {
        // A fresh drifter for each theme, given its theme and size before it paints, so no figures
        // carry over from the previous picture.
        ParallaxDrifter d;
        setPalomirTheme(&d, *tokens);
        d.resize(1280, 840);
        d.setBackgroundMotion(BackgroundMotion::lively);
        QImage img(d.size(), QImage::Format_ARGB32_Premultiplied);
        QPainter p(&img);
        d.paintFrame(p, d.rect(), 0);
        p.end();
        ASSERT_TRUE(img.save(shots() + "/scenes_drifter_" + name + ".png"));
    }
    // From here on the pictures need motion. An explicit false keeps the setting of the machine
    // from stilling the intro and the burst.
    ReduceMotion::setOverride(false);

    double now = 100;
    // The source holds a reference to `now`, so assigning `now` is all it takes to move the scene
    // clock, in seconds.
    SceneFrameClock::instance().setTimeSource([&] { return now; });
    for (auto [subject, file] : {std::pair{palomir::trainer::domain::Subject::METEOROLOGY, "met"},
                                 {palomir::trainer::domain::Subject::COMMUNICATION, "com"},
                                 {palomir::trainer::domain::Subject::AIR_LAW, "law"}}) {
        CinematicView v(subject, [] {});
        v.setBackgroundMotion(BackgroundMotion::lively);
        v.setLanguage("EN");
        v.resize(1100, 820);
        v.show();
        // Moments in seconds after the view was shown at 100; a value of 0.5 sets the clock to
        // 100.5 and names the file with 500ms.
        for (double at : {0.5, 1.5}) {
            now = 100 + at;
            // Brings the view up to the new clock value by hand, since no event loop runs here to
            // drive its animation.
            v.step();
            QImage img(v.size(), QImage::Format_ARGB32_Premultiplied);
            QPainter p(&img);
            v.paintScene(p, now);
            p.end();
            ASSERT_TRUE(img.save(shots() + QString("/scenes_intro_%1_%2ms.png").arg(file).arg(int(at * 1000))));
        }
        // The widget itself at the smallest content size of the main window, at 2x.
        v.resize(960, 660);
        now = 102;
        v.step();
        // 960 by 660 points at a ratio of 2 make 1920 by 1320 pixels. A new QImage holds undefined
        // pixels, hence the transparent fill before rendering.
        QImage small(v.size() * 2, QImage::Format_ARGB32_Premultiplied);
        small.setDevicePixelRatio(2);
        small.fill(Qt::transparent);
        // Draws the widget with its child widgets, unlike paintScene above, which is called
        // directly with a time.
        v.render(&small);
        ASSERT_TRUE(small.save(shots() + QString("/scenes_intro_%1_960x660_2x.png").arg(file)));
        // Sets the clock back, so the next subject's view is again shown at 100. Left at 102, time
        // would run backwards for it when the loop sets 100.5.
        now = 100;
    }

    BurstEffect b;
    b.setBackgroundMotion(BackgroundMotion::lively);
    b.resize(900, 900);
    b.show();
    // The burst is triggered while the clock stands at 100, with motion and size already set.
    b.setTriggerKey(QString("correct-1"));
    QImage burst(b.size(), QImage::Format_ARGB32_Premultiplied);
    burst.fill(QColor(0xF4F1EA));
    {
        QPainter p(&burst);
        // This call takes milliseconds while the clock counts seconds: 100 × 1000 + 350 is 350 ms
        // after the trigger. The inner block closes the painter before the image is saved.
        b.paintBurst(p, burst.size(), now * 1000 + 350);
    }
    ASSERT_TRUE(burst.save(shots() + "/scenes_burst_350ms.png"));

    // Four compasses of 96 start at x = 10, 110, 210 and 310, so the last one ends at 406 of 424.
    // The height is 96 plus 10 above and below.
    QImage compass(QSize(96 * 4 + 40, 116), QImage::Format_ARGB32_Premultiplied);
    compass.fill(QColor(0xE8EDF2));
    {
        QPainter p(&compass);
        for (int i = 0; i < 4; ++i) {
            // Saving and restoring keeps the shifts from adding up, as each one is measured from
            // the image's own origin.
            p.save();
            p.translate(10 + i * 100, 10);
            CompassView::paintCompass(p, QSizeF(96, 96), i * 60.0, PalomirThemeColors::cirrus());
            p.restore();
        }
    }
    ASSERT_TRUE(compass.save(shots() + "/scenes_compass.png"));
    // Drops the lambda that refers to the local `now` before that variable ends, and the next line
    // clears the override, so later tests in the same process start without either.
    SceneFrameClock::instance().setTimeSource({});
    ReduceMotion::setOverride(std::nullopt);
}
