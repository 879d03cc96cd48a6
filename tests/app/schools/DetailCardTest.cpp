/*
 * Checks how one flight school record turns into what the student sees: action pills, contact
 * rows, card lines, the kind chip, the art tile and the mini map. Most tests start from a bare
 * record, add the fields in question, build the widget and read back its texts or child widgets.
 * The last two render to an image and judge pixels, since outlines and contrast cannot be read
 * from state. Language and link opener are global settings, so the tests put them in place before
 * they build or click anything.
 */
#include <QApplication>
#include <QUrl>

#include <cmath>

#include "SchoolsFixture.h"
#include "app/schools/FlightSchoolCard.h"
#include "app/schools/FlightSchoolDetailView.h"
#include "app/schools/SchoolMapView.h"
#include "app/schools/SchoolWidgets.h"
#include "app/design/QVWrapText.h"
#include "core/data/schools/SchoolMap.h"

using namespace schoolstest;

namespace {

// A record with name, place and kind but no contact details and no position, so any pill or row in
// a test comes from a field that test has set.
FlightSchool base() {
    FlightSchool s;
    s.id = "x";
    s.name = "Kestrel Flight Training";
    s.city = "Samedan";
    s.countryCode = "CH";
    s.kind = "ATO";
    return s;
}

std::vector<std::string> keys(const FlightSchool& s) {
    std::vector<std::string> out;
    for (const auto& i : FlightSchoolDetailView::actionItems(s)) out.push_back(i.labelKey);
    return out;
}

class Detail : public ::testing::Test {
protected:
    // The expected labels are English, so the language must not depend on the machine.
    void SetUp() override { SchoolsEnvironment::setLanguageSource([] { return std::string("EN"); }); }
};

}  // namespace

TEST_F(Detail, ActionItemsTable) {
    struct Case {
        const char* what;
        std::function<void(FlightSchool&)> edit;
        std::vector<std::string> keys;
    };
    const Case cases[] = {
        {"phone only", [](FlightSchool& s) { s.phone = "+44 20 7946 0123"; }, {"schools.call"}},
        {"website and directory", [](FlightSchool& s) {
             // With a website the directory entry gets no pill of its own; it is only offered when
             // nothing else can be, as the cases below show.
             s.website = "www.kestrel.example";
             s.directoryUrl = "https://register.example/x";
         }, {"schools.website"}},
        {"directory only", [](FlightSchool& s) { s.directoryUrl = "https://register.example/x"; }, {"schools.profile"}},
        {"nothing", [](FlightSchool&) {}, {}},
        {"address without position", [](FlightSchool& s) { s.address = "Hangar 3"; }, {"schools.directions"}},
        {"blank mail", [](FlightSchool& s) { s.email = "   "; }, {}},
        {"all of them, in order", [](FlightSchool& s) {
             s.phone = "0113 496 0001";
             s.email = "a@example.org";
             s.website = "https://a.example";
             // Both coordinates are enough for directions; the case with only an address shows
             // that a position is not required.
             s.lat = 46.53;
             s.lon = 9.88;
             s.directoryUrl = "https://register.example/x";
         }, {"schools.call", "schools.mail", "schools.website", "schools.directions"}},
        {"unusable texts", [](FlightSchool& s) {
             // Each value is filled in but cannot become a link: a two-digit phone number, an
             // address without an at sign and a scheme that is not a web address. None may produce
             // a pill.
             s.phone = "12";
             s.email = "info at example.org";
             s.website = "javascript:alert(1)";
         }, {}},
    };
    for (const auto& c : cases) {
        FlightSchool s = base();
        c.edit(s);
        EXPECT_EQ(keys(s), c.keys) << c.what;
    }
    FlightSchool s = base();
    s.phone = "0113 496 0001";
    const auto items = FlightSchoolDetailView::actionItems(s);
    EXPECT_TRUE(items[0].primary);
    // The first action is the highlighted one, and the spaces are dropped from the number in the
    // link.
    EXPECT_EQ(items[0].url, QUrl("tel:01134960001"));
}

TEST_F(Detail, PageShowsWhatTheRecordHas) {
    FlightSchool s = base();
    // A blank address counts as a contact row but not as something to mail, so the page shows the
    // row and still falls back to the directory pill.
    s.email = "   ";
    s.directoryUrl = "https://register.example/x";
    {
        FlightSchoolDetailView v(s, [] {});
        EXPECT_FALSE(v.hasMiniMap());
        EXPECT_TRUE(v.hasContactList());  // the blank value still shows
        EXPECT_EQ(v.contactRows(), QStringList{"   "});
        EXPECT_EQ(v.pillLabels(), QStringList{"View directory entry"});
        // The flag is built from the two letters of the country code, followed by the city, a
        // middle dot and the country's name.
        EXPECT_EQ(v.addressText(), QString::fromUtf8("\U0001F1E8\U0001F1ED Samedan \u00B7 Switzerland"));
    }
    s.lat = 46.53;
    s.lon = 9.88;
    s.email.clear();
    FlightSchoolDetailView v(s, [] {});
    EXPECT_TRUE(v.hasMiniMap());
    EXPECT_FALSE(v.hasContactList());
    // The directory address is still set, yet only directions appear: a position is enough to
    // replace the fallback.
    EXPECT_EQ(v.pillLabels(), QStringList{"Directions"});

    FlightSchool none;
    FlightSchoolDetailView empty(none, [] {});
    // Without a country code a white flag stands in, and the blank after it stays even though no
    // city follows.
    EXPECT_EQ(empty.addressText(), QString::fromUtf8("\U0001F3F3\uFE0F "));
    EXPECT_TRUE(empty.pillLabels().isEmpty());
    EXPECT_NE(empty.findChild<QWidget*>("noContact"), nullptr);
}

TEST_F(Detail, SourceLineSaysWhatTheRecordIs) {
    FlightSchool s = base();
    s.source = "Register export 2026";
    auto sourceText = [](const FlightSchoolDetailView& v) { return v.findChild<QVWrapText*>("source")->text(); };
    EXPECT_EQ(sourceText(FlightSchoolDetailView(s, [] {})), "Register export 2026");
    // The last argument marks the record as part of the sample; its own source text is then
    // replaced by the notice.
    EXPECT_EQ(sourceText(FlightSchoolDetailView(s, [] {}, nullptr, true)),
              "A made-up school from the built-in sample. It does not exist.");
    // Nor does the page name an approval kind for it.
    EXPECT_NE(FlightSchoolDetailView(s, [] {}).findChild<QWidget*>("kindText"), nullptr);
    EXPECT_EQ(FlightSchoolDetailView(s, [] {}, nullptr, true).findChild<QWidget*>("kindText"), nullptr);
}

TEST_F(Detail, PillHandsItsLinkToTheOpener) {
    std::vector<QUrl> opened;
    // The opener writes into a local vector, so it has to be reset at the end of the test, before
    // the vector is gone.
    SchoolsEnvironment::setLinkOpener([&](const QUrl& u) { opened.push_back(u); });
    FlightSchool s = base();
    s.lat = 47.45;
    s.lon = 8.56;
    FlightSchoolDetailView v(s, [] {});
    // Pills are found by object name, which is "pill." followed by the action's label key.
    auto* pill = v.findChild<QAbstractButton*>("pill.schools.directions");
    ASSERT_NE(pill, nullptr);
    pill->click();
    ASSERT_EQ(opened.size(), 1u);
    // Latitude comes first, then longitude, with a plain comma and no padding zeros.
    EXPECT_TRUE(opened[0].toString().endsWith("?daddr=47.45,8.56")) << opened[0].toString().toStdString();
    SchoolsEnvironment::setLinkOpener({});
}

TEST_F(Detail, CardLines) {
    FlightSchool s = base();
    // The place line is built up step by step: flag alone, then flag and city, then flag, city and
    // country. The middle dot only appears once there is a country to separate.
    s.city.clear();
    s.countryCode.clear();
    EXPECT_EQ(FlightSchoolCard(s, std::nullopt).placeText(), QString::fromUtf8("\U0001F3F3\uFE0F "));
    s.city = "Samedan";
    EXPECT_EQ(FlightSchoolCard(s, std::nullopt).placeText(), QString::fromUtf8("\U0001F3F3\uFE0F Samedan"));
    s.countryCode = "CH";
    EXPECT_EQ(FlightSchoolCard(s, std::nullopt).placeText(),
              QString::fromUtf8("\U0001F1E8\U0001F1ED Samedan \u00B7 Switzerland"));
    // Glyphs ask only whether a field is filled, not whether it is usable: "w" and a single blank
    // both count, unlike for the action pills.
    s.website = "w";
    s.phone = " ";
    EXPECT_EQ(FlightSchoolCard(s, std::nullopt).glyphs(), (QStringList{"globe", "phone"}));
    // A distance only with an origin and both coordinates.
    EXPECT_FALSE(FlightSchoolCard(s, Coordinate{46.5, 9.8}).distance());
    s.lat = 46.53;
    s.lon = 9.88;
    EXPECT_FALSE(FlightSchoolCard(s, std::nullopt).distance());
    EXPECT_TRUE(FlightSchoolCard(s, Coordinate{46.5, 9.8}).distance()->endsWith(" km"));
}

TEST_F(Detail, KindChipAndArtTile) {
    // Whatever is not ATO, be it lower case, empty or unknown, is treated as the DTO kind,
    // including its spoken name.
    for (const char* kind : {"DTO", "dto", "", "Other"}) {
        SchoolKindChip c(kind);
        EXPECT_FALSE(c.isAto()) << kind;
        EXPECT_EQ(c.accessibleName(), schoolsText("schools.dtoLong")) << kind;
    }
    SchoolKindChip ato("ATO");
    EXPECT_EQ(ato.accessibleName(), schoolsText("schools.atoLong"));

    FlightSchool s = base();
    // These two widgets carry the themes and also own the thumbs created below, which is why
    // nothing deletes those.
    QWidget light, dark;
    const PalomirThemeColors* lightTheme = nullptr;
    const PalomirThemeColors* darkTheme = nullptr;
    for (const auto& t : PalomirThemeColors::all()) {
        if (!t.tokens.isDark && !lightTheme) lightTheme = &t;
        if (t.tokens.isDark && !darkTheme) darkTheme = &t;
    }
    ASSERT_TRUE(lightTheme && darkTheme);
    setPalomirTheme(&light, *lightTheme);
    setPalomirTheme(&dark, *darkTheme);
    auto* a = new SchoolArtThumb(s, 62, &light);
    auto* b = new SchoolArtThumb(s, 62, &dark);
    // The tint is laid on more strongly in a dark theme: 0.2 against 0.14.
    EXPECT_EQ(a->fillOpacity(), 0.14);
    EXPECT_EQ(b->fillOpacity(), 0.2);
    EXPECT_EQ(a->tint(), Color(lightTheme->tokens.accent));
    s.kind = "DTO";
    auto* c = new SchoolArtThumb(s, 62, &light);
    EXPECT_EQ(c->tint(), Color(lightTheme->tokens.softText));
    // The picture follows from the school's id alone, so a school keeps the same one everywhere.
    EXPECT_EQ(a->art(), palomir::trainer::data::schoolArtForId("x"));
    EXPECT_EQ(schoolDotColor("ATO"), PalomirThemeColors::accent());
    EXPECT_EQ(schoolDotColor("DTO"), PalomirThemeColors::gold());
}

// The scenes are drawn for a light ground (the comms mast in thin dark
// strokes): in a dark theme they keep that ground inside the tile and read
// as they do in a light one.
TEST(SchoolArtThumbLooks, TowersKeepTheirLightGroundInDarkThemes) {
    using palomir::trainer::data::SchoolArt;
    const PalomirThemeColors* dark = nullptr;
    for (const auto& t : PalomirThemeColors::all())
        if (t.tokens.isDark) dark = &t;
    ASSERT_NE(dark, nullptr);
    for (const SchoolArt art : {SchoolArt::controlTower, SchoolArt::commsTower}) {
        std::string id;
        // A thumb takes a school and not a scene, so ids t0, t1 and so on are tried until one maps
        // to the wanted scene.
        for (int i = 0; i < 1000 && id.empty(); ++i)
            if (palomir::trainer::data::schoolArtForId("t" + std::to_string(i)) == art) id = "t" + std::to_string(i);
        ASSERT_FALSE(id.empty());
        FlightSchool school;
        school.id = id;
        school.kind = "DTO";
        auto drawnIn = [&](const PalomirThemeColors& theme) {
            SchoolArtThumb thumb(school, 64);
            setPalomirTheme(&thumb, theme);
            QImage img(64, 64, QImage::Format_ARGB32);
            // The ground is the theme's card colour, so see-through parts of the tile blend as
            // they would on a real card.
            img.fill(Color(theme.tokens.cardBg));
            thumb.render(&img);
            return img;
        };
        const QImage light = drawnIn(PalomirThemeColors::cirrus());
        const QImage night = drawnIn(*dark);
        // The enlarged copies are for looking at; the comparison below uses the 64 pixel images.
        light.scaled(256, 256).save(QString(BREVANTO_BINARY_DIR "/shots/school-thumb-%1-light.png").arg(int(art)));
        night.scaled(256, 256).save(QString(BREVANTO_BINARY_DIR "/shots/school-thumb-%1-dark.png").arg(int(art)));
        // Mean grey difference over the inner 44 by 44 pixels. The 10 pixel margin leaves out the
        // tile's edge, where the theme's card colour may show through.
        double diff = 0;
        int n = 0;
        for (int y = 10; y < 54; ++y)
            for (int x = 10; x < 54; ++x, ++n) diff += std::abs(qGray(light.pixel(x, y)) - qGray(night.pixel(x, y)));
        EXPECT_LT(diff / n, 20) << "scene " << int(art) << " reads differently in a dark theme";
    }
}

// The mini map shows where the school is: outlines around its centred dot.
// Inland, far from any coast or border, the close span alone is one flat
// colour with a dot.
TEST_F(Detail, MiniMapDrawsOutlinesAroundTheCentredPin) {
    struct Case {
        const char* where;
        double lat, lon;
    } cases[] = {
        {"inland, far from any border", 51.0, 10.45},
        {"on a coast", 53.54, 8.58},
        {"in a small country", 49.61, 6.13},
    };
    for (const auto& c : cases) {
        FlightSchool s = base();
        s.lat = c.lat;
        s.lon = c.lon;
        FlightSchoolDetailView v(s, [] {});
        v.resize(700, 900);
        v.show();
        // The layout has to settle first, as the map's size and the pin position are read next.
        QApplication::processEvents();
        auto* map = qobject_cast<SchoolMapView*>(v.miniMap());
        ASSERT_NE(map, nullptr) << c.where;
        ASSERT_GT(map->width(), 300) << c.where;
        const QPointF pin = map->toWidget(c.lat, c.lon);
        EXPECT_NEAR(pin.x(), map->width() / 2.0, 1) << c.where;
        EXPECT_NEAR(pin.y(), map->height() / 2.0, 1) << c.where;

        const QImage img = map->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // One point near the top stands for the flat ground colour that all other pixels are
        // measured against.
        const QColor ground = img.pixelColor(map->width() / 4, 20);
        // Pixels off the flat ground colour, away from the frame and the dot.
        int drawn = 0;
        for (int y = 6; y < img.height() - 6; ++y)
            for (int x = 6; x < img.width() - 6; ++x) {
                // A circle of 16 pixels around the pin is skipped, so the dot itself cannot count
                // as an outline.
                if (std::hypot(x - pin.x(), y - pin.y()) < 16) continue;
                const QColor px = img.pixelColor(x, y);
                // The three channel differences are added up; a sum of 24 or less still passes as
                // ground, which ignores slight shading.
                if (std::abs(px.red() - ground.red()) + std::abs(px.green() - ground.green()) +
                        std::abs(px.blue() - ground.blue()) > 24)
                    ++drawn;
            }
        EXPECT_GT(drawn, 60) << c.where << ": the map is one colour with a dot";
    }
}
