#include "core/usecase/StartRoundUseCase.h"

#include <algorithm>
#include <unordered_set>

#include "core/domain/Errors.h"
#include "core/domain/LicenseCatalog.h"
#include "core/usecase/Chain.h"
#include "core/usecase/RadioAreas.h"
#include "core/util/async/WorkerPool.h"

namespace palomir::trainer::usecase {

using domain::LicenseCatalog;
using domain::Question;
using domain::RoundConfig;
using domain::RoundState;
using domain::Subject;

namespace {

const char* const EMPTY_POOL = "Question pool is empty — did the seed run?";

// Both pool forms, so the light path keeps the literal path's choices.
const std::string& idOf(const Question& q) { return q.id(); }
const std::string& idOf(const QuestionKey& k) { return k.id; }
const std::string& idOf(const PoolKey& k) { return k.id; }
bool hasLicense(const Question& q, std::string_view l) {
    return std::find(q.licenses().begin(), q.licenses().end(), l) != q.licenses().end();
}
bool hasLicense(const QuestionKey& k, std::string_view l) { return k.hasLicense(l); }
// A pool key was read for the one licence the start asks about.
bool hasLicense(const PoolKey& k, std::string_view) { return k.withLicense; }
bool withoutRadioLicense(const Question& q) {
    return std::none_of(q.licenses().begin(), q.licenses().end(),
                        [](const std::string& l) { return LicenseCatalog::isRadio(l); });
}
bool withoutRadioLicense(const QuestionKey& k) { return k.withoutRadioLicense(); }
bool withoutRadioLicense(const PoolKey& k) { return k.noRadioLicense; }

template <class Item>
std::vector<Item> licenseFilter(std::vector<Item> pool, const std::optional<std::string>& license,
                                std::optional<Subject> subject) {
    if (!license) return pool;
    // Filtered in place, order kept: the pools run to 100k questions.
    const auto kept = static_cast<std::size_t>(
        std::count_if(pool.begin(), pool.end(), [&](const Item& q) { return hasLicense(q, *license); }));
    if (kept >= StartRoundUseCase::FALLBACK_BELOW ||
        (LicenseCatalog::isRadio(*license) && subject == Subject::COMMUNICATION)) {
        std::erase_if(pool, [&](const Item& q) { return !hasLicense(q, *license); });
        return pool;
    }
    std::erase_if(pool, [](const Item& q) { return !withoutRadioLicense(q); });
    return pool;
}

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
        if (areaId && domain::RadioAreas::areaOf(idOf(q)) != *areaId) continue;
        kept.push_back(std::move(q));
    }
    if (kept.empty())
        throw domain::ArgumentError("Radio pool is empty — license=" + license + " area=" + areaId.value_or("null"));
    return kept;
}

// Recent mistakes first, each part shuffled, repeats dropped, cut to length.
template <class Item>
std::vector<Item> choose(std::vector<Item> list, const std::vector<std::string>& mistakeIds,
                         const RoundConfig& config, RandomSource& random) {
    std::unordered_set<std::string_view> mistakes(mistakeIds.begin(), mistakeIds.end());
    std::vector<Item> first, rest;
    rest.reserve(list.size());
    for (auto& q : list) (mistakes.count(idOf(q)) ? first : rest).push_back(std::move(q));
    random.shuffle(first);
    random.shuffle(rest);
    const std::size_t n =
        std::min<std::size_t>(static_cast<std::size_t>(std::max(config.roundLength, 0)), list.size());
    std::vector<Item> out;
    out.reserve(n);
    std::unordered_set<std::string> seen;
    for (auto* part : {&first, &rest}) {
        for (auto& q : *part) {
            if (out.size() >= n) break;
            if (seen.insert(idOf(q)).second) out.push_back(std::move(q));
        }
    }
    return out;
}

}  // namespace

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

struct StartRoundUseCase::Parts : std::enable_shared_from_this<Parts> {
    std::shared_ptr<data::QuestionRepository> questions;
    std::shared_ptr<data::GameStateRepository> state;
    std::shared_ptr<RandomSource> random;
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
    template <class Key>
    RoundState assembleLight(std::vector<Key> pool, std::optional<Subject> subject, const RoundConfig& config);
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
        if (needsSubjectFallback(subject, p.size(), license)) return self->questions->all();
        return async::readyFuture(p);
    });
    return chain::then(pool, [self = shared_from_this(), subject, config, license](const std::vector<Question>& p) {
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
    auto list = std::make_shared<std::vector<Question>>(std::move(pool));
    auto chosen = chain::then(state->recentIncorrectIds(RECENT_MISTAKES),
                              [self = shared_from_this(), list, config](const std::vector<std::string>& mistakes) {
                                  return choose(*list, mistakes, config, *self->random);
                              });
    return chain::then(chosen, [self = shared_from_this(), subject, config](const std::vector<Question>& picked) {
        return chain::then(self->state->snapshot(), [subject, config, picked](const domain::GameState& snap) {
            return firstRound(subject, picked, config, snap);
        });
    });
}

template <class Key>
RoundState StartRoundUseCase::Parts::assembleLight(std::vector<Key> pool, std::optional<Subject> subject,
                                                   const RoundConfig& config) {
    if (pool.empty()) throw domain::ArgumentError(EMPTY_POOL);
    auto picked = choose(std::move(pool), keys->recentIncorrectIds(RECENT_MISTAKES), config, *random);
    std::vector<std::string> ids;
    ids.reserve(picked.size());
    for (const auto& k : picked) ids.push_back(k.id);
    auto questions = keys->questionsByIds(ids);
    auto snap = data::GameStateRepository::readState(keys->database().palomirDatabaseQueries());
    return firstRound(subject, std::move(questions), config, snap);
}

// A read of no rows through the repository's history lock, so answers queued
// before this start are in the history the light reads see.
static async::Future<std::vector<std::string>> afterQueuedWrites(data::GameStateRepository& state) {
    return state.recentIncorrectIds(0);
}

async::Future<RoundState> StartRoundUseCase::Parts::invokeLight(std::optional<Subject> subject, RoundConfig config,
                                                                std::optional<std::string> license) {
    return chain::then(afterQueuedWrites(*state), [self = shared_from_this(), subject, config,
                                                   license](const std::vector<std::string>&) {
        return async::WorkerPool::shared().submit([self, subject, config, license] {
            RoundState out;
            self->keys->snapshot([&] {
                const std::string_view asked = license ? std::string_view(*license) : std::string_view();
                auto pool = subject ? self->keys->poolBySubject(*subject, asked) : self->keys->poolAll(asked);
                if (needsSubjectFallback(subject, pool.size(), license)) pool = self->keys->poolAll(asked);
                out = self->assembleLight(licenseFilter(std::move(pool), license, subject), subject, config);
            });
            return out;
        });
    });
}

async::Future<RoundState> StartRoundUseCase::Parts::forRadioAreaLight(std::optional<std::string> areaId,
                                                                      std::string license, RoundConfig config) {
    return chain::then(afterQueuedWrites(*state), [self = shared_from_this(), areaId, license,
                                                   config](const std::vector<std::string>&) {
        return async::WorkerPool::shared().submit([self, areaId, license, config] {
            RoundState out;
            self->keys->snapshot([&] {
                auto pool = radioFilter(self->keys->bySubject(Subject::COMMUNICATION), areaId, license);
                out = self->assembleLight(std::move(pool), Subject::COMMUNICATION, config);
            });
            return out;
        });
    });
}

}  // namespace palomir::trainer::usecase
