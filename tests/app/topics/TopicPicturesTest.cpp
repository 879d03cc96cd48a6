#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "TopicsFixture.h"
#include "app/topics/HeroLoader.h"
#include "app/topics/TopicChips.h"
#include "app/topics/TopicPictures.h"
#include "core/design/BrandTokens.h"

using namespace brevanto::app;
using namespace topicstest;
using palomir::trainer::domain::Subject;

namespace {

QImage solid(int w, int h, QColor c = Qt::blue) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

QByteArray webp(const QImage& img) {
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    QImageWriter w(&buf, "webp");
    EXPECT_TRUE(w.write(img)) << w.errorString().toStdString();
    return bytes;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(ImageCache, KeepsCountAndCostLimitsLeastRecentlyUsedFirst) {
    EXPECT_EQ(ImageCache::costOf(solid(400, 300)), 480000);
    ImageCache c(TopicThumbs::kCountLimit, TopicThumbs::kCostLimit);
    for (int i = 0; i < 49; ++i) c.insert(QString::number(i), solid(2, 2), 16);
    EXPECT_EQ(c.count(), 48);
    EXPECT_FALSE(c.contains("0"));

    ImageCache small(10, 1000);
    small.insert("a", solid(1, 1), 400);
    small.insert("b", solid(1, 1), 400);
    ASSERT_TRUE(small.object("a"));  // a is now the most recent
    small.insert("c", solid(1, 1), 400);
    EXPECT_TRUE(small.contains("a"));
    EXPECT_FALSE(small.contains("b"));
    EXPECT_EQ(small.totalCost(), 800);
    small.insert("huge", solid(1, 1), 5000);  // costlier than the whole limit: not kept
    EXPECT_FALSE(small.contains("huge"));
    EXPECT_EQ(small.count(), 2);
    small.insert("a", solid(1, 1), 100);  // replacing keeps one entry
    EXPECT_EQ(small.totalCost(), 500);
}

TEST(ResourcePictures, FolderFirstThenTopLevelMissesNotRemembered) {
    QTemporaryDir dir;
    TopicThumbs thumbs(dir.path().toStdString());
    EXPECT_TRUE(thumbs.image("wind").isNull());
    // Added after the miss: found on the next request.
    writeFile(dir.path() + "/wind.webp", webp(solid(40, 30, Qt::red)));
    EXPECT_EQ(thumbs.url("wind"), dir.path() + "/wind.webp");
    EXPECT_EQ(thumbs.image("wind").size(), QSize(40, 30));
    writeFile(dir.path() + "/TopicThumbs/fog.webp", webp(solid(8, 8)));
    writeFile(dir.path() + "/fog.webp", webp(solid(9, 9)));
    EXPECT_EQ(thumbs.image("fog").size(), QSize(8, 8));
    EXPECT_EQ(thumbs.cache().count(), 2);
    // Asked not to keep it, a picture not kept yet is decoded for that call
    // only; one kept already comes from the cache.
    writeFile(dir.path() + "/TopicThumbs/hail.webp", webp(solid(6, 5)));
    EXPECT_EQ(thumbs.image("hail", false).size(), QSize(6, 5));
    EXPECT_FALSE(thumbs.cache().contains("hail"));
    EXPECT_EQ(thumbs.image("fog", false).size(), QSize(8, 8));
    EXPECT_EQ(thumbs.cache().count(), 2);
    // A broken file gives nothing and stores nothing.
    writeFile(dir.path() + "/TopicThumbs/broken.webp", "RIFF....WEBPnot really");
    EXPECT_TRUE(thumbs.image("broken").isNull());
    EXPECT_FALSE(thumbs.cache().contains("broken"));
    // Keys are file names, never paths.
    for (const char* bad : {"../wind", "a/b", "..", ""}) EXPECT_FALSE(thumbs.url(bad)) << bad;

    SubjectArt art(dir.path().toStdString());
    EXPECT_TRUE(art.image(Subject::AIR_LAW).isNull());
    writeFile(dir.path() + "/SubjectArt/AIR_LAW.webp", webp(solid(16, 10)));
    EXPECT_EQ(art.image(Subject::AIR_LAW).size(), QSize(16, 10));
}

TEST(ResourcePictures, ShippedPicturesDecode) {
    TopicThumbs thumbs(TopicsEnvironment::resourceDir());
    SubjectArt art(TopicsEnvironment::resourceDir());
    EXPECT_FALSE(thumbs.image("winddreieck").isNull());
    for (Subject s : palomir::trainer::domain::subjectEntries()) EXPECT_FALSE(art.image(s).isNull());
}

TEST(HeroLoader, RefusesWhatItShouldNotFetch) {
    struct Case {
        const char* url;
        bool ok;
    } cases[] = {{"https://www.brevanto.example/themen/img/a-topic.webp", true},
                 {"http://www.brevanto.example/themen/img/a-topic.webp", false},
                 {"file:///etc/passwd", false},
                 {"https://user:pw@host.example/x.webp", false},
                 {"https:///nohost", false},
                 {"", false}};
    for (const auto& c : cases) EXPECT_EQ(HeroLoader::acceptable(QUrl(c.url)), c.ok) << c.url;
    QImage img;
    EXPECT_FALSE(HeroLoader::load(QUrl("http://a.example/x.webp"), nullptr, [&](QImage i) { img = i; }));
}

TEST(HeroLoader, DecodesWithinItsLimits) {
    EXPECT_EQ(HeroLoader::decode(webp(solid(64, 32))).size(), QSize(64, 32));
    EXPECT_TRUE(HeroLoader::decode("not a picture").isNull());
    EXPECT_TRUE(HeroLoader::decode({}).isNull());
    EXPECT_TRUE(HeroLoader::decode(QByteArray(int(HeroLoader::kMaxBytes) + 1, 'x')).isNull());
    EXPECT_TRUE(HeroLoader::decode(webp(solid(HeroLoader::kMaxSide + 1, 2))).isNull());
}

// A thumbnail not yet cut to its size never holds up a paint: the
// placeholder stands in, a worker cuts the picture, and the painter is told
// on the GUI thread; each density is cut apart. A topic without a picture
// keeps its placeholder and tells nobody; a painter that cannot be told gets
// the picture at once.
TEST(TopicThumbCuts, PlaceholderUntilTheWorkerHasCutThePicture) {
    const PalomirThemeColors theme = PalomirThemeColors::cirrus();
    const QColor placeholder = Color(theme.tokens.panel2);
    struct Case {
        const char* slug;
        int side;
        qreal dpr;
        bool told;  // asks to be told when the cut is ready
        bool picture;
    };
    for (const Case c : {Case{"winddreieck", 151, 1, true, true}, Case{"winddreieck", 151, 2, true, true},
                         Case{"winddreieck", 157, 1, false, true}, Case{"no-such-topic", 151, 1, true, false}}) {
        QImage img(QSize(c.side, c.side) * c.dpr, QImage::Format_ARGB32_Premultiplied);
        img.setDevicePixelRatio(c.dpr);
        int calls = 0;
        auto paint = [&] {
            img.fill(Qt::transparent);
            QPainter p(&img);
            std::function<void()> whenCut;
            if (c.told) whenCut = [&calls] { ++calls; };
            return paintTopicThumb(p, QRectF(0, 0, c.side, c.side), c.slug, 10, theme, whenCut);
        };
        const QPoint probe(int(c.side * c.dpr / 2), int(c.side * c.dpr / 4));
        const bool first = paint();
        const std::string what = std::string(c.slug) + " " + std::to_string(c.side) + "@" + std::to_string(c.dpr);
        if (!c.told) {
            EXPECT_TRUE(first) << what;
            EXPECT_NE(img.pixelColor(probe), placeholder) << what;
            continue;
        }
        EXPECT_FALSE(first) << what;
        EXPECT_EQ(img.pixelColor(probe), placeholder) << what;
        // A second paint while the cut runs asks for no second cut. On a busy
        // machine the worker may have finished already: then it shows the
        // picture and waits for nothing.
        const bool second = paint();
        waitForTopicThumbCuts();
        EXPECT_EQ(calls, 0) << "told off the GUI thread's event loop";
        QCoreApplication::processEvents();
        EXPECT_EQ(calls, c.picture ? (second ? 1 : 2) : 0) << what;
        EXPECT_EQ(paint(), c.picture) << what;
        if (c.picture) EXPECT_NE(img.pixelColor(probe), placeholder) << what;
        else EXPECT_EQ(img.pixelColor(probe), placeholder) << what;
    }
}

// A cut asked for ahead is there at the first paint, at its density only.
TEST(TopicThumbCuts, PreparedAheadIsPaintedAtOnce) {
    const PalomirThemeColors theme = PalomirThemeColors::cirrus();
    prepareTopicThumb(QSizeF(133, 47), 2, "winddreieck", 12, theme);
    waitForTopicThumbCuts();
    QCoreApplication::processEvents();
    const int before = topicThumbCutsMade();
    for (qreal dpr : {2.0, 1.0}) {
        QImage img(QSize(133, 47) * dpr, QImage::Format_ARGB32_Premultiplied);
        img.setDevicePixelRatio(dpr);
        QPainter p(&img);
        EXPECT_EQ(paintTopicThumb(p, QRectF(0, 0, 133, 47), "winddreieck", 12, theme, [] {}), dpr == 2) << dpr;
        if (dpr == 2) { EXPECT_EQ(topicThumbCutsMade(), before); }
    }
    waitForTopicThumbCuts();
    QCoreApplication::processEvents();
}

class TeaserTest : public TopicsFixture {};

TEST_F(TeaserTest, RowShowsTheEntryOrNothing) {
    int taps = 0;
    QWidget host;
    auto* row = new TopicTeaserRow([&] { ++taps; }, std::nullopt, [] { return std::string("EN"); }, &host);
    host.resize(600, 200);
    host.show();
    EXPECT_FALSE(row->isVisible());
    EXPECT_EQ(row->height(), 0);
    row->setEntry(palomir::trainer::data::TopicIndexEntry{"wind", "NO_SUBJECT", "Das Winddreieck"});
    EXPECT_TRUE(row->isVisible());
    EXPECT_EQ(row->minimumHeight(), TopicTeaserRow::kMinHeight);
    EXPECT_EQ(row->accessibleName(), "Topic of the day, Das Winddreieck, Deutsch");
    row->click();
    EXPECT_EQ(taps, 1);
    const QString longTitle = QString("Ein sehr langer Titel ").repeated(12);
    const QStringList lines = TopicTeaserRow::titleLines(longTitle, 300);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].endsWith(QChar(0x2026)));
}

TEST(TopicChips, SubjectChipColours) {
    const auto& theme = PalomirThemeColors::cirrus();
    const auto pal = palomir::trainer::design::BrandTokens::paletteFor(Subject::METEOROLOGY);
    EXPECT_EQ(TopicSubjectChip::textColor(Subject::METEOROLOGY, true, theme), Color(pal.onAccent));
    EXPECT_EQ(TopicSubjectChip::textColor(Subject::METEOROLOGY, false, theme), Color(theme.tokens.text));
    EXPECT_EQ(TopicSubjectChip::fillColor(Subject::METEOROLOGY, true), Color(pal.accent));
    EXPECT_NEAR(TopicSubjectChip::fillColor(Subject::METEOROLOGY, false).alphaF(), 0.18, 0.01);
}

}  // namespace
