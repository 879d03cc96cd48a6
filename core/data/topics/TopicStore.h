#pragma once
// The one holder of the topic resources. Each file is read and decoded on its
// first use and kept for the life of the store, also as an empty list after a
// failure (one log line through the sink; the core itself never logs).
#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/data/topics/TopicRecords.h"
#include "core/domain/Subject.h"
#include "core/util/Clock.h"

namespace palomir::trainer::data {

class TopicStore {
public:
    using LogSink = std::function<void(const std::string&)>;
    using Subject = domain::Subject;

    // `resourceDir` holds "topics-index.json" and "topics.json" at its top level.
    TopicStore(std::string resourceDir, LogSink log);

    // The process-wide store, created on first use from the last configuration
    // (a configuration after that first use changes nothing).
    static TopicStore& shared();
    static void configureShared(std::string resourceDir, LogSink log);

    // The subjects in their fixed order.
    static const std::array<Subject, domain::SUBJECT_COUNT>& subjectOrder();

    // Cached lists, valid for the life of the store.
    const std::vector<TopicIndexEntry>& index();
    const std::vector<Topic>& topics();
    // The first topic of that slug in file order; valid for the life of the store.
    const Topic* topic(std::string_view slug);
    // The same entry all through one local calendar day; nothing for an empty index.
    std::optional<TopicIndexEntry> dailyEntry(Clock::Instant at, const Clock& clock = *Clock::system());
    std::vector<Subject> subjectsWithTopics();

private:
    template <class T>
    std::optional<std::vector<T>> decode(const char* resource);

    std::string dir_;
    LogSink log_;
    std::mutex lock_;
    std::optional<std::vector<TopicIndexEntry>> cachedIndex_;
    std::optional<std::vector<Topic>> cachedTopics_;
    std::unordered_map<std::string, const Topic*> bySlug_;
};

namespace topic_daily {
// Proleptic Gregorian day of the local calendar date: 0001-01-01 is 1,
// 1970-01-01 is 719163.
std::int64_t dayNumber(Clock::Instant at, const Clock& clock);
// SplitMix64's output function.
std::uint64_t mix(std::uint64_t x);
// Position of the topic of the day in an index of `count` entries (count > 0).
std::size_t pick(std::int64_t dayNumber, std::size_t count);
}  // namespace topic_daily

namespace topic_format {
// The reading-time text of "topics.readingTime" in `lang` for `minutes`.
std::string readingTime(std::string_view lang, std::int64_t minutes);
// The same for a given text: "%d" first, then "{n}", else "<m> <text>".
std::string readingTimeFrom(std::string_view text, std::int64_t minutes);
}  // namespace topic_format

// Addresses on the maker's site: `site` is "https://host" (no trailing
// slash needed); the slug goes in as one percent-encoded path segment.
// Nothing when `site` is no http(s) address with a host.
std::optional<std::string> topicHeroUrl(std::string_view site, std::string_view slug);
std::optional<std::string> topicWebUrl(std::string_view site, std::string_view slug);
std::string percentEncodePathSegment(std::string_view s);

}  // namespace palomir::trainer::data
