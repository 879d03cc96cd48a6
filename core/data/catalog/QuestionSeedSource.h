#pragma once
// Where the seed catalogue's text comes from: the app's resource file, the
// built-in sample, or a document already in memory.
#include <memory>
#include <string>
#include <string_view>

#include "core/util/async/Future.h"

namespace palomir::trainer::data {

// The seed document where it lies: `text` stays valid while `owner` lives
// (and, when `owner` is empty, while the source lives).
struct SeedText {
    std::shared_ptr<const void> owner;
    std::string_view text;
};

class QuestionSeedSource {
public:
    virtual ~QuestionSeedSource() = default;
    // The whole seed document, a JSON array of questions. May fail.
    virtual async::Future<std::string> readJson() = 0;
    // The same document without a copy. By default the finished read of
    // readJson() holds it.
    virtual async::Future<SeedText> readText();
};

class InMemorySeedSource final : public QuestionSeedSource {
public:
    explicit InMemorySeedSource(std::string json) : json_(std::move(json)) {}
    async::Future<std::string> readJson() override { return async::readyFuture(json_); }
    async::Future<SeedText> readText() override { return async::readyFuture(SeedText{nullptr, json_}); }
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
    // The file mapped read-only: its pages come from the file cache instead
    // of tens of megabytes of fresh memory. Read as above where it cannot be
    // mapped.
    async::Future<SeedText> readText() override;
    static SeedText mapNow(const std::string& path);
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
