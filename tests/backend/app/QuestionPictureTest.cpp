// A question picture from the stand-in's public picture storage, over plain
// http to loopback, shown in the question card and in the zoom sheet; and the
// full catalogue's own picture questions, fetched after signing in.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <set>

#include "app/round/QuestionCard.h"
#include "app/round/RoundEnvironment.h"
#include "core/analytics/AnalyticsPort.h"
#include "core/data/PalomirApp.h"
#include "core/data/catalog/QuestionSeedSource.h"
#include "tests/app/WaitFor.h"
#include "tests/app/design/Shots.h"
#include "tests/backend/support/BackendInstance.h"

namespace {

using namespace brevanto::app;
using namespace palomir::trainer;
using apptest::waitFor;

struct PictureFixture : ::testing::Test {
    void SetUp() override {
        auto& b = brevanto::testing::BackendInstance::shared();
        name = "wx-" + brevanto::testing::uniqueSuffix() + ".png";
        QImage img(400, 100, QImage::Format_RGB32);
        img.fill(QColor(30, 120, 200));
        path = QString::fromStdString(b.dir + "/storage/question-images/" + name);
        ASSERT_TRUE(img.save(path));
        RoundEnvironment::setBuiltInBackendUrlForTesting(b.url);
    }
    void TearDown() override {
        RoundEnvironment::setBuiltInBackendUrlForTesting(std::nullopt);
        QFile::remove(path);
    }
    domain::Question question(std::string ref) const {
        domain::Translations t;
        t.put("EN", domain::QuestionText{"Which chart shows the freezing level?", {"A", "B", "C", "D"}});
        return domain::Question("pic-1", domain::Subject::METEOROLOGY, 0, t, {"PPL_A"}, std::move(ref));
    }
    std::string name;
    QString path;
};

TEST_F(PictureFixture, CardShowsThePictureOfTheLoopbackStandIn) {
    const auto q = question(name);
    auto url = questionPictureUrl(q);
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme(), "http");
    QuestionCard card(q, "EN", std::nullopt, false, true, {}, false, [](int) {});
    ASSERT_TRUE(card.pictureShown());
    // Loaded: the 400 × 100 picture takes its own aspect (60 while loading, 0 on failure).
    ASSERT_TRUE(waitFor([&] { return card.picture()->heightForWidth(400) == 100; }))
        << card.picture()->heightForWidth(400);
    shots::render(card, QSize(520, 460), "question-picture-standin", PalomirThemeColors::cirrus().tokens);

    // A missing file in the same bucket shows nothing, and nothing breaks.
    QuestionCard missing(question("nope-" + name), "EN", std::nullopt, false, true, {}, false, [](int) {});
    ASSERT_TRUE(missing.pictureShown());
    EXPECT_TRUE(waitFor([&] { return missing.picture()->heightForWidth(400) == 0; }));
}

TEST_F(PictureFixture, OnlyTheBackendsOwnStorageIsFetched) {
    // Another loopback port or another bucket of the same server is not a picture address.
    auto& b = brevanto::testing::BackendInstance::shared();
    struct Case { std::string url; bool fetched; };
    const Case cases[] = {
        {b.url + "/storage/v1/object/public/question-images/" + name, true},
        {b.url + "/storage/v1/object/public/avatars/" + name, false},
        {b.url + "/storage/v1/object/public/question-images/../avatars/" + name, false},
        {"http://127.0.0.2:1/storage/v1/object/public/question-images/" + name, false},
    };
    for (const auto& c : cases) {
        QImage got;
        bool done = false;
        QObject context;
        QuestionImageLoader::load(QUrl(QString::fromStdString(c.url)), &context, [&](const QImage& i) {
            got = i;
            done = true;
        });
        ASSERT_TRUE(waitFor([&] { return done; })) << c.url;
        EXPECT_EQ(!got.isNull(), c.fetched) << c.url;
    }
}

const QString kCatalogue = QStringLiteral(BREVANTO_SOURCE_DIR "/backend/catalog/");

std::string readAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll().toStdString();
}

// The card shows a picture at most 200 points high: a picture of fewer than
// 400 pixels would blur at device pixel ratio 2. Every file in the folder is
// named by a question, so none is shipped for nothing.
TEST(FullCataloguePictures, EveryPictureNamedExistsDecodesAndIsSharpAtRatioTwo) {
    const auto questions = domain::Question::listFromJsonText(readAll(kCatalogue + "questions.json"));
    ASSERT_GE(questions.size(), 80u);
    std::set<QString> named;
    for (const auto& q : questions) {
        ASSERT_TRUE(q.imageRef()) << q.id();
        const QString name = QString::fromStdString(*q.imageRef());
        ASSERT_TRUE(q.imageUrl("http://127.0.0.1:1")) << q.id() << " " << name.toStdString();
        named.insert(name);
    }
    for (const QString& name : named) {
        const QImage img(kCatalogue + "question-images/" + name);
        ASSERT_FALSE(img.isNull()) << name.toStdString();
        EXPECT_GE(img.height(), 400) << name.toStdString();
        EXPECT_GE(img.width(), 400) << name.toStdString();
    }
    const QStringList files = QDir(kCatalogue + "question-images").entryList(QDir::Files);
    EXPECT_EQ(std::set<QString>(files.begin(), files.end()), named);
}

struct BackendUrlForTest {
    explicit BackendUrlForTest(const std::string& url) { RoundEnvironment::setBuiltInBackendUrlForTesting(url); }
    ~BackendUrlForTest() { RoundEnvironment::setBuiltInBackendUrlForTesting(std::nullopt); }
};

// Offline the app has only its seed; after signing in to the stand-in it has
// the picture questions too, and the round's card shows their pictures.
TEST(FullCataloguePictures, AFetchedPictureQuestionShowsItsPictureOnTheCard) {
    auto& b = brevanto::testing::BackendInstance::shared();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    PalomirApp app(data::DriverFactory("palomir.db", dir.path().toStdString()),
                   std::make_shared<data::FallbackQuestionSeedSource>(), data::auth::SupabaseConfig{b.url, b.anonKey},
                   "desktop", "test-host", "de-DE", std::make_shared<analytics::NoopAnalytics>());
    app.loadQuestions()->invoke(false).get();
    const std::string id = "16913";
    EXPECT_FALSE(app.questionRepository()->byId(id).get());

    const auto up = app.authRepository()
                        ->signUpEmail("pilot-" + brevanto::testing::uniqueSuffix() + "@example.org",
                                      "long-enough-pw-1", std::nullopt)
                        .get();
    ASSERT_TRUE(std::holds_alternative<domain::Success<domain::SignUpOutcome>>(up));
    std::optional<domain::Question> q;
    ASSERT_TRUE(waitFor([&] { return (q = app.questionRepository()->byId(id).get()).has_value(); }, 20000));
    ASSERT_EQ(q->imageRef(), std::optional<std::string>("chart-route.png"));

    BackendUrlForTest backend(b.url);
    QuestionCard card(*q, "DE", std::nullopt, false, true, {}, false, [](int) {});
    ASSERT_TRUE(card.pictureShown());
    const QImage file(kCatalogue + "question-images/chart-route.png");
    ASSERT_FALSE(file.isNull());
    // Loaded: the card gives the picture its own aspect (60 while loading, 0 on failure).
    const int expected = 300 * file.height() / file.width();
    ASSERT_TRUE(waitFor([&] { return card.picture()->heightForWidth(300) == expected; }, 10000))
        << card.picture()->heightForWidth(300);
    shots::render(card, QSize(620, 640), "question-picture-fetched", PalomirThemeColors::cirrus().tokens);
}

}  // namespace
