#include "core/usecase/SeedDecoder.h"

#include <algorithm>
#include <exception>
#include <thread>

#include "core/data/JsonModule.h"
#include "core/util/Log.h"

namespace palomir::trainer::usecase {

namespace {
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
constexpr std::size_t PARALLEL_FROM = 1 << 20;  // below this one thread is quicker
}  // namespace

bool SeedDecoder::splitArray(std::string_view text, std::vector<std::string_view>& elements) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    auto skip = [&] {
        while (i < n && isSpace(text[i])) ++i;
    };
    skip();
    if (i >= n || text[i] != '[') return false;
    ++i;
    skip();
    if (i < n && text[i] == ']') {
        ++i;
        skip();
        return i == n;
    }
    for (;;) {
        const std::size_t start = i;
        int depth = 0;
        bool inString = false;
        for (; i < n; ++i) {
            const char c = text[i];
            if (inString) {
                if (c == '\\') ++i;
                else if (c == '"') inString = false;
            } else if (c == '"') {
                inString = true;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                if (depth == 0) break;
                --depth;
            } else if (c == ',' && depth == 0) {
                break;
            }
        }
        if (i >= n || depth != 0 || inString) return false;
        elements.push_back(text.substr(start, i - start));
        if (text[i] == ']') {
            ++i;
            skip();
            return i == n;
        }
        ++i;  // the comma
    }
}

namespace {
// The option checks every decoded question passes.
std::optional<domain::Question> checked(domain::Question q, std::string& error) {
    for (const auto& [lang, t] : q.translations()) {
        if (t.options.size() < 4) {
            error = "question " + q.id() + " has " + std::to_string(t.options.size()) + " options in " + lang;
            return std::nullopt;
        }
        if (static_cast<std::size_t>(q.correctIndex()) >= t.options.size()) {
            error = "question " + q.id() + " has no option " + std::to_string(q.correctIndex()) + " in " + lang;
            return std::nullopt;
        }
    }
    return q;
}
}  // namespace

std::optional<domain::Question> SeedDecoder::element(const Json& value, std::size_t index, std::string& error) {
    try {
        return checked(domain::Question::fromJson(value, "questions[" + std::to_string(index) + "]"), error);
    } catch (const std::exception& e) {
        error = e.what();
        return std::nullopt;
    }
}

std::vector<domain::Question> SeedDecoder::decode(std::string_view text) {
    std::vector<std::optional<domain::Question>> out;
    std::vector<std::string> errors;
    std::vector<std::string_view> elements;
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    bool parallel = text.size() >= PARALLEL_FROM && threads >= 2 && splitArray(text, elements);
    if (parallel) {
        out.resize(elements.size());
        errors.resize(elements.size());
        std::vector<char> malformed(threads, 0);
        auto work = [&](unsigned t) {
            for (std::size_t k = t; k < elements.size(); k += threads) {
                // The plain form without a JSON tree; anything else the full reader decides.
                if (auto quick = data::JsonFormat::decodeQuestionFast(elements[k])) {
                    out[k] = checked(std::move(*quick), errors[k]);
                    continue;
                }
                Json value;
                try {
                    value = parseJson(elements[k]);
                } catch (...) {
                    malformed[t] = 1;  // a syntax error breaks the document, not one question
                    return;
                }
                out[k] = element(value, k, errors[k]);
            }
        };
        std::vector<std::thread> pool;
        for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work, t);
        work(0);
        for (auto& th : pool) th.join();
        for (char m : malformed) parallel = parallel && !m;
    }
    if (!parallel) {
        // One reader over the whole text: a malformed document fails here with its position.
        const Json doc = parseJson(text);
        json::expectArray(doc, "questions");
        out.assign(doc.size(), std::nullopt);
        errors.assign(doc.size(), std::string());
        for (std::size_t k = 0; k < doc.size(); ++k) out[k] = element(doc[k], k, errors[k]);
    }

    std::vector<domain::Question> questions;
    questions.reserve(out.size());
    std::string firstError;
    for (std::size_t k = 0; k < out.size(); ++k) {
        if (out[k]) {
            questions.push_back(std::move(*out[k]));
        } else {
            // One bad question costs that question, not the catalogue.
            log::line("[LoadQuestions] skipped questions[" + std::to_string(k) + "]: " + errors[k]);
            if (firstError.empty()) firstError = errors[k];
        }
    }
    if (questions.empty() && !out.empty()) throw JsonError("no usable question in the seed: " + firstError);
    return questions;
}

}  // namespace palomir::trainer::usecase
