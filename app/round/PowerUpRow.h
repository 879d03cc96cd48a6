#pragma once
#include <QWidget>

#include <functional>

#include "app/design/QVPressStyle.h"
#include "core/domain/PowerUps.h"

namespace brevanto::app {

// Fifty-fifty and double flight time for the open question of a learn round.
class PowerUpRow : public QWidget {
    Q_OBJECT
public:
    using Kind = palomir::trainer::domain::PowerUpKind;

    PowerUpRow(int fiftyAvail, int doubleXpAvail, bool doubleXpArmed, bool eliminatedEmpty,
               std::function<void(Kind)> onUse, QWidget* parent = nullptr);
    void setValues(int fiftyAvail, int doubleXpAvail, bool doubleXpArmed, bool eliminatedEmpty);

    QVButton* fiftyButton() const { return fifty_; }
    QVButton* doubleXpButton() const { return doubleXp_; }

private:
    QVButton* fifty_;
    QVButton* doubleXp_;
};

}  // namespace brevanto::app
