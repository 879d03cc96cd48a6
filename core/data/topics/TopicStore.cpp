/*
 * Loads the two topic files on demand, answers lookups by slug, day and subject from the cached
 * lists, and builds reading-time texts and web addresses. decode turns a failure into a log line
 * and no value, which index() and topics() cache as an empty list, so a failed file is not tried
 * again. topics() also fills a slug map whose pointers lead into the cached vector; that vector
 * must therefore stay untouched once set. configureShared has to run before the first call of
 * shared() to have an effect.
 */
#include "core/data/topics/TopicStore.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <system_error>

#include "core/i18n/UiStrings.h"

namespace palomir::trainer::data {
namespace {

// Settings waiting for the first shared() call; `m` guards both fields.
struct SharedConfig {
    std::mutex m;
    std::string dir = "resources";
    TopicStore::LogSink log;
};
// A function-local static is built on first use and under the language's own locking, so this also
// works when called while other statics are being initialised.
SharedConfig& sharedConfig() {
    static SharedConfig c;
    return c;
}

// The search resumes behind the inserted text, so a replacement that contains `what` is not
// replaced again. `what` must not be empty: it would match at every position and the loop would
// not end.
void replaceAll(std::string& s, std::string_view what, std::string_view with) {
    for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
        s.replace(at, what.size(), with);
}

// "https://host[:port][/path]" with a plain host name; the path part is kept.
std::optional<std::string> siteBase(std::string_view site) {
    std::string_view rest;
    // 8 and 7 are the lengths of the two schemes. The match is case-sensitive, so a scheme in
    // capitals is refused.
    if (site.starts_with("https://")) rest = site.substr(8);
    else if (site.starts_with("http://")) rest = site.substr(7);
    else return std::nullopt;
    const auto slash = rest.find('/');
    const std::string_view authority = rest.substr(0, slash);
    if (authority.empty()) return std::nullopt;
    // With '@' and brackets not in the list, addresses with user data and bracketed IPv6 hosts are
    // refused.
    for (char c : authority) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '-' || c == ':';
        if (!ok) return std::nullopt;
    }
    if (authority.front() == '.' || authority.front() == ':' || authority.front() == '-') return std::nullopt;
    const std::string_view path = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    // A '?' or '#' would push the path appended later into the query or fragment.
    for (char c : path)
        if (static_cast<unsigned char>(c) <= 0x20 || c == '?' || c == '#' || c == '\\' ||
            static_cast<unsigned char>(c) >= 0x7F)
            return std::nullopt;
    // The sum is scheme length plus host plus path. Trailing slashes then go, since the callers
    // append text starting with '/'; the loop stops at the host at the latest, which is not empty
    // and holds no slash.
    std::string base(site.substr(0, site.size() - rest.size() + authority.size() + path.size()));
    while (base.ends_with('/')) base.pop_back();
    return base;
}

}  // namespace

TopicStore::TopicStore(std::string resourceDir, LogSink log) : dir_(std::move(resourceDir)), log_(std::move(log)) {}

void TopicStore::configureShared(std::string resourceDir, LogSink log) {
    auto& c = sharedConfig();
    std::lock_guard g(c.m);
    c.dir = std::move(resourceDir);
    c.log = std::move(log);
}

// The initialiser runs once even if several threads arrive together. The store is never deleted,
// so references into it hold until the process ends.
TopicStore& TopicStore::shared() {
    static TopicStore* store = [] {
        auto& c = sharedConfig();
        std::lock_guard g(c.m);
        return new TopicStore(c.dir, c.log);
    }();
    return *store;
}

const std::array<domain::Subject, domain::SUBJECT_COUNT>& TopicStore::subjectOrder() {
    using S = domain::Subject;
    // subjectsWithTopics returns its results in this order. If SUBJECT_COUNT exceeded the names
    // listed, the remaining slots would silently be value-initialised.
    static const std::array<S, domain::SUBJECT_COUNT> order{
        S::AIR_LAW,    S::AIRCRAFT_GENERAL_KNOWLEDGE, S::FLIGHT_PLANNING,        S::HUMAN_PERFORMANCE, S::METEOROLOGY,
        S::NAVIGATION, S::OPERATIONAL_PROCEDURES,     S::PRINCIPLES_OF_FLIGHT,   S::COMMUNICATION};
    return order;
}

// Runs with lock_ held by index() or topics(), so the log sink must not call back into them: the
// mutex is not recursive.
template <class T>
std::optional<std::vector<T>> TopicStore::decode(const char* resource) {
    const std::string name = std::string(resource) + ".json";
    const std::string path = dir_ + "/" + name;
    auto say = [this](const std::string& line) {
        if (log_) log_(line);
    };
    // The error_code overload does not throw on a file system error; such a path simply counts as
    // absent.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        say("[TopicStore] " + name + " is not in the bundle");
        return std::nullopt;
    }
    try {
        std::ifstream in(path, std::ios::binary);
        if (!in) throw std::runtime_error("cannot open " + path);
        // The extra parentheses keep this from being parsed as a function declaration.
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad()) throw std::runtime_error("cannot read " + path);
        // The branches return different types, so the choice must be made at compile time; any T
        // other than TopicIndexEntry takes the second.
        if constexpr (std::is_same_v<T, TopicIndexEntry>) return decodeTopicIndex(text);
        else return decodeTopics(text);
    } catch (const std::exception& e) {
        say("[TopicStore] " + name + " failed to decode: " + e.what());
        return std::nullopt;
    }
}

// The reference outlives the lock because the cache is set once and not replaced.
const std::vector<TopicIndexEntry>& TopicStore::index() {
    std::lock_guard g(lock_);
    if (!cachedIndex_) cachedIndex_ = decode<TopicIndexEntry>("topics-index").value_or(std::vector<TopicIndexEntry>{});
    return *cachedIndex_;
}

const std::vector<Topic>& TopicStore::topics() {
    std::lock_guard g(lock_);
    if (!cachedTopics_) {
        cachedTopics_ = decode<Topic>("topics").value_or(std::vector<Topic>{});
        std::unordered_map<std::string, const Topic*> map;
        map.reserve(cachedTopics_->size());
        // The pointers are taken only after the vector has reached its final place in the cache.
        for (const Topic& t : *cachedTopics_) map.emplace(t.slug, &t);  // the first of a slug stays
        bySlug_ = std::move(map);
    }
    return *cachedTopics_;
}

const Topic* TopicStore::topic(std::string_view slug) {
    // Must come before the lock below: topics() takes the same mutex itself. It also makes sure
    // the slug map is filled.
    topics();
    std::lock_guard g(lock_);
    auto it = bySlug_.find(std::string(slug));
    return it == bySlug_.end() ? nullptr : it->second;
}

std::optional<TopicIndexEntry> TopicStore::dailyEntry(Clock::Instant at, const Clock& clock) {
    const auto& e = index();
    // pick divides by the count, so an empty index has to leave here.
    if (e.empty()) return std::nullopt;
    return e[topic_daily::pick(topic_daily::dayNumber(at, clock), e.size())];
}

std::vector<domain::Subject> TopicStore::subjectsWithTopics() {
    // The views point into the cached index, which outlives this set. Duplicate ids collapse, and
    // ids that match no subject in the fixed order drop out.
    std::set<std::string_view> ids;
    for (const auto& e : index()) ids.insert(e.subjectId);
    std::vector<Subject> out;
    for (Subject s : subjectOrder())
        if (ids.count(domain::storageId(s))) out.push_back(s);
    return out;
}

namespace topic_daily {

std::int64_t dayNumber(Clock::Instant at, const Clock& clock) {
    // The local date decides, so the number changes at local midnight. 1970-01-02 is day 1 of the
    // system count and gives 719164.
    const std::chrono::sys_days day{clock.localDate(at)};
    return std::int64_t(day.time_since_epoch().count()) + 719163;
}

// Unsigned arithmetic wraps by definition, so the result is the same on every platform. Changing a
// constant or shift would change which topic falls on which day.
std::uint64_t mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

std::size_t pick(std::int64_t dayNumber, std::size_t count) {
    return std::size_t(mix(static_cast<std::uint64_t>(dayNumber)) % std::uint64_t(count));
}

}  // namespace topic_daily

namespace topic_format {

// One kind of marker is replaced, at each place it occurs. For 7 minutes "%d min" gives "7 min",
// "min read" gives "7 min read".
std::string readingTimeFrom(std::string_view text, std::int64_t minutes) {
    const std::string m = std::to_string(minutes);
    std::string t(text);
    if (t.find("%d") != std::string::npos) {
        replaceAll(t, "%d", m);
        return t;
    }
    if (t.find("{n}") != std::string::npos) {
        replaceAll(t, "{n}", m);
        return t;
    }
    return m + " " + t;
}

std::string readingTime(std::string_view lang, std::int64_t minutes) {
    return readingTimeFrom(i18n::UiStrings::get(lang, "topics.readingTime"), minutes);
}

}  // namespace topic_format

std::string percentEncodePathSegment(std::string_view s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (char ch : s) {
        // The unsigned value keeps the two table indexes below within 0 to 15. Encoding goes byte
        // by byte: a slash becomes "%2F" and the two bytes C3 A4 become "%C3%A4".
        const auto c = static_cast<unsigned char>(ch);
        const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += ch;
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    // "." and ".." would climb the path.
    if (out == "." || out == "..") {
        std::string dots;
        for (std::size_t i = 0; i < out.size(); ++i) dots += "%2E";
        return dots;
    }
    return out;
}

// For the slug "a b" the part after the base is "/themen/img/a%20b-topic.webp".
std::optional<std::string> topicHeroUrl(std::string_view site, std::string_view slug) {
    auto base = siteBase(site);
    if (!base) return std::nullopt;
    return *base + "/themen/img/" + percentEncodePathSegment(slug) + "-topic.webp";
}

std::optional<std::string> topicWebUrl(std::string_view site, std::string_view slug) {
    auto base = siteBase(site);
    if (!base) return std::nullopt;
    return *base + "/themen/" + percentEncodePathSegment(slug) + "/";
}

}  // namespace palomir::trainer::data
