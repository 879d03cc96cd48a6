/*
 * Checks that QVFont::mono and QVFont::display give the shipped faces once they are registered,
 * and usable system faces when those are missing. The fixture registers the fonts once for the
 * suite, and each test ends by clearing the list of faces that are to count as missing. Most
 * checks go through QFontInfo, QFontMetrics or QRawFont, which report the font Qt resolved and not
 * just the one asked for.
 */
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QRawFont>
#include <QTemporaryDir>

#include "app/design/QVFont.h"

using namespace brevanto::app;

namespace {

class Fonts : public ::testing::Test {
protected:
    static void SetUpTestSuite() { MacFonts::registerFonts(); }
    // The list is static state, so without this a test that hides faces would change the fonts of
    // the tests after it.
    void TearDown() override { QVFont::setMissingFacesForTesting({}); }
};

TEST_F(Fonts, ShippedFacesAreFoundByTheirPostScriptNames) {
    for (const char* name : {"IBMPlexMono-Regular", "IBMPlexMono-SemiBold", "Anton-Regular"})
        EXPECT_TRUE(QVFont::probe(QString::fromLatin1(name))) << name;
    EXPECT_FALSE(QVFont::probe(QStringLiteral("IBMPlexMono-Bold")));
}

TEST_F(Fonts, MonoPicksTheFaceByWeight) {
    struct Case {
        QFont::Weight weight;
        int face;
    };
    // Two faces serve all weights: up to Medium the regular one answers, from DemiBold on the
    // semibold one. Medium (500) resolves to 400, Black (900) to 600.
    for (const Case c : {Case{QFont::Thin, QFont::Normal}, Case{QFont::Normal, QFont::Normal},
                         Case{QFont::Medium, QFont::Normal}, Case{QFont::DemiBold, QFont::DemiBold},
                         Case{QFont::Bold, QFont::DemiBold}, Case{QFont::Black, QFont::DemiBold}}) {
        const QFont f = QVFont::mono(11, c.weight);
        const QFontInfo info(f);
        EXPECT_EQ(info.family(), QStringLiteral("IBM Plex Mono")) << c.weight;
        EXPECT_EQ(info.weight(), c.face) << c.weight;
        EXPECT_EQ(f.pixelSize(), 11);
    }
    const QFontInfo display(QVFont::display(22));
    EXPECT_EQ(display.family(), QStringLiteral("Anton"));
    EXPECT_EQ(display.pixelSize(), 22);
}

TEST_F(Fonts, MissingFacesFallBackToSystemDesigns) {
    QVFont::setMissingFacesForTesting({"IBMPlexMono-Regular", "IBMPlexMono-SemiBold", "Anton-Regular"});
    const QFont mono = QVFont::mono(11, QFont::DemiBold);
    EXPECT_NE(mono.family(), QStringLiteral("IBM Plex Mono"));
    // A face that really is fixed pitch, not only a family called monospace.
    EXPECT_TRUE(QFontInfo(mono).fixedPitch()) << QFontInfo(mono).family().toStdString();
    // Asked and resolved family agree, so the fallback names an installed family and not an alias.
    EXPECT_EQ(QFontInfo(mono).family(), mono.family());
    const QFontMetrics metrics(mono);
    // Narrow and wide letters advance equally only in a fixed pitch face.
    EXPECT_EQ(metrics.horizontalAdvance(QStringLiteral("iiii")), metrics.horizontalAdvance(QStringLiteral("WWWW")));
    EXPECT_EQ(mono.weight(), QFont::DemiBold);
    EXPECT_EQ(mono.pixelSize(), 11);
    const QFont display = QVFont::display(22);
    EXPECT_NE(display.family(), QStringLiteral("Anton"));
    EXPECT_EQ(display.weight(), QFont::Black);
    EXPECT_EQ(display.stretch(), int(QFont::ExtraCondensed));
    EXPECT_EQ(display.pixelSize(), 22);
}

TEST_F(Fonts, RegistrationSkipsBrokenAndNestedFilesSilently) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile broken(dir.filePath("Broken.ttf"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a font");
    broken.close();
    QDir(dir.path()).mkdir("sub");
    QFile::copy(MacFonts::defaultFolder() + "/Anton-Regular.ttf", dir.filePath("sub/Anton-Regular.ttf"));
    QFile::copy(MacFonts::defaultFolder() + "/IBMPlexMono-Regular.ttf", dir.filePath("IBMPlexMono-Regular.ttf"));
    // Only the top-level Plex file counts. The nested Anton copy is a real font, so a result of 2
    // would mean that subfolders are searched too.
    EXPECT_EQ(MacFonts::registerFonts(dir.path()), 1);
    EXPECT_EQ(MacFonts::registerFonts(dir.filePath("does-not-exist")), 0);
}

}  // namespace

namespace {

// The display face ships as two subsets (Latin and extended Latin) of one family; text in either
// range must find Anton glyphs, whichever file the font database prefers.
TEST_F(Fonts, DisplayFaceCoversLatinAndExtendedLatin) {
    const QRawFont raw = QRawFont::fromFont(QVFont::display(24));
    EXPECT_EQ(raw.familyName(), QStringLiteral("Anton"));
    for (char16_t c : {u'B', u'a', u'ä', u'ß', u'ł', u'ő', u'č', u'ș'}) EXPECT_TRUE(raw.supportsCharacter(QChar(c))) << int(c);
    const QFontMetrics mono(QVFont::mono(11, QFont::Normal));
    for (char16_t c : {u'0', u'%', u'ä', u'ł', u'→'}) EXPECT_TRUE(mono.inFont(QChar(c))) << int(c);
}

}  // namespace
