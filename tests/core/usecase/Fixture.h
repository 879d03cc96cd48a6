/*
 * Builds questions and writes them to a test database, so that use cases can be run against real
 * tables. The text builder feeds the question builder, which feeds the catalogue builder, whose
 * rows a fixture stores through its repositories. The repositories and the key reader share one
 * database, so what one writes another can read. The fixture's helpers wait for each asynchronous
 * call, so a test may rely on the result as soon as they return.
 */
#pragma once
// A throwaway database with the repositories the use cases run on, and
// small builders for questions and answer history.
#include <memory>
#include <string>
#include <vector>

#include "core/data/GameStateRepository.h"
#include "core/data/QuestionRepository.h"
#include "core/data/SettingsRepository.h"
#include "core/domain/Question.h"
#include "core/domain/Subject.h"
#include "core/usecase/QuestionKeyReader.h"
#include "core/util/Random.h"
#include "tests/core/db/TestDb.h"

namespace palomir::trainer::usecasetest {

using domain::Question;
using domain::Subject;

inline domain::Translations texts(const std::string& q, std::size_t options = 4) {
    std::vector<std::string> opts;
    for (std::size_t i = 0; i < options; ++i) opts.push_back(q + " option " + std::to_string(i));
    domain::Translations t;
    t.put("DE", domain::QuestionText{q, opts});
    t.put("EN", domain::QuestionText{q + " (en)", opts});
    return t;
}

inline Question question(const std::string& id, Subject subject, std::vector<std::string> licenses = {},
                         std::int32_t correct = 0) {
    return Question(id, subject, correct, texts("Question " + id), std::move(licenses));
}

// A catalogue of every subject and several licence mixes (one with none),
// every fifth question not free: ids from `firstId` on, behind `prefix`.
inline std::vector<Question> mixedCatalogue(const std::string& prefix, int n, int shift, int firstId) {
    const std::vector<std::vector<std::string>> lic{{"PPL_A"}, {"PPL_A", "SPL"}, {}, {"SPL"}, {"BZF_I"}, {"BZF_I", "AZF"}};
    std::vector<Question> qs;
    for (int i = 0; i < n; ++i) {
        // Subjects cycle by nine and licence lists by six, so the pairs repeat after 18 questions.
        // `shift` turns both cycles together: with shift 4 the first question gets subject entry 4
        // and the list holding only BZF_I.
        auto q = question(prefix + std::to_string(firstId + i), domain::subjectEntries()[(i + shift) % 9],
                          lic[(i + shift) % 6], i % 4);
        // Built a second time because question() takes no free flag.
        qs.push_back(Question(q.id(), q.subject(), q.correctIndex(), q.translations(), q.licenses(), std::nullopt, 1,
                              i % 5 != 0));
    }
    return qs;
}

struct Fixture {
    // Must stay the first member: the initialisers below use its database, and members are built
    // in order of declaration.
    storetest::TestDb t;
    std::shared_ptr<data::QuestionRepository> questions = std::make_shared<data::QuestionRepository>(t.database);
    std::shared_ptr<data::GameStateRepository> state = std::make_shared<data::GameStateRepository>(t.database);
    std::shared_ptr<data::SettingsRepository> settings = std::make_shared<data::SettingsRepository>(t.database, "DE");
    std::shared_ptr<usecase::QuestionKeyReader> keys =
        std::make_shared<usecase::QuestionKeyReader>(t.database, questions);

    void store(std::vector<Question> qs) { questions->replaceAll(std::move(qs)).get(); }
    void answer(const std::string& id, bool correct) { state->recordAnswer(id, correct).get(); }
    domain::GameState stored() { return state->snapshot().get(); }
    void setStored(domain::GameState s) { state->save(std::move(s)).get(); }
    std::vector<std::string> storedIds() {
        std::vector<std::string> ids;
        for (auto& q : questions->all().get()) ids.push_back(q.id());
        return ids;
    }
};

// Expects `future` to fail with an exception of type E and message `what`.
template <class E, class F>
std::string failureOf(const F& future) {
    // E is tried first, so an exception derived from E also counts as the expected one.
    try {
        future.get();
    } catch (const E& e) {
        return e.what();
    } catch (const std::exception& e) {
        return std::string("wrong type: ") + e.what();
    }
    return "no failure";
}

}  // namespace palomir::trainer::usecasetest
