#pragma once
#include <QObject>

#include <memory>

#include "core/domain/Round.h"

namespace brevanto::app {

// Hands the result of a finished round from the play screen to the result
// screen. Memory only; main thread only.
class RoundResultStore : public QObject {
    Q_OBJECT
public:
    using Result = std::shared_ptr<const palomir::trainer::domain::RoundResult>;

    explicit RoundResultStore(QObject* parent = nullptr) : QObject(parent) {}

    // The result of the last round whose end succeeded; null when none.
    const Result& last() const { return last_; }
    void setLast(Result result) {
        last_ = std::move(result);
        emit lastChanged();
    }
    void clear() { setLast(nullptr); }

signals:
    void lastChanged();

private:
    Result last_;
};

}  // namespace brevanto::app
