/*
 * Turns the JSON text of the two topic resources into records and back, and derives paragraphs,
 * word counts and reading times from them. A whole-file decoder parses the text and passes each
 * array element to the record's fromJson, together with a place string that grows on the way down,
 * so an error can name the exact element. Reading time rests on topicWordCount, which has a quick
 * path for ASCII and an ICU path for other text; both must count alike. The hash functions at the
 * end cover the same fields as the records' equality.
 */
#include "core/data/topics/TopicRecords.h"

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <memory>
#include <algorithm>

#include "core/util/Hash.h"
#include "core/util/TextForm.h"

namespace palomir::trainer::data {
namespace {

// Builds the place string of an array element: at("topics", 3) gives "topics[3]".
std::string at(const std::string& where, std::size_t i) { return where + "[" + std::to_string(i) + "]"; }

// T needs a static fromJson taking a Json value and a place string. Nothing is caught here, so an
// exception from any element leaves the function and the partly filled list is dropped with it.
template <class T>
std::vector<T> decodeArray(std::string_view text, const std::string& where) {
    const Json doc = parseJson(text);
    json::expectArray(doc, where);
    std::vector<T> out;
    out.reserve(doc.size());
    for (std::size_t i = 0; i < doc.size(); ++i) out.push_back(T::fromJson(doc[i], at(where, i)));
    return out;
}

// True for the white space that trimming removes: ASCII, NEL, NBSP and the
// Unicode space and line separators. `len` gets the byte length.
bool spaceAt(std::string_view s, std::size_t i, std::size_t& len) {
    // The casts to unsigned matter: where plain char is signed, a byte such as 0xC2 would be
    // negative and match none of the constants below. The caller must pass i < s.size().
    const auto c = static_cast<unsigned char>(s[i]);
    if (c == ' ' || (c >= 0x09 && c <= 0x0D)) {
        len = 1;
        return true;
    }
    auto cp2 = [&](unsigned char a, unsigned char b) {
        return i + 1 < s.size() && c == a && static_cast<unsigned char>(s[i + 1]) == b;
    };
    if (cp2(0xC2, 0x85) || cp2(0xC2, 0xA0)) {
        len = 2;
        return true;
    }
    if (i + 2 < s.size()) {
        const auto b1 = static_cast<unsigned char>(s[i + 1]), b2 = static_cast<unsigned char>(s[i + 2]);
        // These are UTF-8 byte patterns: E2 80 80..8A is U+2000 to U+200A, then U+2028, U+2029,
        // U+202F, U+205F, U+3000 and U+1680. The test b2 <= 0x8A needs no lower bound in
        // well-formed UTF-8, where a third byte is at least 0x80.
        const bool space = (c == 0xE2 && b1 == 0x80 && (b2 <= 0x8A || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF)) ||
                           (c == 0xE2 && b1 == 0x81 && b2 == 0x9F) || (c == 0xE3 && b1 == 0x80 && b2 == 0x80) ||
                           (c == 0xE1 && b1 == 0x9A && b2 == 0x80);
        if (space) {
            len = 3;
            return true;
        }
    }
    // `len` is left as it was here, so a caller may read it only after a true result.
    return false;
}

// The result is a view into `s` and lives no longer than the text behind it. Text made up of white
// space alone gives an empty view, because the first loop already moves b to the end.
std::string_view trimUnicode(std::string_view s) {
    std::size_t b = 0, len = 0;
    while (b < s.size() && spaceAt(s, b, len)) b += len;
    std::size_t e = s.size();
    // Walk back over whole characters: find the start of the last one.
    while (e > b) {
        // Continuation bytes have the form 10xxxxxx, so stepping back over them lands on the lead
        // byte; b stops the walk in malformed text.
        std::size_t start = e - 1;
        while (start > b && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
        // The white space must end exactly at e. After a space followed by a stray 0x80 byte, the
        // walk back finds the space with len 1, start + len falls short of e, and the stray byte
        // is kept.
        if (!spaceAt(s, start, len) || start + len != e) break;
        e = start;
    }
    return s.substr(b, e - b);
}

}  // namespace

// ---- index entry ----

std::string TopicIndexEntry::toString() const {
    return textform::Fields("TopicIndexEntry").add("slug", slug).add("subjectId", subjectId).add("title", title).str();
}

Json TopicIndexEntry::toJson() const { return Json{{"slug", slug}, {"subjectId", subjectId}, {"title", title}}; }

TopicIndexEntry TopicIndexEntry::fromJson(const Json& v, const std::string& where) {
    JsonObjectReader r(v, where);
    r.require({"slug", "subjectId", "title"});
    // The initialisers are positional and must follow the member order of the struct; as all three
    // are strings, a swap would still compile.
    return TopicIndexEntry{r.string("slug"), r.string("subjectId"), r.string("title")};
}

// ---- section ----

std::vector<std::string> TopicSection::paragraphs() const {
    std::vector<std::string> out;
    std::string_view rest = body;
    while (true) {
        const auto cut = rest.find("\n\n");
        // Without a further separator cut is npos, and substr then takes the whole remainder as
        // the last piece.
        const std::string_view piece = trimUnicode(rest.substr(0, cut));
        // Longer runs of line feeds leave no blank entries: "a\n\n\n\nb" splits into "a", "" and
        // "b", and the empty piece is dropped. The piece is copied, so the result does not depend
        // on `body`.
        if (!piece.empty()) out.emplace_back(piece);
        if (cut == std::string_view::npos) break;
        rest.remove_prefix(cut + 2);
    }
    return out;
}

std::string TopicSection::toString() const {
    return textform::Fields("TopicSection").add("heading", heading).add("body", body).str();
}

Json TopicSection::toJson() const { return Json{{"heading", heading}, {"body", body}}; }

TopicSection TopicSection::fromJson(const Json& v, const std::string& where) {
    JsonObjectReader r(v, where);
    r.require({"heading", "body"});
    return TopicSection{r.string("heading"), r.string("body")};
}

// ---- question ----

std::string TopicQuestion::toString() const {
    return textform::Fields("TopicQuestion")
        .add("q", q)
        .add("options", options)
        .add("correctIndex", correctIndex)
        .add("explanation", explanation)
        .str();
}

Json TopicQuestion::toJson() const {
    return Json{{"q", q}, {"options", options}, {"correctIndex", correctIndex}, {"explanation", explanation}};
}

TopicQuestion TopicQuestion::fromJson(const Json& v, const std::string& where) {
    JsonObjectReader r(v, where);
    r.require({"q", "options", "correctIndex", "explanation"});
    TopicQuestion out;
    out.q = r.string("q");
    out.options = json::toStringList(r.at("options"), r.path("options"));
    out.correctIndex = json::toInt64(r.at("correctIndex"), r.path("correctIndex"));
    out.explanation = r.string("explanation");
    return out;
}

// ---- topic ----

std::int64_t Topic::readingMinutes() const {
    std::string all = heroSub;
    for (const auto& s : sections) {
        // The space keeps the last word of one text and the first word of the next from being
        // counted as one.
        all += ' ';
        all += s.body;
    }
    const auto words = static_cast<std::int64_t>(topicWordCount(all));
    // Integer division rounding up: 200 words give 399 / 200 = 1, 201 give 400 / 200 = 2. No words
    // give 0, which the next line raises to 1.
    const std::int64_t minutes = (words + 199) / 200;
    return std::max<std::int64_t>(minutes, 1);
}

std::string Topic::toString() const {
    return textform::Fields("Topic")
        .add("slug", slug)
        .add("subjectId", subjectId)
        .add("subject", subject)
        .add("person", person)
        .add("title", title)
        .add("heroHeadline", heroHeadline)
        .add("heroSub", heroSub)
        .add("sections", sections)
        .add("sampleQuestion", sampleQuestion)
        .add("funnyQuote", funnyQuote)
        .str();
}

Json Topic::toJson() const {
    // Made an array up front, so a topic without sections still writes an empty array, the type
    // that fromJson expects.
    Json secs = Json::array();
    for (const auto& s : sections) secs.push_back(s.toJson());
    return Json{{"slug", slug},       {"subjectId", subjectId},       {"subject", subject},
                {"person", person},   {"title", title},               {"heroHeadline", heroHeadline},
                {"heroSub", heroSub}, {"sections", secs},             {"sampleQuestion", sampleQuestion.toJson()},
                {"funnyQuote", funnyQuote}};
}

Topic Topic::fromJson(const Json& v, const std::string& where) {
    JsonObjectReader r(v, where);
    r.require({"slug", "subjectId", "subject", "person", "title", "heroHeadline", "heroSub", "sections",
               "sampleQuestion", "funnyQuote"});
    Topic t;
    t.slug = r.string("slug");
    t.subjectId = r.string("subjectId");
    t.subject = r.string("subject");
    t.person = r.string("person");
    t.title = r.string("title");
    t.heroHeadline = r.string("heroHeadline");
    t.heroSub = r.string("heroSub");
    const Json& secs = json::expectArray(r.at("sections"), r.path("sections"));
    t.sections.reserve(secs.size());
    // Each section gets its own place string, the path of "sections" plus its index, so an error
    // inside a long article can be located.
    for (std::size_t i = 0; i < secs.size(); ++i)
        t.sections.push_back(TopicSection::fromJson(secs[i], at(r.path("sections"), i)));
    t.sampleQuestion = TopicQuestion::fromJson(r.at("sampleQuestion"), r.path("sampleQuestion"));
    t.funnyQuote = r.string("funnyQuote");
    return t;
}

std::vector<TopicIndexEntry> decodeTopicIndex(std::string_view text) {
    return decodeArray<TopicIndexEntry>(text, "topics-index");
}

std::vector<Topic> decodeTopics(std::string_view text) { return decodeArray<Topic>(text, "topics"); }

// A word is counted at each change from separator to other text, so runs of separators and those
// at either end add nothing. A tab is no separator: "a\tb" is one word.
std::size_t topicWordCount(std::string_view text) {
    // Plain ASCII text needs no break iterator: only "\r\n" joins two
    // characters into one there.
    bool ascii = true;
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    std::size_t words = 0;
    bool inWord = false;
    if (ascii) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            // A line feed after a carriage return counts as part of the word, as in the ICU path:
            // "a  b\r\nc" gives 2. The i > 0 test guards the look back at the first character.
            const bool sep = c == ' ' || (c == '\n' && !(i > 0 && text[i - 1] == '\r'));
            if (!sep && !inWord) ++words;
            inWord = !sep;
        }
        return words;
    }
    const icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
    UErrorCode status = U_ZERO_ERROR;
    // The caller owns the iterator, hence the unique_ptr. The root locale keeps the count
    // independent of the user's language.
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // With a count of 0, readingMinutes still returns 1.
    if (U_FAILURE(status)) return 0;
    // The iterator refers to `u` without owning it, so `u` must stay alive and unchanged during
    // the loop.
    it->setText(u);
    for (int32_t start = it->first(), end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next()) {
        // Offsets are UTF-16 units. "\r\n" is one cluster of length 2 and so no separator; a space
        // carrying a combining mark is likewise part of a word.
        const bool sep = end - start == 1 && (u[start] == u' ' || u[start] == u'\n');
        if (!sep && !inWord) ++words;
        inWord = !sep;
    }
    return words;
}

}  // namespace palomir::trainer::data

namespace ph = palomir::trainer::hashing;
using namespace palomir::trainer::data;

std::size_t std::hash<TopicIndexEntry>::operator()(const TopicIndexEntry& e) const noexcept {
    return ph::all(e.slug, e.subjectId, e.title);
}
std::size_t std::hash<TopicSection>::operator()(const TopicSection& s) const noexcept {
    return ph::all(s.heading, s.body);
}
std::size_t std::hash<TopicQuestion>::operator()(const TopicQuestion& q) const noexcept {
    return ph::all(q.q, q.options, q.correctIndex, q.explanation);
}
// Covers the ten fields that the defaulted == compares. A hashed field that equality ignored would
// let equal topics hash differently.
std::size_t std::hash<Topic>::operator()(const Topic& t) const noexcept {
    return ph::all(t.slug, t.subjectId, t.subject, t.person, t.title, t.heroHeadline, t.heroSub, t.sections,
                   t.sampleQuestion, t.funnyQuote);
}
