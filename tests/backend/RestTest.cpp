/*
 * Exercises the REST gateway end to end: table reads and writes, remote functions, row ownership,
 * error replies and hostile input. Tests sign up fresh accounts where they need them and send
 * requests through the account's own api object, while backend().api() stands for a signed-out
 * caller. Where a status code can't show what was stored, direct SQL or a second read settles it.
 * Setup steps mostly use ASSERT, because later checks depend on the rows they create.
 */
#include "tests/backend/TestSupport.h"

#include "backend/gateway/Crypto.h"

using namespace brevanto::testing;

namespace {

// merge-duplicates turns an insert that hits an existing key into an update of that row. Without
// it the same insert is a conflict, which is why badges are posted with kMinimal below.
const httplib::Headers kUpsert{{"Prefer", "resolution=merge-duplicates,return=minimal"}};
const httplib::Headers kMinimal{{"Prefer", "return=minimal"}};

// Builds the full set of twelve arguments for upsert_game_state. Only the XP varies, so a test can
// tell from total_xp which call was stored last. Tests that need a bad call start from this and
// damage one argument.
json gameState(int xp) {
  return {{"p_total_xp", xp}, {"p_total_answered", 10}, {"p_total_correct", 7}, {"p_gems", 5}, {"p_best_streak", 3},
          {"p_daily_streak", 2}, {"p_last_played_day", "2026-12-14"}, {"p_today_xp", 15}, {"p_daily_goal_xp", 30},
          {"p_power_up_freeze", 1}, {"p_power_up_fifty", 2}, {"p_power_up_doublexp", 0}};
}

TEST(Rest, AppConfigIsPublic) {
  Reply r = backend().api().get("/rest/v1/app_config?select=*&key=in.(catalog_version,catalog_source)");
  ASSERT_EQ(r.status, 200) << r.text;
  ASSERT_EQ(r.body.size(), 2u);
  for (auto& row : r.body) {
    EXPECT_TRUE(row["key"] == "catalog_version" || row["key"] == "catalog_source");
    EXPECT_TRUE(row["text_value"].is_string());
  }
  // Reading the table is open to signed-out callers, but writing to it is not.
  EXPECT_EQ(backend().api().post("/rest/v1/app_config", json::array({{{"key", "x"}, {"text_value", "y"}}})).status, 401);
}

TEST(Rest, GameState) {
  Account a = signUp();
  Reply empty = a.api.get("/rest/v1/user_game_state?select=*&user_id=" + eq(a.id) + "&limit=1");
  ASSERT_EQ(empty.status, 200);
  // A new account has no game state row yet. That is a 200 with an empty array, not a 404.
  EXPECT_EQ(empty.body, json::array());

  ASSERT_EQ(a.api.post("/rest/v1/rpc/upsert_game_state", gameState(50)).status, 204);
  // The second call must replace the first row rather than add one: XP goes from 50 to 70, and the
  // null must overwrite the stored day instead of being skipped.
  json nulled = gameState(70);
  nulled["p_last_played_day"] = nullptr;
  ASSERT_EQ(a.api.post("/rest/v1/rpc/upsert_game_state", nulled).status, 204);
  Reply r = a.api.get("/rest/v1/user_game_state?select=*&user_id=" + eq(a.id) + "&limit=1");
  ASSERT_EQ(r.body.size(), 1u);
  EXPECT_EQ(r.body[0]["total_xp"], 70);
  EXPECT_TRUE(r.body[0]["last_played_day"].is_null());
  EXPECT_TRUE(r.body[0]["updated_at"].is_string());
  EXPECT_EQ(r.body[0]["power_up_doublexp"], 0);

  // The anonymous role cannot store progress; no direct writes either.
  EXPECT_EQ(backend().api().post("/rest/v1/rpc/upsert_game_state", gameState(1)).status, 401);
  EXPECT_EQ(a.api.patch("/rest/v1/user_game_state?user_id=" + eq(a.id), {{"total_xp", 999999}}).status, 403);
  // Functions are matched by their argument names, so a call that lacks one counts as an unknown
  // function and gets 404. A complete call with a value of the wrong type gets as far as
  // conversion and gets 400.
  json missing = gameState(1);
  missing.erase("p_gems");
  EXPECT_EQ(a.api.post("/rest/v1/rpc/upsert_game_state", missing).status, 404);
  json wrongType = gameState(1);
  wrongType["p_gems"] = "many";
  EXPECT_EQ(a.api.post("/rest/v1/rpc/upsert_game_state", wrongType).status, 400);
  // 70 shows that none of the refused calls got through: neither the 999999 of the direct patch
  // nor the 1 of the damaged calls.
  EXPECT_EQ(a.api.get("/rest/v1/user_game_state?select=total_xp&user_id=" + eq(a.id)).body[0]["total_xp"], 70);
}

TEST(Rest, SubjectStatsBadgesSettings) {
  Account a = signUp();
  const std::string cols = "?columns=user_id,subject_id,answered,correct";
  // Both rounds send the same user and subject. The second must overwrite the first, leaving one
  // row with 9, not two rows and not a sum of 12.
  for (int answered : {3, 9}) {
    Reply r = a.api.post("/rest/v1/user_subject_stats" + cols,
                         json::array({{{"user_id", a.id}, {"subject_id", "AIR_LAW"}, {"answered", answered}, {"correct", 2}}}),
                         kUpsert);
    EXPECT_EQ(r.status, 201) << r.text;
  }
  Reply stats = a.api.get("/rest/v1/user_subject_stats?select=*&user_id=" + eq(a.id));
  ASSERT_EQ(stats.body.size(), 1u);
  EXPECT_EQ(stats.body[0]["answered"], 9);

  const std::string badgeCols = "?columns=user_id,badge_id";
  EXPECT_EQ(a.api.post("/rest/v1/user_unlocked_badges" + badgeCols,
                       json::array({{{"user_id", a.id}, {"badge_id", "theme-night"}}}), kMinimal).status, 201);
  // No resolution preference is sent, so the repeated badge is an error. 23505 is the PostgreSQL
  // code for a unique violation, and the gateway passes it on in the body.
  Reply dup = a.api.post("/rest/v1/user_unlocked_badges" + badgeCols,
                         json::array({{{"user_id", a.id}, {"badge_id", "theme-night"}}}), kMinimal);
  EXPECT_EQ(dup.status, 409);
  EXPECT_EQ(dup.body["code"], "23505");
  EXPECT_EQ(a.api.get("/rest/v1/user_unlocked_badges?select=*&user_id=" + eq(a.id)).body.size(), 1u);

  const std::string settingsCols =
      "?columns=user_id,theme,display_language,selected_license,exam_mode,lang_switch_enabled,cockpit_clock_enabled,"
      "cockpit_clock_mode,study_time_minute";
  // The 5000 is expected back exactly as sent, without being capped.
  json settings = {{"user_id", a.id}, {"theme", "night"}, {"display_language", "EN"}, {"selected_license", "SPL"},
                   {"exam_mode", true}, {"lang_switch_enabled", false}, {"cockpit_clock_enabled", true},
                   {"cockpit_clock_mode", "utc"}, {"study_time_minute", 5000}};
  EXPECT_EQ(a.api.post("/rest/v1/user_settings" + settingsCols, json::array({settings}), kUpsert).status, 201);
  settings["theme"] = "dawn";
  // The whole row is sent again with one field changed. The upsert answers 201 for an update just
  // as for a first insert, so the read below has to show that one row remains and holds the new
  // theme.
  EXPECT_EQ(a.api.post("/rest/v1/user_settings" + settingsCols, json::array({settings}), kUpsert).status, 201);
  Reply s = a.api.get("/rest/v1/user_settings?select=*&user_id=" + eq(a.id) + "&limit=1");
  ASSERT_EQ(s.body.size(), 1u);
  EXPECT_EQ(s.body[0]["theme"], "dawn");
  EXPECT_EQ(s.body[0]["study_time_minute"], 5000);
  EXPECT_TRUE(s.body[0]["updated_at"].is_string());

  // Unsent columns take their defaults.
  Account b = signUp();
  // A second account is used because the first already has a settings row, whose stored values
  // would hide the defaults.
  EXPECT_EQ(b.api.post("/rest/v1/user_settings?columns=user_id", json::array({{{"user_id", b.id}}}), kUpsert).status, 201);
  json d = b.api.get("/rest/v1/user_settings?select=*&user_id=" + eq(b.id)).body[0];
  EXPECT_EQ(d["theme"], "cirrus");
  EXPECT_EQ(d["display_language"], "DE");
  EXPECT_EQ(d["selected_license"], "PPL_A");
  EXPECT_EQ(d["cockpit_clock_mode"], "today");
  EXPECT_EQ(d["study_time_minute"], 1080);
  EXPECT_EQ(d["exam_mode"], false);

  // return=representation gives the stored rows.
  Reply rep = a.api.post("/rest/v1/user_subject_stats" + cols,
                         json::array({{{"user_id", a.id}, {"subject_id", "METEOROLOGY"}, {"answered", 1}, {"correct", 1}}}),
                         {{"Prefer", "resolution=merge-duplicates,return=representation"}});
  EXPECT_EQ(rep.status, 201);
  EXPECT_EQ(rep.body[0]["subject_id"], "METEOROLOGY");
  // on_conflict names the key explicitly; ignore-duplicates keeps the stored row.
  Reply ignored = a.api.post("/rest/v1/user_subject_stats" + cols + "&on_conflict=user_id,subject_id",
                             json::array({{{"user_id", a.id}, {"subject_id", "METEOROLOGY"}, {"answered", 50}, {"correct", 1}}}),
                             {{"Prefer", "resolution=ignore-duplicates"}});
  // The skipped insert still answers 201, so the status can't reveal whether the row changed. The
  // read that follows does: answered stays 1 instead of becoming 50.
  EXPECT_EQ(ignored.status, 201) << ignored.text;
  EXPECT_EQ(a.api.get("/rest/v1/user_subject_stats?select=answered&user_id=" + eq(a.id) + "&subject_id=eq.METEOROLOGY")
                .body[0]["answered"], 1);
}

// One account can neither read nor change another's rows through any path.
TEST(Rest, AccountsAreSeparated) {
  Account a = signUp();
  Account b = signUp();
  // These rows belong to a and must exist before b starts reading. Otherwise an empty reply to b
  // would prove nothing, since there would be nothing to hide.
  ASSERT_EQ(a.api.post("/rest/v1/rpc/upsert_game_state", gameState(40)).status, 204);
  ASSERT_EQ(a.api.post("/rest/v1/user_subject_stats?columns=user_id,subject_id,answered,correct",
                       json::array({{{"user_id", a.id}, {"subject_id", "NAVIGATION"}, {"answered", 4}, {"correct", 4}}}),
                       kUpsert).status, 201);
  ASSERT_EQ(a.api.post("/rest/v1/user_blocks?columns=blocker_id,blocked_id",
                       json::array({{{"blocker_id", a.id}, {"blocked_id", b.id}}}), kMinimal).status, 201);
  ASSERT_EQ(a.api.post("/rest/v1/question_comments?columns=question_id,user_id,lang,body",
                       json::array({{{"question_id", "1000"}, {"user_id", a.id}, {"lang", "de"}, {"body", "Merkhilfe"}}}),
                       kMinimal).status, 201);

  // The first five paths ask for a's rows outright. The last two carry no user filter, and since b
  // has stored nothing in those tables, they must come back empty as well. The std::string
  // wrappers give all elements of the braced list one type, which the loop needs to deduce it.
  for (const std::string path :
       {"/rest/v1/user_game_state?select=*&user_id=" + eq(a.id), "/rest/v1/user_subject_stats?select=*&user_id=" + eq(a.id),
        "/rest/v1/profiles?select=*&id=" + eq(a.id), "/rest/v1/user_blocks?select=*&blocker_id=" + eq(a.id),
        "/rest/v1/question_comments?select=*&user_id=" + eq(a.id), std::string("/rest/v1/user_settings?select=*"),
        std::string("/rest/v1/user_unlocked_badges?select=*")}) {
    Reply r = b.api.get(path);
    EXPECT_EQ(r.status, 200) << path;
    for (auto& row : r.body) {
      for (const char* key : {"user_id", "id", "blocker_id"}) {
        // id names an account only in profiles and is compared separately below; elsewhere it is
        // the row's own key. Converting to std::string compares the text rather than two pointers.
        if (row.contains(key) && key != std::string("id")) { EXPECT_NE(row[key], a.id) << path; }
      }
      if (path.find("profiles") != std::string::npos) { EXPECT_NE(row["id"], a.id); }
    }
    EXPECT_EQ(r.body, json::array()) << path;
  }

  // Writes naming the other account are refused or touch nothing.
  struct Write {
    const char* name;
    // The request is held back in a lambda and sent only when the loop below calls it, so the
    // writes run one after another in table order.
    std::function<Reply()> send;
    // Inserts that name a as owner are refused with 403. The patch and the delete instead filter
    // on rows that b can't reach, so they match nothing and answer 204.
    int status;
  } writes[] = {
      {"stats for a", [&] { return b.api.post("/rest/v1/user_subject_stats?columns=user_id,subject_id,answered,correct",
                                              json::array({{{"user_id", a.id}, {"subject_id", "NAVIGATION"}, {"answered", 0}, {"correct", 0}}}), kUpsert); }, 403},
      {"badge for a", [&] { return b.api.post("/rest/v1/user_unlocked_badges?columns=user_id,badge_id",
                                              json::array({{{"user_id", a.id}, {"badge_id", "x"}}}), kMinimal); }, 403},
      {"comment as a", [&] { return b.api.post("/rest/v1/question_comments?columns=question_id,user_id,lang,body",
                                               json::array({{{"question_id", "1000"}, {"user_id", a.id}, {"lang", "de"}, {"body", "fake"}}}), kMinimal); }, 403},
      {"block as a", [&] { return b.api.post("/rest/v1/user_blocks?columns=blocker_id,blocked_id",
                                             json::array({{{"blocker_id", a.id}, {"blocked_id", b.id}}}), kMinimal); }, 403},
      {"a's profile", [&] { return b.api.patch("/rest/v1/profiles?id=" + eq(a.id), {{"username", "hijack"}}); }, 204},
      {"a's block", [&] { return b.api.del("/rest/v1/user_blocks?blocker_id=" + eq(a.id) + "&blocked_id=" + eq(b.id)); }, 204},
      {"settings moved to a", [&] { return b.api.post("/rest/v1/user_settings?columns=user_id,theme",
                                                      json::array({{{"user_id", a.id}, {"theme", "x"}}}), kUpsert); }, 403},
  };
  for (auto& w : writes) {
    Reply r = w.send();
    EXPECT_EQ(r.status, w.status) << w.name << ": " << r.text;
  }
  // A 204 looks the same whether or not a row was touched, so a's data is read directly from the
  // database, outside the gateway's access rules.
  auto sql = backend().sql();
  // count() is used here to fetch the number in the column itself. It must still be the 4 that a
  // stored, not the 0 that b tried to write.
  EXPECT_EQ(sql->count("SELECT answered FROM public.user_subject_stats WHERE user_id = $1::uuid", {a.id}), 4);
  EXPECT_EQ(sql->count("SELECT count(*) FROM public.user_blocks WHERE blocker_id = $1::uuid", {a.id}), 1);
  // The name was never set, so it is null and coalesce turns it into an empty string. A successful
  // patch would show up as "hijack".
  EXPECT_EQ(sql->value("SELECT coalesce(username, '') FROM public.profiles WHERE id = $1::uuid", {a.id}), "");
  EXPECT_EQ(sql->count("SELECT count(*) FROM public.question_comments WHERE user_id = $1::uuid", {a.id}), 1);
  EXPECT_EQ(sql->count("SELECT count(*) FROM public.user_settings WHERE user_id = $1::uuid", {a.id}), 0);

  // Signed out, nothing of anyone's is visible.
  Api anon = backend().api();
  EXPECT_EQ(anon.get("/rest/v1/profiles?select=*").status, 401);
  EXPECT_EQ(anon.get("/rest/v1/user_game_state?select=*").status, 401);
}

TEST(Rest, Profiles) {
  Account a = signUp();
  Account b = signUp();
  // Names must be unique across all accounts, so a random-looking suffix keeps this one clear of
  // names that other tests or runs have stored.
  std::string name = "Ace_" + uniqueSuffix().substr(0, 8);
  EXPECT_EQ(a.api.patch("/rest/v1/profiles?id=" + eq(a.id), {{"username", name}}).status, 204);
  // Each patch sends a single column. The read afterwards checks all three together, which shows
  // that a patch leaves the columns it doesn't mention alone.
  EXPECT_EQ(a.api.patch("/rest/v1/profiles?id=" + eq(a.id), {{"leaderboard_opt_in", true}}).status, 204);
  EXPECT_EQ(a.api.patch("/rest/v1/profiles?id=" + eq(a.id), {{"email_opt_in", true}}).status, 204);
  json p = a.api.get("/rest/v1/profiles?select=*&id=" + eq(a.id) + "&limit=1").body[0];
  EXPECT_EQ(p["username"], name);
  EXPECT_EQ(p["leaderboard_opt_in"], true);
  EXPECT_EQ(p["email_opt_in"], true);

  std::string upper = name;
  // toupper is undefined for negative values, which a plain char can hold, hence the detour
  // through unsigned char.
  for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  // Only the letter case differs from the name a holds, for example ACE_ against Ace_. It must
  // still collide, because the unique index is built on the lowercased name.
  Reply dup = b.api.patch("/rest/v1/profiles?id=" + eq(b.id), {{"username", upper}});
  EXPECT_EQ(dup.status, 409);
  EXPECT_NE(dup.body["message"].get<std::string>().find("duplicate"), std::string::npos);
  EXPECT_NE(dup.body["message"].get<std::string>().find("profiles_username_lower_uidx"), std::string::npos);

  // A forbidden name is told apart from a taken one: 400 with the marker name_blocked instead of
  // 409.
  Reply blocked = b.api.patch("/rest/v1/profiles?id=" + eq(b.id), {{"username", "TheAdmin"}});
  EXPECT_EQ(blocked.status, 400);
  EXPECT_NE(blocked.text.find("name_blocked"), std::string::npos);

  // Clearing the name twice over does not collide.
  EXPECT_EQ(a.api.patch("/rest/v1/profiles?id=" + eq(a.id), {{"username", ""}}).status, 204);
  EXPECT_EQ(b.api.patch("/rest/v1/profiles?id=" + eq(b.id), {{"username", " "}}).status, 204);
  // Blank names are stored as null. A PostgreSQL unique index treats nulls as distinct by default,
  // so many accounts can be without a name, whereas two empty strings would collide.
  EXPECT_TRUE(a.api.get("/rest/v1/profiles?select=username&id=" + eq(a.id)).body[0]["username"].is_null());

  // Only the three user-editable columns can be written.
  EXPECT_EQ(b.api.patch("/rest/v1/profiles?id=" + eq(b.id), {{"avatar_url", "https://x/y.png"}}).status, 403);
  // Writing another account's id into the own row would hand the profile over, so the key column
  // is refused like any other column outside the three.
  EXPECT_EQ(b.api.patch("/rest/v1/profiles?id=" + eq(b.id), {{"id", a.id}}).status, 403);
  // Matching no row is a success.
  EXPECT_EQ(b.api.patch("/rest/v1/profiles?id=" + eq(brevanto::backend::randomUuid()), {{"username", "nobody_x"}}).status, 204);
}

TEST(Rest, OwnComments) {
  Account a = signUp();
  const std::string cols = "?columns=question_id,user_id,lang,body";
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(a.api.post("/rest/v1/question_comments" + cols,
                         json::array({{{"question_id", "1000"}, {"user_id", a.id}, {"lang", "de"}, {"body", "Hinweis " + std::to_string(i)}}}),
                         kMinimal).status, 201);
  }
  // The oldest comment is "Hinweis 0", since the loop posts them one after another. Its id becomes
  // the parent of the reply below.
  std::string parent = backend().sql()->value(
      "SELECT id FROM public.question_comments WHERE user_id = $1::uuid ORDER BY created_at LIMIT 1", {a.id});
  Reply reply = a.api.post("/rest/v1/question_comments?columns=question_id,user_id,lang,body,parent_id",
                           json::array({{{"question_id", "1000"}, {"user_id", a.id}, {"lang", "de"}, {"body", "Antwort"},
                                         {"parent_id", parent}}}), kMinimal);
  EXPECT_EQ(reply.status, 201) << reply.text;
  // Set through SQL, so the test doesn't depend on a delete request. The user filter matters
  // because other accounts may have stored the same text.
  backend().sql()->value("UPDATE public.question_comments SET deleted = true WHERE body = 'Hinweis 1' AND user_id = $1::uuid", {a.id});

  const std::string list = "/rest/v1/question_comments?select=id,question_id,body,created_at&user_id=" + eq(a.id) +
                           "&deleted=eq.false&order=created_at.desc.nullslast";
  Reply r = a.api.get(list + "&limit=10");
  ASSERT_EQ(r.status, 200) << r.text;
  // Three comments plus one reply minus the deleted one leaves three. Newest first, they are
  // "Antwort", "Hinweis 2" and "Hinweis 0".
  ASSERT_EQ(r.body.size(), 3u);
  EXPECT_EQ(r.body[0]["body"], "Antwort");
  EXPECT_EQ(r.body[2]["body"], "Hinweis 0");
  // Exactly the four columns named in select, and nothing beyond them.
  EXPECT_EQ(r.body[0].size(), 4u);
  EXPECT_EQ(a.api.get(list + "&limit=2").body.size(), 2u);
  // A limit of zero is valid and yields no rows, while a negative one is an error with a readable
  // message.
  EXPECT_EQ(a.api.get(list + "&limit=0").body, json::array());
  Reply negative = a.api.get(list + "&limit=-1");
  EXPECT_EQ(negative.status, 400);
  EXPECT_TRUE(negative.body["message"].is_string());

  // Pairs a comment text with a marker that must appear somewhere in the raw reply. Links are
  // refused with comment_blocked. 23514 is the PostgreSQL code for a failed check constraint, met
  // here by a text of 2001 characters and by an empty one.
  struct Refusal {
    std::string body;
    const char* marker;
  } refusals[] = {{"see https://example.org for more", "comment_blocked"},
                  {"visit www.example.com", "comment_blocked"},
                  {std::string(2001, 'a'), "23514"},
                  {"", "23514"}};
  for (auto& c : refusals) {
    Reply bad = a.api.post("/rest/v1/question_comments" + cols,
                           json::array({{{"question_id", "1000"}, {"user_id", a.id}, {"lang", "de"}, {"body", c.body}}}), kMinimal);
    EXPECT_EQ(bad.status, 400) << c.marker;
    EXPECT_NE(bad.text.find(c.marker), std::string::npos) << bad.text;
  }
}

TEST(Rest, CommentRateLimit) {
  Account a = signUp();
  const std::string cols = "?columns=question_id,user_id,lang,body";
  // The limit comes from the live settings table, so the test keeps working when the configured
  // value changes.
  int limit = std::stoi(backend().sql()->value("SELECT value FROM private.settings WHERE key = 'comments_per_hour'"));
  for (int i = 0; i < limit; ++i) {
    // A new account starts with no comments, so all of these must be accepted. If one failed, the
    // request after the loop would no longer be the first over the limit.
    ASSERT_EQ(a.api.post("/rest/v1/question_comments" + cols,
                         json::array({{{"question_id", "1517"}, {"user_id", a.id}, {"lang", "de"}, {"body", "Nr " + std::to_string(i)}}}),
                         kMinimal).status, 201);
  }
  Reply over = a.api.post("/rest/v1/question_comments" + cols,
                          json::array({{{"question_id", "1517"}, {"user_id", a.id}, {"lang", "de"}, {"body", "one more"}}}), kMinimal);
  EXPECT_EQ(over.status, 400);
  EXPECT_NE(over.text.find("comment_rate_limited"), std::string::npos);
  // Both refusals answer 400, so this makes sure the text was turned down for the rate and not for
  // its content.
  EXPECT_EQ(over.text.find("comment_blocked"), std::string::npos);
}

TEST(Rest, MalformedRequests) {
  Account a = signUp();
  struct Case {
    const char* name;
    std::string method, path, body;
    // Names that can't be resolved as a table, function or function argument give 404. Bad
    // columns, operators, values and bodies give 400.
    int status;
  } cases[] = {
      {"unknown table", "GET", "/rest/v1/secrets?select=*", "", 404},
      {"auth table", "GET", "/rest/v1/users?select=*", "", 404},
      {"unknown column in select", "GET", "/rest/v1/profiles?select=id,password", "", 400},
      {"unknown filter column", "GET", "/rest/v1/profiles?password=eq.x", "", 400},
      {"unknown operator", "GET", "/rest/v1/profiles?id=like.x", "", 400},
      {"filter without operator", "GET", "/rest/v1/profiles?id=x", "", 400},
      {"bad uuid", "GET", "/rest/v1/profiles?id=eq.not-a-uuid", "", 400},
      {"bad boolean", "GET", "/rest/v1/question_comments?deleted=eq.maybe", "", 400},
      {"unterminated in list", "GET", "/rest/v1/app_config?key=in.(%22a,b)", "", 400},
      {"bad order", "GET", "/rest/v1/profiles?order=id.sideways", "", 400},
      {"limit not a number", "GET", "/rest/v1/profiles?limit=ten", "", 400},
      {"insert not JSON", "POST", "/rest/v1/user_blocks", "{oops", 400},
      {"insert of a number", "POST", "/rest/v1/user_blocks", "42", 400},
      {"insert element not an object", "POST", "/rest/v1/user_blocks", "[1]", 400},
      {"insert unknown column", "POST", "/rest/v1/user_blocks", R"([{"blocker_id":"x","evil":1}])", 400},
      {"columns unknown", "POST", "/rest/v1/user_blocks?columns=blocker_id,evil", "[{}]", 400},
      {"patch not an object", "PATCH", "/rest/v1/profiles?id=eq." + a.id, "[1]", 400},
      {"patch empty", "PATCH", "/rest/v1/profiles?id=eq." + a.id, "{}", 400},
      {"unknown function", "POST", "/rest/v1/rpc/pg_sleep", "{}", 404},
      {"unknown argument", "POST", "/rest/v1/rpc/search_players", R"({"p_query":"a","p_evil":1})", 404},
      {"rpc body an array", "POST", "/rest/v1/rpc/search_players", "[]", 400},
      {"rpc body not JSON", "POST", "/rest/v1/rpc/search_players", "{", 400},
  };
  // The requests are signed in, so a refusal comes from the malformed part and not from a missing
  // login. In the list case %22 is an encoded double quote, which opens a quoted value that is
  // never closed.
  for (auto& c : cases) {
    // The body goes out as raw text, because cases such as "{oops" could not be built as a json
    // value.
    Reply r = a.api.send(c.method, c.path, c.body, {});
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.text;
    // Errors must arrive as a JSON object with a message string. is_object comes first because
    // indexing an array or a string by key would throw.
    EXPECT_TRUE(r.body.is_object() && r.body["message"].is_string()) << c.name << ": " << r.text;
  }

  // A batch insert with one bad row stores none of it.
  Account b = signUp();
  Reply mixed = a.api.post("/rest/v1/user_unlocked_badges?columns=user_id,badge_id",
                           json::array({{{"user_id", a.id}, {"badge_id", "ok-1"}}, {{"user_id", a.id}, {"badge_id", nullptr}}}));
  EXPECT_EQ(mixed.status, 400);
  // Here both rows are well formed, but the second belongs to b. The good first row must be
  // dropped with it, so the count below expects none of ok-1, ok-2 and ok-3.
  Reply foreign = a.api.post("/rest/v1/user_unlocked_badges?columns=user_id,badge_id",
                             json::array({{{"user_id", a.id}, {"badge_id", "ok-2"}}, {{"user_id", b.id}, {"badge_id", "ok-3"}}}));
  EXPECT_EQ(foreign.status, 403);
  EXPECT_EQ(backend().sql()->count("SELECT count(*) FROM public.user_unlocked_badges WHERE user_id IN ($1::uuid, $2::uuid)",
                                   {a.id, b.id}), 0);
}

// Hostile text in every place a request can carry it changes nothing.
TEST(Rest, InjectionChangesNothing) {
  Account a = signUp();
  Account b = signUp();
  // b is the account to protect. Its known XP and name go into the snapshot and serve the search
  // checks at the end.
  ASSERT_EQ(b.api.post("/rest/v1/rpc/upsert_game_state", gameState(77)).status, 204);
  std::string tag = uniqueSuffix().substr(0, 10);
  ASSERT_EQ(b.api.patch("/rest/v1/profiles?id=" + eq(b.id), {{"leaderboard_opt_in", true}, {"username", "Inj_" + tag}}).status, 204);
  auto sql = backend().sql();
  // Reduces the profiles and game states of both accounts to one digest, so any change to the
  // fields listed shows up as a different string. The ORDER BY makes it independent of row order.
  // coalesce is needed because joining a null name would make the whole entry null, and string_agg
  // would skip it.
  auto snapshot = [&] {
    return sql->value("SELECT md5(string_agg(t::text, ',' ORDER BY t::text)) FROM ("
                      " SELECT id::text || coalesce(username,'') || leaderboard_opt_in::text AS t FROM public.profiles WHERE id IN ($1::uuid,$2::uuid)"
                      " UNION ALL SELECT user_id::text || total_xp FROM public.user_game_state WHERE user_id IN ($1::uuid,$2::uuid)) s",
                      {a.id, b.id});
  };
  std::string before = snapshot();
  // The digest covers only two tables' rows, so the number of tables is kept as well to notice one
  // being dropped or created.
  long long tables = sql->count("SELECT count(*) FROM pg_tables WHERE schemaname IN ('public','auth')");

  const std::vector<std::string> hostile = {
      "'; DROP TABLE public.profiles; --", "\" OR \"1\"=\"1", "1) OR (1=1", "x'); UPDATE public.user_game_state SET total_xp = 0; --",
      "$1", "\\", "%", "_", "eq.x", "id\"; DELETE FROM auth.users; --", "(select 1)", "\x01\x02", "ä\"'`",
  };
  // Percent-encodes characters such as spaces, semicolons and percent signs, so that the text
  // reaches the gateway whole instead of reshaping the URL.
  auto enc = [](const std::string& s) { return httplib::detail::encode_query_param(s); };
  for (const auto& h : hostile) {
    // Each entry puts the text in a different position: filter value, list element, column list,
    // sort order, limit, filter name, table name and conflict key. A position the gateway handles
    // on its own path needs its own entry.
    std::vector<std::pair<std::string, std::string>> requests = {
        {"GET", "/rest/v1/profiles?select=*&id=eq." + enc(h)},
        {"GET", "/rest/v1/profiles?select=*&username=eq." + enc(h)},
        {"GET", "/rest/v1/profiles?select=*&username=in.(" + enc(h) + ",x)"},
        {"GET", "/rest/v1/profiles?select=" + enc(h)},
        {"GET", "/rest/v1/profiles?order=" + enc(h)},
        {"GET", "/rest/v1/profiles?limit=" + enc(h)},
        {"GET", "/rest/v1/profiles?" + enc(h) + "=eq.1"},
        {"GET", "/rest/v1/" + enc(h)},
        {"PATCH", "/rest/v1/profiles?username=eq." + enc(h)},
        {"DELETE", "/rest/v1/user_blocks?blocker_id=eq." + enc(h)},
        {"POST", "/rest/v1/user_blocks?columns=" + enc(h)},
        {"POST", "/rest/v1/user_blocks?columns=blocker_id,blocked_id&on_conflict=" + enc(h)},
    };
    for (auto& [method, path] : requests) {
      // A patch carries the text as the new name, a post as blocked_id. The other methods send no
      // body.
      std::string body = method == "PATCH" ? json{{"username", h}}.dump()
                         : method == "POST" ? json::array({{{"blocker_id", a.id}, {"blocked_id", h}}}).dump()
                                            : "";
      Reply r = a.api.send(method, path, body, method == "POST" ? httplib::Headers{{"Prefer", "resolution=merge-duplicates"}} : httplib::Headers{});
      // Being accepted, matching nothing or being rejected as bad input are all fine. A 500 is
      // not, because it would mean the text got as far as causing an internal error.
      EXPECT_TRUE(r.status == 200 || r.status == 204 || r.status == 400 || r.status == 404 || r.status == 409)
          << method << " " << path << " -> " << r.status << " " << r.text;
      if (r.status == 200) {
        // A successful read must not have been widened to b's row. The default covers rows that
        // have no id column.
        for (auto& row : r.body) EXPECT_NE(row.value("id", ""), b.id) << path;
      }
    }
    for (auto& [fn, args] : std::vector<std::pair<std::string, json>>{
             {"search_players", {{"p_query", h}}},
             {"subject_stats_of", {{"p_user_id", h}}},
             {"list_question_comments", {{"p_question_id", h}, {"p_lang", h}}},
             {"report_user", {{"p_user_id", h}, {"p_reason", h}}},
             {"study_seconds_today", {{"p_since", h}}},
             {"batch_record_answers", {{"p_payload", h}}}}) {
      Reply r = a.api.post("/rest/v1/rpc/" + fn, args);
      // 404 is not accepted here, unlike above. The function and argument names are fixed, so a
      // 404 would mean that the call never got as far as the hostile value.
      EXPECT_TRUE(r.status == 200 || r.status == 204 || r.status == 400) << fn << " " << h << " -> " << r.text;
    }
  }
  // "%" and "_" match literally.
  EXPECT_EQ(a.api.post("/rest/v1/rpc/search_players", {{"p_query", "j%" + tag}}).body, json::array());
  // The search matches part of a name, ignores the spaces around the query and must return exactly
  // b's row.
  Reply literal = a.api.post("/rest/v1/rpc/search_players", {{"p_query", " j_" + tag + " "}});
  ASSERT_EQ(literal.body.size(), 1u) << literal.text;
  EXPECT_EQ(literal.body[0]["user_id"], b.id);
  EXPECT_EQ(literal.body[0]["total_xp"], 77);
  // The stored name has an underscore where this query has an x, so nothing may match.
  EXPECT_EQ(a.api.post("/rest/v1/rpc/search_players", {{"p_query", "jx" + tag}}).body, json::array());
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(sql->count("SELECT count(*) FROM pg_tables WHERE schemaname IN ('public','auth')"), tables);
  // Every hostile post named a as the blocker with a blocked_id that is no valid UUID, so not one
  // of them may have left a row.
  EXPECT_EQ(sql->count("SELECT count(*) FROM public.user_blocks WHERE blocker_id = $1::uuid", {a.id}), 0);
}

}  // namespace
