#pragma once
#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/round/RoundCore.h"
#include "app/round/RoundEnvironment.h"
#include "app/round/RoundResults.h"

class QScrollArea;
class QVariantAnimation;
class QStackedLayout;
class QVBoxLayout;

namespace brevanto::app {

class PlayViewModel;
class PlayHud;
class TimerBar;
class CockpitClock;
class MascotBubble;
class LanguageFlagRow;
class QuestionCard;
class ExplanationPanel;
class NextButton;
class PowerUpRow;
class QVButton;
class CardSlot;

// The screen of one quiz round: it owns the view model, shows the parts
// for the round's state and maps each callback to one view-model operation.
class PlayView : public QWidget {
    Q_OBJECT
public:
    PlayView(RoundCore& core, RoundResults& results, std::optional<palomir::trainer::domain::Subject> subject,
             std::function<void()> onFinished, std::function<void()> onExit,
             std::optional<std::string> radioLicense = std::nullopt,
             std::optional<std::string> radioArea = std::nullopt, QWidget* parent = nullptr);
    ~PlayView() override;

    PlayViewModel& viewModel() const { return *vm_; }

    // The question is shown in the display language when it has it, else in
    // "EN", else in its first language, else "DE".
    static std::string questionLanguage(const std::vector<std::string>& langs, const std::string& displayLang);
    // "index-correct" after a correct pick in a learn round; none otherwise.
    static std::optional<QString> burstKey(const palomir::trainer::domain::RoundState& round, bool reduceMotion);

    enum class Shown { backdrop, loading, failed, round };
    Shown shown() const;
    PlayHud* hud() const { return hud_; }
    TimerBar* timerBar() const { return timer_; }
    CockpitClock* cockpitClock() const { return clock_; }
    MascotBubble* mascot() const { return mascot_; }
    LanguageFlagRow* flagRow() const { return flags_; }
    QuestionCard* card() const { return card_; }
    // Holds the card with its explanation panel and runs their swap to the
    // next question.
    CardSlot* cardSlot() const { return cardSlot_; }
    QScrollArea* scrollArea() const { return scroll_; }
    // The feedback scroll's animation (running while it scrolls).
    QVariantAnimation* feedbackScroll() const { return scrollAnim_; }
    ExplanationPanel* explanationPanel() const { return panel_; }
    NextButton* nextButton() const { return next_; }
    PowerUpRow* powerUpRow() const { return powers_; }
    QAbstractButton* retryButton() const;
    QAbstractButton* loadingBackButton() const;
    QAbstractButton* errorBackButton() const;
    const std::optional<QString>& lastBurstKey() const { return lastBurst_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void refresh();
    void onTick();
    void buildRoundView();
    void scrollToFeedback();
    int noteRoom() const;
    void scrollToFeedbackOnceLaidOut(const ExplanationPanel* panel, int passesLeft);

    PlayViewModel* vm_;
    std::function<void()> onFinished_;
    std::function<void()> onExit_;
    // Quit pressed while answers waited to be saved: leave once they are.
    bool leaving_ = false;
    QStackedLayout* stack_ = nullptr;
    QWidget* backdrop_ = nullptr;
    QWidget* empty_ = nullptr;
    QWidget* loadingView_ = nullptr;
    QWidget* errorView_ = nullptr;
    QWidget* roundView_ = nullptr;
    QAbstractButton* loadingBack_ = nullptr;
    QAbstractButton* errorBack_ = nullptr;
    QAbstractButton* retry_ = nullptr;

    PlayHud* hud_ = nullptr;
    TimerBar* timer_ = nullptr;
    CockpitClock* clock_ = nullptr;
    MascotBubble* mascot_ = nullptr;
    QWidget* mascotRow_ = nullptr;
    LanguageFlagRow* flags_ = nullptr;
    QWidget* flagsRow_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* scrollBody_ = nullptr;
    QVBoxLayout* scrollCol_ = nullptr;
    QWidget* noQuestion_ = nullptr;
    CardSlot* cardSlot_ = nullptr;
    QWidget* page_ = nullptr;  // the card and its explanation panel, swapped as one
    QuestionCard* card_ = nullptr;
    QVariantAnimation* scrollAnim_ = nullptr;
    int cardIndex_ = -1;
    ExplanationPanel* panel_ = nullptr;
    QWidget* feedbackEnd_ = nullptr;
    QWidget* nextRow_ = nullptr;
    QWidget* saveNotice_ = nullptr;
    QWidget* saveNoticeRow_ = nullptr;
    NextButton* next_ = nullptr;
    QWidget* powersRow_ = nullptr;
    PowerUpRow* powers_ = nullptr;
    bool wasAnswered_ = false;
    bool notesReserved_ = false;
    bool finishedSeen_ = false;
    RoundEnvironment::BurstLayer burst_;
    QWidget* burstOverlay_ = nullptr;
    std::optional<QString> lastBurst_;
};

}  // namespace brevanto::app
