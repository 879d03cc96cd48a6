/*
 * Checks which requests the remote progress store sends to its Supabase REST backend and how it
 * reads the replies, with HTTP replaced by a fake. The tests that need a session state build a
 * Remote, which installs the reply handler and, unless told otherwise, signs in as u1. A test sets
 * replies by method and path before the call, since the handler looks them up when the request
 * arrives; a path without one gets 201 and an empty body, which the writes take as success.
 * Failures surface when the returned future is read, and rest() then shows what went out.
 */
#include <gtest/gtest.h>

#include "core/data/auth/BackendErrors.h"
#include "core/data/remote/RemoteProgressRepository.h"
#include "tests/core/auth/FakeHttp.h"

using namespace palomir::trainer;
using namespace palomir::trainer::testing_auth;
using data::remote::RemoteProgressRepository;
using domain::GameState;
using domain::Subject;

namespace {

// The order of the members matters, as they are initialised from top to bottom: client needs http,
// store needs client, and replies is bound to the map that answers owns.
struct Remote {
    std::shared_ptr<FakeHttp> http = std::make_shared<FakeHttp>();
    std::shared_ptr<data::auth::SupabaseBackendClient> client = makeClient(http);
    RemoteProgressRepository store{client};
    // Answers of the REST paths, by "METHOD /path". Shared with the handler:
    // a push that failed early leaves its other writes under way, and they
    // may reach the handler after the fixture has gone.
    std::shared_ptr<std::map<std::string, http::HttpResponse>> answers =
        std::make_shared<std::map<std::string, http::HttpResponse>>();
    std::map<std::string, http::HttpResponse>& replies = *answers;

    Remote(bool signedIn = true) {
        // Captures a copy of the shared pointer and not the fixture itself, so a late request
        // still finds a living map.
        http->set([answers = answers](const http::HttpRequest& r) {
            // Answered ahead of the map, so every password sign-in through this fixture succeeds
            // as u1.
            if (pathIs(r, "POST", "/auth/v1/token")) return http::HttpResponse{200, tokenReply("u1", "a@b.de")};
            // The keys carry no query string, so one reply serves a path whatever its filters or
            // columns are.
            auto it = answers->find(http::describeRequest(r));
            return it == answers->end() ? http::HttpResponse{201, ""} : it->second;
        });
        if (signedIn) client->signInWithPassword("a@b.de", "secret123");
    }
    // Leaves out the sign-in, which goes to /auth/v1/, so the counts in the tests cover table and
    // RPC requests only. They add up over the life of the fixture.
    std::vector<http::HttpRequest> rest() {
        std::vector<http::HttpRequest> out;
        for (auto& r : http->sent())
            if (r.url.find("/rest/v1/") != std::string::npos) out.push_back(r);
        return out;
    }
};

// The name must match in case. A missing header gives the same empty string as an empty one.
std::string header(const http::HttpRequest& r, const std::string& name) {
    for (auto& [k, v] : r.headers)
        if (k == name) return v;
    return "";
}
// Without a '?' find() gives npos, and npos + 1 wraps to 0, so the whole URL comes back and a
// comparison with a query fails visibly.
std::string query(const http::HttpRequest& r) { return r.url.substr(r.url.find('?') + 1); }

TEST(RemoteStorePull, RowsBecomeTheStateAndOddValuesAreDropped) {
    Remote r;
    // An empty list is a valid reply: the account has no stored state yet, which is nullopt and
    // not an error.
    r.replies["GET /rest/v1/user_game_state"] = {200, "[]"};
    EXPECT_EQ(r.store.pullGameState().get(), std::nullopt);
    ASSERT_EQ(r.rest().size(), 1u);  // no row: the other tables are not read
    EXPECT_EQ(query(r.rest()[0]), "select=%2A&user_id=eq.u1&limit=1");

    // 30 February has the right form but is no real day, so the field is dropped while the rest of
    // the row is kept. The unknown key "extra" does no harm.
    r.replies["GET /rest/v1/user_game_state"] = {200, R"([{"user_id":"u1","total_xp":70,"total_answered":9,
        "total_correct":7,"gems":3,"best_streak":4,"daily_streak":2,"last_played_day":"2026-02-30","today_xp":5,
        "daily_goal_xp":45,"power_up_freeze":0,"power_up_fifty":1,"power_up_doublexp":2,"extra":true}])"};
    // ASTROLOGY is not a known subject, so of the two rows only AIR_LAW is left.
    r.replies["GET /rest/v1/user_subject_stats"] = {200, R"([{"user_id":"u1","subject_id":"AIR_LAW","answered":5,"correct":4},
        {"user_id":"u1","subject_id":"ASTROLOGY","answered":1,"correct":1}])"};
    // The same badge twice ends up as one id.
    r.replies["GET /rest/v1/user_unlocked_badges"] = {200, R"([{"user_id":"u1","badge_id":"first"},{"user_id":"u1","badge_id":"first"}])"};
    auto s = r.store.pullGameState().get();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->totalXp, 70);
    EXPECT_EQ(s->dailyGoalXp, 45);
    EXPECT_EQ(s->doubleXp, 2);
    EXPECT_EQ(s->lastPlayedDay, std::nullopt);  // no such day
    EXPECT_EQ(s->perSubject.size(), 1u);
    EXPECT_EQ(s->unlockedBadgeIds.size(), 1u);
}

TEST(RemoteStorePull, MalformedRepliesFailAndNoSessionFailsWithoutARequest) {
    struct Case {
        const char* name;
        std::string body;
    };
    // A wrong shape fails the whole pull, unlike an odd value in a sound row: an object in place
    // of the list, a row lacking most keys, and null where a number is needed.
    for (const auto& c : std::vector<Case>{{"not a list", R"({"user_id":"u1"})"},
                                           {"missing key", R"([{"user_id":"u1","total_xp":1}])"},
                                           {"null total", R"([{"user_id":"u1","total_xp":null,"total_answered":0,"total_correct":0,"gems":0,"best_streak":0,"daily_streak":1,"today_xp":0,"daily_goal_xp":30,"power_up_freeze":1,"power_up_fifty":2,"power_up_doublexp":1}])"}}) {
        SCOPED_TRACE(c.name);
        Remote r;
        r.replies["GET /rest/v1/user_game_state"] = {200, c.body};
        EXPECT_THROW(r.store.pullGameState().get(), JsonError);
    }
    Remote out(false);
    // Caught by hand because the message is checked too. FAIL() ends the test if the pull returns
    // normally.
    try {
        out.store.pullGameState().get();
        FAIL();
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "pullGameState: keine Sitzung");
    }
    EXPECT_TRUE(out.rest().empty());
}

TEST(RemoteStorePush, ChangedSubjectsAndNewBadgesOnlyAndBadgeFailuresAreIgnored) {
    GameState s;
    s.totalXp = 10;
    s.perSubject.put(Subject::AIR_LAW, {2, 1});
    s.perSubject.put(Subject::NAVIGATION, {3, 3});
    s.unlockedBadgeIds.insert("first");
    {
        Remote r;
        // The server refuses the badge, yet the push below must not throw.
        r.replies["POST /rest/v1/user_unlocked_badges"] = {409, R"({"message":"duplicate key"})"};
        // With no earlier state to compare with, every subject and badge counts as new: one call
        // for the totals, two subjects and one badge make the 4 requests.
        r.store.pushGameState(s, std::nullopt).get();
        auto sent = r.rest();
        ASSERT_EQ(sent.size(), 4u);
        int upserts = 0, inserts = 0;
        // Told apart by URL and not by position, since the writes of one push may overlap.
        for (auto& q : sent) {
            if (q.url.find("/rpc/upsert_game_state") != std::string::npos) {
                auto body = parseJson(q.body);
                // An unset day goes out as an explicit null, so the call has all its 12 parameters
                // whatever the state holds.
                EXPECT_TRUE(body.at("p_last_played_day").is_null());
                EXPECT_EQ(body.size(), 12u);
            } else if (q.url.find("user_subject_stats") != std::string::npos) {
                ++upserts;
                EXPECT_EQ(query(q), "columns=user_id,subject_id,answered,correct");
                // merge-duplicates turns the insert into an update where the row exists. The badge
                // insert below goes without it, so a badge already stored is answered with a
                // duplicate key error, which the push ignores.
                EXPECT_EQ(header(q, "Prefer"), "resolution=merge-duplicates,return=minimal");
                // One row in each request, which is why two subjects need two upserts.
                EXPECT_EQ(parseJson(q.body).size(), 1u);
            } else {
                ++inserts;
                EXPECT_EQ(query(q), "columns=user_id,badge_id");
                EXPECT_EQ(header(q, "Prefer"), "return=minimal");
            }
        }
        EXPECT_EQ(upserts, 2);
        EXPECT_EQ(inserts, 1);
    }
    {
        Remote r;
        GameState before = s;
        // NAVIGATION goes from {1, 1} to {3, 3}; AIR_LAW and the badge are the same in both states
        // and are not sent.
        before.perSubject.put(Subject::NAVIGATION, {1, 1});
        r.store.pushGameState(s, before).get();
        EXPECT_EQ(r.rest().size(), 2u);  // totals and the one changed subject
        r.store.pushGameState(s, s).get();
        // The count goes on from the 2 above: a push without any change adds just the totals call.
        EXPECT_EQ(r.rest().size(), 3u);  // totals only
    }
    {
        Remote r;
        // A refused subject row fails the push, unlike a refused badge.
        r.replies["POST /rest/v1/user_subject_stats"] = {403, R"({"message":"permission denied"})"};
        EXPECT_THROW(r.store.pushGameState(s, std::nullopt).get(), data::auth::RestApiError);
    }
    {
        Remote out(false);
        // Signed out, the push still sends the totals call and completes; the subject and badge
        // rows are left out.
        out.store.pushGameState(s, std::nullopt).get();
        ASSERT_EQ(out.rest().size(), 1u);
        EXPECT_NE(out.rest()[0].url.find("/rpc/upsert_game_state"), std::string::npos);
    }
}

TEST(RemoteStoreSettings, DefaultsClampsAndEveryKeySent) {
    Remote r;
    // A row with nothing but the user id reads as the default settings.
    r.replies["GET /rest/v1/user_settings"] = {200, R"([{"user_id":"u1"}])"};
    EXPECT_EQ(r.store.pullSettings().get(), std::optional(data::AppSettings{}));
    // Minutes of a day run from 0 to 1439, so 1500 becomes 1439 and -5 becomes 0, while 600 is
    // kept.
    for (auto [stored, read] : std::vector<std::pair<int, int>>{{1500, 1439}, {-5, 0}, {600, 600}}) {
        r.replies["GET /rest/v1/user_settings"] = {200, R"([{"user_id":"u1","study_time_minute":)" + std::to_string(stored) + "}]"};
        EXPECT_EQ(r.store.pullSettings().get()->studyTimeMinute, read) << stored;
    }
    data::AppSettings s;
    s.selectedTheme = "stealth";
    r.store.pushSettings(s).get();
    // The pulls above are in the list too; the push is the last request.
    auto q = r.rest().back();
    EXPECT_EQ(query(q), "columns=user_id,theme,display_language,selected_license,exam_mode,lang_switch_enabled,"
                        "cockpit_clock_enabled,cockpit_clock_mode,study_time_minute");
    // Keys still at their defaults are sent as well, so the row matches the local settings in
    // full. 1080 is 18 * 60, six in the evening.
    EXPECT_EQ(q.body, R"([{"user_id":"u1","theme":"stealth","display_language":"DE","selected_license":"PPL_A",)"
                      R"("exam_mode":false,"lang_switch_enabled":false,"cockpit_clock_enabled":false,)"
                      R"("cockpit_clock_mode":"today","study_time_minute":1080}])");

    Remote out(false);
    // Signed out, an answer batch must fail, or its caller would take the answers as stored. The
    // calls below give an empty result or do nothing instead, and none of them sends a request.
    EXPECT_THROW(out.store.pushAnswerBatch({data::sync::AnswerEvent("Q1", true, 1.0f, 0, "x")}, "u1").get(),
                 data::remote::AccountChanged);
    EXPECT_EQ(out.store.pullSettings().get(), std::nullopt);
    out.store.pushSettings(s).get();
    EXPECT_EQ(out.store.studySecondsToday().get(), 0);
    EXPECT_TRUE(out.store.recommendForUser(3).get().empty());
    EXPECT_TRUE(out.rest().empty());
}

TEST(RemoteStoreAnswers, BatchesStudyTimeAndRecommendations) {
    Remote r;
    // An empty batch is done at once, without a request.
    r.store.pushAnswerBatch({}, "u1").get();
    EXPECT_TRUE(r.rest().empty());
    using data::sync::AnswerEvent;
    // Q1 has every field, Q2 no chosen index and Q3 no seconds left. Q2's 0.0 is a real value and
    // must be sent, unlike Q3's missing one.
    std::vector<AnswerEvent> batch = {AnswerEvent("Q1", true, 12.3f, 1, "2026-03-07T10:00:00Z", "a"),
                                      AnswerEvent("Q2", false, 0.0f, std::nullopt, "2026-03-07T10:00:30Z", "b"),
                                      AnswerEvent("Q3", true, std::nullopt, 0, "2026-03-07T10:01:00Z", "c")};
    // Answers of another account, or of one signed out, are never sent under this session.
    EXPECT_THROW(r.store.pushAnswerBatch(batch, "u2").get(), data::remote::AccountChanged);
    EXPECT_TRUE(r.rest().empty());
    r.store.pushAnswerBatch(batch, "u1").get();
    ASSERT_EQ(r.rest().size(), 1u);
    // Compared as text, which fixes three things: missing fields are left out and not sent as
    // null, the keys keep their order, and 12.3f is written as 12.3 and not with the extra digits
    // of its double value.
    EXPECT_EQ(r.rest()[0].body,
              R"({"p_payload":[{"question_id":"Q1","was_correct":true,"seconds_left":12.3,"chosen_index":1,)"
              R"("answered_at":"2026-03-07T10:00:00Z","client_uuid":"a"},{"question_id":"Q2","was_correct":false,)"
              R"("seconds_left":0.0,"answered_at":"2026-03-07T10:00:30Z","client_uuid":"b"},{"question_id":"Q3",)"
              R"("was_correct":true,"chosen_index":0,"answered_at":"2026-03-07T10:01:00Z","client_uuid":"c"}]})");
    EXPECT_EQ(AnswerEvent::fromJson(AnswerEvent::toJson(batch[1])), batch[1]);
    EXPECT_NE(data::sync::newClientUuid(), data::sync::newClientUuid());

    r.replies["POST /rest/v1/rpc/study_seconds_today"] = {200, "754"};
    EXPECT_EQ(r.store.studySecondsToday().get(), 754);
    // Study time falls back to 0 both for a reply that is no number and for a server error, so its
    // callers get no exception.
    r.replies["POST /rest/v1/rpc/study_seconds_today"] = {200, "\"lots\""};
    EXPECT_EQ(r.store.studySecondsToday().get(), 0);
    r.replies["POST /rest/v1/rpc/study_seconds_today"] = {503, "{}"};
    EXPECT_EQ(r.store.studySecondsToday().get(), 0);

    r.replies["POST /rest/v1/rpc/recommend_for_user"] = {
        200, R"([{"question_id":"Q9","subject_id":"AIR_LAW","text":"?","similarity":0.5,"reason":"answered_wrong"}])"};
    auto recs = r.store.recommendForUser(5).get();
    ASSERT_EQ(recs.size(), 1u);
    // 0.5 is exact in binary, so comparing floats with == holds here.
    EXPECT_EQ(recs[0].similarity, 0.5f);
    // Unlike the study time, a recommendation lacking its other fields is an error and not an
    // empty list.
    r.replies["POST /rest/v1/rpc/recommend_for_user"] = {200, R"([{"question_id":"Q9"}])"};
    EXPECT_THROW(r.store.recommendForUser(5).get(), JsonError);
}

TEST(RemoteStoreAnswers, MidnightOfTheLocalDayInUtc) {
    using namespace std::chrono;
    // 01:30 local on 7 March at UTC+2 is 23:30 UTC on the 6th.
    FixedClock east(sys_days{year{2026} / 3 / 6} + hours{23} + minutes{30}, hours{2});
    // Local midnight of the 7th, less the two hours of offset, falls on the 6th in UTC.
    EXPECT_EQ(RemoteProgressRepository::localMidnightUtc(east), "2026-03-06T22:00:00Z");
    // 03:00 UTC on the 7th is 22:00 on the 6th at UTC-5, so the local day is still the 6th and
    // began at 05:00 UTC.
    FixedClock west(sys_days{year{2026} / 3 / 7} + hours{3}, -hours{5});
    EXPECT_EQ(RemoteProgressRepository::localMidnightUtc(west), "2026-03-06T05:00:00Z");
}

}  // namespace

// A redirect (a captive portal, a proxy sending the client elsewhere) is no
// success: the answers and settings it carried were never stored, so the
// push fails and the sync keeps them for the next try. It had counted as
// done whenever the redirect came without a body.
TEST(RemoteStorePush, ARedirectIsNoSuccessOnEveryWritePath) {
    using data::sync::AnswerEvent;
    // Each status is tried with an empty body, where there is nothing to fail on while parsing,
    // and with a page that is not JSON.
    for (const int status : {301, 302, 303, 307, 308}) {
        for (const char* body : {"", "<html>Moved</html>"}) {
            Remote r;
            r.replies["POST /rest/v1/rpc/batch_record_answers"] = {status, body};
            r.replies["POST /rest/v1/user_settings"] = {status, body};
            EXPECT_ANY_THROW(r.store.pushAnswerBatch({AnswerEvent("Q1", true, 1.0f, 0, "2026-03-07T10:00:00Z", "a")},
                                                     "u1").get())
                << status << " " << body;
            EXPECT_ANY_THROW(r.store.pushSettings(data::AppSettings{}).get()) << status << " " << body;

            // A separate fake, because the handler in Remote answers the token path with 200
            // before it looks at any reply.
            auto http = std::make_shared<FakeHttp>();
            http->set([&](const http::HttpRequest&) { return http::HttpResponse{status, body}; });
            auto client = makeClient(http);
            EXPECT_ANY_THROW(client->signInWithPassword("a@b.de", "secret123")) << status << " " << body;
            // The failed sign-in must not leave a token behind.
            EXPECT_FALSE(client->currentAccessToken()) << status;
        }
    }
}
