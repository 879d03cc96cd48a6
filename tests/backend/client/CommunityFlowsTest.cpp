/*
 * Runs CommunityRepository and the profile feed against a running backend, through the gateway the
 * tests share. A test makes fresh accounts, every one with its own client and session, so two
 * people can be played side by side in one process. Rows stay in the shared database after a test,
 * which is why names and most question ids carry a unique suffix. What the repository has no call
 * for goes through SQL instead: reading stored reports and the hourly limit, marking a comment
 * deleted, planting scores. Repository calls return futures, and get() waits for one step before
 * the next depends on it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "core/data/auth/AccountOperations.h"
#include "core/data/community/CommunityRepository.h"
#include "core/data/community/ProfilFeedUseCase.h"
#include "tests/backend/client/ClientSupport.h"
#include "tests/core/db/TestDb.h"

namespace palomir::trainer::data::community {
namespace {

using auth::testing::client;
using auth::testing::freshEmail;
using auth::testing::noOwner;
using auth::testing::quickRetries;
using brevanto::testing::BackendInstance;
using brevanto::testing::uniqueSuffix;

// One account on its own client: an e-mail account, or a guest.
struct Account {
    // Has to stay above community: members are initialised in declaration order, and the
    // repository is built from this pointer.
    std::shared_ptr<auth::SupabaseBackendClient> backend = client();
    std::shared_ptr<CommunityRepository> community = std::make_shared<CommunityRepository>(backend);
    // Null for an e-mail account, as is guests. A guest keeps both for as long as the account
    // object lives.
    std::shared_ptr<auth::testing::MemoryGuestStore> store;
    std::unique_ptr<auth::GuestAccountManager> guests;
    std::string id;

    // Relies on sign-up leaving the client signed in at once. Without a current user, value()
    // throws and the test stops here instead of going on with an empty id.
    static Account registered() {
        Account a;
        auto up = auth::AccountOperations(a.backend).signUpEmail(freshEmail(), "long-enough-pw-1", std::nullopt);
        EXPECT_TRUE(std::holds_alternative<domain::Success<domain::SignUpOutcome>>(up));
        a.id = a.backend->currentUser().value().id;
        return a;
    }
    // The store starts empty, so there is nothing to resume and CreatedGuest is the one right
    // result. AlreadySignedIn or ResumedGuest would mean the account was not a new one.
    static Account guest() {
        Account a;
        a.store = std::make_shared<auth::testing::MemoryGuestStore>();
        a.guests = std::make_unique<auth::GuestAccountManager>(a.backend, a.store, noOwner(), quickRetries());
        auto r = a.guests->ensureAccountFor(auth::AnlageZweck::COMMUNITY).get();
        EXPECT_EQ(r, auth::GuestAccountResult{auth::guest::CreatedGuest{}}) << auth::toString(r);
        a.id = a.backend->currentUser().value().id;
        return a;
    }
    // Draws a new suffix per call, so calling it again renames the account. The search test counts
    // on the prefix being three characters long.
    std::string named() {
        std::string name = "Pi_" + uniqueSuffix();
        EXPECT_EQ(community->setUsername(name).get(), UsernameResult{username::Success{}});
        return name;
    }
};

std::unique_ptr<brevanto::testing::Sql> sql() { return BackendInstance::shared().sql(); }

// Templated on the rows, so one helper serves both boards as long as their rows carry a userId.
bool hasUser(const auto& rows, const std::string& id) {
    return std::any_of(rows.begin(), rows.end(), [&](const auto& r) { return r.userId == id; });
}

TEST(CommunityFlows, UsernamesAreUniqueIgnoringCaseAndChecked) {
    Account a = Account::registered(), b = Account::registered();
    const std::string name = a.named();
    auto profile = a.community->getMyProfile().get();
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->id, a.id);
    EXPECT_EQ(profile->username, name);
    EXPECT_FALSE(profile->leaderboardOptIn);
    EXPECT_FALSE(profile->emailOptIn);
    // An account that has a name gets it back; nothing new is assigned.
    EXPECT_EQ(a.community->ensureMyPilotName().get(), name);
    // The e-mail opt-in is the account's own column to switch.
    ASSERT_TRUE(a.community->setEmailOptIn(true).get());
    EXPECT_TRUE(a.community->getMyProfile().get().value().emailOptIn);
    EXPECT_FALSE(b.community->getMyProfile().get().value().emailOptIn);

    std::string upper = name;
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    // Same letters, other case, blanks around: if a holds Pi_ab1, b asks for " PI_AB1 ". TAKEN
    // comes back only if blanks are trimmed and case is ignored before comparing.
    EXPECT_EQ(b.community->setUsername(" " + upper + " ").get(), UsernameResult{username::Failure{UsernameError::TAKEN}});
    // Well formed but refused for a word inside it, hence BLOCKED, where the name with a space
    // below is INVALID. Six characters of the suffix keep it to 16 in all.
    EXPECT_EQ(b.community->setUsername("The_Admin_" + uniqueSuffix().substr(0, 6)).get(),
              UsernameResult{username::Failure{UsernameError::BLOCKED}});
    EXPECT_EQ(b.community->setUsername("no spaces").get(), UsernameResult{username::Failure{UsernameError::INVALID}});
    EXPECT_EQ(b.community->getMyProfile().get().value().username, std::nullopt) << "refused names change nothing";
    // A registered account gets no name from the backend.
    EXPECT_EQ(b.community->ensureMyPilotName().get(), std::nullopt);
    // Still nameless after the three refusals, and for a registered account posting does not fill
    // the gap as it does for a guest.
    EXPECT_EQ(b.community->postComment("1000", "Hallo", "DE").get(),
              CommentPostResult{comment::Failure{CommentError::NEEDS_USERNAME}});

    // Renaming frees the old name.
    const std::string second = a.named();
    // Guards the next step: if both names were equal, nothing would have been freed for b to take.
    EXPECT_NE(second, name);
    EXPECT_EQ(b.community->setUsername(name).get(), UsernameResult{username::Success{}});
}

TEST(CommunityFlows, GuestsGetAPilotNameOnFirstUse) {
    Account g = Account::guest();
    // Shows that creating the guest gives no name yet, so the one below comes from
    // ensureMyPilotName.
    EXPECT_EQ(g.community->getMyProfile().get().value().username, std::nullopt);
    auto name = g.community->ensureMyPilotName().get();
    ASSERT_TRUE(name);
    // The test cannot know which name is handed out, so it checks the form against the
    // repository's own pattern.
    EXPECT_TRUE(std::regex_match(*name, CommunityRepository::usernamePattern())) << *name;
    EXPECT_EQ(g.community->ensureMyPilotName().get(), name) << "a second call keeps the name";

    // A fresh guest can comment straight away: the name is given on the way.
    Account h = Account::guest();
    // A fixed question id is fine here, since the result and the profile are checked and not the
    // list of comments.
    EXPECT_EQ(h.community->postComment("1517", "Gilt das auch im Winter?", "DE").get(),
              CommentPostResult{comment::Success{}});
    EXPECT_TRUE(h.community->getMyProfile().get().value().username.has_value());
}

// One continuous story: a comments, b answers, blocks, unblocks and reports, then a looks at the
// own list. The later counts rest on the earlier steps, so moving a step changes the numbers after
// it.
TEST(CommunityFlows, CommentsBlocksAndReports) {
    Account a = Account::registered(), b = Account::registered();
    const std::string nameA = a.named();
    b.named();
    // A question of its own, because the exact list sizes below would not hold with comments from
    // other tests or earlier runs.
    const std::string question = "q-" + uniqueSuffix();

    EXPECT_EQ(a.community->postComment(question, "  Die Antwort steht im Luftrecht.\n", "DE").get(),
              CommentPostResult{comment::Success{}});
    // The reader asks for EN while the comment was written in DE: originalBody and originalLang
    // have to stay as the writer left them. The blanks and the line break sent around the text are
    // gone.
    auto seen = b.community->listComments(question, "EN").get();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].userId, a.id);
    EXPECT_EQ(seen[0].username, nameA);
    EXPECT_EQ(seen[0].originalBody, "Die Antwort steht im Luftrecht.");
    EXPECT_EQ(seen[0].originalLang, "DE");
    EXPECT_FALSE(seen[0].parentId);

    EXPECT_EQ(b.community->postComment(question, "Danke!", "DE", seen[0].id).get(), CommentPostResult{comment::Success{}});
    auto thread = a.community->listComments(question, "DE").get();
    ASSERT_EQ(thread.size(), 2u);
    // The thread runs oldest first, so the reply is at index 1 and points to the comment it
    // answers.
    EXPECT_EQ(thread[1].parentId, seen[0].id);

    // Refused for its content, the link. It leaves no row, or the thread would hold three comments
    // after the unblocking instead of two.
    EXPECT_EQ(b.community->postComment(question, "Mehr unter https://example.com", "DE").get(),
              CommentPostResult{comment::Failure{CommentError::BLOCKED}});

    // A block hides both from each other; blocking again (the next visit)
    // still succeeds.
    EXPECT_TRUE(b.community->blockUser(a.id).get());
    EXPECT_TRUE(b.community->blockUser(a.id).get()) << "already blocked is still blocked";
    EXPECT_FALSE(b.community->blockUser(b.id).get());
    auto hidden = b.community->listComments(question, "DE").get();
    ASSERT_EQ(hidden.size(), 1u);
    // What remains for b is the reply, although the comment it answers is now hidden.
    EXPECT_EQ(hidden[0].userId, b.id);
    // The block was set by b alone, yet a loses sight of b's reply too and is left with the own
    // comment.
    auto hiddenFromA = a.community->listComments(question, "DE").get();
    ASSERT_EQ(hiddenFromA.size(), 1u);
    EXPECT_EQ(hiddenFromA[0].userId, a.id);
    EXPECT_TRUE(b.community->unblockUser(a.id).get());
    EXPECT_TRUE(b.community->unblockUser(a.id).get()) << "no row removed is still accepted";
    EXPECT_EQ(b.community->listComments(question, "DE").get().size(), 2u);

    // Reports land in the backend; the own id is refused on the device.
    EXPECT_TRUE(b.community->reportComment(seen[0].id).get());
    EXPECT_TRUE(b.community->reportComment(seen[0].id, std::string("spam")).get()) << "a repeat is accepted";
    // An id that is no UUID comes back as false, not as an exception out of get().
    EXPECT_FALSE(b.community->reportComment("not-a-comment-id").get());
    EXPECT_TRUE(b.community->reportUser(a.id, std::string("rude")).get());
    EXPECT_FALSE(b.community->reportUser(b.id).get());
    auto db = sql();
    // Both reports above were accepted, but they make one row: a repeat by the same reporter on
    // the same comment adds nothing.
    EXPECT_EQ(db->count("SELECT count(*) FROM public.comment_reports WHERE reporter_id = $1::uuid AND comment_id = $2::uuid",
                        {b.id, seen[0].id}),
              1);
    EXPECT_EQ(db->value("SELECT reason FROM public.user_reports WHERE reporter_id = $1::uuid AND reported_user_id = $2::uuid",
                        {b.id, a.id}),
              "rude");

    // The own list: newest first, without deleted comments or other accounts'.
    EXPECT_EQ(a.community->postComment(question, "Nachtrag", "EN").get(), CommentPostResult{comment::Success{}});
    auto mine = a.community->listMyComments(60).get();
    // The question has three comments by now; b's reply is not among a's two.
    ASSERT_EQ(mine.size(), 2u);
    EXPECT_EQ(mine[0].body, "Nachtrag");
    EXPECT_EQ(mine[1].body, "Die Antwort steht im Luftrecht.");
    // Sets the flag directly in the database. The row stays, so the shorter list shows that the
    // query leaves out flagged comments.
    db->value("UPDATE public.question_comments SET deleted = true WHERE id = $1::uuid", {mine[0].id});
    mine = a.community->listMyComments(60).get();
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(mine[0].id, seen[0].id);
    // Zero means no rows; it is not read as "no limit" or swapped for a default.
    EXPECT_EQ(a.community->listMyComments(0).get().size(), 0u);
}

TEST(CommunityFlows, TheBackendLimitsCommentsPerHour) {
    Account a = Account::registered();
    a.named();
    const std::string question = "q-" + uniqueSuffix();
    // Read from the backend's own settings, so the test follows when the limit is changed. With a
    // value of 5, i runs from 0 to 4, those five posts pass and the sixth is refused.
    const long long limit = std::stoll(sql()->value("SELECT value FROM private.settings WHERE key = 'comments_per_hour'"));
    for (long long i = 0; i < limit; ++i)
        ASSERT_EQ(a.community->postComment(question, "Kommentar " + std::to_string(i), "DE").get(),
                  CommentPostResult{comment::Success{}});
    EXPECT_EQ(a.community->postComment(question, "einer zu viel", "DE").get(),
              CommentPostResult{comment::Failure{CommentError::RATE_LIMITED}});
    // The refused comment left no row behind, so the list holds exactly as many as the limit.
    EXPECT_EQ(a.community->listComments(question, "DE").get().size(), static_cast<std::size_t>(limit));
}

TEST(CommunityFlows, BoardsStatisticsAndSearchSeeOptedInAccounts) {
    Account a = Account::registered(), b = Account::registered();
    const std::string nameA = a.named(), nameB = b.named();
    ASSERT_TRUE(a.community->setLeaderboardOptIn(true).get());
    EXPECT_TRUE(a.community->getMyProfile().get().value().leaderboardOptIn);

    // Figures at the top of the shared boards, so other tests' rows cannot push them off.
    std::mt19937 rng(std::random_device{}());
    // Gives 2,000,000,000 to 2,099,999,999, high enough for the top and still below 2,147,483,647,
    // the largest value of the 32-bit total_xp.
    const int xp = 2000000000 + static_cast<int>(rng() % 100000000);
    auto db = sql();
    // Both accounts get the same figures, so the opt-in is the one thing that can put a on the
    // boards and keep b off.
    for (const auto* who : {&a, &b}) {
        db->value("INSERT INTO public.user_game_state (user_id, total_xp, total_answered, total_correct) "
                  "VALUES ($1::uuid, $2::int, 40, 30)",
                  {who->id, std::to_string(xp)});
        // The day is taken in UTC whatever the database's time zone. The count is a million
        // million plus xp, beyond 32 bits, hence the bigint casts.
        db->value("INSERT INTO public.answer_daily (user_id, day, answered, wrong) "
                  "VALUES ($1::uuid, (now() AT TIME ZONE 'UTC')::date, $2::bigint, $2::bigint)",
                  {who->id, std::to_string(1000000000000LL + xp)});
        db->value("INSERT INTO public.user_subject_stats (user_id, subject_id, answered, correct) "
                  "VALUES ($1::uuid, 'AIR_LAW', 10, 7), ($1::uuid, 'NAVIGATION', 4, 1)",
                  {who->id});
    }

    auto xpBoard = b.community->leaderboardXpAllTime().get();
    EXPECT_TRUE(hasUser(xpBoard, a.id));
    EXPECT_FALSE(hasUser(xpBoard, b.id)) << "not opted in";
    // Checks nothing if a is missing, which the hasUser line above has already reported.
    for (const auto& row : xpBoard)
        if (row.userId == a.id) {
            EXPECT_EQ(row.username, nameA);
            EXPECT_EQ(row.totalXp, xp);
            // 30 correct of the 40 answered planted above.
            EXPECT_DOUBLE_EQ(row.accuracy, 0.75);
        }
    auto wrongBoard = b.community->leaderboardWrongToday().get();
    EXPECT_TRUE(hasUser(wrongBoard, a.id));
    EXPECT_FALSE(hasUser(wrongBoard, b.id));

    // Cuts off "Pi_" and adds blanks: Pi_ab1 is searched as "  ab1 ". A hit needs trimming and a
    // match inside the name, and the unique suffix keeps it to one player.
    auto found = b.community->searchPlayers("  " + nameA.substr(3) + " ").get();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], (PlayerRow{a.id, nameA, std::nullopt, xp}));
    EXPECT_TRUE(a.community->searchPlayers(nameB).get().empty()) << "not opted in";
    // A blank search finds nobody; it does not list everybody.
    EXPECT_TRUE(a.community->searchPlayers("   ").get().empty());

    // Compared as a whole vector, so the order of the subjects counts too.
    EXPECT_EQ(b.community->subjectStatsOf(a.id).get(),
              (std::vector<SubjectStatRow>{{"AIR_LAW", 10, 7}, {"NAVIGATION", 4, 1}}));
    EXPECT_TRUE(a.community->subjectStatsOf(b.id).get().empty()) << "not opted in";
    EXPECT_EQ(b.community->subjectStatsOf(b.id).get().size(), 2u) << "the own figures";
    EXPECT_TRUE(b.community->subjectStatsOf("").get().empty());

    auto averages = b.community->subjectStatsAverage().get();
    auto air = std::find_if(averages.begin(), averages.end(), [](const auto& r) { return r.subjectId == "AIR_LAW"; });
    ASSERT_NE(air, averages.end());
    // The average takes in other accounts in the shared database, so bounds are checked and not
    // exact values. This test alone adds two accounts with 7 of 10 right.
    EXPECT_GE(air->sampleUsers, 2);
    EXPECT_GT(air->avgAccuracy, 0.0);
    EXPECT_LE(air->avgAccuracy, 1.0);

    ASSERT_TRUE(a.community->setLeaderboardOptIn(false).get());
    // Opting out takes effect at the next query, although the planted scores are still in the
    // table.
    EXPECT_FALSE(hasUser(b.community->leaderboardXpAllTime().get(), a.id));
}

TEST(CommunityFlows, TheProfileFeedShowsOwnCommentsWithLocalQuestions) {
    Account a = Account::registered();
    a.named();
    // Question 1000 is commented first and last with 3123 in between, so the feed has to sort by
    // time and also group by question.
    ASSERT_EQ(a.community->postComment("1000", "Der PIC, immer.", "DE").get(), CommentPostResult{comment::Success{}});
    ASSERT_EQ(a.community->postComment("3123", "1852 m merken", "DE").get(), CommentPostResult{comment::Success{}});
    ASSERT_EQ(a.community->postComment("1000", "Auch beim Schlepp.", "DE").get(), CommentPostResult{comment::Success{}});

    storetest::TestDb local;
    auto questions = std::make_shared<QuestionRepository>(local.database);
    domain::Translations t;
    t.put("DE", domain::QuestionText{"Wer trägt die Verantwortung?", {"a", "b", "c", "d"}});
    // Stores 1000 and leaves out 3123, giving the feed one question it knows and one it does not.
    questions->replaceAll({domain::Question("1000", domain::Subject::AIR_LAW, 1, t)}).get();

    auto feed = usecase::ProfilFeedUseCase(a.community, questions).invoke("EN", 60).get();
    ASSERT_EQ(feed.kommentare.size(), 3u);
    EXPECT_EQ(feed.kommentare[0].text, "Auch beim Schlepp.");
    // The feed is asked for in EN but the question exists in DE only, so its text falls back to
    // the German one.
    EXPECT_EQ(feed.kommentare[0].frageText, "Wer trägt die Verantwortung?");
    EXPECT_EQ(feed.kommentare[1].fach, std::nullopt) << "3123 is not stored locally";
    // Three comments fold into two questions. 1000 leads with two of them, the newest included.
    ASSERT_EQ(feed.fragen.size(), 2u);
    EXPECT_EQ(feed.fragen[0].questionId, "1000");
    EXPECT_EQ(feed.fragen[0].meineKommentare, 2);
    EXPECT_EQ(feed.fragen[1].questionId, "3123");
    auto air = std::find_if(feed.themen.begin(), feed.themen.end(),
                            [](const auto& th) { return th.fach == domain::Subject::AIR_LAW; });
    ASSERT_NE(air, feed.themen.end());
    // Lower bounds, since 1000 is a fixed id in a shared database and other accounts may have
    // commented on it as well.
    EXPECT_GE(air->kommentare, 2);
    EXPECT_GE(air->piloten, 1);
    EXPECT_TRUE(air->letzteAktivitaet.has_value());

    // Signed out, the same feed is empty.
    a.backend->signOut();
    // Same repository and same local questions as before, so the missing session is what empties
    // the feed.
    EXPECT_EQ(usecase::ProfilFeedUseCase(a.community, questions).invoke("EN", 60).get(), usecase::ProfilFeed{});
}

}  // namespace
}  // namespace palomir::trainer::data::community
