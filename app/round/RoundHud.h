#pragma once
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/design/Motion.h"
#include "app/round/RoundWidgets.h"

namespace brevanto::app {

// The head-up row of a round: quit, lives, flight time gained (with a gain
// pop when it grows), streak and position.
class PlayHud : public QWidget {
    Q_OBJECT
public:
    PlayHud(int lives, int streak, int xp, int qIndex, int qTotal, std::function<void()> onExit,
            QWidget* parent = nullptr);

    // New values from the play screen; the flight time animates when it grows.
    void setValues(int lives, int streak, int xp, int qIndex, int qTotal);

    // Exam rounds: the flight-time and streak chips (and the gain pop) stay
    // off, so the HUD tells nothing of right or wrong before the result.
    void setFeedbackHidden(bool hidden);
    bool feedbackHidden() const { return feedbackHidden_; }

    int lives() const { return lives_; }
    int shown() const { return shown_; }  // flight-time total the chip shows
    std::optional<int> gain() const { return gain_; }
    QString flightText() const;
    QString streakText() const;
    QString positionText() const;
    QString livesAccessibleName() const;
    // Heart i is filled (wrongBg) or dimmed.
    bool heartFilled(int i) const { return i < lives_; }
    QAbstractButton* quitButton() const { return quit_; }
    // Where chip 0 (flight time) or 1 (streak) draws its symbol.
    QRectF chipIconRect(int which) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    QRectF chipRect(int which) const;
    void frame();

    int lives_, streak_, xp_, qIndex_, qTotal_;
    int shown_;
    bool feedbackHidden_ = false;
    std::optional<int> gain_;
    std::function<void()> onExit_;
    QAbstractButton* quit_;
    MotionClock clock_;
    AnimatedValue shownAnim_;
    AnimatedValue popAnim_;  // 0 hidden … 1 shown
    QTimer frames_;
};

// The thin countdown bar under the HUD.
class TimerBar : public QWidget {
    Q_OBJECT
public:
    TimerBar(float timeLeft, float timeTotal, QWidget* parent = nullptr);
    void setTime(float timeLeft, float timeTotal);

    // Part of the bar that is filled, 0…1.
    static double fraction(float timeLeft, float timeTotal);
    enum class Fill { correct, warning, wrong };
    static Fill fillFor(double fraction);
    double shownFraction() const;

    QSize sizeHint() const override { return QSize(200, 6); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    float timeLeft_, timeTotal_;
    MotionClock clock_;
    double from_ = 0, to_ = 0, start_ = -1;
    QTimer frames_;
};

}  // namespace brevanto::app
