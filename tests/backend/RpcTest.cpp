/*
 * Drives the backend's answer, leaderboard, comment and catalogue calls over HTTP and checks the
 * replies, in the answer tests also against the rows left in the database. Each test signs up
 * fresh accounts, stores data through their clients, then reads it back through the API or a
 * direct SQL connection. Counts filter on the new account's id and names carry a unique suffix, so
 * rows left by other tests do not disturb them. Steps that later checks depend on use ASSERT,
 * which ends the test, and independent checks use EXPECT. Clients without a signed-up account's
 * token are expected to get 401.
 */
#include "tests/backend/TestSupport.h"

#include "backend/gateway/Crypto.h"

#include <atomic>
#include <thread>

using namespace brevanto::testing;

namespace {

// Builds one payload element with the four fields that the malformed cases below drop or spoil one
// at a time. The optional seconds_left and chosen_index are added by the callers that need them.
// The uuid is the identity of the event: sending it again from the same account must not add a
// row.
json event(const std::string& uuid, const std::string& question, bool correct, const std::string& at) {
  return {{"question_id", question}, {"was_correct", correct}, {"answered_at", at}, {"client_uuid", uuid}};
}

// The trailing Z is a literal in the format, so it is only true because gmtime yields UTC. The
// text has 20 characters plus the terminator and fits the 32-byte buffer.
std::string isoAt(std::time_t base, int offsetSeconds) {
  std::time_t t = base + offsetSeconds;
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&t));
  return buf;
}

// Reads the clock on each call, so two calls may start from different seconds. Where the distance
// between events matters, take one base and use isoAt instead.
std::string isoNow(int offsetSeconds = 0) { return isoAt(std::time(nullptr), offsetSeconds); }

// Sends the same batch twice, then a series of broken ones, and compares row counts after each
// stage. The total for the first account must stay at 20 throughout, so neither a repeat nor a
// refused batch may leave anything behind.
TEST(Answers, BatchIsIdempotentAndChecked) {
  Account a = signUp();
  json batch = json::array();
  for (int i = 0; i < 20; ++i) {
    json e = event(brevanto::backend::randomUuid(), "1000", i % 3 != 0, isoNow(-600 + i * 10));
    // The optional fields follow different patterns so that the counts below can tell them apart.
    // Odd i gives 10 events with seconds_left. chosen_index is left out for i = 0, 4, 8, 12 and
    // 16, which makes the 5 NULL rows.
    if (i % 2) e["seconds_left"] = 12.5;
    if (i % 4) e["chosen_index"] = i % 4;
    batch.push_back(e);
  }
  // The second round carries identical uuids and must also answer 204: a repeat counts as success,
  // not as a conflict, so a client can resend a batch whose reply it never saw.
  for (int round = 0; round < 2; ++round) {
    Reply r = a.api.post("/rest/v1/rpc/batch_record_answers", {{"p_payload", batch}});
    EXPECT_EQ(r.status, 204) << r.text;
  }
  auto sql = backend().sql();
  EXPECT_EQ(sql->count("SELECT count(*) FROM public.answer_events WHERE user_id = $1::uuid", {a.id}), 20);
  EXPECT_EQ(sql->count("SELECT count(*) FROM public.answer_events WHERE user_id = $1::uuid AND seconds_left = 12.5", {a.id}), 10);
  EXPECT_EQ(sql->count("SELECT count(*) FROM public.answer_events WHERE user_id = $1::uuid AND chosen_index IS NULL", {a.id}), 5);

  // The same client uuid from another account is that account's own event.
  Account b = signUp();
  EXPECT_EQ(b.api.post("/rest/v1/rpc/batch_record_answers", {{"p_payload", json::array({batch[0]})}}).status, 204);
  EXPECT_EQ(sql->count("SELECT count(*) FROM public.answer_events WHERE user_id = $1::uuid", {b.id}), 1);

  // Any malformed element refuses the whole batch.
  auto good = [] { return event(brevanto::backend::randomUuid(), "1517", true, isoNow()); };
  // Takes a fresh valid event and changes one field, so a refusal can only come from that field. A
  // discarded json value serves as the marker for removing the key. It cannot be nullptr, because
  // a JSON null is itself a value under test in the chosen_index case.
  auto with = [&](const char* key, json value) {
    json e = good();
    if (value.is_discarded()) e.erase(key);
    else e[key] = value;
    return e;
  };
  json gone = json(json::value_t::discarded);
  // In the element cases a valid event with a new uuid stands first. If the backend stored
  // elements one by one until it met the bad one, that event would raise the count above 20 in the
  // check after the loop.
  std::vector<std::pair<const char*, json>> broken = {
      {"payload as text", json(batch.dump())},
      {"payload an object", json{{"a", 1}}},
      {"element not an object", json::array({good(), 5})},
      {"question missing", json::array({good(), with("question_id", gone)})},
      {"question empty", json::array({good(), with("question_id", "")})},
      {"was_correct text", json::array({good(), with("was_correct", "yes")})},
      {"uuid malformed", json::array({good(), with("client_uuid", "123")})},
      {"uuid missing", json::array({good(), with("client_uuid", gone)})},
      {"time malformed", json::array({good(), with("answered_at", "yesterday")})},
      {"seconds_left text", json::array({good(), with("seconds_left", "3")})},
      {"chosen_index fraction", json::array({good(), with("chosen_index", 1.5)})},
      {"chosen_index null", json::array({good(), with("chosen_index", nullptr)})},
  };
  for (auto& [name, payload] : broken) {
    Reply r = a.api.post("/rest/v1/rpc/batch_record_answers", {{"p_payload", payload}});
    EXPECT_EQ(r.status, 400) << name << ": " << r.text;
  }
  // A call without the p_payload argument is answered 404, unlike a bad value for it, which gets
  // 400. An empty array is a valid batch with nothing to store and gets 204.
  EXPECT_EQ(a.api.post("/rest/v1/rpc/batch_record_answers", json::object()).status, 404);
  EXPECT_EQ(sql->count("SELECT count(*) FROM public.answer_events WHERE user_id = $1::uuid", {a.id}), 20);
  EXPECT_EQ(a.api.post("/rest/v1/rpc/batch_record_answers", {{"p_payload", json::array()}}).status, 204);
  EXPECT_EQ(backend().api().post("/rest/v1/rpc/batch_record_answers", {{"p_payload", batch}}).status, 401);
}

// Eight threads send overlapping sets of the same 400 events for one account. Afterwards the event
// table must hold 400 rows, and the daily sums must agree with it both before and after a board
// read has merged the pending rows.
TEST(Answers, ConcurrentBatchesLoseAndDuplicateNothing) {
  Account a = signUp();
  std::vector<std::string> uuids;
  for (int i = 0; i < 400; ++i) uuids.push_back(brevanto::backend::randomUuid());
  // The threads only count bad replies here. The verdict is given on the main thread after the
  // joins.
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      // Each thread works on its own copy of the client, so the requests overlap at the backend
      // and not on one shared client object.
      Api api = a.api;
      // Overlapping windows, in different orders, each sent twice.
      for (int round = 0; round < 10; ++round) {
        json batch = json::array();
        // Each window covers 40 neighbouring events. For t = 3 and round = 5 the start is (111 +
        // 265) % 380 = 376, so idx runs to 415 and wraps to uuids[15].
        int start = ((t * 37 + round * 53) % 380);
        for (int k = 0; k < 40; ++k) {
          // Odd threads walk their window backwards. Two batches that share events then reach them
          // in opposite order, the pattern in which row locks taken one by one can deadlock.
          int idx = (t % 2) ? start + 39 - k : start + k;
          // Correctness follows the parity of idx, and since 400 is even the wrap keeps it: 415
          // and 15 are both odd, so both say wrong. Whichever thread stores an event first, it
          // gets the same result, and the 200 wrong answers expected below do not depend on
          // timing.
          batch.push_back(event(uuids[idx % 400], "3123", idx % 2 == 0, isoNow(-idx)));
        }
        for (int rep = 0; rep < 2; ++rep) {
          if (api.post("/rest/v1/rpc/batch_record_answers", {{"p_payload", batch}}).status != 204) ++failures;
        }
      }
    });
  }
  // The lambdas hold references to uuids and failures, so the threads must end before either is
  // read for the final checks or goes out of scope.
  for (auto& th : threads) th.join();
  // Whatever was not covered by the windows is sent once at the end.
  json rest = json::array();
  // Covers all 400 events, most of them possibly stored already. Correctness is again by parity,
  // which makes 200 of them wrong.
  for (int i = 0; i < 400; ++i) rest.push_back(event(uuids[i], "3123", i % 2 == 0, isoNow(-i)));
  EXPECT_EQ(a.api.post("/rest/v1/rpc/batch_record_answers", {{"p_payload", rest}}).status, 204);
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(backend().sql()->count("SELECT count(*) FROM public.answer_events WHERE user_id = $1::uuid", {a.id}), 400);
  // The daily figures count each stored event once, wherever a batch that
  // met another left them; reading the board adds the left ones in.
  auto daily = [&](const char* column, bool pendingToo) {
    std::string q = std::string("SELECT coalesce(sum(") + column + "), 0) FROM (SELECT " + column +
                    " FROM public.answer_daily WHERE user_id = $1::uuid" +
                    (pendingToo ? std::string(" UNION ALL SELECT ") + column +
                                      " FROM public.answer_daily_pending WHERE user_id = $1::uuid"
                                : std::string()) +
                    ") AS x";
    return backend().sql()->count(q, {a.id});
  };
  EXPECT_EQ(daily("answered", true), 400);
  EXPECT_EQ(daily("wrong", true), 200);
  // This read is a step of the test and not only a check. The sums above include the pending
  // table, those below leave it out, and they only have to match once the board has been read.
  ASSERT_EQ(a.api.postRaw("/rest/v1/rpc/leaderboard_wrong_today", "").status, 200);
  EXPECT_EQ(daily("answered", false), 400);
  EXPECT_EQ(daily("wrong", false), 200);
}

// A database connection serves one caller after another: each request
// runs as its own caller only, and an ended session writes nothing.
TEST(Answers, OneConnectionServesEachCallerAsItself) {
  auto gw = backend().gatewayWith({{"threads", 1}});  // one worker, one connection
  Account a = signUp(), b = signUp();
  Api asA = gw->api(), asB = gw->api(), anon = gw->api();
  // The three clients share the single connection and differ only in their token; anon is given
  // none. Whatever one request left set on the connection would show up in the next caller's
  // result.
  asA.token = a.api.token;
  asB.token = b.api.token;
  const std::string stateOfA = "/rest/v1/user_game_state?select=total_xp&user_id=" + eq(a.id) + "&limit=1";
  // Gives the first account a row that is easy to recognise. Seeing total_xp 40 in the second
  // account's reply would mean that the request ran as the wrong caller.
  ASSERT_EQ(asA.post("/rest/v1/rpc/upsert_game_state",
                     {{"p_total_xp", 40}, {"p_total_answered", 4}, {"p_total_correct", 3}, {"p_gems", 0},
                      {"p_best_streak", 2}, {"p_daily_streak", 1}, {"p_last_played_day", "2026-12-14"},
                      {"p_today_xp", 40}, {"p_daily_goal_xp", 30}, {"p_power_up_freeze", 0},
                      {"p_power_up_fifty", 0}, {"p_power_up_doublexp", 0}}).status, 204);
  auto sql = backend().sql();
  // The callers alternate within each round, so a request without a token and one from the other
  // account directly follow requests of the first. The rounds repeat this on a connection that has
  // already served all three.
  for (int round = 0; round < 3; ++round) {
    json one = json::array({event(brevanto::backend::randomUuid(), "1000", true, isoNow())});
    EXPECT_EQ(asA.post("/rest/v1/rpc/batch_record_answers", {{"p_payload", one}}).status, 204);
    // Posts the event that was just accepted, now without a token. The 401 must come from the
    // missing caller, since the payload is known to be valid.
    EXPECT_EQ(anon.post("/rest/v1/rpc/batch_record_answers", {{"p_payload", one}}).status, 401);
    Reply own = asA.get(stateOfA);
    ASSERT_EQ(own.status, 200) << own.text;
    EXPECT_EQ(own.body, json::parse(R"([{"total_xp":40}])"));
    // The filter names the first account's row, yet the second account gets 200 with an empty
    // list. Rows of others are left out and not reported as an error.
    Reply other = asB.get(stateOfA);
    EXPECT_EQ(other.status, 200);
    EXPECT_EQ(other.body, json::array());
    EXPECT_EQ(anon.get(stateOfA).status, 401);
  }
  // Three rounds with one new event each make 3. The same number is expected again after the
  // logout.
  EXPECT_EQ(sql->count("SELECT count(*) FROM public.answer_events WHERE user_id = $1::uuid", {a.id}), 3);

  // The logout goes through a.api, while asA keeps the same token text. From here on that token
  // has to be refused because its session has ended, although nothing in asA has changed.
  ASSERT_EQ(a.api.post("/auth/v1/logout?scope=local", json::object()).status, 204);
  for (int round = 0; round < 2; ++round) {
    // A new uuid is used so that a write that slipped through would raise the count; a known uuid
    // would be absorbed as a repeat and hide it.
    json late = json::array({event(brevanto::backend::randomUuid(), "1000", false, isoNow())});
    Reply r = asA.post("/rest/v1/rpc/batch_record_answers", {{"p_payload", late}});
    EXPECT_EQ(r.status, 401) << r.text;
    EXPECT_EQ(r.body["code"], "PGRST301");
    EXPECT_EQ(asA.get(stateOfA).status, 401);
    // The other account is served in between, so the second round checks that the ended session is
    // still refused after a valid caller has used the connection.
    EXPECT_EQ(asB.get(stateOfA).body, json::array());
  }
  EXPECT_EQ(sql->count("SELECT count(*) FROM public.answer_events WHERE user_id = $1::uuid", {a.id}), 3);
}

TEST(Answers, StudySecondsToday) {
  Account a = signUp();
  std::string since = isoNow(-3600);
  Reply zero = a.api.post("/rest/v1/rpc/study_seconds_today", {{"p_since", since}});
  ASSERT_EQ(zero.status, 200) << zero.text;
  // With no answers the reply is the bare number 0, not null or an empty list.
  EXPECT_EQ(zero.text, "0");
  // One base instant, so a second ticking over between the calls cannot stretch a gap.
  const std::time_t base = std::time(nullptr);
  json batch = json::array({event(brevanto::backend::randomUuid(), "1000", true, isoAt(base, -100)),
                            event(brevanto::backend::randomUuid(), "1000", true, isoAt(base, -80)),
                            event(brevanto::backend::randomUuid(), "1000", true, isoAt(base, -60)),
                            event(brevanto::backend::randomUuid(), "1000", true, isoAt(base, -7200))});
  ASSERT_EQ(a.api.post("/rest/v1/rpc/batch_record_answers", {{"p_payload", batch}}).status, 204);
  Reply r = a.api.post("/rest/v1/rpc/study_seconds_today", {{"p_since", since}});
  ASSERT_EQ(r.status, 200);
  ASSERT_TRUE(r.body.is_number_integer()) << r.text;
  // The events at -100, -80 and -60 have two gaps of 20 seconds between them, and a share of 30
  // comes on top, 70 in all. The event at -7200 lies before p_since, which is at -3600, and adds
  // nothing of its own.
  EXPECT_EQ(r.body.get<int>(), 30 + 20 + 20);
  EXPECT_EQ(a.api.post("/rest/v1/rpc/study_seconds_today", {{"p_since", "garbage"}}).status, 400);
  EXPECT_EQ(backend().api().post("/rest/v1/rpc/study_seconds_today", {{"p_since", since}}).status, 401);

  Reply rec = a.api.post("/rest/v1/rpc/recommend_for_user", {{"p_limit", 5}});
  EXPECT_EQ(rec.status, 200);
  EXPECT_TRUE(rec.body.is_array());
}

// Follows one comment thread through deletion, blocking, unblocking and reporting, as seen by a
// third account. The question id is new for each run, so the exact list sizes hold.
TEST(Community, CommentsListHidesDeletedAndBlocked) {
  Account a = signUp();
  Account b = signUp();
  Account reader = signUp();
  std::string question = "Q-" + uniqueSuffix();
  std::string nameA = "Writer_" + uniqueSuffix().substr(0, 8);
  ASSERT_EQ(a.api.patch("/rest/v1/profiles?id=" + eq(a.id), {{"username", nameA}}).status, 204);
  const std::string cols = "?columns=question_id,user_id,lang,body";
  // The first account writes before and after the second. Marking its newest comment as deleted
  // then leaves one comment by each of them, and the older one must be listed first.
  for (auto* acc : {&a, &b, &a}) {
    ASSERT_EQ(acc->api.post("/rest/v1/question_comments" + cols,
                            json::array({{{"question_id", question}, {"user_id", acc->id}, {"lang", "de"}, {"body", "von " + acc->id}}}))
                  .status, 201);
  }
  auto sql = backend().sql();
  sql->value("UPDATE public.question_comments SET deleted = true WHERE id = (SELECT id FROM public.question_comments "
             "WHERE question_id = $1 AND user_id = $2::uuid ORDER BY created_at DESC LIMIT 1)", {question, a.id});

  Reply all = reader.api.post("/rest/v1/rpc/list_question_comments", {{"p_question_id", question}, {"p_lang", "de"}});
  ASSERT_EQ(all.status, 200) << all.text;
  ASSERT_EQ(all.body.size(), 2u);
  EXPECT_EQ(all.body[0]["user_id"], a.id);
  EXPECT_EQ(all.body[0]["username"], nameA);
  for (auto& row : all.body) {
    for (const char* key : {"id", "user_id", "original_body", "display_body", "created_at"}) {
      EXPECT_TRUE(row.contains(key) && !row[key].is_null()) << key;
    }
    // The comments were written in de and are requested in de, so the text to display must equal
    // the original.
    EXPECT_EQ(row["display_body"], row["original_body"]);
  }

  ASSERT_EQ(reader.api.post("/rest/v1/user_blocks?columns=blocker_id,blocked_id",
                            json::array({{{"blocker_id", reader.id}, {"blocked_id", b.id}}})).status, 201);
  Reply filtered = reader.api.post("/rest/v1/rpc/list_question_comments", {{"p_question_id", question}, {"p_lang", "de"}});
  ASSERT_EQ(filtered.body.size(), 1u);
  EXPECT_EQ(filtered.body[0]["user_id"], a.id);
  // Blocking is per reader; unblocking brings the comments back.
  EXPECT_EQ(a.api.post("/rest/v1/rpc/list_question_comments", {{"p_question_id", question}, {"p_lang", "de"}}).body.size(), 2u);
  EXPECT_EQ(reader.api.del("/rest/v1/user_blocks?blocker_id=" + eq(reader.id) + "&blocked_id=" + eq(b.id)).status, 204);
  // The second delete finds no row and still answers 204: removing a block that is already gone
  // counts as success.
  EXPECT_EQ(reader.api.del("/rest/v1/user_blocks?blocker_id=" + eq(reader.id) + "&blocked_id=" + eq(b.id)).status, 204);
  EXPECT_EQ(reader.api.post("/rest/v1/rpc/list_question_comments", {{"p_question_id", question}, {"p_lang", "de"}}).body.size(), 2u);

  Reply self = reader.api.post("/rest/v1/user_blocks?columns=blocker_id,blocked_id",
                               json::array({{{"blocker_id", reader.id}, {"blocked_id", reader.id}}}));
  EXPECT_EQ(self.status, 400);

  // Reports.
  std::string commentId = all.body[1]["id"];
  // The comment at position 1 belongs to b, since blocking b left only the other one. Reporting it
  // twice succeeds both times but must leave a single report row, while an unknown comment id or a
  // report against oneself is refused with 400.
  EXPECT_EQ(reader.api.post("/rest/v1/rpc/report_comment", {{"p_comment_id", commentId}, {"p_reason", nullptr}}).status, 204);
  EXPECT_EQ(reader.api.post("/rest/v1/rpc/report_comment", {{"p_comment_id", commentId}, {"p_reason", nullptr}}).status, 204);
  EXPECT_EQ(reader.api.post("/rest/v1/rpc/report_comment", {{"p_comment_id", brevanto::backend::randomUuid()}, {"p_reason", nullptr}}).status, 400);
  EXPECT_EQ(reader.api.post("/rest/v1/rpc/report_user", {{"p_user_id", b.id}, {"p_reason", nullptr}}).status, 204);
  EXPECT_EQ(reader.api.post("/rest/v1/rpc/report_user", {{"p_user_id", reader.id}, {"p_reason", nullptr}}).status, 400);
  EXPECT_EQ(sql->count("SELECT count(*) FROM public.comment_reports WHERE reporter_id = $1::uuid", {reader.id}), 1);
  EXPECT_EQ(sql->count("SELECT count(*) FROM public.user_reports WHERE reporter_id = $1::uuid AND reported_user_id = $2::uuid",
                       {reader.id, b.id}), 1);
  EXPECT_EQ(backend().api().post("/rest/v1/rpc/list_question_comments", {{"p_question_id", question}, {"p_lang", "de"}}).status, 401);
}

// A block hides both players from each other everywhere the community lists
// players, and blocking again, as a second visit does, still succeeds.
TEST(Community, ABlockHidesBothWaysAndHolds) {
  Account x = signUp();
  Account y = signUp();
  const std::string tag = uniqueSuffix().substr(0, 8);
  const std::string nameX = "BlkX_" + tag, nameY = "BlkY_" + tag;
  ASSERT_EQ(x.api.patch("/rest/v1/profiles?id=" + eq(x.id), {{"leaderboard_opt_in", true}, {"username", nameX}}).status, 204);
  ASSERT_EQ(y.api.patch("/rest/v1/profiles?id=" + eq(y.id), {{"leaderboard_opt_in", true}, {"username", nameY}}).status, 204);
  // The very high XP puts both accounts at the top of the all-time board, so being absent from it
  // can only be the effect of the block.
  json state = {{"p_total_xp", 2000000002}, {"p_total_answered", 4}, {"p_total_correct", 3}, {"p_gems", 0},
                {"p_best_streak", 0}, {"p_daily_streak", 1}, {"p_last_played_day", nullptr}, {"p_today_xp", 0},
                {"p_daily_goal_xp", 30}, {"p_power_up_freeze", 1}, {"p_power_up_fifty", 2}, {"p_power_up_doublexp", 1}};
  const std::string question = "Q-" + uniqueSuffix();
  for (auto* acc : {&x, &y}) {
    ASSERT_EQ(acc->api.post("/rest/v1/rpc/upsert_game_state", state).status, 204);
    // The answer is wrong on purpose, as the board for today ranks wrong answers.
    json batch = json::array({event(brevanto::backend::randomUuid(), "1000", false, isoNow(-5))});
    ASSERT_EQ(acc->api.post("/rest/v1/rpc/batch_record_answers", {{"p_payload", batch}}).status, 204);
    ASSERT_EQ(acc->api.post("/rest/v1/question_comments?columns=question_id,user_id,lang,body",
                            json::array({{{"question_id", question}, {"user_id", acc->id}, {"lang", "de"}, {"body", "hallo"}}}))
                  .status, 201);
  }
  auto lists = [](const json& rows, const std::string& id) {
    for (auto& r : rows) if (r["user_id"] == id) return true;
    return false;
  };
  // Returns the places where the viewer finds the other account, in a fixed order, so the result
  // can be compared as a whole and a failure names the place that differs.
  auto sees = [&](Account& viewer, const Account& other, const std::string& otherName) {
    std::vector<std::string> where;
    if (lists(viewer.api.postRaw("/rest/v1/rpc/leaderboard_xp_alltime", "").body, other.id)) where.push_back("xp board");
    if (lists(viewer.api.postRaw("/rest/v1/rpc/leaderboard_wrong_today", "").body, other.id)) where.push_back("today board");
    if (lists(viewer.api.post("/rest/v1/rpc/search_players", {{"p_query", otherName}}).body, other.id)) where.push_back("search");
    if (lists(viewer.api.post("/rest/v1/rpc/list_question_comments", {{"p_question_id", question}, {"p_lang", "de"}}).body,
              other.id))
      where.push_back("comments");
    return where;
  };
  using Places = std::vector<std::string>;
  const Places everywhere = {"xp board", "today board", "search", "comments"};
  // Both must be visible to each other in all four places first. Without this, the empty results
  // after the block would prove nothing.
  ASSERT_EQ(sees(x, y, nameY), everywhere);
  ASSERT_EQ(sees(y, x, nameX), everywhere);

  // The app's block: the row, with a repeat kept as it is.
  for (int visit = 0; visit < 2; ++visit)
    EXPECT_EQ(x.api.post("/rest/v1/user_blocks?columns=blocker_id,blocked_id",
                         json::array({{{"blocker_id", x.id}, {"blocked_id", y.id}}}),
                         {{"Prefer", "return=minimal,resolution=ignore-duplicates"}}).status, 201) << "visit " << visit;
  EXPECT_EQ(sees(x, y, nameY), Places{});
  EXPECT_EQ(sees(y, x, nameX), Places{});
  // Nobody can ask the stand-in who blocked them.
  EXPECT_NE(y.api.post("/rest/v1/rpc/blocked_either_way", {{"p_other", x.id}}).status, 200);

  // One delete is enough to bring everything back in both directions, which also shows that the
  // repeated block did not leave a second row.
  ASSERT_EQ(x.api.del("/rest/v1/user_blocks?blocker_id=" + eq(x.id) + "&blocked_id=" + eq(y.id)).status, 204);
  EXPECT_EQ(sees(x, y, nameY), everywhere);
  EXPECT_EQ(sees(y, x, nameX), everywhere);
}

// The opt-in hint promises that only a pilot name makes a student visible:
// an opted-in account without one is on neither board until it names itself.
TEST(Community, BoardsListOnlyNamedPilots) {
  Account viewer = signUp();
  Account quiet = signUp();
  ASSERT_EQ(quiet.api.patch("/rest/v1/profiles?id=" + eq(quiet.id), {{"leaderboard_opt_in", true}}).status, 204);
  json state = {{"p_total_xp", 2000000003}, {"p_total_answered", 4}, {"p_total_correct", 3}, {"p_gems", 0},
                {"p_best_streak", 0}, {"p_daily_streak", 1}, {"p_last_played_day", nullptr}, {"p_today_xp", 0},
                {"p_daily_goal_xp", 30}, {"p_power_up_freeze", 1}, {"p_power_up_fifty", 2}, {"p_power_up_doublexp", 1}};
  ASSERT_EQ(quiet.api.post("/rest/v1/rpc/upsert_game_state", state).status, 204);
  json batch = json::array();
  // Forty wrong answers give the account a strong place on the board for today. Its absence there
  // is then due to the missing name and not to its rank.
  for (int i = 0; i < 40; ++i) batch.push_back(event(brevanto::backend::randomUuid(), "1000", false, isoNow(-5 - i)));
  ASSERT_EQ(quiet.api.post("/rest/v1/rpc/batch_record_answers", {{"p_payload", batch}}).status, 204);
  // Reads both boards in a fixed order and returns those that list the quiet account. On the way
  // it checks that no listed row, whoever it belongs to, lacks a username.
  auto boards = [&] {
    std::vector<std::string> where;
    for (const char* fn : {"leaderboard_xp_alltime", "leaderboard_wrong_today"}) {
      Reply r = viewer.api.postRaw(std::string("/rest/v1/rpc/") + fn, "");
      EXPECT_EQ(r.status, 200) << fn << ": " << r.text;
      for (auto& row : r.body) {
        EXPECT_FALSE(row["username"].is_null()) << fn << " lists a pilot without a name";
        if (row["user_id"] == quiet.id) where.push_back(fn);
      }
    }
    return where;
  };
  EXPECT_EQ(boards(), std::vector<std::string>{});
  const std::string name = "Named_" + uniqueSuffix().substr(0, 8);
  ASSERT_EQ(quiet.api.patch("/rest/v1/profiles?id=" + eq(quiet.id), {{"username", name}}).status, 204);
  // Only the name was set in between. The XP and answers stored before it must now appear on both
  // boards without being sent again.
  EXPECT_EQ(boards(), (std::vector<std::string>{"leaderboard_xp_alltime", "leaderboard_wrong_today"}));
}

TEST(Community, BoardsHonourOptIn) {
  Account in = signUp();
  Account out = signUp();
  std::string name = "Board_" + uniqueSuffix().substr(0, 8);
  ASSERT_EQ(in.api.patch("/rest/v1/profiles?id=" + eq(in.id), {{"leaderboard_opt_in", true}, {"username", name}}).status, 204);
  // Far above anything other tests store, so both land on the first page.
  json state = {{"p_total_xp", 2000000000}, {"p_total_answered", 4}, {"p_total_correct", 3}, {"p_gems", 0},
                {"p_best_streak", 0}, {"p_daily_streak", 1}, {"p_last_played_day", nullptr}, {"p_today_xp", 0},
                {"p_daily_goal_xp", 30}, {"p_power_up_freeze", 1}, {"p_power_up_fifty", 2}, {"p_power_up_doublexp", 1}};
  ASSERT_EQ(in.api.post("/rest/v1/rpc/upsert_game_state", state).status, 204);
  // The account that did not opt in gets one XP more than the one that did. As the lower one is
  // listed, a low rank cannot explain why the higher one is missing.
  state["p_total_xp"] = 2000000001;
  ASSERT_EQ(out.api.post("/rest/v1/rpc/upsert_game_state", state).status, 204);
  for (auto* acc : {&in, &out}) {
    json batch = json::array({event(brevanto::backend::randomUuid(), "1000", false, isoNow(-5)),
                              event(brevanto::backend::randomUuid(), "1000", true, isoNow(-4))});
    // Sent twice: the daily figures count each event once.
    ASSERT_EQ(acc->api.post("/rest/v1/rpc/batch_record_answers", {{"p_payload", batch}}).status, 204);
    ASSERT_EQ(acc->api.post("/rest/v1/rpc/batch_record_answers", {{"p_payload", batch}}).status, 204);
    ASSERT_EQ(acc->api.post("/rest/v1/user_subject_stats?columns=user_id,subject_id,answered,correct",
                            json::array({{{"user_id", acc->id}, {"subject_id", "AIR_LAW"}, {"answered", 4}, {"correct", 3}}}),
                            {{"Prefer", "resolution=merge-duplicates"}}).status, 201);
  }

  auto contains = [](const json& rows, const std::string& id) {
    for (auto& r : rows) if (r["user_id"] == id) return true;
    return false;
  };
  // The boards are read by the account that did not opt in, so the checks also show that it is not
  // listed even to itself.
  Reply xp = out.api.postRaw("/rest/v1/rpc/leaderboard_xp_alltime", "");
  ASSERT_EQ(xp.status, 200) << xp.text;
  EXPECT_TRUE(contains(xp.body, in.id));
  EXPECT_FALSE(contains(xp.body, out.id));
  for (auto& row : xp.body) {
    if (row["user_id"] != in.id) continue;
    EXPECT_EQ(row["username"], name);
    EXPECT_EQ(row["total_xp"], 2000000000);
    // The accuracy is a fraction, not a percentage: 3 correct of 4 answered gives 0.75.
    EXPECT_DOUBLE_EQ(row["accuracy"].get<double>(), 0.75);
  }
  Reply wrong = out.api.postRaw("/rest/v1/rpc/leaderboard_wrong_today", "");
  ASSERT_EQ(wrong.status, 200) << wrong.text;
  EXPECT_FALSE(contains(wrong.body, out.id));
  for (auto& row : wrong.body) {
    EXPECT_TRUE(row["wrong"].is_number_integer());
    EXPECT_TRUE(row["answered"].is_number_integer());
    if (row["user_id"] == in.id) {
      // Each account sent one wrong and one correct event, and sent them twice. Counting the
      // repeat would show 2 and 4 here.
      EXPECT_EQ(row["wrong"], 1);
      EXPECT_EQ(row["answered"], 2);
    }
  }
  EXPECT_TRUE(contains(wrong.body, in.id));

  Reply avg = in.api.post("/rest/v1/rpc/subject_stats_average", json::object());
  ASSERT_EQ(avg.status, 200);
  bool air = false;
  for (auto& row : avg.body) {
    EXPECT_GE(row["avg_accuracy"].get<double>(), 0.0);
    EXPECT_LE(row["avg_accuracy"].get<double>(), 1.0);
    EXPECT_GE(row["sample_users"].get<long long>(), 1);
    air = air || row["subject_id"] == "AIR_LAW";
  }
  EXPECT_TRUE(air);

  // Pairs a caller with a target and the number of rows expected. The opted-in account is readable
  // by the other, the one that did not opt in only by itself. An empty or malformed id gives 200
  // with no rows, not an error.
  struct Of {
    Account* caller;
    std::string target;
    std::size_t rows;
  } ofs[] = {{&out, in.id, 1}, {&in, out.id, 0}, {&out, out.id, 1}, {&in, "", 0}, {&in, "not-a-uuid", 0}};
  for (auto& o : ofs) {
    Reply r = o.caller->api.post("/rest/v1/rpc/subject_stats_of", {{"p_user_id", o.target}});
    ASSERT_EQ(r.status, 200) << r.text;
    EXPECT_EQ(r.body.size(), o.rows) << o.target;
  }
  // Searches for the name without its first two letters, so the match has to work inside a name
  // and not only from its start. A query of blanks finds nobody.
  Reply found = out.api.post("/rest/v1/rpc/search_players", {{"p_query", name.substr(2)}});
  ASSERT_EQ(found.body.size(), 1u);
  EXPECT_EQ(found.body[0]["user_id"], in.id);
  EXPECT_EQ(out.api.post("/rest/v1/rpc/search_players", {{"p_query", "   "}}).body, json::array());

  for (const char* fn : {"leaderboard_xp_alltime", "leaderboard_wrong_today", "subject_stats_average", "community_subject_activity"}) {
    EXPECT_EQ(backend().api().postRaw(std::string("/rest/v1/rpc/") + fn, "").status, 401) << fn;
  }
}

TEST(Community, SubjectActivityAndCatalogue) {
  Account a = signUp();
  // Question 3123 is counted under NAVIGATION, so this comment guarantees that subject at least
  // one entry below. The check is for 1 or more because other comments may exist.
  ASSERT_EQ(a.api.post("/rest/v1/question_comments?columns=question_id,user_id,lang,body",
                       json::array({{{"question_id", "3123"}, {"user_id", a.id}, {"lang", "de"}, {"body", "Eine Meile"}}})).status, 201);
  Reply act = a.api.postRaw("/rest/v1/rpc/community_subject_activity", "");
  ASSERT_EQ(act.status, 200) << act.text;
  bool nav = false;
  for (auto& row : act.body) {
    EXPECT_TRUE(row["comments"].is_number_integer());
    EXPECT_TRUE(row["participants"].is_number_integer());
    if (row["subject_id"] == "NAVIGATION") {
      nav = true;
      EXPECT_GE(row["comments"].get<long long>(), 1);
      EXPECT_TRUE(row["last_activity"].is_string());
    }
  }
  EXPECT_TRUE(nav);

  Reply cat = a.api.post("/rest/v1/rpc/fetch_full_catalog", {{"p_device_id", "device-1"}});
  ASSERT_EQ(cat.status, 200) << cat.text;
  // An empty catalogue would let the loop pass without checking anything.
  ASSERT_FALSE(cat.body.empty());
  for (auto& q : cat.body) {
    EXPECT_TRUE(q["id"].is_string());
    EXPECT_TRUE(q["subject_id"].is_string());
    EXPECT_TRUE(q["correct_index"].is_number_integer());
    EXPECT_TRUE(q["translations"].is_object());
    EXPECT_TRUE(q["licenses"].is_array());
    EXPECT_TRUE(q["is_free"].is_boolean());
  }
  // The language order of the stored catalogue is kept.
  EXPECT_NE(cat.text.find(R"("translations":{"EN":{"q")"), std::string::npos);
  EXPECT_EQ(backend().api().post("/rest/v1/rpc/fetch_full_catalog", {{"p_device_id", "device-1"}}).status, 401);
}

}  // namespace
