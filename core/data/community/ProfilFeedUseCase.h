#pragma once
#include <memory>

#include "core/data/QuestionRepository.h"
#include "core/data/community/CommunityRepository.h"

namespace palomir::trainer::data::community {

// The student's own community feed. Works without a backend (null community).
class ProfilFeedUseCase {
public:
    ProfilFeedUseCase(std::shared_ptr<CommunityRepository> community, std::shared_ptr<QuestionRepository> questions)
        : community_(std::move(community)), questions_(std::move(questions)) {}

    const std::shared_ptr<CommunityRepository>& community() const { return community_; }
    const std::shared_ptr<QuestionRepository>& questions() const { return questions_; }

private:
    std::shared_ptr<CommunityRepository> community_;
    std::shared_ptr<QuestionRepository> questions_;
};

}  // namespace palomir::trainer::data::community
