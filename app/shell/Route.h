#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace brevanto::app {

// A screen stacked on a section's root. Plain value; never stored.
struct Route {
    // Declaration order feeds the hash.
    enum class Kind { cinematic, play, result, topicDetail, flightSchoolDetail, radioPlay, flightSchools };

    Kind kind = Kind::result;
    std::optional<std::string> subjectStorageId;  // cinematic, play
    std::string slug;                             // topicDetail
    std::string id;                               // flightSchoolDetail
    std::string license;                          // radioPlay
    std::optional<std::string> areaId;            // radioPlay

    static Route cinematic(std::optional<std::string> subjectStorageId);
    static Route play(std::optional<std::string> subjectStorageId);
    static Route result();
    static Route topicDetail(std::string slug);
    static Route flightSchoolDetail(std::string id);
    static Route radioPlay(std::string license, std::optional<std::string> areaId);
    // The directory pushed onto the current stack (the community hub's link).
    static Route flightSchools();

    // Intro, play round or radio round: a round is on screen.
    bool isRound() const { return kind == Kind::cinematic || kind == Kind::play || kind == Kind::radioPlay; }

    bool operator==(const Route&) const = default;
    std::size_t hash() const;
    std::string toString() const;
};

}  // namespace brevanto::app

template <>
struct std::hash<brevanto::app::Route> {
    std::size_t operator()(const brevanto::app::Route& r) const noexcept { return r.hash(); }
};
