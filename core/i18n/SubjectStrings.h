#pragma once
// Names of the nine subjects (full name, short label, tagline) from the UI
// texts under "subject.<STORAGE_ID>.<field>", with the built-in German text
// whenever the lookup finds no table holding the key.
#include <concepts>
#include <string>
#include <string_view>

namespace palomir::trainer::i18n {

namespace detail {
// Outside the class, so that its own members do not hide the subject's
// functions from argument-dependent lookup.
template <class S>
concept SubjectLike = requires(S s) {
    { storageId(s) } -> std::convertible_to<std::string_view>;
    { displayName(s) } -> std::convertible_to<std::string_view>;
    { shortName(s) } -> std::convertible_to<std::string_view>;
    { tagline(s) } -> std::convertible_to<std::string_view>;
};
template <class S> std::string_view subjectStorageId(S s) { return storageId(s); }
template <class S> std::string_view subjectDisplayName(S s) { return displayName(s); }
template <class S> std::string_view subjectShortName(S s) { return shortName(s); }
template <class S> std::string_view subjectTagline(S s) { return tagline(s); }
}  // namespace detail

class SubjectStrings {
public:
    static const SubjectStrings& shared();

    // By storage id ("AIR_LAW"). An id that names no subject has no built-in
    // text; it then comes back unchanged.
    static std::string name(std::string_view lang, std::string_view storageId);
    static std::string shortName(std::string_view lang, std::string_view storageId);
    static std::string tagline(std::string_view lang, std::string_view storageId);

    // For the domain's Subject (anything with storageId(), displayName(),
    // shortName() and tagline() found by argument-dependent lookup).
    template <class S>
        requires detail::SubjectLike<S>
    static std::string name(std::string_view lang, S subject) {
        return lookup(lang, detail::subjectStorageId(subject), "name", detail::subjectDisplayName(subject));
    }
    template <class S>
        requires detail::SubjectLike<S>
    static std::string shortName(std::string_view lang, S subject) {
        return lookup(lang, detail::subjectStorageId(subject), "short", detail::subjectShortName(subject));
    }
    template <class S>
        requires detail::SubjectLike<S>
    static std::string tagline(std::string_view lang, S subject) {
        return lookup(lang, detail::subjectStorageId(subject), "tagline", detail::subjectTagline(subject));
    }

    // "subject." + storageId + "." + field through the UI texts; `fallback`
    // when the result is the key itself.
    static std::string lookup(std::string_view lang, std::string_view storageId, std::string_view field,
                              std::string_view fallback);

private:
    SubjectStrings() = default;
};

}  // namespace palomir::trainer::i18n
