#pragma once
#include <functional>
#include <string>

#include "app/design/QVPressStyle.h"

namespace brevanto::app {

// The optional instrument right of the timer bar: seconds left of the
// question, or today's study time running on; a click switches the mode.
class CockpitClock : public QVButton {
    Q_OBJECT
public:
    CockpitClock(std::string mode, std::int64_t studyTodaySeconds, float timeLeft, float timeTotal, bool active,
                 std::function<void()> onToggle, QWidget* parent = nullptr);
    void setValues(std::string mode, std::int64_t studyTodaySeconds, float timeLeft, float timeTotal, bool active);

    bool countdownMode() const { return mode_ == "countdown"; }
    QString caption() const;
    QString valueText() const;
    QString symbolText() const;
    // Whole seconds of the open question so far.
    static int elapsedSeconds(float timeLeft, float timeTotal, bool active);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintLabel(QPainter& p, const QRectF& rect, const PalomirThemeColors& theme) override;

private:
    std::string mode_;
    std::int64_t study_;
    float timeLeft_, timeTotal_;
    bool active_;
};

}  // namespace brevanto::app
