#include <QApplication>
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include "DataHome.h"
#include "FakeCore.h"
#include "app/design/FocusRing.h"
#include "app/design/QVPressStyle.h"
#include "app/home/HomeCards.h"
#include "app/home/HomePager.h"
#include "app/home/MenuView.h"
#include "app/round/AnswerOptions.h"
#include "app/round/PlayView.h"
#include "app/round/RoundHud.h"
#include "app/round/PlayViewModel.h"
#include "app/round/ResultView.h"
#include "app/shell/MacApp.h"
#include "app/shell/MacContentView.h"
#include "app/shell/MacNavigator.h"
#include "app/shell/PalomirAppCoreFacade.h"
#include "tests/app/shell/OfflineArgs.h"
#include "tests/app/shell/RealWindow.h"

using namespace brevanto::app;
using brevanto::app::testing::DataHome;
using brevanto::app::testing::offlineArgs;
using brevanto::app::testing::spin;
using brevanto::app::testing::waitFor;

namespace {

const Qt::Key kAnswerKeys[4] = {Qt::Key_A, Qt::Key_B, Qt::Key_C, Qt::Key_D};

// The main window over the real core, driven by keys only.
class KeyboardWalk : public brevanto::app::testing::RealWindow {
protected:
    void SetUp() override { open(true); }

    // A key as a person presses it: to whatever has the focus.
    void press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget();
        QTest::keyClick(target ? target : window.get(), key, mods);
        QCoreApplication::processEvents();
    }
    template <class T>
    T* screen() const {
        return qobject_cast<T*>(content->currentScreen());
    }
    void shot(const char* name) {
        QDir().mkpath(QStringLiteral(BREVANTO_SOURCE_DIR "/build/shots"));
        window->grab().save(QStringLiteral(BREVANTO_SOURCE_DIR "/build/shots/") + name + ".png");
    }

    // Answers every question of the round on screen by its key and goes on with Return.
    void flyRoundByKeys() {
        ASSERT_TRUE(waitFor([&] { return screen<PlayView>() != nullptr; })) << "no round after the intro";
        PlayView* play = screen<PlayView>();
        ASSERT_TRUE(waitFor([&] { return play->viewModel().round().has_value(); }));
        for (int n = 0; n < 20 && screen<PlayView>() == play; ++n) {
            const auto& round = play->viewModel().round();
            ASSERT_TRUE(round && round->currentQuestion());
            press(kAnswerKeys[round->currentQuestion()->correctIndex()]);
            ASSERT_TRUE(waitFor([&] { return play->nextButton()->isVisibleTo(play); })) << "question " << n;
            press(Qt::Key_Return);
            waitFor([&] { return screen<PlayView>() != play || play->viewModel().round()->status !=
                                                                   palomir::trainer::domain::RoundStatus::ANSWERED; },
                    2000);
        }
        ASSERT_TRUE(waitFor([&] { return screen<ResultView>() != nullptr; })) << "no result screen";
    }
};

}  // namespace

// Home → round → result → another round → result → home, never a click.
TEST_F(KeyboardWalk, homeRoundResultAndBackByKeysOnly) {
    ASSERT_TRUE(waitFor([&] { return screen<MenuView>() != nullptr; }));
    MenuView* menu = screen<MenuView>();
    ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == menu->pager(); }));

    // Tab walks the controls with a ring; the pager stays on its page.
    press(Qt::Key_Right);
    ASSERT_EQ(menu->page(), 1);
    const auto shownSubject = menu->stageSubject();
    QWidget* previous = QApplication::focusWidget();
    for (int i = 0; i < 4; ++i) {
        press(Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        ASSERT_NE(now, nullptr);
        EXPECT_NE(now, previous);
        EXPECT_TRUE(menu->isAncestorOf(now)) << now->metaObject()->className();
        // What has the focus is in view.
        const QRect inViewport(now->mapTo(menu->scrollArea()->viewport(), QPoint(0, 0)), now->size());
        if (menu->scrollArea()->isAncestorOf(now)) {
            EXPECT_TRUE(menu->scrollArea()->viewport()->rect().contains(inViewport)) << i;
        }
        previous = now;
    }
    EXPECT_EQ(menu->page(), 1);
    shot("keys-home-focus");
    for (int i = 0; i < 4; ++i) press(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), menu->pager());
    EXPECT_EQ(menu->page(), 1);

    // Return starts the subject shown: its intro, then the round.
    press(Qt::Key_Return);
    ASSERT_EQ(nav.path().size(), 1u);
    EXPECT_EQ(nav.path().front(), Route::cinematic(std::string(palomir::trainer::domain::storageId(shownSubject))));
    flyRoundByKeys();

    // The result screen: the round on is the default, Tab reaches both buttons.
    ResultView* result = screen<ResultView>();
    waitFor([&] { return QApplication::focusWidget() == result->replayButton(); });
    ASSERT_EQ(QApplication::focusWidget(), result->replayButton())
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none") << " "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "");
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), result->menuButton());
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), result->replayButton());
    shot("keys-result-default");
    press(Qt::Key_Return);  // keep flying: the same subject again
    ASSERT_FALSE(nav.path().empty());
    flyRoundByKeys();

    result = screen<ResultView>();
    ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == result->replayButton(); }));
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), result->menuButton());
    shot("keys-result-menu-focus");
    press(Qt::Key_Return);  // the focused button, not the default
    ASSERT_TRUE(waitFor([&] { return screen<MenuView>() != nullptr; }));
    EXPECT_TRUE(nav.path().empty());
    EXPECT_EQ(screen<MenuView>(), menu);
    // Back home the keyboard is on the pager again.
    EXPECT_TRUE(waitFor([&] { return QApplication::focusWidget() == menu->pager(); }));
}

// A round left with ✕ by the mouse: the home screen takes the focus back
// without a ring, as a click's focus has none; Tab brings the ring.
TEST_F(KeyboardWalk, leavingARoundByMouseShowsNoRingUntilTab) {
    FocusRing::install();  // as the application does at its start
    ASSERT_TRUE(waitFor([&] { return screen<MenuView>() != nullptr; }));
    MenuView* menu = screen<MenuView>();
    nav.push(Route::play(std::nullopt));
    ASSERT_TRUE(waitFor([&] { return screen<PlayView>() != nullptr; }));
    PlayView* play = screen<PlayView>();
    ASSERT_TRUE(waitFor([&] { return play->shown() == PlayView::Shown::round; }));
    QAbstractButton* quit = play->hud()->quitButton();
    ASSERT_TRUE(waitFor([&] { return quit->isVisible(); }));
    QTest::mouseClick(quit, Qt::LeftButton, Qt::NoModifier, quit->rect().center());
    ASSERT_TRUE(waitFor([&] { return screen<MenuView>() == menu; }));
    ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == menu->pager(); }));
    spin(50);
    StageCard* card = menu->categoryPager()->card(menu->page());
    ASSERT_NE(card, nullptr);
    EXPECT_FALSE(card->focusRing()) << "a ring after a click";
    EXPECT_EQ(FocusRing::target(), nullptr);
    const QImage plain = card->grab().toImage();

    // Tab: the next control shows the ring; back to the pager, its Start does.
    press(Qt::Key_Tab);
    auto* next = qobject_cast<QVButton*>(QApplication::focusWidget());
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(next->keyboardFocused() || FocusRing::target() == next) << next->metaObject()->className();
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), menu->pager());
    EXPECT_TRUE(card->focusRing());
    EXPECT_NE(card->grab().toImage(), plain) << "no ring drawn after Tab";
    // The card's Start carries the ring: a second one around the whole
    // pager showed at its rounded corners.
    EXPECT_EQ(FocusRing::target(), nullptr);
    shot("keys-home-ring-after-tab");
}
