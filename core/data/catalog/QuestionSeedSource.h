#pragma once
// Where the seed catalogue's text comes from: the app's resource file, the
// built-in sample, or a document already in memory.
#include <string>

#include "core/util/async/Future.h"

namespace palomir::trainer::data {

class QuestionSeedSource {
public:
    virtual ~QuestionSeedSource() = default;
    // The whole seed document, a JSON array of questions. May fail.
    virtual async::Future<std::string> readJson() = 0;
};

class InMemorySeedSource final : public QuestionSeedSource {
public:
    explicit InMemorySeedSource(std::string json) : json_(std::move(json)) {}
    async::Future<std::string> readJson() override { return async::readyFuture(json_); }
    const std::string& json() const { return json_; }

private:
    std::string json_;
};

// Serves the nine built-in sample questions.
class FallbackQuestionSeedSource final : public QuestionSeedSource {
public:
    async::Future<std::string> readJson() override;
};

}  // namespace palomir::trainer::data
