/*
 * Pins down the value types of the community feature without any transport: text helpers, the JSON
 * rows, the insert bodies and the result cases. Rows are read strictly, so a field that is missing
 * or has the wrong type throws JsonError, while optional fields fall back to defaults and are left
 * out when written. checkRow() applies this contract to one row type at a time from a full text, a
 * minimal text and a list of faulty ones. The remaining tests fix text forms, column lists and
 * message keys that have to match exactly.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "core/data/community/CommunityResults.h"
#include "core/data/community/CommunityRows.h"
#include "core/data/community/CommunityText.h"
#include "core/data/community/MyProfile.h"

namespace palomir::trainer::data::community {
namespace {

TEST(CommunityText, TrimsUnicodeSpaceAndCountsUtf16) {
    EXPECT_EQ(trimUnicodeSpace(" \t\n Falke_7 \r\n"), "Falke_7");
    // No-break and ideographic spaces go from the front, an em space and a paragraph separator
    // from the end.
    EXPECT_EQ(trimUnicodeSpace("\u00A0\u3000Falke 7\u2003\u2029"), "Falke 7");  // inner space kept
    EXPECT_EQ(trimUnicodeSpace(" \n\t \u00A0"), "");
    EXPECT_EQ(trimUnicodeSpace("Käse"), "Käse");
    // The byte FF cannot occur in UTF-8. Trimming stops at it, so the spaces next to it stay as
    // well.
    EXPECT_EQ(trimUnicodeSpace("\xFF x \xFF"), "\xFF x \xFF");  // invalid bytes are not space
    EXPECT_TRUE(isBlankText("  \u2028 "));
    EXPECT_FALSE(isBlankText(" a "));

    EXPECT_EQ(utf16Length("abc"), 3u);
    // 'ä' takes two bytes in UTF-8 but one UTF-16 unit, so these five bytes count as 4.
    EXPECT_EQ(utf16Length("Käse"), 4u);
    EXPECT_EQ(utf16Length("\U0001F6E9"), 2u);  // beyond the BMP: two units
    // Only A to Z change; 'Ä' keeps its case, so text compared after this call is case-insensitive
    // for ASCII alone.
    EXPECT_EQ(asciiLower("Comment_RATE_Limited Ä"), "comment_rate_limited Ä");
}

TEST(CommunityRows, MyProfileReadingRules) {
    struct Case {
        const char* json;
        std::optional<MyProfile> expected;  // none: unreadable
    };
    // Missing and null are different things. leaderboard_opt_in may be missing and is then false,
    // but null is refused; username may be either and reads as none. The id must be present as a
    // string. An unknown key such as created_at is ignored, and a value of the wrong type is
    // refused rather than converted.
    const std::vector<Case> cases = {
        {R"({"id":"u1","username":null})", MyProfile{"u1", std::nullopt, std::nullopt, false}},
        {R"({"id":"u1","username":"Falke_7","avatar_url":"https://a/b.png","leaderboard_opt_in":true,
             "email_opt_in":true,"created_at":"2026-12-15T03:37:50+00:00"})",
         MyProfile{"u1", "Falke_7", "https://a/b.png", true, true}},
        {R"({"id":"u1"})", MyProfile{"u1", std::nullopt, std::nullopt, false}},
        {R"({"id":"u1","leaderboard_opt_in":null})", std::nullopt},
        {R"({"id":"u1","leaderboard_opt_in":"yes"})", std::nullopt},
        {R"({"username":"x"})", std::nullopt},
        {R"({"id":null})", std::nullopt},
        {R"({"id":"u1","username":7})", std::nullopt},
        {R"(["u1"])", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        if (c.expected) EXPECT_EQ(MyProfile::fromJson(parseJson(c.json)), *c.expected);
        else EXPECT_THROW(MyProfile::fromJson(parseJson(c.json)), JsonError);
    }
    // Fields at their default are not written, so a false consent and an absent name both vanish
    // and only the id remains.
    EXPECT_EQ(dumpJson(MyProfile{"u1"}.toJson()), R"({"id":"u1"})");
    EXPECT_EQ(dumpJson(MyProfile{"u1", "F", "a", true}.toJson()),
              R"({"id":"u1","username":"F","avatar_url":"a","leaderboard_opt_in":true})");
    // Unlike the JSON, the text form shows defaults too, under the member names and with null for
    // none.
    EXPECT_EQ(MyProfile{"u1"}.toString(), "MyProfile(id=u1, username=null, avatarUrl=null, leaderboardOptIn=false, emailOptIn=false)");
}

// Every record: a full row round-trips, a minimal row takes the defaults,
// and each listed fault makes the row unreadable.
template <class Row>
void checkRow(const char* full, const char* minimal, const Row& minimalValue, std::vector<const char*> faults) {
    const Row row = Row::fromJson(parseJson(full));
    // Going through the value rather than the text lets a full row contain unknown keys: they are
    // lost in the first read and do not count as a difference.
    EXPECT_EQ(Row::fromJson(row.toJson()), row) << full;
    EXPECT_EQ(Row::fromJson(parseJson(minimal)), minimalValue) << minimal;
    // Dumping the parsed minimal text evens out the spacing, but the texts must still agree in
    // which keys appear and how numbers are written. A default written needlessly, or a required
    // field left out, fails here.
    EXPECT_EQ(dumpJson(minimalValue.toJson()), dumpJson(parseJson(minimal))) << "defaults are left out";
    for (const char* f : faults) EXPECT_THROW(Row::fromJson(parseJson(f)), JsonError) << f;
    // Needs a hash that agrees with equality: the repeated row must collapse into one entry, which
    // leaves two, or one if the full and the minimal row are the same value.
    std::unordered_set<Row> set{row, row, minimalValue};
    EXPECT_EQ(set.size(), row == minimalValue ? 1u : 2u);
}

TEST(CommunityRows, EveryRecordFollowsTheReadingRules) {
    // The unknown key "rank" is ignored. Both bodies are required, so a missing or null
    // display_body makes the row unreadable, and so does null for `translated`, although that key
    // may be left out.
    checkRow<CommentRow>(
        R"({"id":"c1","parent_id":"c0","user_id":"u2","username":"Falke","avatar_url":"a","original_body":"Hallo",
            "original_lang":"DE","display_body":"Hello","translated":true,"created_at":"2026-12-15T03:37:50Z","rank":1})",
        R"({"id":"c1","user_id":"u2","original_body":"b","display_body":"b","created_at":"t"})",
        CommentRow{"c1", std::nullopt, "u2", std::nullopt, std::nullopt, "b", std::nullopt, "b", false, "t"},
        {R"({"id":"c1","user_id":"u2","original_body":"b","created_at":"t"})",
         R"({"id":"c1","user_id":"u2","original_body":"b","display_body":null,"created_at":"t"})",
         R"({"id":"c1","user_id":"u2","original_body":"b","display_body":"b","translated":null,"created_at":"t"})",
         R"({"id":"c1","user_id":"u2","original_body":"b","display_body":"b","created_at":5})"});
    // The counters are required and therefore written even when zero, unlike the optional name and
    // picture. A fraction such as 1.5 is refused, not rounded.
    checkRow<LeaderboardWrongRow>(R"({"user_id":"u","username":"F","avatar_url":"a","wrong":12,"answered":40,"rank":3})",
                                  R"({"user_id":"u","wrong":0,"answered":0})", LeaderboardWrongRow{"u"},
                                  {R"({"user_id":"u","answered":4})", R"({"user_id":"u","wrong":null,"answered":4})",
                                   R"({"user_id":"u","wrong":1.5,"answered":4})"});
    // Points have to fit a signed 32-bit integer: 2147483647 is read, one more makes the row
    // unreadable instead of wrapping to a negative number.
    checkRow<LeaderboardXpRow>(R"({"user_id":"u","username":null,"total_xp":2147483647,"accuracy":0.75})",
                               R"({"user_id":"u","total_xp":0,"accuracy":0.0})", LeaderboardXpRow{"u"},
                               {R"({"user_id":"u","total_xp":2147483648,"accuracy":0.5})",
                                R"({"user_id":"u","total_xp":1})", R"({"user_id":"u","total_xp":1,"accuracy":"x"})"});
    checkRow<SubjectAverageRow>(R"({"subject_id":"AIR_LAW","avg_accuracy":0.61,"sample_users":9})",
                                R"({"subject_id":"GLIDING","avg_accuracy":0.0,"sample_users":0})",
                                SubjectAverageRow{"GLIDING"}, {R"({"subject_id":"AIR_LAW","avg_accuracy":0.5})"});
    // The lower bound is tested here: -2147483649 is one below the smallest 32-bit value.
    checkRow<SubjectStatRow>(R"({"subject_id":"NAVIGATION","answered":10,"correct":7})",
                             R"({"subject_id":"X","answered":0,"correct":0})", SubjectStatRow{"X"},
                             {R"({"subject_id":"X","answered":-2147483649,"correct":0})"});
    checkRow<PlayerRow>(R"({"user_id":"u","username":"F","avatar_url":null,"total_xp":90})",
                        R"({"user_id":"u","total_xp":0})", PlayerRow{"u"},
                        {R"({"user_id":"u","total_xp":9999999999})", R"({"username":"F","total_xp":1})"});
    // An empty body is a valid value and is written out; only null or a missing key is a fault.
    checkRow<MyCommentRow>(R"({"id":"c","question_id":"1000","body":"b","created_at":"t","deleted":false})",
                           R"({"id":"c","question_id":"q","body":"","created_at":""})", MyCommentRow{"c", "q", "", ""},
                           {R"({"id":"c","question_id":"q","body":null,"created_at":"t"})",
                            R"({"id":"c","question_id":"q","body":"b"})"});
    // Here the counts are optional: a missing one reads as zero and a zero is not written, so the
    // minimal row is just the subject. Null is still refused for a count, as is a number in
    // quotes.
    checkRow<SubjectActivityRow>(R"({"subject_id":"AIR_LAW","comments":4,"participants":2,"last_activity":"t"})",
                                 R"({"subject_id":"AIR_LAW"})", SubjectActivityRow{"AIR_LAW"},
                                 {R"({"subject_id":"AIR_LAW","comments":null})",
                                  R"({"subject_id":"AIR_LAW","participants":"2"})",
                                  R"({"subject_id":"AIR_LAW","last_activity":3})"});
    // For last_activity null is allowed and means the same as a missing key.
    EXPECT_EQ(SubjectActivityRow::fromJson(parseJson(R"({"subject_id":"A","last_activity":null})")).lastActivity,
              std::nullopt);
}

TEST(CommunityRows, TextFormsAndWriteBodies) {
    EXPECT_EQ((PlayerRow{"u", "F", std::nullopt, 5}).toString(),
              "PlayerRow(userId=u, username=F, avatarUrl=null, totalXp=5)");
    EXPECT_EQ((MyCommentRow{"c", "q", "b", "t"}).toString(), "MyCommentRow(id=c, questionId=q, body=b, createdAt=t)");
    EXPECT_EQ((SubjectActivityRow{"A", 1, 2, std::nullopt}).toString(),
              "SubjectActivityRow(subjectId=A, comments=1, participants=2, lastActivity=null)");

    // A top-level comment has no parent, and parent_id is then left out of both the body and the
    // column list instead of being sent as null.
    CommentInsert top{"1000", "u", "DE", "Gute Frage"};
    EXPECT_EQ(dumpJson(top.toJson()), R"({"question_id":"1000","user_id":"u","lang":"DE","body":"Gute Frage"})");
    EXPECT_EQ(top.columns(), "question_id,user_id,lang,body");
    CommentInsert reply{"1000", "u", "DE", "Ja", "c0"};
    EXPECT_EQ(dumpJson(reply.toJson()),
              R"({"question_id":"1000","user_id":"u","lang":"DE","body":"Ja","parent_id":"c0"})");
    // The column list has to name the same fields, in the same order, as the JSON body; a field
    // added to one needs adding to the other.
    EXPECT_EQ(reply.columns(), "question_id,user_id,lang,body,parent_id");
    EXPECT_EQ(dumpJson(UserBlockInsert{"a", "b"}.toJson()), R"({"blocker_id":"a","blocked_id":"b"})");
}

TEST(CommunityResults, CasesCarryTheirTextKeys) {
    const std::vector<std::pair<UsernameError, const char*>> names = {
        {UsernameError::INVALID, "community.username.error.invalid"},
        {UsernameError::TAKEN, "community.username.error.taken"},
        {UsernameError::AUTH_REQUIRED, "community.username.error.authRequired"},
        {UsernameError::NETWORK, "community.username.error.network"},
        {UsernameError::BLOCKED, "community.username.error.blocked"},
    };
    // Must be an ASSERT: the loop indexes USERNAME_ERRORS by the size of the local list, so a
    // shorter array would be read past its end. A new error case also fails here until its key is
    // listed.
    ASSERT_EQ(names.size(), USERNAME_ERRORS.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(USERNAME_ERRORS[i], names[i].first);
        EXPECT_EQ(messageKey(names[i].first), names[i].second);
    }
    // The keys do not follow one pattern: AUTH_REQUIRED shares the text of the username error, and
    // NEEDS_USERNAME has no "error" part. They are therefore listed by hand, not built from the
    // case names.
    const std::vector<std::pair<CommentError, const char*>> comments = {
        {CommentError::INVALID, "community.comments.error.invalid"},
        {CommentError::NEEDS_USERNAME, "community.comments.needUsername"},
        {CommentError::AUTH_REQUIRED, "community.username.error.authRequired"},
        {CommentError::NETWORK, "community.comments.error.network"},
        {CommentError::RATE_LIMITED, "community.comments.error.rateLimited"},
        {CommentError::BLOCKED, "community.comments.error.blocked"},
    };
    ASSERT_EQ(comments.size(), COMMENT_ERRORS.size());
    for (std::size_t i = 0; i < comments.size(); ++i) {
        EXPECT_EQ(COMMENT_ERRORS[i], comments[i].first);
        EXPECT_EQ(messageKey(comments[i].first), comments[i].second);
    }
    EXPECT_EQ(toString(UsernameResult{username::Success{}}), "Success");
    EXPECT_EQ(toString(UsernameResult{username::Failure{UsernameError::TAKEN}}), "Failure(error=TAKEN)");
    EXPECT_EQ(toString(CommentPostResult{comment::Failure{CommentError::RATE_LIMITED}}), "Failure(error=RATE_LIMITED)");
    // Two failures are equal only if their errors are too; being the same alternative is not
    // enough.
    EXPECT_NE(UsernameResult{username::Failure{UsernameError::TAKEN}},
              UsernameResult{username::Failure{UsernameError::BLOCKED}});
}

}  // namespace
}  // namespace palomir::trainer::data::community
