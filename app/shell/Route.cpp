/*
 * Builds the values that name a stacked screen and turns them into a hash or a text. Each factory
 * starts from a default Route and fills only the fields its kind carries. That keeps the defaulted
 * equality, which compares every field, in step with hash(), which reads only the carried ones. A
 * new kind needs a factory that keeps to this and a case in both switches.
 */
#include "app/shell/Route.h"

namespace brevanto::app {
namespace {
// The shifted old seed makes the result depend on the order of the calls, so a text fed first and
// the same text fed second count differently.
void mix(std::size_t& seed, std::size_t v) { seed ^= v + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }
void mixText(std::size_t& seed, const std::string& s) { mix(seed, std::hash<std::string>{}(s)); }
// The presence flag goes in first, so an absent value (0 alone) and a present empty string (1,
// then the hash of "") feed different sequences.
void mixOptional(std::size_t& seed, const std::optional<std::string>& s) {
    mix(seed, s ? 1 : 0);
    if (s) mixText(seed, *s);
}
std::string optionalText(const std::optional<std::string>& s) { return s ? *s : std::string("null"); }
}  // namespace

Route Route::cinematic(std::optional<std::string> subjectStorageId) {
    Route r;
    r.kind = Kind::cinematic;
    r.subjectStorageId = std::move(subjectStorageId);
    return r;
}
Route Route::play(std::optional<std::string> subjectStorageId) {
    Route r;
    r.kind = Kind::play;
    r.subjectStorageId = std::move(subjectStorageId);
    return r;
}
// Kind::result is the struct's default kind, so a plain Route already is this value.
Route Route::result() { return Route{}; }
Route Route::topicDetail(std::string slug) {
    Route r;
    r.kind = Kind::topicDetail;
    r.slug = std::move(slug);
    return r;
}
Route Route::flightSchoolDetail(std::string id) {
    Route r;
    r.kind = Kind::flightSchoolDetail;
    r.id = std::move(id);
    return r;
}
Route Route::radioPlay(std::string license, std::optional<std::string> areaId) {
    Route r;
    r.kind = Kind::radioPlay;
    r.license = std::move(license);
    r.areaId = std::move(areaId);
    return r;
}

Route Route::flightSchools() {
    Route r;
    r.kind = Kind::flightSchools;
    return r;
}

// Only the parts the case carries are fed; the others are always empty.
std::size_t Route::hash() const {
    std::size_t seed = 0;
    mix(seed, static_cast<std::size_t>(kind));
    switch (kind) {
        case Kind::cinematic:
        case Kind::play: mixOptional(seed, subjectStorageId); break;
        case Kind::result:
        case Kind::flightSchools: break;
        case Kind::topicDetail: mixText(seed, slug); break;
        case Kind::flightSchoolDetail: mixText(seed, id); break;
        case Kind::radioPlay:
            mixText(seed, license);
            mixOptional(seed, areaId);
            break;
    }
    return seed;
}

std::string Route::toString() const {
    switch (kind) {
        case Kind::cinematic: return "cinematic(subjectStorageId=" + optionalText(subjectStorageId) + ")";
        case Kind::play: return "play(subjectStorageId=" + optionalText(subjectStorageId) + ")";
        case Kind::result: return "result";
        case Kind::topicDetail: return "topicDetail(slug=" + slug + ")";
        case Kind::flightSchoolDetail: return "flightSchoolDetail(id=" + id + ")";
        case Kind::radioPlay: return "radioPlay(license=" + license + ", areaId=" + optionalText(areaId) + ")";
        case Kind::flightSchools: return "flightSchools";
    }
    // Reached only by a value outside the enum, since every listed kind returns above.
    return {};
}

}  // namespace brevanto::app
