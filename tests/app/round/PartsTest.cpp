// Rules of the round screens' parts, case tables.
#include <QApplication>

#include <gtest/gtest.h>

#include "app/round/AnswerOptions.h"
#include "app/round/CockpitClock.h"
#include "app/round/LanguageFlagRow.h"
#include "app/round/PlayView.h"
#include "app/round/QuestionCard.h"
#include "app/round/RadioView.h"
#include "app/round/ResultView.h"
#include "app/round/RoundEnvironment.h"
#include "app/round/RoundHud.h"

using namespace brevanto::app;
using namespace palomir::trainer;

// The fraction is clamped to 0..1, so -1 of 30 gives 0 and 40 of 30 gives 1, and a total of 0
// counts as full instead of being divided by. The colour borders belong to the lower band: exactly
// 0.5 is already warning and exactly 0.2 is already wrong, while 6.1 / 30 = 0.203 is still
// warning.
TEST(TimerBarTest, FractionAndColour) {
    struct Case { float left, total; double fraction; TimerBar::Fill fill; };
    const Case cases[] = {
        {15, 30, 0.5, TimerBar::Fill::warning}, {6, 30, 0.2, TimerBar::Fill::wrong},
        {6.1f, 30, 6.1f / 30.0, TimerBar::Fill::warning}, {0.1f, 0, 1, TimerBar::Fill::correct},
        {-1, 30, 0, TimerBar::Fill::wrong}, {40, 30, 1, TimerBar::Fill::correct},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(TimerBar::fraction(c.left, c.total), c.fraction, 1e-6) << c.left << "/" << c.total;
        EXPECT_EQ(TimerBar::fillFor(TimerBar::fraction(c.left, c.total)), c.fill) << c.left << "/" << c.total;
    }
}

// The countdown rounds up, so 29.95 reads 30 s and 0.01 still reads 1 s; below zero it stays at 0
// s. The study reading adds the time spent on the open question and drops the rest of the minute:
// 125 + (30 - 20.5) = 134.5 s gives 2 min. From an hour on it changes form, 3900 s being 1:05 h.
TEST(CockpitClockTest, Readings) {
    struct Case { const char* mode; std::int64_t study; float left, total; bool active; const char* value; };
    const Case cases[] = {
        {"countdown", 0, 29.95f, 30, true, "30 s"}, {"countdown", 0, 0.01f, 30, true, "1 s"},
        {"countdown", 0, -2, 30, true, "0 s"},      {"today", 125, 20.5f, 30, true, "2 min"},
        {"today", 3900, 3, 30, false, "1:05 h"},    {"", 0, 40, 30, true, "0 min"},
    };
    for (const auto& c : cases) {
        CockpitClock clock(c.mode, c.study, c.left, c.total, c.active, {});
        EXPECT_EQ(clock.valueText().toStdString(), c.value) << c.mode << " " << c.left;
    }
    // More time left than the total would make -10 s elapsed; the result is held at 0 so that
    // study time cannot shrink.
    EXPECT_EQ(CockpitClock::elapsedSeconds(40, 30, true), 0);
}

// The order of the input must not show in the row: both lists go in shuffled and come out as DE,
// EN, then the third language.
TEST(LanguageFlagRowTest, Order) {
    using V = std::vector<std::string>;
    EXPECT_EQ(LanguageFlagRow::ordered({"RO", "EN", "DE"}), (V{"DE", "EN", "RO"}));
    EXPECT_EQ(LanguageFlagRow::ordered({"EN", "ES", "DE"}), (V{"DE", "EN", "ES"}));
    // ES gets the globe sign and not a national flag.
    EXPECT_EQ(flagFor("ES"), QString::fromUtf8("\U0001F310"));
    EXPECT_EQ(flagFor("IC"), QString::fromUtf8("\U0001F1EE\U0001F1F8"));
}

// The wanted language wins if the question has it. Otherwise the question falls back to one it
// does have, EN before NL in the second case, and with no languages at all the answer is DE.
TEST(PlayViewTest, QuestionLanguage) {
    using V = std::vector<std::string>;
    EXPECT_EQ(PlayView::questionLanguage(V{"DE"}, "FR"), "DE");
    EXPECT_EQ(PlayView::questionLanguage(V{"NL", "EN"}, "DE"), "EN");
    EXPECT_EQ(PlayView::questionLanguage(V{"NL", "EN"}, "NL"), "NL");
    EXPECT_EQ(PlayView::questionLanguage(V{}, "FR"), "DE");
}

TEST(OptionButtonTest, States) {
    using S = OptionButton::State;
    // The constructor call below fixes the right answer at index 1, so a pick of 2 is a wrong one.
    // The reveal flag has no effect until the question is answered, and an answered question
    // without a pick and without reveal leaves its options open.
    struct Case { int index; std::optional<int> picked; bool answered, reveal, eliminated; S state; };
    const Case cases[] = {
        {1, std::nullopt, false, true, false, S::open},          {1, 1, true, true, false, S::revealedCorrect},
        {2, 2, true, true, false, S::revealedWrongPick},         {3, 2, true, true, false, S::revealedOther},
        {2, 2, true, false, false, S::pickedExam},               {1, std::nullopt, true, false, false, S::open},
        {0, std::nullopt, false, true, true, S::eliminated},
    };
    for (const auto& c : cases) {
        OptionButton b(c.index, "x", c.picked, 1, c.answered, c.reveal, c.eliminated, {});
        EXPECT_EQ(b.state(), c.state) << c.index;
        // An option can look open and still be disabled: after an unrevealed timeout its state is
        // open, but the answered question takes no more clicks.
        EXPECT_EQ(b.isEnabled(), !c.answered && !c.eliminated);
    }
}

TEST(QuestionCardTest, FewerOptionsPlainTextAndPictureAddress) {
    domain::Translations t;
    t.put("DE", domain::QuestionText{"<i>nur</i> zwei", {"eins", "zwei"}});
    domain::Question q("q1", domain::Subject::AIR_LAW, 0, t, {"PPL_A"}, std::string("wx/map 1.png"));
    RoundEnvironment::setBuiltInBackendUrlForTesting(std::string("https://img.example.org"));
    // The stub answers at once with a null image, so the card is built without touching the
    // network.
    QuestionImageLoader::setFetcherForTesting([](const QUrl&, QObject*, QuestionImageLoader::Done d) { d(QImage()); });
    int answered = -1;
    QuestionCard card(q, "DE", std::nullopt, false, true, {}, false, [&](int i) { answered = i; });
    // The number of buttons follows the translation's option list, here two, and is not fixed at
    // four.
    ASSERT_EQ(card.options().size(), 2u);
    EXPECT_EQ(card.questionText(), "<i>nur</i> zwei");  // shown as typed, never as markup
    card.options()[1]->click();
    EXPECT_EQ(answered, 1);
    ASSERT_TRUE(questionPictureUrl(q));
    // The space is percent-encoded, while the slash in the reference stays a path separator.
    EXPECT_EQ(questionPictureUrl(q)->toString(QUrl::FullyEncoded).toStdString(),
              "https://img.example.org/storage/v1/object/public/question-images/wx/map%201.png");
    // A reference that climbs out of the picture folder gives no address, and neither does a blank
    // one.
    EXPECT_FALSE(questionPictureUrl(q.withImageRef(std::string("../secret"))));
    EXPECT_FALSE(questionPictureUrl(q.withImageRef(std::string("  "))));
    RoundEnvironment::setBuiltInBackendUrlForTesting(std::string("http://plain.example.org"));
    EXPECT_FALSE(questionPictureUrl(q));  // never over plain http
    // Both overrides are static and outlive this test, so they are put back for the tests that run
    // after it.
    RoundEnvironment::setBuiltInBackendUrlForTesting(std::nullopt);
    QuestionImageLoader::setFetcherForTesting({});
}

TEST(ZoomTest, BoundsAndRubberBand) {
    ZoomableImageView z(QUrl(), "x", {});
    z.resize(448, 448);  // picture area 400 × 400
    z.setImage(QImage(400, 400, QImage::Format_RGB32));
    z.pinchChanged(7);
    // The pinch asked for 7 and is capped at 5.
    EXPECT_EQ(z.scale(), 5);
    z.pinchEnded();
    z.doubleClicked();
    EXPECT_EQ(z.scale(), 1);
    z.dragChanged(QPointF(100, 0));
    EXPECT_EQ(z.offset(), QPointF());  // no panning at scale 1
    z.pinchChanged(2);
    z.pinchEnded();
    z.dragChanged(QPointF(300, 0));
    // At scale 2 the 400 px picture is 800 px wide, so it may move (800 - 400) / 2 = 200 px. The
    // 100 px beyond that are damped to 55 / 1.625 = 33.8, giving about 233.8.
    EXPECT_NEAR(z.offset().x(), 200 + 100 * 0.55 / (100.0 / 160 + 1), 0.01);
    z.dragEnded();
    // Letting go drops the damped excess and leaves the offset on the bound.
    EXPECT_EQ(z.offset().x(), 200);
}

TEST(RadioViewTest, ShortNameAndShares) {
    // The short name is the part before the middle dot, trimmed; without a dot the whole text is
    // trimmed, tabs included.
    EXPECT_EQ(RadioView::kurzform(QString::fromUtf8("BZF I \u00B7 Sprechfunk")), "BZF I");
    EXPECT_EQ(RadioView::kurzform("\tAZF  "), "AZF");
    using A = domain::RadioAreas::Area;
    // Shares are relative to the largest area, not to the sum: 5 of 10 is 0.5. If the largest is
    // 0, the share is 0 and nothing is divided by it.
    EXPECT_EQ(RadioView::shares({A{"a", 10}, A{"b", 5}, A{"c", 0}}), (std::vector<double>{1, 0.5, 0}));
    EXPECT_EQ(RadioView::shares({A{"a", 0}}), (std::vector<double>{0}));
}

TEST(ResultViewTest, Figures) {
    domain::RoundResult r;
    r.correct = 2;
    r.answered = 3;
    r.livesRemaining = 0;
    // 2 * 100 / 3 is cut to 66, not rounded to 67.
    EXPECT_EQ(ResultView::accuracy(r), 66);
    EXPECT_STREQ(ResultView::titleKey(r), "result.gameOver");
    EXPECT_STREQ(ResultView::primaryKey(r), "result.retry");
    EXPECT_FALSE(ResultView::celebrate(r));
    r.answered = 0;
    EXPECT_EQ(ResultView::accuracy(r), 0);
    r.mode = domain::RoundMode::EXAM;
    // The lives are still 0 here, yet exam mode decides the title before the lives do.
    EXPECT_STREQ(ResultView::titleKey(r), "result.examScore");
    EXPECT_FALSE(ResultView::celebrate(r));  // absent verdict: not passed
    r.passed = true;
    EXPECT_TRUE(ResultView::celebrate(r));
}

TEST(BurstKeyTest, OnlyForACorrectLearnPick) {
    domain::Translations t;
    t.put("DE", domain::QuestionText{"q", {"a", "b", "c", "d"}});
    domain::RoundState r;
    r.questions.emplace_back("q", domain::Subject::AIR_LAW, 2, t);
    r.status = domain::RoundStatus::ANSWERED;
    r.pickedIndex = 2;
    r.correct = 1;
    // The pick matches the question's correct index 2. Passing true as the second argument
    // suppresses the burst even for this right pick, and a wrong or missing pick gives none
    // either.
    EXPECT_EQ(PlayView::burstKey(r, false), std::optional<QString>("0-1"));
    EXPECT_EQ(PlayView::burstKey(r, true), std::nullopt);
    r.pickedIndex = 1;
    EXPECT_EQ(PlayView::burstKey(r, false), std::nullopt);
    r.pickedIndex.reset();
    EXPECT_EQ(PlayView::burstKey(r, false), std::nullopt);
}
