#pragma once
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <optional>
#include <string>

#include "app/round/RoundCore.h"
#include "app/round/RoundResults.h"

namespace brevanto::app {

// State and logic of one round on screen: starts it through the core, counts
// each question down in 0.1 s ticks, scores answers and timeouts, records
// them, moves on and ends the round into the result store. Main thread only.
class PlayViewModel : public QObject {
    Q_OBJECT
public:
    using RoundState = palomir::trainer::domain::RoundState;
    using Subject = palomir::trainer::domain::Subject;

    static constexpr int kTimerSeconds = 30;
    static constexpr int kRoundLength = 8;
    static constexpr int kInitialLives = 3;
    static constexpr int kTickMs = 100;

    // Starts loading the settings and then the round at once. `core` and
    // `results` outlive every view model (the process's core and store).
    PlayViewModel(RoundCore& core, RoundResults& results, std::optional<Subject> subject,
                  std::optional<std::string> radioLicense, std::optional<std::string> radioArea,
                  QObject* parent = nullptr);
    // A round with answers that was neither ended nor left is ended and saved.
    ~PlayViewModel() override;

    // ---- published state ----
    const std::optional<RoundState>& round() const { return round_; }
    float timeLeft() const { return timeLeft_; }
    // The round was played to its end and saved (not left with the quit
    // button): the result screen is due.
    bool finished() const { return finished_ && !left_; }
    bool loading() const { return loading_; }
    bool loadFailed() const { return loadFailed_; }
    const std::string& displayLang() const { return displayLang_; }
    void setDisplayLang(std::string lang);
    bool languageSwitchEnabled() const { return languageSwitchEnabled_; }
    bool clockEnabled() const { return clockEnabled_; }
    const std::string& clockMode() const { return clockMode_; }
    std::int64_t studyTodaySeconds() const { return studyTodaySeconds_; }

    // ---- plain state (read by tests) ----
    const palomir::trainer::domain::RoundConfig& config() const { return config_; }
    const std::string& selectedLicense() const { return selectedLicense_; }
    bool examMode() const { return examMode_; }
    bool committed() const { return committed_; }
    // True while answers of this round wait to be saved (a full disk): the
    // screen says so, and ending the round again stores them first.
    bool saveFailed() const { return saveFailed_; }
    std::size_t unsavedAnswers() const { return unsaved_.size(); }
    bool usingPower() const { return usingPower_; }
    bool tickerRunning() const { return ticker_.isActive(); }

    // ---- operations of the play screen ----
    void answer(std::optional<std::int32_t> chosenIndex);
    void next();
    void exit();
    void retry();
    void usePower(palomir::trainer::domain::PowerUpKind kind);
    void toggleClockMode();

    // One countdown step, as the 100 ms timer does it (tests step it by hand).
    void tick();
    // Stops the real timer from firing; tick() is then driven by the caller.
    void setManualTicks(bool manual);

    // Waits (bounded) until every round ended by a closing screen is saved;
    // called when the application quits.
    static void waitForPendingEnds(int timeoutMs = 3000);

signals:
    // Any published field changed.
    void changed();
    // Only the countdown moved (timeLeft); cheaper to follow than changed().
    void timeLeftChanged();
    void finishedChanged();

private:
    void loadSettingsThenStart();
    void startRound();
    void startTicker();
    void stopTicker();
    void timeout();
    void finishRound(const RoundState& state);
    // `closing`: called as the screen goes.
    void storeRound(const RoundState& state, bool closing);
    void keepUnsaved(const std::string& questionId, bool wasCorrect);
    void markSaveFailed();
    void recordAndSync(const std::string& questionId, bool wasCorrect, float secondsLeft,
                       std::optional<std::int32_t> chosenIndex);
    void addStudySpent(float secondsLeft);
    void setTimeLeftTicks(int ticks);

    RoundCore& core_;
    QPointer<RoundResults> results_;
    std::optional<Subject> subject_;
    palomir::trainer::domain::RoundConfig config_;
    std::optional<std::string> radioLicense_;
    std::optional<std::string> radioArea_;

    std::optional<RoundState> round_;
    float timeLeft_ = 0;
    int ticksLeft_ = 0;
    bool finished_ = false;
    bool left_ = false;
    bool loading_ = true;
    bool loadFailed_ = false;
    std::string displayLang_ = "DE";
    bool languageSwitchEnabled_ = false;
    bool clockEnabled_ = false;
    std::string clockMode_ = "today";
    std::int64_t studyTodaySeconds_ = 0;

    std::string selectedLicense_ = "PPL_A";
    bool examMode_ = false;
    bool committed_ = false;
    bool usingPower_ = false;
    bool manualTicks_ = false;
    // History rows whose write failed, in answer order.
    struct UnsavedAnswer {
        std::string questionId;
        bool wasCorrect = false;
    };
    std::vector<UnsavedAnswer> unsaved_;
    bool saveFailed_ = false;
    QTimer ticker_;
};

}  // namespace brevanto::app
