#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/design/FontMatch.h"
#include "app/design/QVFont.h"

using namespace brevanto::app;

namespace {

struct PatternPtr {
    FcPattern* p;
    explicit PatternPtr(FcPattern* q) : p(q) {}
    ~PatternPtr() {
        if (p) FcPatternDestroy(p);
    }
    PatternPtr(const PatternPtr&) = delete;
    PatternPtr& operator=(const PatternPtr&) = delete;
};

// The pattern Qt builds for a face's render options: its family, file and
// index and the pixel size, with the configuration's substitutions.
FcPattern* engineQuery(FcPattern* face, double pixelSize) {
    FcPattern* p = FcPatternCreate();
    FcChar8* family = nullptr;
    if (FcPatternGetString(face, FC_FAMILY, 0, &family) == FcResultMatch) FcPatternAddString(p, FC_FAMILY, family);
    FcChar8* file = nullptr;
    if (FcPatternGetString(face, FC_FILE, 0, &file) == FcResultMatch) FcPatternAddString(p, FC_FILE, file);
    int index = 0;
    if (FcPatternGetInteger(face, FC_INDEX, 0, &index) == FcResultMatch) FcPatternAddInteger(p, FC_INDEX, index);
    FcPatternAddDouble(p, FC_PIXEL_SIZE, pixelSize);
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    return p;
}

std::string describe(FcPattern* p) {
    FcChar8* text = FcNameUnparse(p);
    std::string out = text ? reinterpret_cast<const char*>(text) : "";
    FcStrFree(text);
    return out;
}

}  // namespace

// Every face the program can draw with, system and shipped, at sizes the
// screens use: the match among the faces of its file is fontconfig's own.
TEST(FontMatch, AFaceByItsFileMatchesAsFontconfigDoes) {
    MacFonts::registerFonts();
    int faces = 0;
    for (FcSetName which : {FcSetSystem, FcSetApplication}) {
        FcFontSet* set = FcConfigGetFonts(FcConfigGetCurrent(), which);
        if (!set) continue;
        for (int i = 0; i < set->nfont; ++i) {
            ++faces;
            for (double size : {10.0, 26.0}) {
                PatternPtr query(engineQuery(set->fonts[i], size));
                FcResult fastResult = FcResultNoMatch, fullResult = FcResultNoMatch;
                PatternPtr fast(font_match::byFile(nullptr, query.p, &fastResult));
                PatternPtr full(font_match::full(nullptr, query.p, &fullResult));
                ASSERT_NE(full.p, nullptr) << describe(query.p);
                ASSERT_NE(fast.p, nullptr) << describe(query.p);
                EXPECT_EQ(fastResult, fullResult);
                EXPECT_TRUE(FcPatternEqual(fast.p, full.p)) << describe(query.p) << "\nfast: " << describe(fast.p)
                                                            << "\nfull: " << describe(full.p);
            }
        }
    }
    EXPECT_GT(faces, 0);
}

// Patterns the shortcut cannot answer exactly go to fontconfig's match.
TEST(FontMatch, OtherPatternsAreLeftToFontconfig) {
    struct Case {
        const char* name;
        std::vector<const char*> files;
    };
    for (const Case& c : {Case{"no file", {}}, Case{"a wildcard", {"/usr/share/fonts/*.ttf"}},
                          Case{"two files", {"/a.ttf", "/b.ttf"}}, Case{"a file no face has", {"/nowhere/none.ttf"}}}) {
        PatternPtr query(FcPatternCreate());
        FcPatternAddString(query.p, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
        for (const char* f : c.files) FcPatternAddString(query.p, FC_FILE, reinterpret_cast<const FcChar8*>(f));
        FcConfigSubstitute(nullptr, query.p, FcMatchPattern);
        FcDefaultSubstitute(query.p);
        FcResult result = FcResultMatch;
        PatternPtr fast(font_match::byFile(nullptr, query.p, &result));
        EXPECT_EQ(fast.p, nullptr) << c.name;
        // And the program's FcFontMatch still finds a face for them.
        PatternPtr matched(FcFontMatch(nullptr, query.p, &result));
        EXPECT_NE(matched.p, nullptr) << c.name;
    }
}
