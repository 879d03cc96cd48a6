/*
 * Checks that a plain Qt window shows at the requested size.
 */
#include <QMainWindow>
#include <gtest/gtest.h>

TEST(WindowSmoke, opensOffscreen) {
    QMainWindow w;
    w.setWindowTitle("Brevanto");
    w.resize(1280, 840);
    w.show();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.size(), QSize(1280, 840));
}
