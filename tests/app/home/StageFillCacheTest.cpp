#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <utime.h>

#include "app/design/AppJobs.h"
#include "app/home/HomeArt.h"
#include "app/home/StageFillCache.h"

using namespace brevanto::app;
using palomir::trainer::domain::Subject;
namespace cache = brevanto::app::stage_fill_cache;

namespace {

QImage pattern(int seed, QSize size = {64, 40}, QImage::Format format = QImage::Format_RGB32) {
    QImage img(size, format);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, qRgba((x * 9 + seed * 31) & 255, (y * 13 + seed * 77) & 255, ((x ^ y) + seed) & 255,
                                     format == QImage::Format_RGB32 ? 255 : 128));
    return img;
}

// A folder for the kept files and a stand-in source picture file.
struct Folder {
    QTemporaryDir tmp;
    QString source = tmp.filePath("AIR_LAW.webp");
    Folder() {
        QFile f(source);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("picture bytes");
    }
    QString dir() const { return tmp.filePath("stage"); }
    QString kept() const { return dir() + "/AIR_LAW.fill"; }
    void touchSource(long seconds) const {
        struct utimbuf t {seconds, seconds};
        utime(QFile::encodeName(source).constData(), &t);
    }
};

// What was kept comes back byte for byte, in its format; what no longer fits
// (another size, a changed source, a damaged file) is a miss.
TEST(StageFillCache, KeepsTheFillUntilItNoLongerFits) {
    for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
        SCOPED_TRACE(int(format));
        Folder f;
        const QImage fill = pattern(3, {64, 40}, format);
        ASSERT_TRUE(cache::store(f.dir(), "AIR_LAW", f.source, {60, 40}, fill));
        EXPECT_EQ(cache::keptSize(f.dir(), "AIR_LAW", f.source), QSize(60, 40));
        const QImage back = cache::load(f.dir(), "AIR_LAW", f.source, {60, 40});
        ASSERT_FALSE(back.isNull());
        EXPECT_EQ(back.format(), format);
        EXPECT_EQ(back, fill);
        // The fill's own size is not the stage's it covers.
        EXPECT_TRUE(cache::load(f.dir(), "AIR_LAW", f.source, {64, 40}).isNull());
        EXPECT_TRUE(cache::load(f.dir(), "METEOROLOGY", f.source, {60, 40}).isNull());
        f.touchSource(1000000);
        EXPECT_TRUE(cache::load(f.dir(), "AIR_LAW", f.source, {60, 40}).isNull());
        EXPECT_TRUE(cache::keptSize(f.dir(), "AIR_LAW", f.source).isEmpty());
        // A new store replaces the stale file.
        ASSERT_TRUE(cache::store(f.dir(), "AIR_LAW", f.source, {60, 40}, pattern(4, {64, 40}, format)));
        EXPECT_EQ(cache::load(f.dir(), "AIR_LAW", f.source, {60, 40}), pattern(4, {64, 40}, format));
    }
}

// A mapped fill's pixels read from its file are the mapping's, for any part
// of it; let go, its pages come back as they were. Another image is none.
TEST(StageFillCache, AMappedFillIsReadFromItsFile) {
    Folder f;
    const QImage fill = pattern(5, {70, 40});
    ASSERT_TRUE(cache::store(f.dir(), "AIR_LAW", f.source, {64, 40}, fill));
    const QImage back = cache::load(f.dir(), "AIR_LAW", f.source, {64, 40});
    ASSERT_TRUE(cache::isMapped(back));
    for (const QRect& area : {QRect(0, 0, 70, 40), QRect(3, 0, 64, 40), QRect(10, 7, 21, 13), QRect(0, 39, 70, 1),
                              QRect(69, 0, 1, 40)}) {
        SCOPED_TRACE(QString("%1,%2 %3x%4").arg(area.x()).arg(area.y()).arg(area.width()).arg(area.height()).toStdString());
        // Written into a wider image, as into the window's.
        QImage out(area.width() + 9, area.height(), QImage::Format_RGB32);
        out.fill(Qt::black);
        ASSERT_TRUE(cache::readRows(back, area, out.bits() + 4 * 5, out.bytesPerLine()));
        EXPECT_EQ(out.copy(5, 0, area.width(), area.height()), fill.copy(area));
        EXPECT_EQ(out.pixel(0, 0), qRgb(0, 0, 0));
    }
    QImage out(70, 40, QImage::Format_RGB32);
    EXPECT_FALSE(cache::readRows(back, QRect(1, 0, 70, 40), out.bits(), out.bytesPerLine()));
    cache::release(back);
    EXPECT_EQ(back, fill);
    EXPECT_FALSE(cache::isMapped(fill));
    EXPECT_FALSE(cache::readRows(fill, QRect(0, 0, 70, 40), out.bits(), out.bytesPerLine()));
    cache::release(fill);
    EXPECT_EQ(fill, pattern(5, {70, 40}));
}

TEST(StageFillCache, DamagedOrMissingFilesAreMisses) {
    Folder f;
    ASSERT_TRUE(cache::store(f.dir(), "AIR_LAW", f.source, {64, 40}, pattern(1)));
    const QByteArray whole = [&] {
        QFile k(f.kept());
        k.open(QIODevice::ReadOnly);
        return k.readAll();
    }();
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    QByteArray badMagic = whole;
    badMagic[0] = 'X';
    QByteArray hugeWidth = whole;
    hugeWidth[8] = char(0xff), hugeWidth[9] = char(0xff), hugeWidth[10] = char(0xff), hugeWidth[11] = char(0x7f);
    for (const Case& c : {Case{"empty", {}}, Case{"header cut", whole.left(40)}, Case{"pixels cut", whole.chopped(4)},
                          Case{"longer", whole + "x"}, Case{"magic", badMagic}, Case{"width", hugeWidth}}) {
        SCOPED_TRACE(c.what);
        QFile k(f.kept());
        ASSERT_TRUE(k.open(QIODevice::WriteOnly | QIODevice::Truncate));
        k.write(c.bytes);
        k.close();
        EXPECT_TRUE(cache::load(f.dir(), "AIR_LAW", f.source, {64, 40}).isNull());
        EXPECT_TRUE(cache::keptSize(f.dir(), "AIR_LAW", f.source).isEmpty());
    }
    // No source, no folder, or a picture of a format not kept: nothing to do.
    EXPECT_FALSE(cache::store(f.dir(), "AIR_LAW", f.tmp.filePath("gone.webp"), {64, 40}, pattern(1)));
    EXPECT_FALSE(cache::store(QString(), "AIR_LAW", f.source, {64, 40}, pattern(1)));
    EXPECT_FALSE(cache::store(f.dir(), "AIR_LAW", f.source, {64, 40}, pattern(1).convertToFormat(QImage::Format_RGB888)));
    EXPECT_TRUE(cache::load(f.dir(), "AIR_LAW", f.tmp.filePath("gone.webp"), {64, 40}).isNull());
}

// A start shows the picture the last start kept for its size, and keeps one
// when it had none: a second stage on an unchanged source shows the first
// one's fill though its source now gives another picture; once the source
// file changes, the new picture.
TEST(StageFillCache, TheStartUpStageShowsWhatTheLastStartKept) {
    Folder f;
    const QByteArray oldCache = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", f.tmp.filePath("cache").toUtf8());
    int seed = 1;
    HomeArt::setSubjectPicture([&seed](Subject) { return pattern(seed, {160, 100}); },
                               [&f](Subject) { return f.source; });
    auto firstFrame = [] {
        PaletteStage stage;
        stage.setAttribute(Qt::WA_DontShowOnScreen);
        stage.resize(120, 90);
        stage.setSubject(Subject::AIR_LAW);
        stage.show();
        AppJobs::waitForDone();
        QImage out(stage.size(), QImage::Format_RGB32);
        QPainter p(&out);
        stage.render(&p);
        return out;
    };
    const QImage first = firstFrame();
    EXPECT_FALSE(cache::keptSize(cache::folder(), "AIR_LAW", f.source).isEmpty());
    seed = 2;
    const QImage second = firstFrame();
    EXPECT_EQ(second, first);
    f.touchSource(2000000);
    const QImage changed = firstFrame();
    EXPECT_NE(changed, first);
    // A source that names no file is never kept nor read from the file.
    HomeArt::setSubjectPicture([&seed](Subject) { return pattern(seed, {160, 100}); });
    seed = 3;
    EXPECT_NE(firstFrame(), changed);
    HomeArt::setSubjectPicture({});
    if (oldCache.isNull()) qunsetenv("XDG_CACHE_HOME");
    else qputenv("XDG_CACHE_HOME", oldCache);
}

// The pages next to the start-up screen are kept as its own fill is: the
// next start maps the neighbour's fill (an unchanged source giving another
// picture still shows the kept one). Once the scalings rest, the stage lets
// the source's decoded pictures go.
TEST(StageFillCache, TheNeighboursAreKeptAndTheDecodedPicturesLetGo) {
    Folder f;
    const QByteArray oldCache = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", f.tmp.filePath("cache").toUtf8());
    int seed = 1;
    int forgotten = 0;
    HomeArt::setSubjectPicture([&seed](Subject) { return pattern(seed, {160, 100}); },
                               [&f](Subject) { return f.source; }, [&forgotten] { ++forgotten; });
    auto neighbour = [&] {
        PaletteStage stage;
        stage.setAttribute(Qt::WA_DontShowOnScreen);
        stage.resize(120, 90);
        stage.setSubject(Subject::AIR_LAW);
        stage.show();
        QImage out(stage.size(), QImage::Format_RGB32);
        {
            QPainter p(&out);
            stage.render(&p);
        }
        stage.prepare({Subject::METEOROLOGY});
        EXPECT_TRUE(QTest::qWaitFor([&] { return stage.hasScaled(Subject::METEOROLOGY); }, 20000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return forgotten > 0; }, 20000));
        forgotten = 0;
        stage.setSubject(Subject::METEOROLOGY);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !stage.fading(); }, 20000));
        QPainter p(&out);
        stage.render(&p);
        return out;
    };
    const QImage first = neighbour();
    EXPECT_FALSE(cache::keptSize(cache::folder(), "METEOROLOGY", f.source).isEmpty());
    seed = 2;
    EXPECT_EQ(neighbour(), first);
    AppJobs::waitForDone();
    HomeArt::setSubjectPicture({});
    if (oldCache.isNull()) qunsetenv("XDG_CACHE_HOME");
    else qputenv("XDG_CACHE_HOME", oldCache);
}

}  // namespace
