#pragma once
#include <chrono>
#include <memory>

namespace palomir::trainer {

// Source of time for everything in the core. Tests fix both the instant and the
// local offset; production reads the system clock and the process's time zone.
class Clock {
public:
    using Instant = std::chrono::system_clock::time_point;
    virtual ~Clock() = default;
    virtual Instant now() const = 0;
    // Offset of local time from UTC at the given instant.
    virtual std::chrono::seconds utcOffset(Instant at) const = 0;

    std::chrono::seconds currentOffset() const { return utcOffset(now()); }
    // Calendar date of the given instant in local time.
    std::chrono::year_month_day localDate(Instant at) const;
    std::chrono::year_month_day today() const { return localDate(now()); }

    // The process-wide system clock.
    static std::shared_ptr<Clock> system();
};

class SystemClock final : public Clock {
public:
    Instant now() const override;
    std::chrono::seconds utcOffset(Instant at) const override;
};

// A clock that stands still until told otherwise; for tests and benchmarks.
class FixedClock final : public Clock {
public:
    explicit FixedClock(Instant at, std::chrono::seconds offset = std::chrono::seconds{0})
        : at_(at), offset_(offset) {}
    Instant now() const override { return at_; }
    std::chrono::seconds utcOffset(Instant) const override { return offset_; }
    void set(Instant at) { at_ = at; }
    void advance(std::chrono::nanoseconds by) { at_ += std::chrono::duration_cast<Instant::duration>(by); }
    void setOffset(std::chrono::seconds offset) { offset_ = offset; }

private:
    Instant at_;
    std::chrono::seconds offset_;
};

}  // namespace palomir::trainer
