/*
 * Checks the subject side of the brand tokens: which palette, building and theme each subject
 * gets. A subject can be named by id text, by index, by an enum value or by an object with a
 * storage id, and the tests hold these routes to the same answers. Text and index lookups can come
 * back empty, so their results are tested or dereferenced, while the object and enum forms return
 * the palette directly.
 */
#include <gtest/gtest.h>

#include <set>

#include "core/design/BrandTokens.h"

using namespace palomir::trainer::design;

namespace {

TEST(SubjectPalettes, OnAccentIsInkOnlyForNavigationAndCommunication) {
    for (std::size_t i = 0; i < BrandTokens::kSubjectIds.size(); ++i) {
        const auto id = BrandTokens::kSubjectIds[i];
        const auto p = BrandTokens::paletteFor(id);
        ASSERT_TRUE(p) << id;
        // Looking up by position and by text must agree, so the palette table has to keep the
        // order of kSubjectIds.
        EXPECT_EQ(*p, *BrandTokens::paletteFor(i));
        const bool ownInk = id == "NAVIGATION" || id == "COMMUNICATION";
        // The two exceptions reuse their own ink as the text colour on the accent; the other
        // subjects use white.
        EXPECT_EQ(p->onAccent, ownInk ? p->ink : 0xFFFFFFFF) << id;
    }
    EXPECT_EQ(BrandTokens::paletteFor("NAVIGATION")->onAccent, 0xFF06241E);
    EXPECT_EQ(BrandTokens::paletteFor("COMMUNICATION")->onAccent, 0xFF3A1F04);
    EXPECT_EQ(BrandTokens::paletteFor("METEOROLOGY")->onAccent, 0xFFFFFFFF);
}

TEST(SubjectPalettes, BuildingsAndDistinctAccents) {
    const auto building = [](std::string_view id) { return BrandTokens::paletteFor(id)->building; };
    EXPECT_EQ(building("AIR_LAW"), "Terminal");
    EXPECT_EQ(building("FLIGHT_PLANNING"), "Terminal");
    EXPECT_EQ(building("AIRCRAFT_GENERAL_KNOWLEDGE"), "Hangar");
    EXPECT_EQ(building("PRINCIPLES_OF_FLIGHT"), "Hangar");
    EXPECT_EQ(building("NAVIGATION"), "ControlTower");
    EXPECT_EQ(building("OPERATIONAL_PROCEDURES"), "ControlTower");
    std::set<Argb> accents;
    // A set drops duplicates, so a size of nine means that no two subjects share an accent.
    for (auto id : BrandTokens::kSubjectIds) accents.insert(BrandTokens::paletteFor(id)->accent);
    EXPECT_EQ(accents.size(), 9u);
}

TEST(SubjectPalettes, UnknownSubjectsYieldNothing) {
    // Ids match by exact case, with no fallback palette.
    EXPECT_FALSE(BrandTokens::paletteFor("air_law"));
    EXPECT_FALSE(BrandTokens::paletteFor(""));
    // Valid indices are 0 to 8, so 9 is the first one past the end.
    EXPECT_FALSE(BrandTokens::paletteFor(std::size_t{9}));
    // An unknown subject gives a null pointer here, unlike Themes::byId, which falls back to
    // Cirrus. Callers must check before they dereference.
    EXPECT_EQ(BrandTokens::themeForSubject("RADIO"), nullptr);
}

// Has nothing in common with the real subject type except storageId(), so it proves that the
// lookup relies on that method alone.
struct FakeSubject {
    std::string id;
    const std::string& storageId() const { return id; }
};

TEST(SubjectPalettes, AcceptsAnyTypeWithAStorageId) {
    EXPECT_EQ(BrandTokens::paletteFor(FakeSubject{"AIR_LAW"}).accent, 0xFF8A4AC8);
}

// The enumerators follow the order of kSubjectIds. METEOROLOGY has value 4 and so picks the fifth
// entry; moving an enumerator would silently select another subject's palette.
enum class FakeSubjectEnum { AIR_LAW, AIRCRAFT_GENERAL_KNOWLEDGE, FLIGHT_PLANNING, HUMAN_PERFORMANCE, METEOROLOGY };

TEST(SubjectPalettes, EnumSubjectsSelectByDeclarationOrder) {
    EXPECT_EQ(BrandTokens::paletteFor(FakeSubjectEnum::METEOROLOGY), *BrandTokens::paletteFor("METEOROLOGY"));
    // Comparing addresses shows that the shared catalogue theme is returned, not an equal copy.
    EXPECT_EQ(&BrandTokens::themeForSubject(FakeSubjectEnum::METEOROLOGY), &BrandTokens::Themes::Clouds());
}

TEST(SubjectPalettes, ValueSemanticsAndTextForm) {
    const auto a = *BrandTokens::paletteFor("AIR_LAW");
    auto b = *BrandTokens::paletteFor("AIR_LAW");
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
    // Colours print as unsigned decimals: the accent 0xFF8A4AC8 appears as 4287253192.
    EXPECT_EQ(a.toString(),
              "SubjectPalette(ink=4280225336, paper=4293912824, surface=4294439676, accent=4287253192, "
              "glow=4290283752, mist=4285151896, building=Terminal, onAccent=4294967295)");
    b.mist = 0;
    EXPECT_NE(a, b);
}

// Two subjects map to Clouds, three to Career and four to Sky, which covers all nine. The pointers
// are compared, so each must be the catalogue's own object.
TEST(SubjectThemes, MapToTheCataloguesFixedThemes) {
    using Themes = BrandTokens::Themes;
    EXPECT_EQ(BrandTokens::themeForSubject("METEOROLOGY"), &Themes::byId("clouds"));
    EXPECT_EQ(BrandTokens::themeForSubject("OPERATIONAL_PROCEDURES"), &Themes::Clouds());
    for (auto id : {"AIR_LAW", "FLIGHT_PLANNING", "HUMAN_PERFORMANCE"})
        EXPECT_EQ(BrandTokens::themeForSubject(id), &Themes::Career()) << id;
    for (auto id : {"AIRCRAFT_GENERAL_KNOWLEDGE", "NAVIGATION", "PRINCIPLES_OF_FLIGHT", "COMMUNICATION"})
        EXPECT_EQ(BrandTokens::themeForSubject(id), &Themes::Sky()) << id;
}

// The brand constants and the theme tables hold the same colours separately. Changing one side
// alone fails here.
TEST(BrandConstants, MatchTheThemesThatCopyThem) {
    using Themes = BrandTokens::Themes;
    EXPECT_EQ(Themes::Cirrus().accent, BrandTokens::Brand::accent);
    EXPECT_EQ(Themes::Nocturne().onAccent, BrandTokens::Brand::onAccent);
    EXPECT_EQ(Themes::Albedo().accentText, BrandTokens::Brand::accentTextLight);
    EXPECT_EQ(Themes::Nocturne().accentText, BrandTokens::Brand::accentTextDark);
    EXPECT_EQ(Themes::byId("nimbus").accentText, BrandTokens::Brand::accentTextDark);
    EXPECT_EQ(Themes::byId("cumulus").accentText, BrandTokens::Brand::accentTextLight);
    EXPECT_EQ(BrandTokens::SkyArt::NIGHT, Themes::Nocturne().artFamily);
}

}  // namespace
