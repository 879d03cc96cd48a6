/*
 * Builds answer events and converts them to and from JSON. An event gets its client id when it is
 * made, or when it is read from JSON that has none, and toJson writes that id out so that it
 * survives a round trip. The seconds are a float in memory but a double in JSON, which is why
 * toJson sends them through widened.
 */
#include "core/data/sync/AnswerEvent.h"

#include <charconv>
#include <string>

#include "core/data/SettingsRepository.h"
#include "core/util/Hash.h"
#include "core/util/TextForm.h"

namespace palomir::trainer::data::sync {

namespace {

// The double with the float's shortest digits (12.3f becomes 12.3, not
// 12.300000190734863); locale-independent.
double widened(float f) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, f);
    // Keeps the plain widening as the result should parsing fail, since from_chars then leaves d
    // untouched.
    double d = f;
    std::from_chars(buf, res.ptr, d);
    return d;
}

}  // namespace

AnswerEvent::AnswerEvent(std::string questionId, bool wasCorrect, std::optional<float> secondsLeft,
                         std::optional<std::int32_t> chosenIndex, std::string answeredAt, std::string clientUuid)
    : questionId(std::move(questionId)), wasCorrect(wasCorrect), secondsLeft(secondsLeft), chosenIndex(chosenIndex),
      answeredAt(std::move(answeredAt)), clientUuid(std::move(clientUuid)) {}

// Draws a new id on each call, so two events made here from equal values do not compare equal. To
// rebuild an existing event, pass its id to the other constructor.
AnswerEvent::AnswerEvent(std::string questionId, bool wasCorrect, std::optional<float> secondsLeft,
                         std::optional<std::int32_t> chosenIndex, std::string answeredAt)
    : AnswerEvent(std::move(questionId), wasCorrect, secondsLeft, chosenIndex, std::move(answeredAt),
                  newClientUuid()) {}

std::string AnswerEvent::toString() const {
    return textform::Fields("AnswerEvent")
        .add("questionId", questionId)
        .add("wasCorrect", wasCorrect)
        .add("secondsLeft", secondsLeft)
        .add("chosenIndex", chosenIndex)
        .add("answeredAt", answeredAt)
        .add("clientUuid", clientUuid)
        .str();
}

Json AnswerEvent::toJson(const AnswerEvent& e) {
    Json j = Json::object();
    j["question_id"] = e.questionId;
    j["was_correct"] = e.wasCorrect;
    // The shortest digits of the float, so 12.3 travels as 12.3 and not as its double widening.
    if (e.secondsLeft) j["seconds_left"] = widened(*e.secondsLeft);
    if (e.chosenIndex) j["chosen_index"] = *e.chosenIndex;
    j["answered_at"] = e.answeredAt;
    j["client_uuid"] = e.clientUuid;
    return j;
}

AnswerEvent AnswerEvent::fromJson(const Json& value) {
    JsonObjectReader r(value, "AnswerEvent");
    r.require({"question_id", "was_correct", "answered_at"});
    std::optional<float> seconds;
    // An explicit null is read as absent, although toJson never writes one.
    if (const Json* s = r.find("seconds_left"); s && !s->is_null()) {
        if (!s->is_number()) throw JsonError(r.path("seconds_left") + ": expected a number, got " + describeJson(*s));
        seconds = s->get<float>();
    }
    std::optional<std::int32_t> chosen;
    // The path goes along so that an error can name the field.
    if (const Json* c = r.find("chosen_index"); c && !c->is_null()) chosen = json::toInt32(*c, r.path("chosen_index"));
    // Without a stored id, reading the same JSON twice yields two different events.
    std::string uuid = r.has("client_uuid") ? r.string("client_uuid") : newClientUuid();
    return AnswerEvent(r.string("question_id"), json::toBool(r.at("was_correct"), r.path("was_correct")), seconds,
                       chosen, r.string("answered_at"), std::move(uuid));
}

std::string newClientUuid() { return SettingsRepository::newUuid(); }

}  // namespace palomir::trainer::data::sync

std::size_t std::hash<palomir::trainer::data::sync::AnswerEvent>::operator()(
    const palomir::trainer::data::sync::AnswerEvent& e) const {
    using namespace palomir::trainer;
    // Covers the same six fields that the defaulted operator== compares.
    return hashing::all(e.questionId, e.wasCorrect, e.secondsLeft, e.chosenIndex, e.answeredAt, e.clientUuid);
}
