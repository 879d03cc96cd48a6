#pragma once

#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "app/scenes/SceneMotion.h"
#include "app/scenes/VbCanvas.h"
#include "core/domain/Subject.h"

namespace brevanto::app {

using palomir::trainer::domain::Subject;

// The short scene between choosing a subject and its first question. It hands over exactly once
// per intro: on a click or at the end of its timeline (2.2 s animated, 0.6 s still). Without a
// subject it draws nothing and hands over each time it comes on screen.
class CinematicView : public QWidget {
    Q_OBJECT
public:
    CinematicView(std::optional<Subject> subject, std::function<void()> onComplete, QWidget* parent = nullptr);
    ~CinematicView() override;

    void setBackgroundMotion(BackgroundMotion motion) { motion_ = motion; }
    void setLanguage(std::string lang);  // display language of the name and tagline

    // The subject's building and its frame width (points), before the 1.5 art scale.
    struct Building {
        double size = 0;
        std::function<VbCanvas(double date)> canvasAt;
    };
    static std::optional<Building> buildingFor(Subject subject, BackgroundMotion motion, bool reduceMotion);

    // Timeline state, for the screens and tests.
    bool startCurtains() const { return startCurtainsAt_.has_value(); }
    bool showBuilding() const { return showBuildingAt_.has_value(); }
    bool showIcao() const { return showIcaoAt_.has_value(); }
    bool showText() const { return showTextAt_.has_value(); }
    bool isCompleted() const { return completed_; }
    bool animates() const { return animate_; }
    double glowPulse(double now) const;
    // Advances the timeline to the frame clock's current time (called by the frame clock).
    void step();
    void paintScene(QPainter& painter, double now);

    // Where the scene stands at the widget's size: the centre of glow, code
    // and building, the top of the caption and the building's full-size frame.
    struct ArtLayout {
        QRectF content;
        QPointF centre;
        double captionTop = 0;
        std::optional<VbCanvas> canvas;
        QRectF building;  // empty without a building
    };
    ArtLayout artLayout(double now) const;

signals:
    // Emitted together with the completion closure: exactly once per intro with a subject.
    void completed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void complete();
    void handOverEmpty();

    std::optional<Subject> subject_;
    std::function<void()> onComplete_;
    std::string lang_ = "DE";
    BackgroundMotion motion_ = BackgroundMotion::off;
    bool animate_ = false;
    bool completed_ = false;
    bool running_ = false;  // a timeline is under way
    double appearAt_ = 0;
    std::optional<double> startCurtainsAt_, showBuildingAt_, showIcaoAt_, showTextAt_;
    QTimer offscreenStep_;
};

}  // namespace brevanto::app
