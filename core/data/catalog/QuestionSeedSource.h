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

// Reads a catalogue file whole on a worker into a string of the file's size,
// with no growing copy (the catalogue runs to tens of megabytes). A file
// that cannot be read, or is no plain file, fails the read.
class FileSeedSource final : public QuestionSeedSource {
public:
    explicit FileSeedSource(std::string path) : path_(std::move(path)) {}
    async::Future<std::string> readJson() override;
    // The synchronous body; throws std::runtime_error naming the file.
    static std::string readNow(const std::string& path);

private:
    std::string path_;
};

// Serves the nine built-in sample questions.
class FallbackQuestionSeedSource final : public QuestionSeedSource {
public:
    async::Future<std::string> readJson() override;
};

}  // namespace palomir::trainer::data
