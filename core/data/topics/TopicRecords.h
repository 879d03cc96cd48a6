#pragma once
// The records of the two topic resources: "topics-index.json" (a light index
// of slug, subject and title) and "topics.json" (the full articles). Plain
// values; decoding is strict: every member present and of its type.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/util/Json.h"

namespace palomir::trainer::data {

struct TopicIndexEntry {
    std::string slug;
    std::string subjectId;  // a Subject storage id; unknown ids are kept
    std::string title;

    bool operator==(const TopicIndexEntry&) const = default;
    std::string toString() const;
    Json toJson() const;
    static TopicIndexEntry fromJson(const Json& v, const std::string& where);
};

struct TopicSection {
    std::string heading;
    std::string body;  // paragraphs separated by a blank line

    // The body split at "\n\n", each piece trimmed, empty pieces dropped.
    std::vector<std::string> paragraphs() const;

    bool operator==(const TopicSection&) const = default;
    std::string toString() const;
    Json toJson() const;
    static TopicSection fromJson(const Json& v, const std::string& where);
};

struct TopicQuestion {
    std::string q;
    std::vector<std::string> options;
    std::int64_t correctIndex = 0;  // not checked against the options
    std::string explanation;

    bool operator==(const TopicQuestion&) const = default;
    std::string toString() const;
    Json toJson() const;
    static TopicQuestion fromJson(const Json& v, const std::string& where);
};

struct Topic {
    std::string slug;
    std::string subjectId;
    std::string subject;
    std::string person;
    std::string title;
    std::string heroHeadline;
    std::string heroSub;
    std::vector<TopicSection> sections;
    TopicQuestion sampleQuestion;
    std::string funnyQuote;

    // Words of heroSub and the section bodies at 200 a minute, rounded up, at least 1.
    std::int64_t readingMinutes() const;

    bool operator==(const Topic&) const = default;
    std::string toString() const;
    Json toJson() const;
    static Topic fromJson(const Json& v, const std::string& where);
};

// Whole-file decoders: the top level must be an array and one bad element
// fails the whole file (JsonError naming the place).
std::vector<TopicIndexEntry> decodeTopicIndex(std::string_view text);
std::vector<Topic> decodeTopics(std::string_view text);

// Words separated by U+0020 or U+000A only, counted per user-perceived
// character (so "\r\n" separates nothing).
std::size_t topicWordCount(std::string_view text);

}  // namespace palomir::trainer::data

template <>
struct std::hash<palomir::trainer::data::TopicIndexEntry> {
    std::size_t operator()(const palomir::trainer::data::TopicIndexEntry& e) const noexcept;
};
template <>
struct std::hash<palomir::trainer::data::TopicSection> {
    std::size_t operator()(const palomir::trainer::data::TopicSection& s) const noexcept;
};
template <>
struct std::hash<palomir::trainer::data::TopicQuestion> {
    std::size_t operator()(const palomir::trainer::data::TopicQuestion& q) const noexcept;
};
template <>
struct std::hash<palomir::trainer::data::Topic> {
    std::size_t operator()(const palomir::trainer::data::Topic& t) const noexcept;
};
