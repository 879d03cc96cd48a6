// A question picture from the stand-in's public picture storage, over plain
// http to loopback, shown in the question card and in the zoom sheet.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QImage>

#include "app/round/QuestionCard.h"
#include "app/round/RoundEnvironment.h"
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

}  // namespace
