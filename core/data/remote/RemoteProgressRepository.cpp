/*
 * Reads and writes the account's progress on the backend, turning domain records into requests and
 * replies back into records. Reads run as chains of step calls: a reply is parsed into rows, and a
 * throw on the way fails the one promise the caller waits on. A game state push fans out into a
 * call for the totals and one request for each changed subject or new badge, which PushGroup joins
 * into a single future. Callbacks that run later hold the client and not the repository, so a
 * chain can finish after the repository is gone.
 */
#include "core/data/remote/RemoteProgressRepository.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <stdexcept>

#include "core/data/remote/RestWrites.h"
#include "core/util/IsoTime.h"

namespace palomir::trainer::data::remote {

using domain::GameState;

namespace {

// The future has already failed when it is returned, so a caller handles a refused call in the
// same way as a failed request.
template <class T>
async::Future<T> failedWith(std::exception_ptr e) {
    async::Promise<T> p;
    p.setError(std::move(e));
    return p.future();
}

// Completes `promise` with the failure `fn` throws.
template <class T, class F>
void guarded(async::Promise<T>& promise, F&& fn) {
    // An exception must not leave a completion callback: the promise would stay unsettled and its
    // caller would wait for ever.
    try {
        fn();
    } catch (...) {
        promise.setError(std::current_exception());
    }
}

// Starts `start` (which may throw at once) and hands its value to `next`.
template <class T, class R, class Start, class Next>
void step(async::Promise<R> promise, Start start, Next next) {
    // Declared outside the try block, so that it covers only the start of the request. Failures of
    // the request itself arrive through the outcome below.
    async::Future<T> f;
    try {
        f = start();
    } catch (...) {
        promise.setError(std::current_exception());
        return;
    }
    f.onComplete([promise, next](const async::Outcome<T>& o) mutable {
        guarded(promise, [&] {
            if constexpr (std::is_void_v<T>) {
                // There is no value to hand on, but the call is needed: it throws when the request
                // failed, and guarded passes that on to the promise. Without it, next would run
                // after a failure as well.
                o.value();
                next();
            } else {
                next(o.value());
            }
        });
    });
}

// These names must match the keys SettingsRow::toJson writes, since the backend stores only the
// columns listed in the request. A new synced setting has to be added in both places. Spaces are
// not allowed here, because writeRows checks the characters of the list.
const char* kSettingsColumns =
    "user_id,theme,display_language,selected_license,exam_mode,lang_switch_enabled,cockpit_clock_enabled,"
    "cockpit_clock_mode,study_time_minute";

GameState stateFrom(const GameStateRow& row, const std::vector<SubjectStatsRow>& subjects,
                    const std::vector<UnlockedBadgeRow>& badges) {
    GameState s;
    s.totalXp = row.totalXp;
    s.totalAnswered = row.totalAnswered;
    s.totalCorrect = row.totalCorrect;
    s.gems = row.gems;
    s.bestStreak = row.bestStreak;
    s.dailyStreak = row.dailyStreak;
    // A day that is not a real date reads as none.
    s.lastPlayedDay = row.lastPlayedDay ? parseIsoDate(*row.lastPlayedDay) : std::nullopt;
    s.todayXp = row.todayXp;
    s.dailyGoalXp = row.dailyGoalXp;
    s.freeze = row.powerUpFreeze;
    s.fifty = row.powerUpFifty;
    s.doubleXp = row.powerUpDoubleXp;
    for (const auto& r : subjects) {
        // A subject id this program does not know is dropped rather than failing the pull. The
        // totals come from their own row, so they may be larger than the sum of the subjects kept
        // here.
        if (auto subject = domain::subjectFromStorageId(r.subjectId))
            s.perSubject.put(*subject, domain::SubjectStats{r.answered, r.correct});
    }
    for (const auto& b : badges) s.unlockedBadgeIds.insert(b.badgeId);
    return s;
}

AppSettings settingsFrom(const SettingsRow& row) {
    AppSettings s;
    s.selectedTheme = row.theme;
    s.displayLanguage = row.displayLanguage;
    s.selectedLicense = row.selectedLicense;
    s.examMode = row.examMode;
    s.languageSwitchEnabled = row.langSwitchEnabled;
    s.cockpitClockEnabled = row.cockpitClockEnabled;
    s.cockpitClockMode = row.cockpitClockMode;
    // A stored value outside the range is moved to its nearest end: 1500 becomes 1439 and -5
    // becomes 0.
    s.studyTimeMinute = std::clamp<std::int32_t>(row.studyTimeMinute, 0, 1439);
    // The device's own settings have no column.
    s.backgroundMotion = AppSettings::MOTION_OFF;
    // Together with the motion above and the calendar fields below, this is a fixed value and not
    // something the server said, so a caller can learn nothing about the device from it.
    s.studyReminderEnabled = false;
    s.studyCalendarEnabled = false;
    s.studyCalendarEventId = "";
    return s;
}

// The keys are the argument names of the upsert_game_state procedure and differ from the column
// names GameStateRow reads: "p_gems" here, "gems" there. No account id is among them.
Json upsertParams(const GameState& s) {
    Json p = Json::object();
    p["p_total_xp"] = s.totalXp;
    p["p_total_answered"] = s.totalAnswered;
    p["p_total_correct"] = s.totalCorrect;
    p["p_gems"] = s.gems;
    p["p_best_streak"] = s.bestStreak;
    p["p_daily_streak"] = s.dailyStreak;
    // Both branches are wrapped in Json because a conditional needs one common type. A missing day
    // is sent as an explicit null, so the argument is present in every call.
    p["p_last_played_day"] = s.lastPlayedDay ? Json(formatIsoDate(*s.lastPlayedDay)) : Json(nullptr);
    p["p_today_xp"] = s.todayXp;
    p["p_daily_goal_xp"] = s.dailyGoalXp;
    p["p_power_up_freeze"] = s.freeze;
    p["p_power_up_fifty"] = s.fifty;
    p["p_power_up_doublexp"] = s.doubleXp;
    return p;
}

// The children of one push: the first failure of a required child fails the
// whole and keeps the requests not sent yet from going out.
struct PushGroup {
    // Guards remaining and done, since children may end on different threads.
    std::mutex mutex;
    // Children that have not ended yet. It must hold the full number before the first child
    // starts.
    int remaining = 0;
    // Set once, by whichever child decides the result; children ending later change nothing.
    bool done = false;
    async::Promise<void> promise;
    // Shared on its own, so that a waiting write job needs to hold only the flag and not the whole
    // group.
    std::shared_ptr<std::atomic<bool>> skip = std::make_shared<std::atomic<bool>>(false);

    // With four children, three successes take remaining from 4 to 1 and the last one takes it to
    // 0, which completes the push. If the second child fails instead, done is set at once and the
    // other two return early, so the promise is settled exactly once.
    void childEnded(std::exception_ptr failure) {
        bool succeed = false, fail = false;
        {
            std::lock_guard lock(mutex);
            if (done) return;
            if (failure) {
                done = fail = true;
            } else if (--remaining == 0) {
                done = succeed = true;
            }
        }
        // The promise is settled after the lock is released, so that no code reacting to it runs
        // while the mutex is held. The flag is set first: by the time the caller learns of the
        // failure, waiting jobs already refuse to send.
        if (fail) {
            skip->store(true);
            promise.setError(failure);
        } else if (succeed) {
            promise.setValue();
        }
    }
};

}  // namespace

// A null clock is replaced by the system clock, which is why studySecondsToday can use clock_
// without a check.
RemoteProgressRepository::RemoteProgressRepository(std::shared_ptr<auth::SupabaseClient> supabase,
                                                   std::shared_ptr<const Clock> clock)
    : supabase_(std::move(supabase)), clock_(clock ? std::move(clock) : Clock::system()) {}

std::optional<std::string> RemoteProgressRepository::accountId() const {
    // A repository without a client looks the same as one with nobody signed in, so methods that
    // stop on a missing id never reach a null client.
    if (!supabase_) return std::nullopt;
    auto user = supabase_->currentUser();
    if (!user) return std::nullopt;
    return user->id;
}

async::Future<std::optional<GameState>> RemoteProgressRepository::pullGameState() {
    using Result = std::optional<GameState>;
    auto id = accountId();
    if (!id) return failedWith<Result>(std::make_exception_ptr(std::logic_error("pullGameState: keine Sitzung")));
    async::Promise<Result> promise;
    auto future = promise.future();
    auto client = supabase_;
    // The filter form of the REST interface: for an account "u1" it reads "eq.u1". It is built
    // once, so all three requests ask for the same account even if the sign-in changes between
    // them.
    const std::string eq = "eq." + *id;
    // One request after the other: a missing totals row ends the pull at once.
    step<Json>(
        promise, [client, eq] { return client->select("user_game_state", {{"select", "*"}, {"user_id", eq}, {"limit", "1"}}); },
        [promise, client, eq](const Json& reply) mutable {
            auto rows = rowsFrom<GameStateRow>(reply, "user_game_state");
            if (rows.empty()) return promise.setValue(std::nullopt);
            GameStateRow row = rows.front();
            // The row is copied into the next callbacks because the reply it came from is only
            // borrowed for the length of this one.
            step<Json>(
                promise, [client, eq] { return client->select("user_subject_stats", {{"select", "*"}, {"user_id", eq}}); },
                [promise, client, eq, row](const Json& reply) mutable {
                    auto subjects = rowsFrom<SubjectStatsRow>(reply, "user_subject_stats");
                    step<Json>(
                        promise,
                        [client, eq] { return client->select("user_unlocked_badges", {{"select", "*"}, {"user_id", eq}}); },
                        [promise, row, subjects](const Json& reply) mutable {
                            auto badges = rowsFrom<UnlockedBadgeRow>(reply, "user_unlocked_badges");
                            // The state is built only after all three replies were read, so a
                            // failed request gives no partial state. Empty subject or badge lists
                            // are fine and leave those parts of the state empty.
                            promise.setValue(stateFrom(row, subjects, badges));
                        });
                });
        });
    return future;
}

async::Future<void> RemoteProgressRepository::pushGameState(GameState state, std::optional<GameState> previous) {
    auto id = accountId();
    auto group = std::make_shared<PushGroup>();
    auto future = group->promise.future();

    std::vector<Json> subjects, badges;
    if (id) {
        for (const auto& [subject, stats] : state.perSubject) {
            // Without a previous state there is nothing to compare with, so each subject is
            // written. With one, a subject that went from 10 answered to 12 gets a row, and one
            // with equal numbers is skipped.
            const domain::SubjectStats* before = previous ? previous->perSubject.find(subject) : nullptr;
            if (before && *before == stats) continue;
            subjects.push_back(SubjectStatsRow{*id, std::string(domain::storageId(subject)), stats.answered,
                                               stats.correct}
                                   .toJson());
        }
        for (const auto& badge : state.unlockedBadgeIds) {
            if (previous && previous->unlockedBadgeIds.contains(badge)) continue;
            badges.push_back(UnlockedBadgeRow{*id, badge}.toJson());
        }
    }
    // The 1 stands for the totals call. Two changed subjects and one new badge give 4. This has to
    // be set before anything starts, because a child that ends at once would otherwise bring the
    // count to 0 too early.
    group->remaining = 1 + int(subjects.size() + badges.size());

    // Both handlers hold the group, which keeps it alive until its last child has ended, after
    // this method has returned.
    auto required = [group](const async::Outcome<void>& o) { group->childEnded(o.ok() ? nullptr : o.error()); };
    // A badge that is already on the server may be refused: that never fails the push.
    auto optional = [group](const async::Outcome<void>&) { group->childEnded(nullptr); };
    // Turns a throw while starting into a failed future, so that each child reports its end. A
    // child that never reported would leave the count above 0 and the push unfinished.
    auto start = [](auto make, auto done) {
        async::Future<void> f;
        try {
            f = make();
        } catch (...) {
            async::Promise<void> p;
            p.setError(std::current_exception());
            f = p.future();
        }
        f.onComplete(done);
    };

    auto client = supabase_;
    start(
        [client, params = upsertParams(state)] {
            // The procedure answers with JSON while the group joins futures without a value, so
            // only success or failure is passed on.
            async::Promise<void> p;
            auto f = p.future();
            client->rpc("upsert_game_state", params).onComplete([p](const async::Outcome<Json>& o) mutable {
                if (o.ok()) p.setValue();
                else p.setError(o.error());
            });
            return f;
        },
        required);
    // Each row travels in its own request. Upsert replaces the counts stored for the same subject.
    for (auto& row : subjects) {
        start([client, row, skip = group->skip] {
            return writeRows(client, "user_subject_stats", "user_id,subject_id,answered,correct", Json::array({row}),
                             WriteMode::Upsert, skip);
        }, required);
    }
    // A plain insert, so a badge already stored is refused as a duplicate; sent one by one, it
    // cannot take other new badges down with it.
    for (auto& row : badges) {
        start([client, row, skip = group->skip] {
            return writeRows(client, "user_unlocked_badges", "user_id,badge_id", Json::array({row}), WriteMode::Insert,
                             skip);
        }, optional);
    }
    return future;
}

async::Future<std::optional<AppSettings>> RemoteProgressRepository::pullSettings() {
    using Result = std::optional<AppSettings>;
    auto id = accountId();
    // Unlike pullGameState, a missing session is not a failure here.
    if (!id) return async::readyFuture<Result>(std::nullopt);
    async::Promise<Result> promise;
    auto future = promise.future();
    auto client = supabase_;
    step<Json>(
        promise,
        [client, eq = "eq." + *id] {
            return client->select("user_settings", {{"select", "*"}, {"user_id", eq}, {"limit", "1"}});
        },
        [promise](const Json& reply) mutable {
            auto rows = rowsFrom<SettingsRow>(reply, "user_settings");
            if (rows.empty()) return promise.setValue(std::nullopt);
            promise.setValue(settingsFrom(rows.front()));
        });
    return future;
}

async::Future<void> RemoteProgressRepository::pushSettings(AppSettings settings) {
    auto id = accountId();
    // Completes as a success although nothing was sent, so the caller cannot tell from the future
    // that nobody was signed in.
    if (!id) return async::readyFuture();
    SettingsRow row;
    row.userId = *id;
    row.theme = settings.selectedTheme;
    row.displayLanguage = settings.displayLanguage;
    row.selectedLicense = settings.selectedLicense;
    row.examMode = settings.examMode;
    row.langSwitchEnabled = settings.languageSwitchEnabled;
    row.cockpitClockEnabled = settings.cockpitClockEnabled;
    row.cockpitClockMode = settings.cockpitClockMode;
    row.studyTimeMinute = settings.studyTimeMinute;
    return writeRows(supabase_, "user_settings", kSettingsColumns, Json::array({row.toJson()}), WriteMode::Upsert);
}

async::Future<void> RemoteProgressRepository::pushAnswerBatch(std::vector<sync::AnswerEvent> answers,
                                                              std::string accountId) {
    // Comes before the account check, so an empty batch succeeds whoever is signed in.
    if (answers.empty()) return async::readyFuture();
    Json payload = Json::array();
    for (const auto& e : answers) payload.push_back(sync::AnswerEvent::toJson(e));
    Json params = Json::object();
    params["p_payload"] = std::move(payload);
    async::Promise<void> promise;
    auto future = promise.future();
    auto client = supabase_;
    // The procedure files the answers under whoever is signed in: never another account's.
    step<Json>(promise,
               [this, client, params, accountId] {
                   // Checked right before the call and inside the start function, so that the
                   // throw becomes a failed future. With nobody signed in there is no id, which
                   // differs from any string and fails in the same way. The parameter hides the
                   // method, hence this->. Capturing this is possible because step runs the
                   // function before pushAnswerBatch returns.
                   if (this->accountId() != accountId)
                       throw AccountChanged("pushAnswerBatch: anderes Konto angemeldet");
                   return client->rpc("batch_record_answers", params);
               },
               [promise](const Json&) mutable { promise.setValue(); });
    return future;
}

std::string RemoteProgressRepository::localMidnightUtc(const Clock& clock) {
    using namespace std::chrono;
    const auto now = clock.now();
    const year_month_day day = clock.localDate(now);
    // The local date's midnight written as if it were UTC; subtracting the zone's offset turns it
    // into the real instant.
    const sys_seconds localMidnight{sys_days(day).time_since_epoch()};
    // The zone's offset at midnight, found from the offset now; where the zone
    // skips midnight this lands on the first local time that exists.
    const auto first = localMidnight - clock.utcOffset(now);
    // Matters on days when the clocks change. With an offset of +2 h now but +1 h at midnight,
    // first is 22:00 UTC the evening before; the offset there is +1 h, so the result becomes 23:00
    // UTC, the true midnight.
    auto at = localMidnight - clock.utcOffset(first);
    if (clock.localDate(at) != day) at = first;
    return formatIsoInstant(time_point_cast<seconds>(at));
}

async::Future<std::int32_t> RemoteProgressRepository::studySecondsToday() {
    auto id = accountId();
    if (!id) return async::readyFuture<std::int32_t>(0);
    async::Promise<std::int32_t> promise;
    auto future = promise.future();
    try {
        Json params = Json::object();
        params["p_since"] = localMidnightUtc(*clock_);
        supabase_->rpc("study_seconds_today", params).onComplete([promise](const async::Outcome<Json>& o) mutable {
            std::int32_t seconds = 0;
            // A failed request and a reply that is not a number both end as 0, so the future never
            // fails and a caller cannot tell a failure from a day without study.
            try {
                seconds = json::toInt32(o.value(), "study_seconds_today");
            } catch (...) {
                seconds = 0;
            }
            promise.setValue(seconds);
        });
    } catch (...) {
        promise.setValue(0);
    }
    return future;
}

async::Future<std::vector<RecommendationRow>> RemoteProgressRepository::recommendForUser(std::int32_t limit) {
    using Result = std::vector<RecommendationRow>;
    // Nobody signed in gives an empty list, but a failed request or a malformed row fails the
    // future.
    if (!accountId()) return async::readyFuture<Result>({});
    async::Promise<Result> promise;
    auto future = promise.future();
    auto client = supabase_;
    Json params = Json::object();
    params["p_limit"] = limit;
    step<Json>(promise, [client, params] { return client->rpc("recommend_for_user", params); },
               [promise](const Json& reply) mutable {
                   promise.setValue(rowsFrom<RecommendationRow>(reply, "recommend_for_user"));
               });
    return future;
}

}  // namespace palomir::trainer::data::remote
