/*
 * Checks small pieces of the shell without starting the real core: sheet sizes and modality, the
 * back button's visibility flag, the pager arrows, SQLite's extension entry points and two error
 * dialogs. Each test builds its own widgets, so there is no fixture and no state passed between
 * them. The dialog tests turn a failure into a message box, check its text in both languages, and
 * save a picture of the box under build/shots for a look by eye.
 */
#include <QAbstractButton>
#include <QDir>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include "app/shell/MacStandIns.h"
#include "app/shell/StartupErrorDialog.h"
#include "app/shell/DatabaseCheck.h"
#include "core/db/SqlError.h"

using namespace brevanto::app;

TEST(MacSheetFrame, idealAtLeast640By760) {
    struct Case {
        int w, h;
        QSize min, ideal;
    };
    // The minimum is the size asked for; the ideal raises each side to at least 640 by 760. So 480
    // by 420 gets an ideal of 640 by 760, while 800 by 900 is already larger and stays as it is.
    for (Case c : {Case{480, 420, {480, 420}, {640, 760}}, Case{800, 900, {800, 900}, {800, 900}},
                   Case{560, 600, {560, 600}, {640, 760}}}) {
        MacSheetFrame f = macSheetFrame(c.w, c.h);
        EXPECT_EQ(f.minimum, c.min);
        EXPECT_EQ(f.ideal, c.ideal);
    }
}

TEST(MacSheet, isWindowModalOverTheWindow) {
    QMainWindow window;
    window.show();
    // No size is passed, so the sheet has to supply its own: a minimum of 560 by 600 and an
    // opening size of 640 by 760, the same pair as the third frame case above.
    QDialog* sheet = fullScreenCover(&window, new QLabel("picture"));
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->parentWidget(), &window);
    EXPECT_EQ(sheet->minimumSize(), QSize(560, 600));
    EXPECT_EQ(sheet->size(), QSize(640, 760));
    sheet->close();
}

TEST(QvBackVisible, defaultTrueAndRootsHideTheirButton) {
    QWidget root;
    setQvBackVisible(&root, false);
    // The button sits one widget below the root that holds the flag, so hiding it works only if
    // the flag is looked up through the ancestors. Both roots are shown before the checks, because
    // a child of an unshown widget reports itself invisible anyway.
    auto* rootBack = new QPushButton("Back", new QWidget(&root));
    qvBackButton(rootBack);
    QWidget pushed;
    auto* pushedBack = new QPushButton("Back", &pushed);
    qvBackButton(pushedBack);
    root.show();
    pushed.show();
    EXPECT_FALSE(rootBack->isVisible());
    EXPECT_TRUE(pushedBack->isVisible());
    EXPECT_TRUE(qvBackVisible(&pushed));
    EXPECT_EQ(horizontalSizeClass(), UserInterfaceSizeClass::regular);
}

TEST(MacPagerControls, arrowsByPosition) {
    struct Case {
        int current, count;
        qreal prev, next;
    };
    const std::vector<Case> cases = {{0, 1, 0, 0}, {0, 3, 0, 0.45}, {2, 3, 0.45, 0}, {1, 3, 0.45, 0.45}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.current << "/" << c.count);
        QWidget pager;
        pager.resize(600, 300);
        std::vector<int> asked;
        MacPagerControls controls(&pager, [&](int page) { asked.push_back(page); });
        controls.setPage(c.current, c.count);
        pager.show();
        EXPECT_DOUBLE_EQ(controls.targetOpacity(-1), c.prev);
        EXPECT_DOUBLE_EQ(controls.targetOpacity(+1), c.next);
        EXPECT_EQ(controls.previousButton()->isEnabled(), c.prev > 0);
        EXPECT_EQ(controls.nextButton()->isEnabled(), c.next > 0);
        EXPECT_EQ(controls.previousButton()->accessibleName(), "‹");
        // The callback only records, so the page stays put between the clicks: with page 1 of 3
        // the list is 2, then 0. A disabled arrow is clicked too and must add nothing, as with 0
        // of 1, where the list stays empty.
        QTest::mouseClick(controls.nextButton(), Qt::LeftButton, {}, QPoint(34, 20));
        QTest::mouseClick(controls.previousButton(), Qt::LeftButton, {}, QPoint(34, 20));
        std::vector<int> expected;
        if (c.next > 0) expected.push_back(c.current + 1);
        if (c.prev > 0) expected.push_back(c.current - 1);
        EXPECT_EQ(asked, expected);
        // The next arrow sits at the trailing edge.
        EXPECT_EQ(controls.nextButton()->geometry().right(), pager.width() - 1);
    }
}

// Arrows centred on the view would sit on content that starts at its left
// edge; with the content's top given they move into the free band above it.
TEST(MacPagerControls, arrowsKeepClearOfTheContent) {
    QWidget pager;
    pager.resize(600, 320);
    MacPagerControls controls(&pager, [](int) {});
    controls.setPage(1, 3);
    pager.show();
    // QRect puts bottom at top + height - 1, so the centre of an evenly high button in the middle
    // of 320 pixels rounds down to 159.
    EXPECT_EQ(controls.previousButton()->geometry().center().y(), 320 / 2 - 1);
    controls.setContentTop([] { return 120; });
    EXPECT_LE(controls.previousButton()->geometry().bottom(), 120);
    EXPECT_LE(controls.nextButton()->geometry().bottom(), 120);
    // Too little room above the content: back to the middle.
    controls.setContentTop([] { return 30; });
    EXPECT_EQ(controls.previousButton()->geometry().center().y(), 320 / 2 - 1);
}

TEST(SqliteExtensions, bothEntryPointsRefuse) {
    // Starts as a non-null junk pointer, so the null check below proves that the call itself
    // cleared it. The second call gives no place for a message, which must be tolerated as well.
    char* err = reinterpret_cast<char*>(0x1);
    EXPECT_EQ(sqlite3_load_extension(nullptr, "libevil.so", nullptr, &err), SQLITE_ERROR);
    EXPECT_EQ(err, nullptr);
    EXPECT_EQ(sqlite3_load_extension(nullptr, "libevil.so", nullptr, nullptr), SQLITE_ERROR);
    EXPECT_EQ(sqlite3_enable_load_extension(nullptr, 1), SQLITE_ERROR);
}

TEST(DatabaseCheck, warningNamesTheFileAndTheProblem) {
    for (const char* lang : {"EN", "DE"}) {
        std::unique_ptr<QMessageBox> box(
            makeDatabaseDamagedDialog("/data/palomir.db", "database disk image is malformed", lang));
        EXPECT_EQ(box->icon(), QMessageBox::Warning);
        EXPECT_FALSE(box->text().isEmpty());
        EXPECT_TRUE(box->informativeText().contains("/data/palomir.db"));
        EXPECT_TRUE(box->informativeText().contains("database disk image is malformed"));
        box->show();
        QDir().mkpath(QStringLiteral(BREVANTO_SOURCE_DIR "/build/shots"));
        box->grab().save(QStringLiteral(BREVANTO_SOURCE_DIR "/build/shots/shell-database-damaged-") + lang + ".png");
        box->close();
    }
}

TEST(StartupError, namesTheFileAndTheError) {
    using palomir::trainer::db::DatabaseOpenError;
    // This exception carries its own path, which must win over the fallback given as second
    // argument. The plain runtime_error further down has none, so there the fallback is reported.
    StartupError fromDb = describeStartupError(
        std::make_exception_ptr(DatabaseOpenError("/data/palomir.db", "file is not a database", 26)), "/fallback.db");
    EXPECT_EQ(fromDb.file, "/data/palomir.db");
    EXPECT_EQ(fromDb.error, "file is not a database");
    StartupError other =
        describeStartupError(std::make_exception_ptr(std::runtime_error("schema version 3 is newer")), "/x/palomir.db");
    EXPECT_EQ(other.file, "/x/palomir.db");
    EXPECT_EQ(other.error, "schema version 3 is newer");
    EXPECT_FALSE(other.database);
    EXPECT_TRUE(fromDb.database);
    // A failure that is not the database's is not put to the student as one.
    for (const char* tag : {"en_GB", "de_DE"}) {
        std::unique_ptr<QMessageBox> box(makeStartupErrorDialog(other, tag));
        // Leaving off the first letter lets the check catch Datenbank as well as a compound that
        // has it in lower case.
        EXPECT_FALSE(box->text().contains("atenbank")) << box->text().toStdString();
        EXPECT_FALSE(box->text().contains("database")) << box->text().toStdString();
        EXPECT_TRUE(box->informativeText().contains("schema version 3 is newer"));
    }

    for (const char* tag : {"en_GB", "de_DE"}) {
        std::unique_ptr<QMessageBox> box(makeStartupErrorDialog(fromDb, tag));
        EXPECT_TRUE(box->informativeText().contains("/data/palomir.db"));
        EXPECT_TRUE(box->informativeText().contains("file is not a database"));
        EXPECT_EQ(box->icon(), QMessageBox::Critical);
        box->show();
        QDir().mkpath(QStringLiteral(BREVANTO_SOURCE_DIR "/build/shots"));
        box->grab().save(QStringLiteral(BREVANTO_SOURCE_DIR "/build/shots/shell-startup-error-") + tag + ".png");
        box->close();
    }
}
