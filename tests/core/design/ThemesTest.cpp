/*
 * Checks the theme catalogue: its order, lookup, prices, flags and colours. Eight fixed themes
 * come first, followed by thirteen that ThemeLadder derives from rungs. The ladder tests work out
 * each token again with OkLch and compare it with the stored theme, so a changed rule must be
 * changed in both places. Lookups return references into one shared catalogue, which several tests
 * confirm by comparing addresses.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <thread>
#include <vector>

#include "core/design/BrandTokens.h"
#include "core/design/OkLch.h"
#include "core/design/ThemeLadder.h"

using namespace palomir::trainer::design;
using Themes = BrandTokens::Themes;

namespace {

TEST(ThemeCatalogue, AllListsFixedThenLadderThemesWithDistinctIds) {
    const auto& all = Themes::all();
    // 8 fixed themes and 13 ladder themes make 21.
    ASSERT_EQ(all.size(), 21u);
    const std::vector<std::string> expected = {"cirrus", "sky",     "clouds",   "birds",  "career", "albedo",
                                               "nocturne", "stealth", "cumulus", "mistral", "zephyr", "meridian",
                                               "solano", "nimbus",  "vector",   "vortex", "radar",  "corona",
                                               "ember",  "nadir",   "eclipse"};
    std::set<std::string> ids;
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].id, expected[i]);
        EXPECT_EQ(all[i].sky.size(), 3u) << all[i].id;
        ids.insert(all[i].id);
    }
    // As many distinct ids as themes, so a lookup by id can reach every one of them.
    EXPECT_EQ(ids.size(), 21u);
    EXPECT_EQ(all[0], Themes::Cirrus());
    EXPECT_EQ(all[7], Themes::Stealth());
}

TEST(ThemeCatalogue, ByIdMatchesExactlyElseCirrus) {
    EXPECT_EQ(&Themes::byId("cirrus"), &Themes::Cirrus());
    // The id and the display name may differ: "birds" is shown as Condor. Only the id is a key, so
    // "Condor" falls back to Cirrus below.
    EXPECT_EQ(Themes::byId("birds").displayName, "Condor");
    EXPECT_EQ(Themes::byId("clouds").displayName, "Stratus");
    EXPECT_EQ(Themes::byId("career").displayName, "Vespera");
    EXPECT_EQ(Themes::byId("nimbus").displayName, "Nimbus");
    EXPECT_TRUE(Themes::byId("nimbus").isDark);
    // Case, a trailing space and the unlock prefix all count as mismatches. Each falls back to the
    // Cirrus object itself, so the caller always has a usable theme.
    for (const char* unknown : {"Condor", "CIRRUS", "Cirrus", "", "theme-stealth", "stealth "})
        EXPECT_EQ(&Themes::byId(unknown), &Themes::Cirrus()) << unknown;
}

TEST(ThemeCatalogue, PricesAndUnlockIds) {
    EXPECT_EQ(Themes::priceOf("stealth"), 300);
    // A price of 0 covers free themes and unknown ids alike. "Stealth" with a capital is not the
    // priced id.
    for (const char* free : {"cirrus", "Stealth", "", "nimbus"}) EXPECT_EQ(Themes::priceOf(free), 0) << free;
    EXPECT_EQ(Themes::unlockIdFor("stealth"), Themes::STEALTH_UNLOCK_ID);
    EXPECT_EQ(Themes::STEALTH_UNLOCK_ID, "theme-stealth");
    // The unlock id is the prefix plus whatever id is given, with no check that such a theme
    // exists.
    EXPECT_EQ(Themes::unlockIdFor(""), "theme-");
    EXPECT_EQ(Themes::premiumThemeIds(), std::set<std::string>{"stealth"});
    EXPECT_EQ(Themes::themePrices().size(), 1u);
}

TEST(ThemeCatalogue, FixedThemeFlags) {
    std::vector<std::string> dark, flat;
    // Indices 0 to 7 are the fixed themes; the ladder themes have their own test.
    for (std::size_t i = 0; i < 8; ++i) {
        const auto& t = Themes::all()[i];
        if (t.isDark) dark.push_back(t.id);
        if (t.isFlat) flat.push_back(t.id);
    }
    EXPECT_EQ(dark, (std::vector<std::string>{"nocturne", "stealth"}));
    EXPECT_EQ(flat, (std::vector<std::string>{"albedo"}));
    const auto& albedo = Themes::Albedo();
    EXPECT_EQ(albedo.sky, (std::vector<Argb>{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}));
    EXPECT_EQ(albedo.artPaper, 0xFFE7ECF1);
    // spot checks across the fixed table, including the "clouds" ink that departs from its text
    EXPECT_EQ(Themes::Clouds().line, 0x2E1A1A2E);
    EXPECT_EQ(Themes::Clouds().text, 0xFF14192B);
    EXPECT_EQ(Themes::Birds().accent, 0xFFCE492D);
    EXPECT_EQ(Themes::Stealth().cardBg, 0xF0121814);
    EXPECT_EQ(Themes::Nocturne().sky[2], 0xFF0A0C10);
    EXPECT_EQ(Themes::Career().panel2, 0xFFFFFBF4);
    // These three rules hold for ladder themes as well as fixed ones, so the loop runs over the
    // whole catalogue.
    for (const auto& t : Themes::all()) {
        EXPECT_EQ(t.onState, 0xFFFFFFFF) << t.id;
        EXPECT_EQ(t.warningBg, 0xFFAD640F) << t.id;
        EXPECT_EQ(t.onSkyDeep, t.text) << t.id;
    }
}

TEST(ThemeTokensRecord, ValueSemanticsAndTextForm) {
    ThemeTokens a = Themes::Sky();
    ThemeTokens b = Themes::Sky();
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<ThemeTokens>{}(a), std::hash<ThemeTokens>{}(b));
    b.sky[1] = 0xFF000000;
    EXPECT_NE(a, b);
    // Unequal values may share a hash in general. This checks that a change to one sky stop
    // reaches the hash for this pair.
    EXPECT_NE(a.hash(), b.hash());
    const std::string s = Themes::Cirrus().toString();
    // rfind with start position 0 can only match at the beginning, so this is a prefix check. The
    // text is tested at its two ends, leaving out the colours in between. The first sky stop,
    // 0xFFEDF6FC, prints as 4293785340.
    EXPECT_EQ(s.rfind("ThemeTokens(id=cirrus, displayName=Cirrus, sky=[4293785340, 4292734712, 4291224307], accent=", 0), 0u)
        << s;
    EXPECT_NE(s.find(", isDark=false, artFamily=aircraft, shadow=335939852, isFlat=false, artPaper=4294967295)"),
              std::string::npos)
        << s;
}

// Each ladder theme recomputed from its rung by the rules, token by token.
TEST(ThemeLadderThemes, FollowTheRules) {
    const auto& ladder = ThemeLadder::instance();
    ASSERT_EQ(ladder.themes().size(), 13u);
    for (std::size_t i = 0; i < ladder.rungs().size(); ++i) {
        const auto& r = ladder.rungs()[i];
        const auto& t = ladder.themes()[i];
        SCOPED_TRACE(r.id);
        // Rung i, ladder theme i and catalogue entry 8 + i must describe the same theme, so the
        // three lists share one order.
        EXPECT_EQ(Themes::all()[8 + i], t);
        // p is the opposite hue, kept below 360: hue 90 gives 270, and 270 gives 450, which wraps
        // to 90.
        const double h = r.hue, p = std::fmod(h + 180, 360);
        const auto C = [](double L, double c, double x) { return OkLch::color(L, c, x); };
        EXPECT_EQ(t.id, r.id);
        EXPECT_EQ(t.displayName, r.name);
        EXPECT_EQ(t.isDark, r.dark);
        EXPECT_EQ(t.artFamily, r.art);
        // A rung that rotates its accent takes it from the opposite hue; the rest keep the fixed
        // brand orange. onAccent and accentText make the same choice, so the three stay matched.
        EXPECT_EQ(t.accent, r.rotateAccent ? C(0.745, 0.15, p) : 0xFFF58220);
        EXPECT_EQ(t.onAccent, r.rotateAccent ? C(0.17, 0.03, p) : 0xFF16100A);
        EXPECT_EQ(t.correctBg, 0xFF2E7D46);
        EXPECT_EQ(t.wrongBg, 0xFFC8323E);
        EXPECT_FALSE(t.isFlat);
        EXPECT_EQ(t.artPaper, 0xFFFFFFFF);
        if (!r.dark) {
            EXPECT_EQ(t.sky, (std::vector<Argb>{C(0.965, 0.03, h), C(0.93, 0.058, h), C(0.88, 0.085, h)}));
            EXPECT_EQ(t.text, C(0.2, 0.03, h));
            EXPECT_EQ(t.softText, C(0.44, 0.04, h));
            EXPECT_EQ(t.cardBg, C(0.985, 0.008, h));
            EXPECT_EQ(t.cardBorder, t.text);
            EXPECT_EQ(t.panel2, 0xFFFFFFFF);
            // Lines are the text colour with a new alpha. The mask clears the old one first: a
            // text of 0xFF14192B would give 0x2E14192B.
            EXPECT_EQ(t.line, (t.text & 0xFFFFFF) | 0x2E000000);
            EXPECT_EQ(t.lineHi, (t.text & 0xFFFFFF) | 0x52000000);
            EXPECT_EQ(t.accentText, r.rotateAccent ? C(0.48, 0.14, p) : 0xFF8A3B00);
            EXPECT_EQ(t.shadow, (t.text & 0xFFFFFF) | 0x14000000);
        } else {
            EXPECT_EQ(t.sky, (std::vector<Argb>{C(0.285, 0.045, h), C(0.215, 0.038, h), C(0.14, 0.025, h)}));
            EXPECT_EQ(t.text, C(0.95, 0.008, h));
            EXPECT_EQ(t.softText, C(0.7, 0.02, h));
            EXPECT_EQ(t.cardBg, C(0.215, 0.022, h));
            // Dark themes outline cards in the accent, where light ones use the text colour.
            EXPECT_EQ(t.cardBorder, t.accent);
            EXPECT_EQ(t.panel2, C(0.265, 0.022, h));
            EXPECT_EQ(t.line, (t.text & 0xFFFFFF) | 0x1F000000);
            EXPECT_EQ(t.lineHi, (t.text & 0xFFFFFF) | 0x40000000);
            EXPECT_EQ(t.accentText, r.rotateAccent ? C(0.8, 0.13, p) : 0xFFFFB24D);
            // The dark shadow is plain black at alpha 0x66. Tinting it with the text, as light
            // themes do, would make it nearly white.
            EXPECT_EQ(t.shadow, 0x66000000);
        }
    }
}

TEST(ThemeLadderThemes, SolanoTakesTheRotatedAccent) {
    const auto& solano = Themes::byId("solano");
    EXPECT_FALSE(solano.isDark);
    // Solano's hue is 90, so its accent is the colour at lightness 0.745, chroma 0.15 and hue 270.
    // The OkLch tests pin the same value.
    EXPECT_EQ(solano.accent, 0xFF8CA7FF);
}

TEST(ThemeLadderRung, ValueSemantics) {
    const auto rungs = ThemeLadder::standardRungs();
    EXPECT_EQ(rungs.size(), 13u);
    // standardRungs() must describe the same ladder as the shared instance, in values and in hash.
    EXPECT_EQ(rungs[0], ThemeLadder::instance().rungs()[0]);
    EXPECT_EQ(rungs[0].hash(), ThemeLadder::instance().rungs()[0].hash());
    EXPECT_EQ(rungs[4].toString(), "Rung(id=solano, name=Solano, hue=90, dark=false, art=career, rotateAccent=true)");
    auto other = rungs[0];
    other.dark = true;
    EXPECT_NE(other, rungs[0]);
}

TEST(ThemeCatalogue, ConcurrentFirstAccessSeesOneCatalogue) {
    // Sized before the threads start, so each one writes its own slot without a lock and no slot
    // moves.
    std::vector<const ThemeTokens*> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = &Themes::byId("ember"); });
    for (auto& t : threads) t.join();
    // Equal addresses mean that all eight threads reached the same object, so no thread was handed
    // a second catalogue.
    for (const auto* p : seen) EXPECT_EQ(p, seen[0]);
}

}  // namespace
