/*
 * Builds the theme catalogue and subject palettes and answers lookups on them. The first theme
 * lookup constructs one shared Catalogue, and the named accessors, byId and themeForSubject hand
 * out references or pointers into its vector, while prices sit in a map keyed by theme id.
 * Palettes live in a separate table indexed by subject position and are returned by value. String
 * lookups for subjects first turn a storage id into that position, then use the index overload, so
 * both routes give the same answer.
 */
#include "core/design/BrandTokens.h"

#include <sstream>

#include "core/design/HashCombine.h"
#include "core/design/ThemeLadder.h"

namespace palomir::trainer::design {
namespace {

// Accent, onAccent and accentText repeat the literals of BrandTokens::Brand (accent, onAccent,
// accentTextLight), so a brand colour change has to be made in both places. The top byte is
// opacity: line at 0x2E is 46/255, about 18%, and lineHi at 0x52 about 32% of the text colour.
ThemeTokens makeCirrus() {
    ThemeTokens t;
    t.id = "cirrus";
    t.displayName = "Cirrus";
    t.sky = {0xFFEDF6FC, 0xFFDDEEF8, 0xFFC6E2F3};
    t.accent = 0xFFF58220;
    t.onAccent = 0xFF16100A;
    t.onSkyDeep = 0xFF06090C;
    t.text = 0xFF06090C;
    t.softText = 0xFF33424E;
    t.cardBg = 0xF7FBFDFF;
    t.cardBorder = 0xFF06090C;
    t.correctBg = 0xFF2E7D46;
    t.wrongBg = 0xFFC8323E;
    t.warningBg = 0xFFAD640F;
    t.panel2 = 0xFFFFFFFF;
    t.line = 0x2E06090C;
    t.lineHi = 0x5206090C;
    t.accentText = 0xFF8A3B00;
    t.onState = 0xFFFFFFFF;
    t.isDark = false;
    t.artFamily = "aircraft";
    t.shadow = 0x1406090C;
    t.isFlat = false;
    t.artPaper = 0xFFFFFFFF;
    return t;
}

// Accent and onAccent hold the same values as Brand::gold and Brand::onGold. One ink, 0A2538,
// serves text, borders, lines and shadow, differing only in alpha.
ThemeTokens makeSky() {
    ThemeTokens t;
    t.id = "sky";
    t.displayName = "Sky";
    t.sky = {0xFFC2DCEE, 0xFF9DC8E4, 0xFF7BB2D6};
    t.accent = 0xFFF0C040;
    t.onAccent = 0xFF0A2538;
    t.onSkyDeep = 0xFF0A2538;
    t.text = 0xFF0A2538;
    t.softText = 0xFF26405A;
    t.cardBg = 0xF0F5FAFF;
    t.cardBorder = 0xFF0A2538;
    t.correctBg = 0xFF388447;
    t.wrongBg = 0xFFC8404A;
    t.warningBg = 0xFFAD640F;
    t.panel2 = 0xFFFFFFFF;
    t.line = 0x2E0A2538;
    t.lineHi = 0x520A2538;
    t.accentText = 0xFF7A5200;
    t.onState = 0xFFFFFFFF;
    t.isDark = false;
    t.artFamily = "aircraft";
    t.shadow = 0x1F0A2538;
    t.isFlat = false;
    t.artPaper = 0xFFFFFFFF;
    return t;
}

// Lookups compare the id "clouds"; "Stratus" is only the display name, so renaming the theme for
// users must leave the id alone. Border and lines use 1A1A2E, the onAccent colour, while text is
// the slightly different 14192B.
ThemeTokens makeClouds() {
    ThemeTokens t;
    t.id = "clouds";
    t.displayName = "Stratus";
    t.sky = {0xFFC8D8E8, 0xFFA8BCD4, 0xFF8AA0C0};
    t.accent = 0xFFF8C040;
    t.onAccent = 0xFF1A1A2E;
    t.onSkyDeep = 0xFF14192B;
    t.text = 0xFF14192B;
    t.softText = 0xFF2E3547;
    t.cardBg = 0xF0F8F8FC;
    t.cardBorder = 0xFF1A1A2E;
    t.correctBg = 0xFF478447;
    t.wrongBg = 0xFFC84A4A;
    t.warningBg = 0xFFAD640F;
    t.panel2 = 0xFFFFFFFF;
    t.line = 0x2E1A1A2E;
    t.lineHi = 0x521A1A2E;
    t.accentText = 0xFF6E4A00;
    t.onState = 0xFFFFFFFF;
    t.isDark = false;
    t.artFamily = "clouds";
    t.shadow = 0x1F0A2538;
    t.isFlat = false;
    t.artPaper = 0xFFFFFFFF;
    return t;
}

// The accent is dark enough here to carry white, so onAccent is FFFFFF where the other fixed
// themes put a dark ink on theirs.
ThemeTokens makeBirds() {
    ThemeTokens t;
    t.id = "birds";
    t.displayName = "Condor";
    t.sky = {0xFFFFE8C4, 0xFFFFB988, 0xFFF08A6C};
    t.accent = 0xFFCE492D;
    t.onAccent = 0xFFFFFFFF;
    t.onSkyDeep = 0xFF3A1A0E;
    t.text = 0xFF3A1A0E;
    t.softText = 0xFF5A311F;
    t.cardBg = 0xEEFFF8EB;
    t.cardBorder = 0xFF3A1A0E;
    t.correctBg = 0xFF3C8456;
    t.wrongBg = 0xFFCE4747;
    t.warningBg = 0xFFAD640F;
    t.panel2 = 0xFFFFFDF8;
    t.line = 0x2E3A1A0E;
    t.lineHi = 0x523A1A0E;
    t.accentText = 0xFF9B2F17;
    t.onState = 0xFFFFFFFF;
    t.isDark = false;
    t.artFamily = "birds";
    t.shadow = 0x1F0A2538;
    t.isFlat = false;
    t.artPaper = 0xFFFFFFFF;
    return t;
}

// Shares its accent with Sky but has its own onAccent. The shadow is Sky's 0A2538 at alpha 0x1F,
// as in Clouds and Birds, so retinting that shadow means editing four themes.
ThemeTokens makeCareer() {
    ThemeTokens t;
    t.id = "career";
    t.displayName = "Vespera";
    t.sky = {0xFFF8C97A, 0xFFD9A268, 0xFFB07A50};
    t.accent = 0xFFF0C040;
    t.onAccent = 0xFF1A0E1E;
    t.onSkyDeep = 0xFF2A1408;
    t.text = 0xFF2A1408;
    t.softText = 0xFF2F1A0E;
    t.cardBg = 0xF2FCF8F0;
    t.cardBorder = 0xFF2A1408;
    t.correctBg = 0xFF478447;
    t.wrongBg = 0xFFC8404A;
    t.warningBg = 0xFFAD640F;
    t.panel2 = 0xFFFFFBF4;
    t.line = 0x2E2A1408;
    t.lineHi = 0x522A1408;
    t.accentText = 0xFF7A3B00;
    t.onState = 0xFFFFFFFF;
    t.isDark = false;
    t.artFamily = "career";
    t.shadow = 0x1F0A2538;
    t.isFlat = false;
    t.artPaper = 0xFFFFFFFF;
    return t;
}

// Cirrus with a pure white sky, opaque white cards and isFlat set. It alone among the fixed themes
// has an artPaper other than white. The remaining colours are copies, not references, so a change
// to Cirrus does not reach this theme.
ThemeTokens makeAlbedo() {
    ThemeTokens t;
    t.id = "albedo";
    t.displayName = "Albedo";
    t.sky = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    t.accent = 0xFFF58220;
    t.onAccent = 0xFF16100A;
    t.onSkyDeep = 0xFF06090C;
    t.text = 0xFF06090C;
    t.softText = 0xFF33424E;
    t.cardBg = 0xFFFFFFFF;
    t.cardBorder = 0xFF06090C;
    t.correctBg = 0xFF2E7D46;
    t.wrongBg = 0xFFC8323E;
    t.warningBg = 0xFFAD640F;
    t.panel2 = 0xFFFFFFFF;
    t.line = 0x2E06090C;
    t.lineHi = 0x5206090C;
    t.accentText = 0xFF8A3B00;
    t.onState = 0xFFFFFFFF;
    t.isDark = false;
    t.artFamily = "aircraft";
    t.shadow = 0x1406090C;
    t.isFlat = true;
    t.artPaper = 0xFFE7ECF1;
    return t;
}

// With isDark set the roles turn round: text and lines are light, and the shadow is black at alpha
// 0x66 (40%). The accent also draws the card border, and accentText equals Brand::accentTextDark.
ThemeTokens makeNocturne() {
    ThemeTokens t;
    t.id = "nocturne";
    t.displayName = "Nocturne";
    t.sky = {0xFF16283E, 0xFF101B2B, 0xFF0A0C10};
    t.accent = 0xFFF58220;
    t.onAccent = 0xFF16100A;
    t.onSkyDeep = 0xFFEEF2F6;
    t.text = 0xFFEEF2F6;
    t.softText = 0xFF93A1B0;
    t.cardBg = 0xF2131820;
    t.cardBorder = 0xFFF58220;
    t.correctBg = 0xFF2E7D46;
    t.wrongBg = 0xFFC8323E;
    t.warningBg = 0xFFAD640F;
    t.panel2 = 0xFF1B222C;
    t.line = 0x1FEEF2F6;
    t.lineHi = 0x40EEF2F6;
    t.accentText = 0xFFFFB24D;
    t.onState = 0xFFFFFFFF;
    t.isDark = true;
    t.artFamily = "night";
    t.shadow = 0x66000000;
    t.isFlat = false;
    t.artPaper = 0xFFFFFFFF;
    return t;
}

// The id matters beyond lookup: unlockIdFor turns "stealth" into the value of STEALTH_UNLOCK_ID,
// so the two must change together. Accent, accentText and cardBorder are one green.
ThemeTokens makeStealth() {
    ThemeTokens t;
    t.id = "stealth";
    t.displayName = "Stealth";
    t.sky = {0xFF2A3038, 0xFF161C24, 0xFF0A0E12};
    t.accent = 0xFF46E08C;
    t.onAccent = 0xFF06130C;
    t.onSkyDeep = 0xFFDCE8E0;
    t.text = 0xFFDCE8E0;
    t.softText = 0xFF8FA89C;
    t.cardBg = 0xF0121814;
    t.cardBorder = 0xFF46E08C;
    t.correctBg = 0xFF2E7A3E;
    t.wrongBg = 0xFFC8404A;
    t.warningBg = 0xFFAD640F;
    t.panel2 = 0xFF1B222C;
    t.line = 0x1FDCE8E0;
    t.lineHi = 0x40DCE8E0;
    t.accentText = 0xFF46E08C;
    t.onState = 0xFFFFFFFF;
    t.isDark = true;
    t.artFamily = "night";
    t.shadow = 0x66000000;
    t.isFlat = false;
    t.artPaper = 0xFFFFFFFF;
    return t;
}

// Positions of the fixed themes in `all`.
enum : std::size_t { kCirrus, kSky, kClouds, kBirds, kCareer, kAlbedo, kNocturne, kStealth };

// The make calls must keep the order of the enum above, because the named accessors index by it:
// all[kBirds] is simply all[3]. Ladder themes follow from index 8, so a new fixed theme goes
// before them, with its enumerator at the same position.
struct Catalogue {
    std::vector<ThemeTokens> all;
    std::map<std::string, std::int32_t> prices;

    Catalogue() {
        // The named themes are the entries of `all`, so a lookup and a member are one record.
        all = {makeCirrus(), makeSky(), makeClouds(), makeBirds(), makeCareer(), makeAlbedo(), makeNocturne(),
               makeStealth()};
        const auto& ladder = ThemeLadder::instance().themes();
        all.insert(all.end(), ladder.begin(), ladder.end());
        // The key is read from the theme record, so the price follows if the id is changed.
        prices.emplace(all[kStealth].id, 300);
    }
};

// A function-local static: concurrent first callers wait for one construction, and the references
// handed out stay valid until program exit. The ladder must not call back in here while it is
// being built, since that would re-enter the initialisation.
const Catalogue& catalogue() {
    static const Catalogue c;
    return c;
}

// Rows line up with kSubjectIds, row 0 for AIR_LAW to row 8 for COMMUNICATION, so reordering one
// means reordering the other. The last column is white except in rows 5 and 8, which repeat their
// own first colour.
const std::array<SubjectPalette, 9> kPalettes = {{
    {0xFF1F0E38, 0xFFEFE8F8, 0xFFF7F2FC, 0xFF8A4AC8, 0xFFB888E8, 0xFF6A3A98, "Terminal", 0xFFFFFFFF},
    {0xFF1A2230, 0xFFEDEFF3, 0xFFF6F7FA, 0xFF4A6A8A, 0xFF7FA0C0, 0xFF3A5070, "Hangar", 0xFFFFFFFF},
    {0xFF161A38, 0xFFEAECF8, 0xFFF4F5FC, 0xFF5A5AC8, 0xFF8A8AE8, 0xFF3A3A98, "Terminal", 0xFFFFFFFF},
    {0xFF3A0E2A, 0xFFFAEAF3, 0xFFFCF2F7, 0xFFC63A8A, 0xFFE878B0, 0xFF9A3870, "WindSock", 0xFFFFFFFF},
    {0xFF0F1F3A, 0xFFE8F0F8, 0xFFF4F8FC, 0xFF3A6AC8, 0xFF7AA8E8, 0xFF5A7AA0, "Radar", 0xFFFFFFFF},
    {0xFF06241E, 0xFFE8F5F0, 0xFFF4FAF7, 0xFF1FA890, 0xFF5ED0B8, 0xFF4A8A78, "ControlTower", 0xFF06241E},
    {0xFF0E2A24, 0xFFE8F4F0, 0xFFF4FAF8, 0xFF1E7A5E, 0xFF5ED0A8, 0xFF1A6A52, "ControlTower", 0xFFFFFFFF},
    {0xFF3A0E0A, 0xFFFBEFEA, 0xFFFDF6F2, 0xFFC0392F, 0xFFFF8870, 0xFFA04830, "Hangar", 0xFFFFFFFF},
    {0xFF3A1F04, 0xFFFCF1E0, 0xFFFEF8EE, 0xFFE89020, 0xFFFFC060, 0xFFA86820, "CommsTower", 0xFF3A1F04},
}};

// Exact, case-sensitive match: "NAVIGATION" gives 5, "navigation" gives nothing.
std::optional<std::size_t> subjectIndex(std::string_view storageId) {
    for (std::size_t i = 0; i < BrandTokens::kSubjectIds.size(); ++i)
        if (BrandTokens::kSubjectIds[i] == storageId) return i;
    return std::nullopt;
}

}  // namespace

const ThemeTokens& BrandTokens::Themes::Birds() { return catalogue().all[kBirds]; }
const ThemeTokens& BrandTokens::Themes::Sky() { return catalogue().all[kSky]; }
const ThemeTokens& BrandTokens::Themes::Clouds() { return catalogue().all[kClouds]; }
const ThemeTokens& BrandTokens::Themes::Career() { return catalogue().all[kCareer]; }
const ThemeTokens& BrandTokens::Themes::Stealth() { return catalogue().all[kStealth]; }
const ThemeTokens& BrandTokens::Themes::Cirrus() { return catalogue().all[kCirrus]; }
const ThemeTokens& BrandTokens::Themes::Albedo() { return catalogue().all[kAlbedo]; }
const ThemeTokens& BrandTokens::Themes::Nocturne() { return catalogue().all[kNocturne]; }
const std::vector<ThemeTokens>& BrandTokens::Themes::all() { return catalogue().all; }
const std::map<std::string, std::int32_t>& BrandTokens::Themes::themePrices() { return catalogue().prices; }

// Membership comes from having an entry, not from its amount, so a theme listed at price 0 would
// still count as premium.
std::set<std::string> BrandTokens::Themes::premiumThemeIds() {
    std::set<std::string> ids;
    for (const auto& [id, price] : themePrices()) ids.insert(id);
    return ids;
}

// Since the fixed themes come first, one of them wins over a ladder theme with the same id. An
// unknown or outdated id is not reported; the caller can tell only by comparing the returned id.
const ThemeTokens& BrandTokens::Themes::byId(std::string_view id) {
    for (const ThemeTokens& t : all())
        if (t.id == id) return t;
    return Cirrus();
}

// Returns 300 for "stealth". Zero covers both a free theme and an unknown id, so it does not prove
// that the theme exists.
std::int32_t BrandTokens::Themes::priceOf(std::string_view id) {
    const auto& prices = themePrices();
    const auto it = prices.find(std::string(id));
    return it == prices.end() ? 0 : it->second;
}

std::string BrandTokens::Themes::unlockIdFor(std::string_view id) { return "theme-" + std::string(id); }

std::optional<SubjectPalette> BrandTokens::paletteFor(std::size_t index) {
    if (index >= kPalettes.size()) return std::nullopt;
    return kPalettes[index];
}

// "METEOROLOGY" becomes index 4 and so the "Radar" row. Dereferencing gives a std::size_t, which
// selects the index overload.
std::optional<SubjectPalette> BrandTokens::paletteFor(std::string_view storageId) {
    const auto i = subjectIndex(storageId);
    return i ? paletteFor(*i) : std::nullopt;
}

// Subjects share three themes: index 5, NAVIGATION, gives Sky. A tenth subject would get nullptr
// until it has a case here. The pointer refers to the catalogue, so callers must not delete it.
const ThemeTokens* BrandTokens::themeForSubject(std::size_t index) {
    switch (index) {
        case 0: case 2: case 3: return &Themes::Career();
        case 4: case 6: return &Themes::Clouds();
        case 1: case 5: case 7: case 8: return &Themes::Sky();
        default: return nullptr;
    }
}

const ThemeTokens* BrandTokens::themeForSubject(std::string_view storageId) {
    const auto i = subjectIndex(storageId);
    return i ? themeForSubject(*i) : nullptr;
}

// Colours are 64-bit integers and print in decimal: 0xFFFFFFFF appears as 4294967295.
std::string SubjectPalette::toString() const {
    std::ostringstream o;
    o << "SubjectPalette(ink=" << ink << ", paper=" << paper << ", surface=" << surface << ", accent=" << accent
      << ", glow=" << glow << ", mist=" << mist << ", building=" << building << ", onAccent=" << onAccent << ")";
    return o.str();
}

// Covers the same eight fields as toString; a new field that takes part in equality may be added,
// but one that does not must stay out, or equal palettes would hash differently. Values are for
// in-memory use, as std::hash promises stability only within one run.
std::size_t SubjectPalette::hash() const {
    std::size_t h = 0;
    for (Argb c : {ink, paper, surface, accent, glow, mist}) detail::hashCombine(h, c);
    detail::hashCombine(h, building);
    detail::hashCombine(h, onAccent);
    return h;
}

}  // namespace palomir::trainer::design
