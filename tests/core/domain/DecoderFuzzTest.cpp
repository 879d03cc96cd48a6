// Mangled JSON must fail with the decoders' own errors, never with a crash or
// a stray library exception.
#include "core/domain/Account.h"
#include "core/domain/GameState.h"
#include "core/domain/Question.h"
#include "core/util/Random.h"

#include <functional>

#include <gtest/gtest.h>

using namespace palomir::trainer;
using namespace palomir::trainer::domain;

namespace {

// Applies one to three random edits to a copy of the text: cut it off, overwrite a byte, insert a
// token or delete up to eight bytes. The result may still be valid JSON, so a caller must accept
// success as well as failure.
std::string mutate(const std::string& text, RandomSource& r) {
    // The tokens upset structure, number ranges and encoding: 1e400 is too large for a double,
    // 4294967296 is 2 to the power of 32, and the byte 0xff never occurs in valid UTF-8.
    static const char* tokens[] = {"{", "}", "[", "]", ",", ":", "\"", "null", "1e400", "-1",
                                   "4294967296", "\"x\"", "true", "0.5", "\\u0000", "\xff"};
    std::string s = text;
    const int edits = 1 + static_cast<int>(r.nextBelow(3));
    // A cut at position 0 empties the text, and the loop must then stop because no position is
    // left to draw.
    for (int i = 0; i < edits && !s.empty(); ++i) {
        std::size_t pos = r.nextBelow(s.size());
        switch (r.nextBelow(4)) {
            case 0: s.resize(pos); break;
            case 1: s[pos] = static_cast<char>(r.nextBelow(256)); break;
            case 2: s.insert(pos, tokens[r.nextBelow(std::size(tokens))]); break;
            // Near the end erase removes only what is there, so the count needs no check.
            default: s.erase(pos, 1 + r.nextBelow(8)); break;
        }
    }
    return s;
}

void fuzz(const std::string& seed, const std::function<void(const std::string&)>& decode) {
    // The fixed seed gives the same sequence of texts in each run, so a reported failure can be
    // repeated.
    SeededRandomSource r(20240301);
    decode(seed);  // the seed itself reads
    for (int i = 0; i < 3000; ++i) {
        std::string text = mutate(seed, r);
        // The std::invalid_argument handler has to stand first, since that type is also a
        // std::exception and would otherwise be reported as unexpected.
        try {
            decode(text);
        } catch (const std::invalid_argument&) {
            // JsonError or the record's own check: the expected failures
        } catch (const std::exception& e) {
            ADD_FAILURE() << "unexpected " << typeid(e).name() << ": " << e.what() << "\n" << text;
        }
    }
}

}  // namespace

TEST(DecoderFuzz, question) {
    fuzz(R"([{"id":"1","subject":"AIR_LAW","correctIndex":2,"translations":{"DE":{"q":"F","options":["a","b"]},)"
         R"("EN":{"q":"Q","options":["c"]}},"licenses":["PPL_A"],"imageRef":null,"difficulty":2,"isFree":false,)"
         R"("explanation":"E"}])",
         [](const std::string& t) { Question::listFromJsonText(t); });
}

// Whatever still decodes is written out again, so the writer also meets unusual records.
TEST(DecoderFuzz, gameState) {
    fuzz(R"({"totalXp":310,"totalAnswered":9,"totalCorrect":6,"gems":4,"bestStreak":5,"dailyStreak":2,)"
         R"("lastPlayedDay":"2025-03-07","todayXp":3,"dailyGoalXp":30,"unlockedBadgeIds":["first-flight"],)"
         R"("perSubject":{"AIR_LAW":{"answered":9,"correct":6}},"freeze":1,"fifty":2,"doubleXp":1})",
         [](const std::string& t) { GameState::toJsonText(GameState::fromJsonText(t)); });
}

TEST(DecoderFuzz, userProfile) {
    fuzz(R"({"id":"u1","email":"a@b.c","displayName":null,"avatarUrl":null,"locale":"en","createdAt":"2024-01-02T03:04:05Z"})",
         [](const std::string& t) { dumpJson(UserProfile::toJson(UserProfile::fromJson(parseJson(t)))); });
}
