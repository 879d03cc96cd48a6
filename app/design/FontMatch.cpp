#include "app/design/FontMatch.h"

#include <dlfcn.h>

#include <cstring>
#include <initializer_list>

namespace brevanto::app::font_match {

namespace {

using MatchFn = FcPattern* (*)(FcConfig*, FcPattern*, FcResult*);

MatchFn fontconfigMatch() {
    static const MatchFn real = reinterpret_cast<MatchFn>(dlsym(RTLD_NEXT, "FcFontMatch"));
    return real;
}

}  // namespace

void link() {}

FcPattern* full(FcConfig* config, FcPattern* pattern, FcResult* result) {
    if (MatchFn real = fontconfigMatch()) return real(config, pattern, result);
    *result = FcResultNoMatch;
    return nullptr;
}

FcPattern* byFile(FcConfig* config, FcPattern* pattern, FcResult* result) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(pattern, FC_FILE, 0, &file) != FcResultMatch || !file) return nullptr;
    // Only a plain path: fontconfig also takes the pattern's file as a glob
    // and case-folded, which a second value or a wildcard would bring in.
    FcChar8* second = nullptr;
    if (FcPatternGetString(pattern, FC_FILE, 1, &second) == FcResultMatch) return nullptr;
    if (std::strpbrk(reinterpret_cast<const char*>(file), "*?[\\")) return nullptr;
    FcConfig* cfg = config ? config : FcConfigGetCurrent();
    if (!cfg) return nullptr;
    FcFontSet* faces = FcFontSetCreate();
    if (!faces) return nullptr;
    bool named = false;
    // The system's fonts first, then the program's, as fontconfig walks them:
    // of equal faces the first wins.
    for (FcSetName which : {FcSetSystem, FcSetApplication}) {
        FcFontSet* set = FcConfigGetFonts(cfg, which);
        if (!set) continue;
        for (int i = 0; i < set->nfont; ++i) {
            FcPattern* face = set->fonts[i];
            FcChar8* faceFile = nullptr;
            const FcResult has = FcPatternGetString(face, FC_FILE, 0, &faceFile);
            const bool same = has == FcResultMatch && faceFile && std::strcmp(reinterpret_cast<const char*>(faceFile),
                                                                              reinterpret_cast<const char*>(file)) == 0;
            // A face without a file ranks as equal to the named ones.
            if (!same && has == FcResultMatch) continue;
            named = named || same;
            FcPatternReference(face);
            if (!FcFontSetAdd(faces, face)) {
                FcPatternDestroy(face);
                FcFontSetDestroy(faces);
                return nullptr;
            }
        }
    }
    FcPattern* match = nullptr;
    if (named) {
        FcFontSet* sets[] = {faces};
        match = FcFontSetMatch(cfg, sets, 1, pattern, result);
    }
    FcFontSetDestroy(faces);
    return match;
}

}  // namespace brevanto::app::font_match

// Qt's font engines call this; fontconfig's own calls stay inside fontconfig.
extern "C" FcPattern* FcFontMatch(FcConfig* config, FcPattern* pattern, FcResult* result) {
    using namespace brevanto::app::font_match;
    *result = FcResultNoMatch;
    if (FcPattern* match = byFile(config, pattern, result)) return match;
    return full(config, pattern, result);
}
