/*
 * Starts a round: gathers a pool, narrows it by licence or radio area, picks up to the round
 * length with recent mistakes first, and joins the picks with the game state in firstRound. The
 * public calls pass to Parts, which the continuations and jobs share. With a key reader, the light
 * path chooses over keys or table rows inside a snapshot and loads just the picked questions in
 * full; without one, the repository's futures are chained over whole questions. The two paths must
 * keep the same filter and choice rules.
 */
#include "core/usecase/StartRoundUseCase.h"

#include <algorithm>
#include <unordered_set>

#include "core/domain/Errors.h"
#include "core/domain/LicenseCatalog.h"
#include "core/usecase/Chain.h"
#include "core/usecase/RadioAreas.h"

namespace palomir::trainer::usecase {

using domain::LicenseCatalog;
using domain::Question;
using domain::RoundConfig;
using domain::RoundState;
using domain::Subject;

namespace {

const char* const EMPTY_POOL = "Question pool is empty — did the seed run?";

// Every pool form, so the light paths keep the literal path's choices.
const std::string& idOf(const Question& q) { return q.id(); }
const std::string& idOf(const QuestionKey& k) { return k.id; }
bool hasLicense(const Question& q, std::string_view l) {
    return std::find(q.licenses().begin(), q.licenses().end(), l) != q.licenses().end();
}
bool hasLicense(const QuestionKey& k, std::string_view l) { return k.hasLicense(l); }
// Also true for a question with no licences at all, since none_of holds for an empty list.
bool withoutRadioLicense(const Question& q) {
    return std::none_of(q.licenses().begin(), q.licenses().end(),
                        [](const std::string& l) { return LicenseCatalog::isRadio(l); });
}

// The pool of a start on the kept keys as rows, in table order: the rows
// of `rowsSubject` (or all) through the licence filter below, for `subject`.
std::vector<QuestionKeyTable::Row> filteredRows(const QuestionKeyTable& t, std::optional<Subject> rowsSubject,
                                                const std::optional<std::string>& license,
                                                std::optional<Subject> subject) {
    if (!license) {
        if (!rowsSubject) return t.allRows();
        return {t.rowsOf(*rowsSubject).begin(), t.rowsOf(*rowsSubject).end()};
    }
    const auto with = t.listsWith(*license);
    // Counted first because the count decides which filter applies; it is then passed to
    // rowsWhere, which gathers by the same condition.
    const auto kept = t.countWhere(rowsSubject, with);
    if (kept >= StartRoundUseCase::FALLBACK_BELOW ||
        (LicenseCatalog::isRadio(*license) && subject == Subject::COMMUNICATION))
        return t.rowsWhere(rowsSubject, with, kept);
    // Too few rows carry the licence, so the licence is dropped and every row without a radio
    // licence is taken. A radio licence falls back like this too, unless the asked subject is
    // COMMUNICATION, where even an empty result stands.
    return t.rowsWhere(rowsSubject, t.listsWithoutRadio());
}

// The rule of filteredRows for a pool of items; a change to one has to be made in the other, or
// the light and literal paths would offer different questions.
template <class Item>
std::vector<Item> licenseFilter(std::vector<Item> pool, const std::optional<std::string>& license,
                                std::optional<Subject> subject) {
    if (!license) return pool;
    // Filtered in place, order kept: the pools run to 100k questions.
    const auto kept = static_cast<std::size_t>(
        std::count_if(pool.begin(), pool.end(), [&](const Item& q) { return hasLicense(q, *license); }));
    // The pool is still whole at this point, which the fallback below needs: had the other
    // licences been erased while counting, there would be nothing left to fall back on.
    if (kept >= StartRoundUseCase::FALLBACK_BELOW ||
        (LicenseCatalog::isRadio(*license) && subject == Subject::COMMUNICATION)) {
        std::erase_if(pool, [&](const Item& q) { return !hasLicense(q, *license); });
        return pool;
    }
    // This tests radio licences alone, so a question of the wanted licence that also carries a
    // radio one is dropped here as well.
    std::erase_if(pool, [](const Item& q) { return !withoutRadioLicense(q); });
    return pool;
}

// True when the subject's own pool is too small although the licence covers the subject; the
// caller then starts again from the questions of all subjects. The size is taken before the
// licence filter. Without a subject the pool already holds everything, so there is nothing wider
// to turn to.
bool needsSubjectFallback(std::optional<Subject> subject, std::size_t poolSize,
                          const std::optional<std::string>& license) {
    if (!subject || poolSize >= StartRoundUseCase::FALLBACK_BELOW) return false;
    return LicenseCatalog::supports(license ? std::optional<std::string_view>(*license) : std::nullopt, *subject);
}

template <class Item>
std::vector<Item> radioFilter(std::vector<Item> pool, const std::optional<std::string>& areaId,
                              const std::string& license) {
    std::vector<Item> kept;
    for (auto& q : pool) {
        if (!hasLicense(q, license)) continue;
        // An id in no area gives an empty optional, which differs from every area id, so such a
        // question gets through only when no area is asked for.
        if (areaId && domain::RadioAreas::areaOf(idOf(q)) != *areaId) continue;
        kept.push_back(std::move(q));
    }
    // There is no fallback here: an area without questions fails with its name instead of starting
    // a round on other material.
    if (kept.empty())
        throw domain::ArgumentError("Radio pool is empty — license=" + license + " area=" + areaId.value_or("null"));
    return kept;
}

// Recent mistakes first, each part shuffled, repeats dropped, cut to length.
template <class Item, class IsMistake, class IdOf>
std::vector<Item> chooseBy(std::vector<Item> list, IsMistake isMistake, IdOf id, const RoundConfig& config,
                           RandomSource& random) {
    std::vector<Item> first, rest;
    rest.reserve(list.size());
    // The items are moved out, but the list keeps its length, so its size can still be read for
    // the limit below.
    for (auto& q : list) (isMistake(q) ? first : rest).push_back(std::move(q));
    // Both shuffles draw from one source, mistakes first. chooseRows draws in the same order, and
    // swapping the two would change the picks for the same draws.
    random.shuffle(first);
    random.shuffle(rest);
    // A negative length counts as 0 and a long one stops at the pool: length 10 on 7 items gives
    // 7, length -3 gives 0.
    const std::size_t n =
        std::min<std::size_t>(static_cast<std::size_t>(std::max(config.roundLength, 0)), list.size());
    std::vector<Item> out;
    out.reserve(n);
    // Holds copies of the ids, because the id may be a view into the item that is moved away right
    // after the test.
    std::unordered_set<std::string> seen;
    for (auto* part : {&first, &rest}) {
        for (auto& q : *part) {
            if (out.size() >= n) break;
            if (seen.insert(std::string(id(q))).second) out.push_back(std::move(q));
        }
    }
    return out;
}

// As chooseBy, for a pool of rows in ascending order and the mistakes'
// rows (distinct, ascending): the pool is split by runs between the few
// mistakes instead of row by row.
template <class IdOf>
std::vector<QuestionKeyTable::Row> chooseRows(const std::vector<QuestionKeyTable::Row>& pool,
                                              const std::vector<QuestionKeyTable::Row>& mistakes, IdOf id,
                                              const RoundConfig& config, RandomSource& random) {
    using Row = QuestionKeyTable::Row;
    // The others are the pool less the mistakes' places, never copied out.
    std::vector<Row> first;
    // Places in the pool, not rows. They are ascending because the mistakes are, and the lookup of
    // the others depends on that.
    std::vector<std::size_t> mistakeAt;
    auto from = pool.begin();
    for (Row m : mistakes) {
        // Each search starts behind the last hit, which is right only while pool and mistakes are
        // both ascending. A mistake that the filter removed from the pool is not found and is
        // passed over.
        auto at = std::lower_bound(from, pool.end(), m);
        if (at == pool.end() || *at != m) continue;
        first.push_back(m);
        mistakeAt.push_back(static_cast<std::size_t>(at - pool.begin()));
        from = at + 1;
    }
    // Maps the k-th non-mistake to its row by stepping over each mistake at or before it. With
    // rows 10 to 14 and mistakes at places 1 and 3, the others are 10, 12 and 14: k = 1 moves to
    // 2, stops at 3 > 2 and gives 12; k = 2 moves to 3, then to 4, and gives 14.
    auto other = [&](std::size_t k) {
        for (std::size_t m : mistakeAt) {
            if (m > k) break;
            ++k;
        }
        return pool[k];
    };
    random.shuffle(first);
    const std::size_t n =
        std::min<std::size_t>(static_cast<std::size_t>(std::max(config.roundLength, 0)), pool.size());
    // Rows, and so ids, are distinct: the others fill up what the mistakes
    // leave, and no more of their shuffle is needed than that.
    const std::size_t others = pool.size() - first.size();
    // With n = 10 and 3 mistakes, 7 others are drawn; with 12 mistakes, none. The inner minimum
    // keeps the unsigned subtraction from wrapping. As n is at most the pool size, there are
    // enough others to fill the gap.
    const auto placed = random.shuffledPrefix(others, n - std::min(n, first.size()));
    std::vector<Row> out;
    out.reserve(n);
    // Ids as the table gives them: text made from a number where it holds numbers.
    std::unordered_set<std::string> seen;
    for (Row r : first)
        if (out.size() < n && seen.insert(id(r)).second) out.push_back(r);
    for (std::size_t k : placed)
        if (out.size() < n && seen.insert(id(other(k))).second) out.push_back(other(k));
    return out;
}

template <class Item>
std::vector<Item> choose(std::vector<Item> list, const std::vector<std::string>& mistakeIds,
                         const RoundConfig& config, RandomSource& random) {
    // Views into mistakeIds, which is fine because chooseBy finishes before this function returns.
    // A repeated mistake id counts once.
    std::unordered_set<std::string_view> mistakes(mistakeIds.begin(), mistakeIds.end());
    return chooseBy(
        std::move(list), [&](const Item& q) { return mistakes.count(idOf(q)) > 0; },
        [](const Item& q) -> std::string_view { return idOf(q); }, config, random);
}

}  // namespace

// The common end of both paths. The list may be shorter than the configured round length when the
// pool was small, so later code has to go by its size. Both times start equal: a timer of 30
// seconds gives 30 left of 30.
RoundState firstRound(std::optional<Subject> subject, std::vector<Question> questions, const RoundConfig& config,
                      const domain::GameState& snapshot) {
    RoundState r;
    r.subject = subject;
    r.questions = std::move(questions);
    r.index = 0;
    r.lives = config.initialLives;
    r.timeLeft = static_cast<float>(config.timerSeconds);
    r.timeTotal = static_cast<float>(config.timerSeconds);
    r.status = domain::RoundStatus::ACTIVE;
    r.doubleXpArmed = false;
    r.roundPowerUps = snapshot.powerUps();
    r.mode = config.mode;
    return r;
}

// What a start needs, apart from the use case object. The methods call shared_from_this for their
// continuations, so a Parts has to be owned by a shared_ptr before one of them is called.
struct StartRoundUseCase::Parts : std::enable_shared_from_this<Parts> {
    std::shared_ptr<data::QuestionRepository> questions;
    std::shared_ptr<data::GameStateRepository> state;
    std::shared_ptr<RandomSource> random;
    // May be null; its presence alone decides between the light and the literal path.
    std::shared_ptr<QuestionKeyReader> keys;

    async::Future<RoundState> invoke(std::optional<Subject> subject, RoundConfig config,
                                     std::optional<std::string> license);
    async::Future<RoundState> forRadioArea(std::optional<std::string> areaId, std::string license,
                                           RoundConfig config);
    async::Future<RoundState> assemble(std::vector<Question> pool, std::optional<Subject> subject,
                                       RoundConfig config);
    async::Future<RoundState> invokeLight(std::optional<Subject> subject, RoundConfig config,
                                          std::optional<std::string> license);
    async::Future<RoundState> forRadioAreaLight(std::optional<std::string> areaId, std::string license,
                                                RoundConfig config);
    // Everything after the pool is known, on a read snapshot.
    template <class Key, class IsMistake, class IdOf>
    RoundState assembleLight(std::vector<Key> pool, std::optional<Subject> subject, const RoundConfig& config,
                             IsMistake isMistake, IdOf id);
};

StartRoundUseCase::StartRoundUseCase(std::shared_ptr<data::QuestionRepository> questions,
                                     std::shared_ptr<data::GameStateRepository> state,
                                     std::shared_ptr<RandomSource> random, std::shared_ptr<QuestionKeyReader> keys)
    : parts_(std::make_shared<Parts>()) {
    parts_->questions = std::move(questions);
    parts_->state = std::move(state);
    parts_->random = std::move(random);
    parts_->keys = std::move(keys);
}

async::Future<RoundState> StartRoundUseCase::invoke(std::optional<Subject> subject, RoundConfig config,
                                                    std::optional<std::string> license) {
    // Parts goes along with the future, so a start under way does not depend on this use case
    // object.
    return chain::keeping(parts_->invoke(subject, config, std::move(license)), parts_);
}

async::Future<RoundState> StartRoundUseCase::forRadioArea(std::optional<std::string> areaId, std::string license,
                                                          RoundConfig config) {
    return chain::keeping(parts_->forRadioArea(std::move(areaId), std::move(license), config), parts_);
}

async::Future<RoundState> StartRoundUseCase::Parts::invoke(std::optional<Subject> subject, RoundConfig config,
                                                           std::optional<std::string> license) {
    if (keys) return invokeLight(subject, config, std::move(license));
    auto first = subject ? questions->bySubject(*subject) : questions->all();
    auto pool = chain::then(first, [self = shared_from_this(), subject, license](const std::vector<Question>& p) {
        // This second read replaces the subject's pool with all questions. The other branch wraps
        // the pool in a ready future, so both give the same type.
        if (needsSubjectFallback(subject, p.size(), license)) return self->questions->all();
        return async::readyFuture(p);
    });
    return chain::then(pool, [self = shared_from_this(), subject, config, license](const std::vector<Question>& p) {
        // The filter gets the subject that was asked for, even when the pool now spans all
        // subjects, because its radio exception depends on the request and not on the pool.
        return self->assemble(licenseFilter(p, license, subject), subject, config);
    });
}

async::Future<RoundState> StartRoundUseCase::Parts::forRadioArea(std::optional<std::string> areaId,
                                                                 std::string license, RoundConfig config) {
    if (keys) return forRadioAreaLight(std::move(areaId), std::move(license), config);
    return chain::then(questions->bySubject(Subject::COMMUNICATION),
                       [self = shared_from_this(), areaId, license, config](const std::vector<Question>& p) {
                           return self->assemble(radioFilter(p, areaId, license), Subject::COMMUNICATION, config);
                       });
}

async::Future<RoundState> StartRoundUseCase::Parts::assemble(std::vector<Question> pool,
                                                             std::optional<Subject> subject, RoundConfig config) {
    if (pool.empty()) return chain::failed<RoundState>(std::make_exception_ptr(domain::ArgumentError(EMPTY_POOL)));
    // Held by pointer so that the continuation does not carry the whole pool; choose takes its
    // list by value and so works on a copy.
    auto list = std::make_shared<std::vector<Question>>(std::move(pool));
    auto chosen = chain::then(state->recentIncorrectIds(RECENT_MISTAKES),
                              [self = shared_from_this(), list, config](const std::vector<std::string>& mistakes) {
                                  return choose(*list, mistakes, config, *self->random);
                              });
    return chain::then(chosen, [self = shared_from_this(), subject, config](const std::vector<Question>& picked) {
        // The state is read after the choice is made, so the power-ups come from as late a moment
        // as this path allows.
        return chain::then(self->state->snapshot(), [subject, config, picked](const domain::GameState& snap) {
            return firstRound(subject, picked, config, snap);
        });
    });
}

// Must run inside a snapshot of the key reader, as forRadioAreaLight does, so that the questions
// and the game state are read under the same snapshot as the pool. Failures are thrown, not
// returned as a failed future, since this is already inside the job.
template <class Key, class IsMistake, class IdOf>
RoundState StartRoundUseCase::Parts::assembleLight(std::vector<Key> pool, std::optional<Subject> subject,
                                                   const RoundConfig& config, IsMistake isMistake, IdOf id) {
    if (pool.empty()) throw domain::ArgumentError(EMPTY_POOL);
    auto picked = chooseBy(std::move(pool), isMistake, id, config, *random);
    std::vector<std::string> ids;
    ids.reserve(picked.size());
    // Owned strings are made only for the picks; the id function may return mere views into the
    // keys.
    for (const auto& k : picked) ids.emplace_back(id(k));
    auto questions = keys->questionsByIds(ids);
    auto snap = data::GameStateRepository::readState(keys->database().palomirDatabaseQueries());
    return firstRound(subject, std::move(questions), config, snap);
}

// The light reads run through the repository's history lock, once the
// answers queued before this start are written, so the history they walk
// holds them; they run in the lock's own pool job, with no second hand-off.
async::Future<RoundState> StartRoundUseCase::Parts::invokeLight(std::optional<Subject> subject, RoundConfig config,
                                                                std::optional<std::string> license) {
    return state->readAfterWriters([self = shared_from_this(), subject, config, license] {
        RoundState out;
        // The result leaves through `out`, captured by reference, so the callback has to be
        // finished when snapshot returns.
        self->keys->snapshot([&] {
            auto table = self->keys->keys(subject);
            std::optional<Subject> rowsSubject = subject;
            if (needsSubjectFallback(subject, subject ? table->rowsOf(*subject).size() : table->size(), license)) {
                // The wider table comes with rowsSubject cleared, so the filter covers all its
                // rows, while `subject` keeps the request for the radio exception and the finished
                // round.
                table = self->keys->keys();
                rowsSubject.reset();
            }
            // The filtered pool is kept with the table, per question of it.
            const std::string memoKey = std::string(rowsSubject ? domain::storageId(*rowsSubject) : "*") + '|' +
                                        (license ? "=" + *license : std::string("-")) + '|' +
                                        std::string(subject ? domain::storageId(*subject) : "*");
            // The key names every input of filteredRows besides the table, since leaving one out
            // would hand one request the pool of another. Without a licence it reads "S|-|S" for a
            // subject stored as S; after the fallback with licence L it reads "*|=L|S". The equals
            // sign keeps a licence named "-" apart from no licence.
            const auto pool = table->memo(memoKey, [&] { return filteredRows(*table, rowsSubject, license, subject); });
            if (pool->empty()) throw domain::ArgumentError(EMPTY_POOL);
            // Mistakes told by row: the pool runs to a million rows, the mistakes to 20.
            auto mistakes = self->keys->rowsOf(*table, self->keys->recentIncorrectIds(RECENT_MISTAKES));
            // chooseRows needs distinct rows in ascending order. Sorting comes first because
            // unique removes only neighbouring repeats.
            std::sort(mistakes.begin(), mistakes.end());
            mistakes.erase(std::unique(mistakes.begin(), mistakes.end()), mistakes.end());
            const auto picked = chooseRows(
                *pool, mistakes, [&](QuestionKeyTable::Row r) { return table->id(r); }, config, *self->random);
            std::vector<std::string> ids;
            ids.reserve(picked.size());
            for (auto r : picked) ids.emplace_back(table->id(r));
            // Up to here the work was on rows and ids; full questions are loaded for the picks
            // alone, however large the pool is.
            auto questions = self->keys->questionsByIds(ids);
            auto snap = data::GameStateRepository::readState(self->keys->database().palomirDatabaseQueries());
            out = firstRound(subject, std::move(questions), config, snap);
        });
        return out;
    });
}

async::Future<RoundState> StartRoundUseCase::Parts::forRadioAreaLight(std::optional<std::string> areaId,
                                                                      std::string license, RoundConfig config) {
    return state->readAfterWriters([self = shared_from_this(), areaId, license, config] {
        RoundState out;
        self->keys->snapshot([&] {
            // Works on keys, not on table rows, because the area is derived from each id. An empty
            // area throws here, before the mistakes are read.
            auto pool = radioFilter(self->keys->bySubject(Subject::COMMUNICATION), areaId, license);
            const auto mistakeIds = self->keys->recentIncorrectIds(RECENT_MISTAKES);
            // Views into mistakeIds, which therefore has to stay alive until assembleLight has
            // returned.
            const std::unordered_set<std::string_view> mistakes(mistakeIds.begin(), mistakeIds.end());
            out = self->assembleLight(
                std::move(pool), Subject::COMMUNICATION, config,
                [&](const QuestionKey& k) { return mistakes.count(k.id) > 0; },
                [](const QuestionKey& k) -> std::string_view { return k.id; });
        });
        return out;
    });
}

}  // namespace palomir::trainer::usecase
