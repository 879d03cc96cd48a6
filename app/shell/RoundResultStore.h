#pragma once
#include <QObject>

#include <optional>

#include "core/domain/Round.h"

namespace brevanto::app {

// Hands the result of a finished round from the play screen to the result
// screen. Memory only; main thread only.
class RoundResultStore : public QObject {
    Q_OBJECT
public:
    explicit RoundResultStore(QObject* parent = nullptr) : QObject(parent) {}

    // The result of the last round whose end succeeded; absent at start.
    const std::optional<palomir::trainer::domain::RoundResult>& last() const { return last_; }
    void setLast(std::optional<palomir::trainer::domain::RoundResult> result) {
        last_ = std::move(result);
        emit lastChanged();
    }

signals:
    void lastChanged();

private:
    std::optional<palomir::trainer::domain::RoundResult> last_;
};

}  // namespace brevanto::app
