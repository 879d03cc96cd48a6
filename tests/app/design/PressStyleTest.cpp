/*
 * Checks the press and hover animations of QVButton and the target values of QVPressStyle behind
 * them. The fixture's buttons read the time from its now field, so a test sends an event, adds
 * seconds to now and reads the current scale, opacity or brightness. Tests that depend on reduced
 * motion must set the override before pressing, and TearDown removes it.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "app/design/QVPressStyle.h"
#include "app/design/ReduceMotion.h"

using namespace brevanto::app;

namespace {

class PressStyle : public ::testing::Test {
protected:
    void TearDown() override { ReduceMotion::setOverride(std::nullopt); }

    // A button on a hand-stepped clock.
    std::unique_ptr<QVButton> button() {
        auto b = std::make_unique<QVButton>(nullptr, 0.97);
        b->setText("Go");
        b->resize(120, 44);
        // The clock reads the fixture's field through this, so a button must not outlive its test.
        b->setMotionClock([this] { return now; });
        return b;
    }
    double now = 100;
};

TEST_F(PressStyle, PressShrinksAndDimsThenReturns) {
    ReduceMotion::setOverride(false);
    auto b = button();
    EXPECT_DOUBLE_EQ(b->currentScale(), 1.0);
    QTest::mousePress(b.get(), Qt::LeftButton);
    now += 0.01;
    EXPECT_LT(b->currentScale(), 1.0);
    EXPECT_GT(b->currentScale(), 0.97);  // on its way
    now += 1;
    EXPECT_NEAR(b->currentScale(), 0.97, 1e-4);
    EXPECT_NEAR(b->currentOpacity(), 0.86, 1e-4);
    QTest::mouseRelease(b.get(), Qt::LeftButton);
    now += 1;
    EXPECT_NEAR(b->currentScale(), 1.0, 1e-4);
    EXPECT_NEAR(b->currentOpacity(), 1.0, 1e-4);
}

TEST_F(PressStyle, ReduceMotionKeepsSizeButStillDims) {
    ReduceMotion::setOverride(true);
    auto b = button();
    QTest::mousePress(b.get(), Qt::LeftButton);
    for (double dt : {0.01, 0.05, 1.0}) {
        now += dt;
        // With reduced motion the size must not change even in between, hence the exact comparison
        // at every step.
        EXPECT_DOUBLE_EQ(b->currentScale(), 1.0);
    }
    EXPECT_NEAR(b->currentOpacity(), 0.86, 1e-4);
    QTest::mouseRelease(b.get(), Qt::LeftButton);
}

TEST_F(PressStyle, HoverBrightensOverAnEaseOutOfAnEighthSecond) {
    auto b = button();
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(b.get(), &enter);
    EXPECT_TRUE(b->hovering());
    // Half of the 0.12 seconds after which the value is final; a linear rise would give exactly
    // 0.0175 here.
    now += 0.06;
    EXPECT_GT(b->currentBrightness(), 0.0175);  // ease-out: past half at half time
    EXPECT_LT(b->currentBrightness(), 0.035);
    now += 0.06;
    EXPECT_DOUBLE_EQ(b->currentBrightness(), 0.035);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(b.get(), &leave);
    now += 0.2;
    EXPECT_DOUBLE_EQ(b->currentBrightness(), 0.0);
}

TEST_F(PressStyle, TargetsOfTheStyle) {
    QVPressStyle s(0.97);
    s.reduceMotion = false;
    EXPECT_DOUBLE_EQ(s.labelScale(true), 0.97);
    EXPECT_DOUBLE_EQ(s.labelScale(false), 1.0);
    s.reduceMotion = true;
    EXPECT_DOUBLE_EQ(s.labelScale(true), 1.0);
    EXPECT_DOUBLE_EQ(QVPressStyle::labelOpacity(true), 0.86);
    EXPECT_DOUBLE_EQ(QVPressStyle::hoverBrightness(true), 0.035);
}

TEST_F(PressStyle, HidingFinishesTheAnimation) {
    ReduceMotion::setOverride(false);
    auto b = button();
    // Lets show() run, so that hide() has an effect, without a window appearing.
    b->setAttribute(Qt::WA_DontShowOnScreen);
    b->show();
    QTest::mousePress(b.get(), Qt::LeftButton);
    EXPECT_TRUE(b->animating());
    b->hide();
    EXPECT_FALSE(b->animating());
    // The clock hasn't moved since the press, so the full 0.97 can only come from hiding, which
    // jumps to the target.
    EXPECT_DOUBLE_EQ(b->currentScale(), 0.97);
}

}  // namespace
