/*
 * Checks the sample question's state and the article screen built around it. SampleQuestionState
 * holds the pick and whether the answer is out, and derives each row's look and the verdict from
 * the correct index passed in; the view tests click real rows and buttons and read the result from
 * the widgets. Articles come from install(), which runs before a view is built because the topic
 * is expected to be there right after construction. Web addresses handed to the opener land in a
 * list instead of a browser.
 */
#include <QTest>

#include "TopicsFixture.h"
#include "app/design/QVPressStyle.h"
#include "app/design/QVText.h"
#include "app/topics/TopicDetailView.h"

using namespace brevanto::app;
using namespace topicstest;
using palomir::trainer::domain::Subject;
using Fill = SampleQuestionState::Fill;

namespace {

class TopicDetailTest : public TopicsFixture {
protected:
    void SetUp() override {
        TopicsFixture::SetUp();
        TopicDetailView::setHeroDownloads(false);
        TopicDetailView::setUrlOpener([this](const QUrl& u) { opened_.push_back(u); });
    }
    // The opener captures this fixture, so it must be unset before the object is gone. Both
    // settings are static and would otherwise reach later tests.
    void TearDown() override {
        TopicDetailView::setHeroDownloads(true);
        TopicDetailView::setUrlOpener(nullptr);
        TopicsFixture::TearDown();
    }
    std::vector<QUrl> opened_;
};

TEST(SampleQuestion, MovesOneWayOnly) {
    struct Step {
        const char* action;  // "pick N" or "reveal"
        bool changes;
    };
    // A question closes with its first pick or reveal, and whatever follows must change nothing:
    // after pick 0, both pick 1 and reveal return false and 0 stays picked. Revealing first leaves
    // no pick and therefore no verdict.
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::optional<std::int64_t> picked;
        std::optional<std::string> verdict;  // correct index is 1
    } cases[] = {
        {"right pick", {{"pick 1", true}}, 1, "play.answerCorrect"},
        {"wrong pick", {{"pick 2", true}}, 2, "play.answerWrong"},
        {"no second pick", {{"pick 0", true}, {"pick 1", false}, {"reveal", false}}, 0, "play.answerWrong"},
        {"reveal without pick", {{"reveal", true}, {"pick 1", false}}, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SampleQuestionState s;
        for (const auto& st : c.steps) {
            const std::string a = st.action;
            // Skips the five characters of "pick ", so "pick 2" yields 2.
            const bool changed = a == "reveal" ? s.reveal() : s.pick(std::stoll(a.substr(5)));
            EXPECT_EQ(changed, st.changes) << c.name << ": " << a;
        }
        EXPECT_TRUE(s.revealed) << c.name;
        EXPECT_EQ(s.picked, c.picked) << c.name;
        EXPECT_EQ(s.verdictKey(1), c.verdict) << c.name;
    }
}

TEST(SampleQuestion, RowLooks) {
    SampleQuestionState open;
    for (int i = 0; i < 4; ++i) {
        const auto l = open.look(i, 1);
        EXPECT_EQ(l.fill, Fill::card);
        EXPECT_TRUE(l.enabled);
        EXPECT_EQ(l.symbol, nullptr);
    }
    // With 2 picked and 1 correct, both of those rows are marked and the other two stay plain
    // cards, so a wrong pick also shows the right answer.
    SampleQuestionState wrong;
    wrong.pick(2);
    struct Row {
        int index;
        Fill fill;
        bool onState;
        const char* symbol;
    } rows[] = {{0, Fill::card, false, nullptr},
                {1, Fill::correct, true, "checkmark.circle.fill"},
                {2, Fill::wrong, true, "xmark.circle.fill"},
                {3, Fill::card, false, nullptr}};
    for (const auto& r : rows) {
        const auto l = wrong.look(r.index, 1);
        EXPECT_EQ(l.fill, r.fill) << r.index;
        EXPECT_EQ(l.onState, r.onState) << r.index;
        EXPECT_STREQ(l.symbol ? l.symbol : "", r.symbol ? r.symbol : "") << r.index;
        EXPECT_FALSE(l.enabled);
    }
    // A correct index that matches no option: nothing is ever marked correct.
    SampleQuestionState off;
    off.pick(0);
    EXPECT_EQ(off.look(0, 9).fill, Fill::wrong);
    EXPECT_EQ(off.verdictKey(9), "play.answerWrong");
    EXPECT_EQ(off.look(3, 9).fill, Fill::card);

    // Labels stop at D: index 3 gives D, and so do 4 and 7.
    for (auto [i, label] : std::vector<std::pair<int, const char*>>{{0, "A"}, {3, "D"}, {4, "D"}, {7, "D"}})
        EXPECT_EQ(optionLabel(i), label);
}

TEST_F(TopicDetailTest, AnsweringShowsTheVerdictAndLocksTheOptions) {
    install({Article{"qnh", "NAVIGATION"}});
    TopicDetailView v("qnh", {}, {});
    ASSERT_NE(v.topic(), nullptr);
    ASSERT_EQ(v.optionRows().size(), 4u);
    EXPECT_EQ(v.explanationBox(), nullptr);
    EXPECT_EQ(v.optionRows()[1]->accessibleName(), "B, zwei");
    v.optionRows()[1]->click();
    ASSERT_NE(v.explanationBox(), nullptr);
    auto* verdict = v.explanationBox()->findChild<QWidget*>("verdict");
    ASSERT_NE(verdict, nullptr);
    EXPECT_TRUE(v.revealButton()->isHidden());
    for (auto* r : v.optionRows()) EXPECT_FALSE(r->isEnabled());
    // The result goes into the row's name, so a screen reader hears what the colour shows; row A,
    // neither picked nor correct, keeps its plain name.
    EXPECT_EQ(v.optionRows()[1]->accessibleName(), "B, zwei, Richtig");
    EXPECT_EQ(v.optionRows()[0]->accessibleName(), "A, eins");
    EXPECT_TRUE(v.optionRows()[1]->isChecked());
}

TEST_F(TopicDetailTest, RevealingWithoutAPickGivesNoVerdict) {
    install({Article{"qnh", "NAVIGATION"}});
    TopicDetailView v("qnh", {}, {});
    v.revealButton()->click();
    ASSERT_NE(v.explanationBox(), nullptr);
    EXPECT_EQ(v.explanationBox()->findChild<QWidget*>("verdict"), nullptr);
    v.optionRows()[2]->click();  // disabled: nothing happens
    EXPECT_FALSE(v.questionState().picked);
}

TEST_F(TopicDetailTest, OptionCountsAndSections) {
    Article few{"few"};
    few.options = {"nur", "zwei"};
    // A body of blanks and newlines adds no paragraph and leaves only its heading. A run of
    // newlines splits A from B without an empty text between them.
    few.sections = {{"Leer", " \n\n "}, {"Zwei Absätze", "A\n\n\n\nB"}};
    Article none{"none"};
    none.options = {};
    Article five{"five"};
    five.options = {"a", "b", "c", "d", "e"};
    install({few, none, five});
    TopicDetailView a("few", {}, {});
    EXPECT_EQ(a.optionRows().size(), 2u);
    EXPECT_EQ(a.bodyTexts(), (QStringList{"Leer", "Zwei Absätze", "A", "B"}));
    TopicDetailView b("none", {}, {});
    EXPECT_TRUE(b.optionRows().empty());
    // With no options there is nothing to pick, so revealing is the one way to the explanation.
    b.revealButton()->click();
    EXPECT_NE(b.explanationBox(), nullptr);
    TopicDetailView c("five", {}, {});
    EXPECT_EQ(c.optionRows()[4]->accessibleName(), "D, e");
}

TEST_F(TopicDetailTest, PracticeAndWebLink) {
    install({Article{"wind", "NAVIGATION"}, Article{"odd", "NOT_A_SUBJECT"}});
    std::vector<Subject> practised;
    int backs = 0;
    TopicDetailView v("wind", [&] { ++backs; }, [&](Subject s) { practised.push_back(s); });
    ASSERT_NE(v.practiceButton(), nullptr);
    v.practiceButton()->click();
    v.backButton()->click();
    EXPECT_EQ(practised, std::vector<Subject>{Subject::NAVIGATION});
    EXPECT_EQ(backs, 1);
    ASSERT_NE(v.subjectLine(), nullptr);
    EXPECT_EQ(v.subjectLine()->text(), "Navigation");
    // No site configured, or one only an example can have: no link that
    // could never open, no hero picture asked for.
    EXPECT_EQ(v.webLink(), nullptr);
    EXPECT_FALSE(v.heroUrl());
    // Set before the next view is built, because the link and hero address are checked right after
    // construction. The .example ending is reserved for documentation, so it is treated like no
    // site at all.
    qputenv("BREVANTO_TOPICS_SITE", "https://www.brevanto.example");
    {
        TopicDetailView example("wind", {}, {});
        EXPECT_EQ(example.webLink(), nullptr);
        EXPECT_FALSE(example.heroUrl());
    }
    qputenv("BREVANTO_TOPICS_SITE", "https://learn.brevanto.net");
    TopicDetailView site("wind", {}, {});
    ASSERT_NE(site.webLink(), nullptr);
    site.webLink()->click();
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(opened_[0].scheme(), "https");
    EXPECT_TRUE(opened_[0].path() == "/themen/wind/") << opened_[0].toString().toStdString();
    ASSERT_TRUE(site.heroUrl());
    EXPECT_TRUE(site.heroUrl()->toString().endsWith("/themen/img/wind-topic.webp"));
    // Environment variables belong to the whole process, so this one is taken back; later tests
    // would otherwise find a site configured.
    qunsetenv("BREVANTO_TOPICS_SITE");

    // No known subject: no chip line in the header, no practice button.
    TopicDetailView odd("odd", {}, {});
    EXPECT_EQ(odd.practiceButton(), nullptr);
    EXPECT_EQ(odd.subjectLine(), nullptr);
    EXPECT_NE(odd.optionRows().size(), 0u);
}

TEST_F(TopicDetailTest, MissingSlugShowsTheMessageUnderTheHeader) {
    install({Article{"wind"}});
    int backs = 0;
    TopicDetailView v("gibt-es-nicht", [&] { ++backs; }, {});
    EXPECT_EQ(v.topic(), nullptr);
    ASSERT_NE(v.missingMessage(), nullptr);
    // Without a topic there is no scroll area and no subject line, so code using these accessors
    // must expect null; the back button is there all the same.
    EXPECT_EQ(v.scrollArea(), nullptr);
    EXPECT_EQ(v.subjectLine(), nullptr);
    v.backButton()->click();
    EXPECT_EQ(backs, 1);
}

TEST_F(TopicDetailTest, HeroFallsBackToTheThumbnailUntilAPictureArrives) {
    install({Article{"wind"}});
    TopicDetailView v("wind", {}, {});
    EXPECT_FALSE(v.heroLoaded());
    // Downloads are off in this fixture, so the picture is handed in directly; until then the hero
    // counts as not loaded.
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(Qt::red);
    v.setHeroImage(img);
    EXPECT_TRUE(v.heroLoaded());
}

}  // namespace
