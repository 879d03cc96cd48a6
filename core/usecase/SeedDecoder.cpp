#include "core/usecase/SeedDecoder.h"

#include <algorithm>
#include <exception>
#include <thread>

#include "core/data/JsonModule.h"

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

std::vector<domain::Question> SeedDecoder::decode(std::string_view text) {
    const auto& json = data::JsonModule::json();
    std::vector<std::string_view> elements;
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    if (text.size() < PARALLEL_FROM || threads < 2 || !splitArray(text, elements)) return json.decodeQuestions(text);

    std::vector<std::optional<domain::Question>> out(elements.size());
    std::vector<std::exception_ptr> errors(threads);
    auto work = [&](unsigned t) {
        try {
            for (std::size_t k = t; k < elements.size(); k += threads)
                out[k].emplace(domain::Question::fromJson(parseJson(elements[k])));
        } catch (...) {
            errors[t] = std::current_exception();
        }
    };
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work, t);
    work(0);
    for (auto& th : pool) th.join();
    for (const auto& e : errors)
        if (e) return json.decodeQuestions(text);  // the whole-document error, with its position

    std::vector<domain::Question> questions;
    questions.reserve(out.size());
    for (auto& q : out) questions.push_back(std::move(*q));
    return questions;
}

}  // namespace palomir::trainer::usecase
