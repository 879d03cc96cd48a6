#include <QSignalSpy>
#include <set>

#include "SchoolsFixture.h"
#include "app/platform/AppLog.h"

using namespace schoolstest;

TEST(SchoolStore, BuiltInSampleDirectoryIsMarkedAndCoversTheEdgeCases) {
    FlightSchoolStore::setFileForTesting(FlightSchoolStore::builtInFile());
    FlightSchoolStore::shared().resetForTesting();
    ASSERT_TRUE(loadStore());
    const auto& db = FlightSchoolStore::shared().db();
    EXPECT_GE(db.schools.size(), 1500u);
    EXPECT_GE(db.countries.size(), 15u);
    EXPECT_NE(db.generated.find("sample"), std::string::npos);
    int noPosition = 0, onlyDirectory = 0, nothing = 0, ato = 0, dto = 0;
    std::set<std::string> ids;
    for (const auto& s : db.schools) {
        ids.insert(s.id);
        EXPECT_NE(s.source.find("Sample data"), std::string::npos) << s.id;
        // Only reserved contact forms: never a real mailbox, site or number.
        if (!s.email.empty()) EXPECT_NE(s.email.find("example.org"), std::string::npos) << s.email;
        if (!s.website.empty()) EXPECT_NE(s.website.find(".example"), std::string::npos) << s.website;
        if (!s.phone.empty() && s.phone.size() > 2)
            EXPECT_TRUE(s.phone.find("7946 0") != std::string::npos || s.phone.find("496") != std::string::npos ||
                        s.phone.find("960") != std::string::npos || s.phone.rfind("+33 ", 0) == 0)
                << s.phone;
        noPosition += !s.hasCoordinates();
        const bool contact = !s.phone.empty() || !s.email.empty() || !s.website.empty();
        onlyDirectory += !contact && !s.directoryUrl.empty() && s.address.empty() && !s.hasCoordinates();
        nothing += !contact && s.directoryUrl.empty();
        ato += s.kind == "ATO";
        dto += s.kind == "DTO";
    }
    EXPECT_EQ(ids.size(), db.schools.size());
    EXPECT_GT(noPosition, 0);
    EXPECT_GT(onlyDirectory, 0);
    EXPECT_GT(nothing, 0);
    EXPECT_GT(ato, 0);
    EXPECT_GT(dto, 0);
    FlightSchoolStore::setFileForTesting(std::nullopt);
    FlightSchoolStore::shared().resetForTesting();
}

TEST(SchoolStore, BrokenFileFailsLogsAndLoadsAgainLater) {
    std::vector<std::string> lines;
    setLogSink([&](const std::string& l) { lines.push_back(l); });
    {
        DirectoryFile file(R"({"generated":"x","total":1,"countries":[],"schools":[]})");
        auto& store = FlightSchoolStore::shared();
        store.loadIfNeeded();
        EXPECT_TRUE(store.isLoading());
        store.loadIfNeeded();  // a second call while loading returns at once
        ASSERT_TRUE(apptest::waitFor([&] { return !store.isLoading(); }));
        EXPECT_TRUE(store.didFail());
        EXPECT_FALSE(store.isLoaded());
        EXPECT_TRUE(store.query("", "", "", false, std::nullopt).empty());
        EXPECT_EQ(store.school("a"), nullptr);
        EXPECT_EQ(lines, (std::vector<std::string>{"[FlightSchoolStore] flightschools.json missing or unreadable"}));

        // Mended file: the next call loads again.
        QFile f(file.path());
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(QByteArray::fromStdString(directoryJson({schoolJson("a", "Alpha", "Bern", "CH", "ATO")})));
        f.close();
        ASSERT_TRUE(loadStore());
        EXPECT_FALSE(store.didFail());
        ASSERT_NE(store.school("a"), nullptr);
        EXPECT_EQ(store.school("a")->name, "Alpha");
    }
    setLogSink({});
}

TEST(SchoolStore, MissingFileFails) {
    FlightSchoolStore::setFileForTesting(QStringLiteral("/nonexistent/flightschools.json"));
    FlightSchoolStore::shared().resetForTesting();
    EXPECT_FALSE(loadStore());
    EXPECT_TRUE(FlightSchoolStore::shared().didFail());
    FlightSchoolStore::setFileForTesting(std::nullopt);
    FlightSchoolStore::shared().resetForTesting();
}

TEST(SchoolStore, FileInTheDataFolderWinsOverTheBuiltInOne) {
    QTemporaryDir home;
    const QByteArray old = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    EXPECT_EQ(FlightSchoolStore::fileToRead(), FlightSchoolStore::builtInFile());
    QDir().mkpath(home.filePath("palomir.trainer.Brevanto"));
    QFile f(home.filePath("palomir.trainer.Brevanto/flightschools.json"));
    f.open(QIODevice::WriteOnly);
    f.write(QByteArray::fromStdString(directoryJson({schoolJson("own", "Own Export", "Bern", "CH", "DTO")})));
    f.close();
    EXPECT_EQ(FlightSchoolStore::fileToRead(), f.fileName());
    FlightSchoolStore::shared().resetForTesting();
    ASSERT_TRUE(loadStore());
    EXPECT_EQ(FlightSchoolStore::shared().db().schools.size(), 1u);
    EXPECT_NE(FlightSchoolStore::shared().school("own"), nullptr);
    if (old.isEmpty()) qunsetenv("XDG_DATA_HOME");
    else qputenv("XDG_DATA_HOME", old);
    FlightSchoolStore::shared().resetForTesting();
}
