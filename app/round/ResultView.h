#pragma once
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/round/RoundCore.h"
#include "app/round/RoundEnvironment.h"
#include "app/round/RoundResults.h"

class QVBoxLayout;
class QAbstractButton;

namespace brevanto::app {

// Summary of the round that has just ended, with today's goal progress and
// the ways on: menu or another round.
class ResultView : public QWidget {
    Q_OBJECT
public:
    using Subject = palomir::trainer::domain::Subject;

    ResultView(RoundCore& core, RoundResults& holder, std::function<void()> onMenu,
               std::function<void(std::optional<Subject>)> onReplay, QWidget* parent = nullptr);

    // Truncated percentage; 0 without answers.
    static int accuracy(const palomir::trainer::domain::RoundResult& r);
    static bool celebrate(const palomir::trainer::domain::RoundResult& r);
    static const char* titleKey(const palomir::trainer::domain::RoundResult& r);
    static const char* primaryKey(const palomir::trainer::domain::RoundResult& r);

    const std::optional<palomir::trainer::domain::GameState>& gameState() const { return gameState_; }
    QAbstractButton* menuButton() const { return menu_; }
    QAbstractButton* replayButton() const { return replay_; }
    // Every text currently shown, top to bottom (tests read the screen here).
    QStringList shownTexts() const;
    const std::optional<QString>& burstKey() const { return burstKey_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void keyReleaseEvent(QKeyEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void rebuild();
    void poll();
    // Shows the game state's daily goal in place; the rest stays as it is.
    void updateGoal();

    RoundCore& core_;
    QPointer<RoundResults> holder_;
    std::function<void()> onMenu_;
    std::function<void(std::optional<Subject>)> onReplay_;
    std::optional<palomir::trainer::domain::GameState> gameState_;
    QTimer poller_;
    QWidget* backdrop_ = nullptr;
    QWidget* content_ = nullptr;
    QWidget* goalText_ = nullptr;
    QWidget* goalPill_ = nullptr;
    QWidget* goalBox_ = nullptr;
    QVBoxLayout* root_;
    QAbstractButton* menu_ = nullptr;
    QAbstractButton* replay_ = nullptr;
    RoundEnvironment::BurstLayer burst_;
    QWidget* overlay_;
    std::optional<QString> burstKey_;
    bool returnDown_ = false;  // a Return went down on this screen
};

}  // namespace brevanto::app
