#include "core/usecase/SeedDecoder.h"

#include <algorithm>
#include <cstring>
#include <deque>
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
                // Most of a catalogue is text: jump to the next quote and see
                // whether an odd run of backslashes escapes it.
                const void* quote = std::memchr(text.data() + i, '"', n - i);
                if (!quote) {
                    i = n;
                    break;
                }
                i = static_cast<std::size_t>(static_cast<const char*>(quote) - text.data());
                std::size_t slashes = 0;
                while (text[i - 1 - slashes] == '\\') ++slashes;
                if (slashes % 2 == 0) inString = false;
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

namespace {
// One element the decoding way: the quick question reader, else the full
// reader. False when the element is no JSON at all.
bool decodeElement(std::string_view text, std::size_t index, std::optional<domain::Question>& out, std::string& error) {
    if (auto quick = data::JsonFormat::decodeQuestionFast(text)) {
        out = checked(std::move(*quick), error);
        return true;
    }
    Json value;
    try {
        value = parseJson(text);
    } catch (...) {
        return false;
    }
    out = SeedDecoder::element(value, index, error);
    return true;
}

// What one reader thread found, in the order of its elements.
struct Found {
    std::vector<std::pair<std::size_t, domain::Question>> decoded;
    std::vector<std::pair<std::size_t, std::string>> skipped;
    std::deque<std::string> texts;
    bool malformed = false;
};

// Reads the document into `c`: in stored form where `stored` and the element
// allows, else decoded. A malformed document fails whole with the error and
// position of the one-thread reader.
void read(std::string_view text, bool stored, data::SeedCatalogue& c) {
    std::vector<std::string_view> elements;
    std::vector<Found> found;
    std::vector<char> inPlace;  // per element: read in stored form
    bool split = SeedDecoder::splitArray(text, elements);
    if (split) {
        const unsigned threads =
            text.size() >= PARALLEL_FROM ? std::clamp(std::thread::hardware_concurrency(), 1u, 8u) : 1u;
        found.resize(threads);
        c.entries.resize(elements.size());
        inPlace.assign(elements.size(), 0);
        auto work = [&](unsigned t) {
            Found& f = found[t];
            for (std::size_t k = t; k < elements.size(); k += threads) {
                if (stored) {
                    if (auto row = data::JsonFormat::storedQuestionFast(elements[k], f.texts)) {
                        c.entries[k].row = *row;
                        inPlace[k] = 1;
                        continue;
                    }
                }
                std::optional<domain::Question> q;
                std::string error;
                if (!decodeElement(elements[k], k, q, error)) {
                    f.malformed = true;  // a syntax error breaks the document, not one question
                    return;
                }
                if (q) f.decoded.emplace_back(k, std::move(*q));
                else f.skipped.emplace_back(k, std::move(error));
            }
        };
        std::vector<std::thread> pool;
        for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work, t);
        work(0);
        for (auto& th : pool) th.join();
        for (const auto& f : found) split = split && !f.malformed;
    }
    if (!split) {
        // One reader over the whole text: a malformed document fails here with its position.
        const Json doc = parseJson(text);
        json::expectArray(doc, "questions");
        found.assign(1, Found{});
        c.entries.assign(doc.size(), {});
        inPlace.assign(doc.size(), 0);
        for (std::size_t k = 0; k < doc.size(); ++k) {
            std::string error;
            if (auto q = SeedDecoder::element(doc[k], k, error)) found[0].decoded.emplace_back(k, std::move(*q));
            else found[0].skipped.emplace_back(k, std::move(error));
        }
    }

    // Back into document order: element k was read by thread k % threads.
    const std::size_t threads = found.size();
    std::vector<std::size_t> nextDecoded(threads, 0), nextSkipped(threads, 0);
    // Kept entries move down in place: a second table would be fresh memory.
    std::size_t kept = 0;
    std::string firstError;
    for (std::size_t k = 0; k < c.entries.size(); ++k) {
        Found& f = found[k % threads];
        auto& d = nextDecoded[k % threads];
        auto& e = nextSkipped[k % threads];
        if (inPlace[k]) {
            c.entries[kept++] = c.entries[k];
        } else if (d < f.decoded.size() && f.decoded[d].first == k) {
            c.entries[kept++] = {{}, static_cast<std::int32_t>(c.decoded.size())};
            c.decoded.push_back(std::move(f.decoded[d++].second));
        } else if (e < f.skipped.size() && f.skipped[e].first == k) {
            // One bad question costs that question, not the catalogue.
            const std::string& error = f.skipped[e++].second;
            log::line("[LoadQuestions] skipped questions[" + std::to_string(k) + "]: " + error);
            if (firstError.empty()) firstError = error;
        }
    }
    if (kept == 0 && !c.entries.empty()) throw JsonError("no usable question in the seed: " + firstError);
    c.entries.resize(kept);
    for (auto& f : found)
        if (!f.texts.empty()) c.texts.push_back(std::move(f.texts));
}
}  // namespace

std::vector<domain::Question> SeedDecoder::decode(std::string_view text) {
    data::SeedCatalogue c;
    read(text, false, c);
    return std::move(c.decoded);
}

data::SeedCatalogue SeedDecoder::decodeStored(std::string_view text) {
    data::SeedCatalogue c;
    read(text, true, c);
    return c;
}

}  // namespace palomir::trainer::usecase
