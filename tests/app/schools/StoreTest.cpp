/*
 * Tests the school store against its built-in directory, a file of edge cases, a broken file, a
 * missing one and one in the user's data folder. Each test chooses the file, resets the shared
 * store, loads, and then reads through db, query or school. Loading finishes later than the call
 * that starts it, so results are read only after a wait. File choice and store are put back at the
 * end, because the next test uses the same store.
 */
#include <QSignalSpy>
#include <set>

#include "SchoolsFixture.h"
#include "app/platform/AppLog.h"

using namespace schoolstest;

// The built-in directory is made up: it says so, and nothing in it can pass
// for a real school or a register entry.
TEST(SchoolStore, BuiltInDirectoryIsAnHonestSample) {
    // Named outright, since a file in the data folder of whoever runs the test would otherwise be
    // read instead.
    FlightSchoolStore::setFileForTesting(FlightSchoolStore::builtInFile());
    FlightSchoolStore::shared().resetForTesting();
    ASSERT_TRUE(loadStore());
    const auto& db = FlightSchoolStore::shared().db();
    EXPECT_TRUE(db.sample);
    EXPECT_EQ(db.withContact, 0);
    EXPECT_GE(db.countries.size(), 15u);
    int placed = 0;
    std::set<std::string> ids;
    for (const auto& s : db.schools) {
        ids.insert(s.id);
        EXPECT_NE(s.name.find("Sample"), std::string::npos) << s.name;
        EXPECT_TRUE(s.kind.empty() && s.registration.empty() && s.directoryUrl.empty()) << s.id;
        EXPECT_TRUE(s.website.empty() && s.email.empty() && s.phone.empty() && s.address.empty()) << s.id;
        EXPECT_FALSE(s.city.empty() || s.countryCode.empty()) << s.id;
        // A bool adds 0 or 1, so this counts the schools that have a position.
        placed += s.hasCoordinates();
    }
    // The set drops duplicates, so equal sizes mean that no id occurs twice.
    EXPECT_EQ(ids.size(), db.schools.size());
    EXPECT_GT(placed, int(db.schools.size()) / 2);  // enough for the map to show something
    FlightSchoolStore::setFileForTesting(std::nullopt);
    FlightSchoolStore::shared().resetForTesting();
}

// Names that sort oddly or hardly fit, and records with little or nothing,
// live here rather than in the product's data.
TEST(SchoolStore, EdgeCaseFixtureLoads) {
    FlightSchoolStore::setFileForTesting(QStringLiteral(BREVANTO_SOURCE_DIR "/tests/app/schools/edge-directory.json"));
    FlightSchoolStore::shared().resetForTesting();
    ASSERT_TRUE(loadStore());
    const auto& store = FlightSchoolStore::shared();
    // Empty texts, false and no value filter nothing out, so every record has to come back, even
    // those with hardly any data.
    const auto all = store.query("", "", "", false, std::nullopt);
    ASSERT_EQ(all.size(), store.db().schools.size());
    int noPosition = 0, nothing = 0;
    for (const auto* s : all) {
        noPosition += !s->hasCoordinates();
        // Counts a record only if all four ways to reach the school are empty.
        nothing += s->website.empty() && s->email.empty() && s->phone.empty() && s->directoryUrl.empty();
    }
    EXPECT_GT(noPosition, 0);
    EXPECT_GT(nothing, 0);
    ASSERT_NE(store.school("edge-amp"), nullptr);
    EXPECT_EQ(store.school("edge-amp")->name, "A & B");
    FlightSchoolStore::setFileForTesting(std::nullopt);
    FlightSchoolStore::shared().resetForTesting();
}

TEST(SchoolStore, BrokenFileFailsLogsAndLoadsAgainLater) {
    std::vector<std::string> lines;
    setLogSink([&](const std::string& l) { lines.push_back(l); });
    {
        // Well-formed JSON that announces one school and lists none, which the store refuses like
        // an unreadable file.
        DirectoryFile file(R"({"generated":"x","total":1,"countries":[],"schools":[]})");
        auto& store = FlightSchoolStore::shared();
        store.loadIfNeeded();
        // True straight after the call: the result arrives later, through the event loop.
        EXPECT_TRUE(store.isLoading());
        store.loadIfNeeded();  // a second call while loading returns at once
        ASSERT_TRUE(apptest::waitFor([&] { return !store.isLoading(); }));
        EXPECT_TRUE(store.didFail());
        EXPECT_FALSE(store.isLoaded());
        // Queries stay allowed after a failure and find nothing.
        EXPECT_TRUE(store.query("", "", "", false, std::nullopt).empty());
        EXPECT_EQ(store.school("a"), nullptr);
        // Exactly one line, so the second call above did not start a load of its own.
        EXPECT_EQ(lines, (std::vector<std::string>{"[FlightSchoolStore] flightschools.json missing or unreadable"}));

        // Mended file: the next call loads again.
        QFile f(file.path());
        // Written to the same path without a reset, so it is the failed state itself that lets
        // loadIfNeeded try again.
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(QByteArray::fromStdString(directoryJson({schoolJson("a", "Alpha", "Bern", "CH", "ATO")})));
        f.close();
        ASSERT_TRUE(loadStore());
        EXPECT_FALSE(store.didFail());
        ASSERT_NE(store.school("a"), nullptr);
        EXPECT_EQ(store.school("a")->name, "Alpha");
    }
    // The sink refers to lines, so it is removed before they go.
    setLogSink({});
}

TEST(SchoolStore, MissingFileFails) {
    FlightSchoolStore::setFileForTesting(QStringLiteral("/nonexistent/flightschools.json"));
    FlightSchoolStore::shared().resetForTesting();
    EXPECT_FALSE(loadStore());
    // Shows that loadStore returned false because the load failed, not because the wait ran out.
    EXPECT_TRUE(FlightSchoolStore::shared().didFail());
    FlightSchoolStore::setFileForTesting(std::nullopt);
    FlightSchoolStore::shared().resetForTesting();
}

TEST(SchoolStore, FileInTheDataFolderWinsOverTheBuiltInOne) {
    QTemporaryDir home;
    // Kept for the end of the test. An unset and an empty variable look the same here, and both
    // are put back as unset.
    const QByteArray old = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    // The new folder is still empty, so the built-in file is chosen. setFileForTesting is not used
    // here, as it would bypass this search.
    EXPECT_EQ(FlightSchoolStore::fileToRead(), FlightSchoolStore::builtInFile());
    QDir().mkpath(home.filePath("palomir.trainer.Brevanto"));
    QFile f(home.filePath("palomir.trainer.Brevanto/flightschools.json"));
    f.open(QIODevice::WriteOnly);
    f.write(QByteArray::fromStdString(directoryJson({schoolJson("own", "Own Export", "Bern", "CH", "DTO")})));
    f.close();
    // The same call now gives another answer, so the search is made anew each time and not
    // remembered.
    EXPECT_EQ(FlightSchoolStore::fileToRead(), f.fileName());
    FlightSchoolStore::shared().resetForTesting();
    ASSERT_TRUE(loadStore());
    // One school can only come from the file just written, as the built-in directory spans at
    // least 15 countries.
    EXPECT_EQ(FlightSchoolStore::shared().db().schools.size(), 1u);
    EXPECT_NE(FlightSchoolStore::shared().school("own"), nullptr);
    if (old.isEmpty()) qunsetenv("XDG_DATA_HOME");
    else qputenv("XDG_DATA_HOME", old);
    // Comes after the variable is restored, so that the next load finds neither this school nor
    // the temporary folder.
    FlightSchoolStore::shared().resetForTesting();
}
