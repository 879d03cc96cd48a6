// How the play and result screens move, at each motion level, and where
// their parts sit on a large window.
#include <QScrollArea>
#include <QScrollBar>
#include <QVariantAnimation>

#include "app/design/ReduceMotion.h"
#include "app/round/ExplanationPanel.h"
#include "app/round/MascotBubble.h"
#include "app/round/PlayView.h"
#include "app/round/PlayViewModel.h"
#include "app/round/QuestionCard.h"
#include "app/round/ResultView.h"
#include "app/round/RoundHud.h"
#include "app/round/RoundMotion.h"
#include "app/scenes/ParallaxDrifter.h"
#include "RoundFixture.h"
#include "core/design/BrandTokens.h"
#include "core/domain/Badge.h"

using namespace roundtest;
using domain::RoundStatus;

namespace {

struct Level {
    const char* motion;
    bool reduce;
};

class RoundMotionTest : public RoundFixture {
protected:
    void setLevel(Level l) {
        const std::string motion = l.motion;
        RoundEnvironment::setBackgroundMotionSource([motion] { return motion; });
        ReduceMotion::setOverride(l.reduce);
        // The drifting sky behind, as in the app (its figures show how opaque the card is).
        RoundEnvironment::setBackdropFactory([motion](QWidget* parent) -> QWidget* {
            auto* sky = new ParallaxDrifter(parent);
            sky->setBackgroundMotion(backgroundMotionFromText(motion));
            return sky;
        });
    }
    void TearDown() override {
        RoundEnvironment::setBackgroundMotionSource({});
        RoundEnvironment::setBackdropFactory({});
        ReduceMotion::setOverride(std::nullopt);
        RoundFixture::TearDown();
    }
    std::unique_ptr<PlayView> open(QSize size = QSize(1280, 840)) {
        auto v = std::make_unique<PlayView>(*core, results, domain::Subject::AIR_LAW, [] {}, [] {});
        v->viewModel().setManualTicks(true);
        setPalomirTheme(v.get(), PalomirThemeColors::cirrus());
        v->resize(size);
        v->show();
        EXPECT_TRUE(eventually([&] { return v->viewModel().round().has_value(); }));
        QCoreApplication::processEvents();
        return v;
    }
    static void answerRight(PlayView& v) {
        auto& vm = v.viewModel();
        vm.answer(vm.round()->currentQuestion()->correctIndex());
        QCoreApplication::processEvents();
    }
    static QRect in(const QWidget& root, const QWidget* w) { return QRect(w->mapTo(&root, QPoint(0, 0)), w->size()); }
};

}  // namespace

// The next question's card moves in from the trailing edge while the old one
// leaves to the leading edge (0.38 s); reduced motion only fades (0.12 s);
// motion "off" swaps at once. The answered card's explanation panel leaves
// with its card, the same way, and nothing is left under the new card.
TEST_F(RoundMotionTest, QuestionCardSwapFollowsTheMotionLevel) {
    struct Case {
        Level level;
        CardSlot::Swap swap;
        double seconds;
    };
    for (const Case c : {Case{{"lively", false}, CardSlot::Swap::slideFade, 0.38},
                         Case{{"calm", true}, CardSlot::Swap::fade, 0.12},
                         Case{{"off", false}, CardSlot::Swap::instant, 0}}) {
        setLevel(c.level);
        auto v = open();
        answerRight(*v);
        double now = 100;
        v->cardSlot()->setClock([&now] { return now; });
        QuestionCard* oldCard = v->card();
        QPointer<ExplanationPanel> oldPanel = v->explanationPanel();
        ASSERT_NE(oldPanel, nullptr);
        QWidget* old = v->cardSlot()->card();
        // The card and its panel are swapped as one, and the slot makes room
        // for the panel under the card.
        ASSERT_TRUE(old->isAncestorOf(oldCard));
        ASSERT_TRUE(old->isAncestorOf(oldPanel));
        EXPECT_TRUE(eventually([&] { return v->cardSlot()->height() > oldPanel->geometry().bottom(); }));
        v->viewModel().next();
        EXPECT_EQ(v->explanationPanel(), nullptr);
        QWidget* card = v->cardSlot()->card();
        ASSERT_NE(card, old) << c.level.motion;
        ASSERT_TRUE(card->isAncestorOf(v->card()));
        if (c.swap == CardSlot::Swap::instant) {
            EXPECT_FALSE(v->cardSlot()->transitioning());
            EXPECT_EQ(v->cardSlot()->leaving(), nullptr);
            EXPECT_TRUE(oldPanel.isNull());
            EXPECT_EQ(card->x(), 0);
            continue;
        }
        ASSERT_TRUE(v->cardSlot()->transitioning()) << c.level.motion;
        ASSERT_EQ(v->cardSlot()->leaving(), old);
        ASSERT_FALSE(oldPanel.isNull()) << "the panel went before its card";
        EXPECT_TRUE(oldPanel->isVisibleTo(old));
        EXPECT_FALSE(oldPanel->isEnabled());  // its buttons are gone with it
        EXPECT_FALSE(old->isEnabled());       // and the card's keys
        // The slot keeps the room of the leaving card and panel.
        EXPECT_TRUE(eventually([&] { return v->cardSlot()->height() > oldPanel->geometry().bottom(); }));
        now += c.seconds / 2;
        v->cardSlot()->frame();
        const double k = v->cardSlot()->progress();
        EXPECT_GT(k, 0.5);  // ease-out: past half-way at half time
        EXPECT_LT(k, 1.0);
        const int w = v->cardSlot()->width();
        if (c.swap == CardSlot::Swap::slideFade) {
            EXPECT_NEAR(card->x(), (1 - k) * w, 1);
            EXPECT_NEAR(old->x(), -k * w, 1);
            QCoreApplication::processEvents();
            v->repaint();
            shot(*v, "round-mid-transition");
            setPalomirTheme(v.get(), palomir::trainer::design::BrandTokens::Themes::byId("nocturne"));
            v->repaint();
            shot(*v, "round-mid-transition-dark");
            setPalomirTheme(v.get(), PalomirThemeColors::cirrus());
        } else {
            EXPECT_EQ(card->x(), 0);
            EXPECT_EQ(old->x(), 0);
        }
        auto* fx = qobject_cast<QGraphicsOpacityEffect*>(card->graphicsEffect());
        ASSERT_NE(fx, nullptr);
        EXPECT_NEAR(fx->opacity(), k, 1e-6);
        auto* outFx = qobject_cast<QGraphicsOpacityEffect*>(old->graphicsEffect());
        ASSERT_NE(outFx, nullptr);
        EXPECT_NEAR(outFx->opacity(), 1 - k, 1e-6);
        QPointer<QWidget> gone = old;
        now += c.seconds;
        v->cardSlot()->frame();
        EXPECT_FALSE(v->cardSlot()->transitioning());
        EXPECT_TRUE(gone.isNull());
        EXPECT_TRUE(oldPanel.isNull());
        EXPECT_EQ(card->x(), 0);
        EXPECT_EQ(card->graphicsEffect(), nullptr);
    }
}

// After an answer in a learn round the feedback comes into view 80 ms later:
// on an ease-out over 0.3 s, or in one step with reduced motion or motion off.
TEST_F(RoundMotionTest, FeedbackScrollAnimatesOnlyWithFullMotion) {
    for (const Level l : {Level{"lively", false}, Level{"lively", true}, Level{"off", false}}) {
        setLevel(l);
        auto v = open(QSize(1024, 520));
        QScrollBar* bar = v->scrollArea()->verticalScrollBar();
        answerRight(*v);
        ASSERT_TRUE(eventually([&] { return bar->maximum() > 0; })) << "content must overflow";
        bool ran = false;
        ASSERT_TRUE(eventually([&] {
            ran |= v->feedbackScroll()->state() == QAbstractAnimation::Running;
            return bar->value() == bar->maximum() && v->feedbackScroll()->state() != QAbstractAnimation::Running;
        })) << l.motion << l.reduce;
        EXPECT_EQ(ran, !l.reduce && std::string(l.motion) != "off") << l.motion << l.reduce;
        const QWidget* end = v->findChild<QWidget*>("feedback-end");
        const int bottom = end->mapTo(v->scrollArea()->viewport(), QPoint(0, end->height())).y();
        EXPECT_EQ(bottom, v->scrollArea()->viewport()->height());
        // The next question starts at the top again.
        v->viewModel().next();
        EXPECT_EQ(bar->value(), 0);
    }
}

// The mascot's row keeps its room in a learn round; the bubble plays its exit
// and goes, the row stays.
TEST_F(RoundMotionTest, MascotRowOutlivesTheBubblesExit) {
    for (const Level l : {Level{"lively", false}, Level{"off", false}}) {
        setLevel(l);
        auto v = open();
        auto& vm = v->viewModel();
        for (int i = 0; i < 300; ++i) vm.tick();  // learn timeout: "mascot.timeUp"
        ASSERT_EQ(vm.round()->status, RoundStatus::ANSWERED);
        ASSERT_TRUE(vm.round()->mascotMessage);
        QWidget* row = v->mascot()->parentWidget();
        EXPECT_TRUE(row->isVisible());
        EXPECT_TRUE(v->mascot()->isVisible());
        vm.next();
        ASSERT_FALSE(vm.round()->mascotMessage);
        EXPECT_TRUE(row->isVisible()) << "the row gave up its room";
        if (std::string(l.motion) == "off") {
            EXPECT_FALSE(v->mascot()->isVisible());
            continue;
        }
        EXPECT_TRUE(v->mascot()->isVisible()) << "the bubble went without its exit";
        EXPECT_TRUE(eventually([&] { return !v->mascot()->isVisible(); }));
        EXPECT_TRUE(row->isVisible());
    }
}

// The bubble comes in scaling from 0.94 × 0.7 about its centre while it
// fades in (the row's transition inside the bubble's own), on the spring of
// 0.25 s; motion "off" and reduced motion show it whole at once.
TEST_F(RoundMotionTest, MascotBubbleEntersScaledAndFaded) {
    struct Case {
        Level level;
        bool animates;
    };
    for (const Case c : {Case{{"lively", false}, true}, Case{{"calm", false}, true}, Case{{"calm", true}, false},
                         Case{{"off", false}, false}}) {
        setLevel(c.level);
        auto v = open();
        MascotBubble* bubble = v->mascot();
        double now = 50;
        bubble->setClock([&now] { return now; });
        auto& vm = v->viewModel();
        for (int i = 0; i < 300; ++i) vm.tick();  // learn timeout: "mascot.timeUp"
        ASSERT_TRUE(vm.round()->mascotMessage);
        ASSERT_TRUE(bubble->isVisible());
        if (!c.animates) {
            EXPECT_EQ(bubble->shownScale(), 1.0) << c.level.motion << c.level.reduce;
            EXPECT_EQ(bubble->shownOpacity(), 1.0);
            continue;
        }
        EXPECT_NEAR(bubble->shownScale(), 0.94 * 0.7, 1e-6) << c.level.motion;
        EXPECT_NEAR(bubble->shownOpacity(), 0, 1e-6);
        // Drawn at the start of its spring: the capsule is that much narrower,
        // about the centre.
        now += 0.05;
        const qreal k = bubble->shownScale();
        EXPECT_GT(k, 0.94 * 0.7);
        EXPECT_LT(k, 1.0);
        QImage img(bubble->size(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        bubble->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
        int left = img.width(), right = -1;
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, img.height() / 2)) > 0) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        ASSERT_GE(right, left);
        const double drawn = right - left + 1, full = bubble->width() - 1;
        EXPECT_NEAR(drawn / full, k, 0.03);
        EXPECT_NEAR((left + right) / 2.0, bubble->width() / 2.0, 2);
        if (std::string(c.level.motion) == "lively") {
            v->repaint();
            shot(*v, "round-mascot-entering");
            setPalomirTheme(v.get(), palomir::trainer::design::BrandTokens::Themes::byId("nocturne"));
            v->repaint();
            shot(*v, "round-mascot-entering-dark");
        }
        now += 2;
        EXPECT_NEAR(bubble->shownScale(), 1.0, 1e-3);
        EXPECT_NEAR(bubble->shownOpacity(), 1.0, 1e-3);
    }
}

// The zoomed picture springs to its new scale and offset instead of jumping,
// except under reduced motion.
TEST_F(RoundMotionTest, ZoomSpringsToItsTarget) {
    for (const Level l : {Level{"lively", false}, Level{"lively", true}}) {
        setLevel(l);
        ZoomableImageView z(QUrl(), "x", {});
        double now = 10;
        z.setClock([&now] { return now; });
        z.resize(448, 448);
        z.setImage(QImage(400, 400, QImage::Format_RGB32));
        z.show();
        z.doubleClicked();
        EXPECT_EQ(z.scale(), 2.5);
        if (l.reduce) {
            EXPECT_EQ(z.shownScale(), 2.5);
            EXPECT_FALSE(z.settling());
            continue;
        }
        EXPECT_EQ(z.shownScale(), 1);
        now += 0.1;
        EXPECT_GT(z.shownScale(), 1.2);
        EXPECT_LT(z.shownScale(), 2.5);
        now += 1;
        EXPECT_NEAR(z.shownScale(), 2.5, 1e-3);
        // A drag past the bound follows the hand, then springs back to it.
        z.dragChanged(QPointF(400, 0));
        const double pulled = z.shownOffset().x();
        EXPECT_GT(pulled, 300);
        z.dragEnded();
        EXPECT_EQ(z.offset().x(), 300);
        EXPECT_EQ(z.shownOffset().x(), pulled);
        now += 0.1;
        EXPECT_LT(z.shownOffset().x(), pulled);
        EXPECT_GE(z.shownOffset().x(), 300 - 1e-6);  // critically damped: no overshoot
        now += 2;
        EXPECT_NEAR(z.shownOffset().x(), 300, 1e-3);
    }
}

// Exam rounds tell nothing before the result: no flight-time gain, no streak.
TEST_F(RoundMotionTest, ExamHudHidesFlightTimeAndStreak) {
    setLevel({"lively", false});
    for (const bool exam : {true, false}) {
        app->settingsRepository()->setExamMode(exam).get();
        auto v = open();
        answerRight(*v);
        ASSERT_GT(v->viewModel().round()->flightSecondsGained, 0);
        EXPECT_EQ(v->hud()->feedbackHidden(), exam);
        EXPECT_EQ(v->hud()->gain().has_value(), !exam);
        if (exam) shot(*v, "round-exam-answered-hud");
    }
}

// On a large window the card sits right under the HUD, and the card is
// opaque: nothing behind it shows through.
TEST_F(RoundMotionTest, CardSitsUnderTheHudAndIsOpaque) {
    setLevel({"lively", false});
    for (const QSize size : {QSize(1920, 1080), QSize(1280, 840), QSize(1024, 700)}) {
        auto v = open(size);
        // Under the HUD and the room kept for the mascot's notes.
        const QRect above = in(*v, v->mascot()->parentWidget());
        const QRect card = in(*v, v->card());
        EXPECT_LE(card.top() - above.bottom(), 40) << size.width();
        EXPECT_GE(card.top(), above.bottom()) << size.width();
        if (size.width() == 1920) shot(*v, "round-1920x1080");
    }
    auto v = open();
    QuestionCard* card = v->card();
    // Over black, any see-through fill comes out darker than the token.
    QImage img(card->size(), QImage::Format_ARGB32);
    img.fill(Qt::black);
    card->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    const QColor token = Color(palomirTheme(card).tokens.cardBg);
    const QColor px = img.pixelColor(card->width() - 4, card->height() / 2);
    EXPECT_NEAR(px.red(), token.red(), 1);
    EXPECT_NEAR(px.green(), token.green(), 1);
    EXPECT_NEAR(px.blue(), token.blue(), 1);
}

// The result screen draws the round's drifting backdrop, and a changed game
// state updates the daily goal in place: the reader's scroll position stays.
TEST_F(RoundMotionTest, ResultScreenKeepsItsContentWhenTheGameStateChanges) {
    int backdrops = 0;
    RoundEnvironment::setBackdropFactory([&backdrops](QWidget* parent) -> QWidget* {
        ++backdrops;
        auto* w = new ParallaxDrifter(parent);
        w->setBackgroundMotion(BackgroundMotion::lively);
        w->setObjectName("backdrop");
        return w;
    });
    auto r = std::make_shared<domain::RoundResult>();
    r->correct = 6;
    r->answered = 8;
    r->livesRemaining = 2;
    for (std::size_t i = 0; i < 7; ++i) r->newBadges.push_back(domain::Badge::ALL()[i]);
    results.setLast(r);
    app->gameStateRepository()->setDailyGoal(30).get();
    ResultView rv(*core, results, [] {}, [](auto) {});
    setPalomirTheme(&rv, PalomirThemeColors::cirrus());
    rv.resize(1024, 500);
    rv.show();
    ASSERT_TRUE(eventually([&] { return rv.gameState().has_value(); }));
    EXPECT_EQ(backdrops, 1);
    auto* backdrop = rv.findChild<QWidget*>("backdrop");
    ASSERT_NE(backdrop, nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(backdrop->geometry(), rv.rect());
    EXPECT_TRUE(rv.shownTexts().contains(roundText("result.dailyGoal") + ": 0/30 min"));

    QScrollArea* scroll = nullptr;
    for (auto* s : rv.findChildren<QScrollArea*>())
        if (s->objectName() != "NewBadgesList") scroll = s;
    ASSERT_NE(scroll, nullptr);
    ASSERT_GT(scroll->verticalScrollBar()->maximum(), 0);
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    const int at = scroll->verticalScrollBar()->value();
    const QWidget* stats = rv.findChild<QWidget*>("StatsCard");

    app->gameStateRepository()->update([](domain::GameState g) {
        g.todayXp = 40;
        return g;
    }).get();
    ASSERT_TRUE(eventually([&] { return rv.gameState() && rv.gameState()->todayXp == 40; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(rv.shownTexts().contains(QString::fromUtf8("\u2713 ") + roundText("result.dailyGoalDone")));
    EXPECT_FALSE(rv.shownTexts().contains(roundText("result.dailyGoal") + ": 0/30 min"));
    EXPECT_EQ(rv.findChild<QWidget*>("StatsCard"), stats) << "the screen was rebuilt";
    EXPECT_EQ(scroll->verticalScrollBar()->value(), at);
    shot(rv, "round-result-scrolled");
}

// Paragraphs of an explanation (a German and an English one) keep their
// blank line; single line breaks stay breaks.
TEST(ExplanationParagraphs, BlankLinesSplitParagraphs) {
    struct Case {
        const char* text;
        QStringList paragraphs;
    };
    for (const Case& c : {Case{"Deutsch.\n\nEnglish.", {"Deutsch.", "English."}},
                          Case{"Eins\nzwei\n \n\n drei  \n", {"Eins\nzwei", "drei"}},
                          Case{"Nur eine Zeile", {"Nur eine Zeile"}},
                          Case{"A\r\n\r\nB", {"A", "B"}}}) {
        EXPECT_EQ(ExplanationSheet::paragraphs(QString::fromUtf8(c.text)), c.paragraphs) << c.text;
    }
    ExplanationSheet sheet("  \nDeutsch: Zeile eins.\nZeile zwei.\n\nEnglish: line one.\n", {});
    setPalomirTheme(&sheet, PalomirThemeColors::cirrus());
    sheet.resize(560, 600);
    sheet.show();
    QCoreApplication::processEvents();
    const auto paras = sheet.paragraphWidgets();
    ASSERT_EQ(paras.size(), 2);
    const QFontMetrics fm(paras[0]->font());
    // Two lines in the first paragraph, one blank line between the two.
    EXPECT_GE(paras[0]->height(), 2 * fm.height());
    EXPECT_GE(paras[1]->y() - (paras[0]->y() + paras[0]->height()), fm.lineSpacing());
    shot(sheet, "round-explanation-sheet");
}

// The explanation sheet is one surface: the sky gradient reaches every edge
// of the dialog, with no frame, window colour or shade around the text.
TEST_F(RoundMotionTest, ExplanationSheetHasNoEdge) {
    QWidget host;
    setPalomirTheme(&host, PalomirThemeColors::cirrus());
    host.resize(900, 700);
    host.show();
    domain::Question q = pilotQuestion(1);
    std::string longText;
    for (int i = 0; i < 30; ++i) longText += "Absatz " + std::to_string(i) + ": Die Luftdichte nimmt mit der Höhe ab.\n\n";
    q = domain::Question(q.id(), q.subject(), q.correctIndex(), q.translations(), {"PPL_A"}, std::nullopt, 1, true,
                         longText);
    ExplanationPanel panel(q, 0, &host);
    panel.show();
    panel.openExplanation();
    ASSERT_NE(panel.sheet(), nullptr);
    QDialog* d = panel.sheet();
    d->resize(560, 600);
    QCoreApplication::processEvents();
    const QImage img = d->grab().toImage();
    const auto sky = PalomirThemeColors::cirrus().sky();
    ASSERT_FALSE(sky.isEmpty());
    // Along the left and right edges, top to bottom, the colour is the
    // gradient's: no darker band, border line or window grey.
    // (Below the scroll thumb, which sits at the top.)
    for (int y = 330; y < img.height() - 6; y += 23) {
        // x = 12 lies in the text's padding: the gradient alone.
        const QColor l = img.pixelColor(1, y), r = img.pixelColor(img.width() - 2, y), m = img.pixelColor(12, y);
        EXPECT_NEAR(l.lightness(), m.lightness(), 3) << y;
        EXPECT_NEAR(r.lightness(), m.lightness(), 3) << y;
    }
    d->grab().save(QStringLiteral(BREVANTO_BINARY_DIR "/shots/round-explanation-dialog.png"));
    d->close();
}
