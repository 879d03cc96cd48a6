#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "core/util/Json.h"

namespace palomir::trainer::data::sync {

// One answered question on its way to the backend. The client-made id stays
// the same when the event is sent again, so the backend stores it once.
struct AnswerEvent {
    std::string questionId;
    bool wasCorrect = false;
    std::optional<float> secondsLeft;
    std::optional<std::int32_t> chosenIndex;  // absent on a timeout
    std::string answeredAt;                   // ISO-8601
    std::string clientUuid;

    AnswerEvent(std::string questionId, bool wasCorrect, std::optional<float> secondsLeft,
                std::optional<std::int32_t> chosenIndex, std::string answeredAt, std::string clientUuid);
    // A fresh client id.
    AnswerEvent(std::string questionId, bool wasCorrect, std::optional<float> secondsLeft,
                std::optional<std::int32_t> chosenIndex, std::string answeredAt);

    bool operator==(const AnswerEvent&) const = default;
    std::string toString() const;

    // Keys in field order; absent optional values are left out, never null.
    static Json toJson(const AnswerEvent& e);
    // Requires "question_id", "was_correct" and "answered_at"; throws JsonError.
    static AnswerEvent fromJson(const Json& value);
};

// A random version-4 UUID from the secure random source, lower case.
std::string newClientUuid();

}  // namespace palomir::trainer::data::sync

template <>
struct std::hash<palomir::trainer::data::sync::AnswerEvent> {
    std::size_t operator()(const palomir::trainer::data::sync::AnswerEvent& e) const;
};
