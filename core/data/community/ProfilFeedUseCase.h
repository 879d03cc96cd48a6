#pragma once
// The student's own community feed: the latest own comments with the text of
// their question in the student's language, the commented questions with
// their comment counts, and the comment activity per subject.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/data/QuestionRepository.h"
#include "core/data/community/CommunityRepository.h"
#include "core/domain/Subject.h"
#include "core/util/Hash.h"
#include "core/util/async/Future.h"

namespace palomir::trainer::usecase {

struct FeedKommentar {
    std::string id{};
    std::string questionId{};
    std::string text{};
    std::optional<std::string> frageText{};  // none: question not in the local store
    std::optional<domain::Subject> fach{};
    std::string zeitpunkt{};  // ISO-8601 as the backend sent it

    bool operator==(const FeedKommentar&) const = default;
    std::string toString() const;
    std::size_t hash() const { return hashing::all(id, questionId, text, frageText, fach, zeitpunkt); }
};

struct FeedFrage {
    std::string questionId{};
    std::optional<std::string> text{};
    std::optional<domain::Subject> fach{};
    std::int32_t meineKommentare = 0;

    bool operator==(const FeedFrage&) const = default;
    std::string toString() const;
    std::size_t hash() const { return hashing::all(questionId, text, fach, meineKommentare); }
};

struct FeedThema {
    domain::Subject fach{};
    std::int64_t kommentare = 0;
    std::int64_t piloten = 0;
    std::optional<std::string> letzteAktivitaet{};

    bool operator==(const FeedThema&) const = default;
    std::string toString() const;
    std::size_t hash() const { return hashing::all(fach, kommentare, piloten, letzteAktivitaet); }
};

struct ProfilFeed {
    std::vector<FeedKommentar> kommentare;  // newest first
    std::vector<FeedFrage> fragen;          // in order of first occurrence
    std::vector<FeedThema> themen;          // in the backend's order, known subjects only

    bool operator==(const ProfilFeed&) const = default;
    std::string toString() const;
    std::size_t hash() const;
};

class ProfilFeedUseCase {
public:
    // `community` is none without a backend; then every feed is empty.
    ProfilFeedUseCase(std::shared_ptr<data::community::CommunityRepository> community,
                      std::shared_ptr<data::QuestionRepository> questions)
        : community_(std::move(community)), questions_(std::move(questions)) {}

    // One comment request, one local lookup per distinct question, one
    // activity request, one after the other. Fails only when a local
    // question lookup fails.
    async::Future<ProfilFeed> invoke(std::string sprache, std::int32_t limit);

    const std::shared_ptr<data::community::CommunityRepository>& community() const { return community_; }
    const std::shared_ptr<data::QuestionRepository>& questions() const { return questions_; }

private:
    std::shared_ptr<data::community::CommunityRepository> community_;
    std::shared_ptr<data::QuestionRepository> questions_;
};

}  // namespace palomir::trainer::usecase

namespace palomir::trainer::data::community {
// The facade builds the feed under the community's name.
using ProfilFeedUseCase = usecase::ProfilFeedUseCase;
}  // namespace palomir::trainer::data::community

#define BREVANTO_FEED_HASH(Type)                                                                         \
    template <>                                                                                          \
    struct std::hash<palomir::trainer::usecase::Type> {                                                  \
        std::size_t operator()(const palomir::trainer::usecase::Type& v) const { return v.hash(); }      \
    };
BREVANTO_FEED_HASH(FeedKommentar)
BREVANTO_FEED_HASH(FeedFrage)
BREVANTO_FEED_HASH(FeedThema)
BREVANTO_FEED_HASH(ProfilFeed)
#undef BREVANTO_FEED_HASH
