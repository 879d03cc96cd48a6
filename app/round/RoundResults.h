#pragma once
#include <QObject>

#include <memory>

#include "core/domain/Round.h"

namespace brevanto::app {

// The store of the last round result as the round screens see it. The
// shell's RoundResultStore is handed in through RoundResultStoreAdapter.
class RoundResults : public QObject {
    Q_OBJECT
public:
    using Result = std::shared_ptr<const palomir::trainer::domain::RoundResult>;
    using QObject::QObject;

    virtual Result last() const = 0;
    virtual void setLast(Result result) = 0;
    void clear() { setLast(nullptr); }

signals:
    void lastChanged();
};

// A store of its own (tests, benchmarks).
class MemoryRoundResults final : public RoundResults {
    Q_OBJECT
public:
    using RoundResults::RoundResults;
    Result last() const override { return last_; }
    void setLast(Result result) override {
        last_ = std::move(result);
        emit lastChanged();
    }

private:
    Result last_;
};

// Over any store with last(), setLast(Result) and a lastChanged signal (the
// shell's RoundResultStore). Header-only so the shell instantiates it.
template <class Store>
class RoundResultStoreAdapter final : public RoundResults {
public:
    explicit RoundResultStoreAdapter(Store& store, QObject* parent = nullptr) : RoundResults(parent), store_(store) {
        QObject::connect(&store, &Store::lastChanged, this, &RoundResults::lastChanged);
    }
    Result last() const override { return store_.last(); }
    void setLast(Result result) override { store_.setLast(std::move(result)); }

private:
    Store& store_;
};

}  // namespace brevanto::app
