/*
 * Writes question translations as compact JSON and reads translations, whole questions and
 * database rows back without building a JSON tree. Each fast reader walks the text once with a
 * cursor and returns nothing as soon as it meets a form it does not handle. For translations the
 * tree parser then takes the same text and produces the value or the error; the two question
 * readers leave that fallback to their caller. The row reader copies as little as it can, so the
 * row it returns points into the input text and into the caller's deque, and both must outlive the
 * row.
 */
#include "core/data/JsonModule.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>

namespace palomir::trainer::data {

namespace {

// Whether `s` is well-formed UTF-8 (what the compact writer passes through).
bool wellFormedUtf8(std::string_view s) {
    const auto* u = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = u[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        // Tests the bound before reading the byte, so a sequence cut off at the end of the text
        // counts as broken instead of being read past.
        auto cont = [&](std::size_t k) { return i + k < n && (u[i + k] & 0xC0) == 0x80; };
        std::size_t len = 0;
        // Lead bytes C0 and C1 are left out because they could only start overlong forms of ASCII.
        if (c >= 0xC2 && c <= 0xDF) len = cont(1) ? 2 : 0;
        else if (c >= 0xE0 && c <= 0xEF) {
            // The second byte is looked at only after cont(1) has proved it exists. E0 followed by
            // less than A0 is overlong, and ED followed by A0 or more is a surrogate: ED A0 80
            // would be U+D800.
            if (cont(1) && cont(2) && !(c == 0xE0 && u[i + 1] < 0xA0) && !(c == 0xED && u[i + 1] >= 0xA0)) len = 3;
        } else if (c >= 0xF0 && c <= 0xF4) {
            // F0 followed by less than 90 is overlong, and F4 followed by 90 or more lies above
            // U+10FFFF.
            if (cont(1) && cont(2) && cont(3) && !(c == 0xF0 && u[i + 1] < 0x90) && !(c == 0xF4 && u[i + 1] >= 0x90))
                len = 4;
        }
        if (len == 0) return false;
        i += len;
    }
    return true;
}

// A JSON string exactly as the tree writer puts one (no ASCII-only escaping).
void appendString(std::string& out, std::string_view s) {
    static const char* const hex = "0123456789abcdef";
    out += '"';
    // Start of the stretch not yet copied. Bytes that need no escape are only passed over and then
    // appended in one go when an escape or the end comes.
    std::size_t plain = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The comparison needs the unsigned value: as a signed char, the bytes of multi-byte
        // characters would be negative and would be escaped as controls.
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(s.data() + plain, i - plain);
        plain = i + 1;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 0xF];
        }
    }
    // Copies what follows the last escape, or the whole string when there was none.
    out.append(s.data() + plain, s.size() - plain);
    out += '"';
}

}  // namespace

std::string JsonFormat::encodeTranslations(const domain::Translations& t) const {
    // Written straight out (seeding stores tens of thousands): the same bytes
    // as the tree writer gives. Text that is not UTF-8 takes the tree writer,
    // which replaces what is broken.
    std::size_t size = 2;
    // The whole input is checked before a byte is written, so the fallback never has to discard
    // half an output. The same pass adds up the space to reserve.
    for (const auto& [lang, text] : t) {
        if (!wellFormedUtf8(lang) || !wellFormedUtf8(text.q)) return dumpJson(domain::Question::translationsToJson(t));
        // The fixed characters of one language come to 25 with its comma, so 32 covers them.
        // Escapes may need more; the size is only a reservation and the string still grows.
        size += lang.size() + text.q.size() + 32;
        for (const auto& o : text.options) {
            if (!wellFormedUtf8(o)) return dumpJson(domain::Question::translationsToJson(t));
            // Two quotes and a comma for each option.
            size += o.size() + 3;
        }
    }
    std::string out;
    out.reserve(size);
    out += '{';
    bool firstLang = true;
    for (const auto& [lang, text] : t) {
        if (!firstLang) out += ',';
        firstLang = false;
        appendString(out, lang);
        out += ":{\"q\":";
        appendString(out, text.q);
        out += ",\"options\":[";
        for (std::size_t i = 0; i < text.options.size(); ++i) {
            if (i) out += ',';
            appendString(out, text.options[i]);
        }
        out += "]}";
    }
    out += '}';
    return out;
}

namespace {

// A forward cursor over text it does not own; the text must stay alive while the reader is used. A
// failed read may leave the cursor in the middle of a value, so callers give up on the whole text
// unless they saved a position to rewind to.
class FastReader {
public:
    explicit FastReader(std::string_view s) : p_(s.data()), end_(s.data() + s.size()) {}

    void ws() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    }
    bool eat(char c) {
        // The white space stays skipped even when the character does not match, which is harmless
        // between tokens.
        ws();
        if (p_ < end_ && *p_ == c) {
            ++p_;
            return true;
        }
        return false;
    }
    bool atEnd() {
        ws();
        return p_ == end_;
    }
    bool peek(char c) {
        ws();
        return p_ < end_ && *p_ == c;
    }
    bool literal(std::string_view word) {
        ws();
        if (static_cast<std::size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word)
            return false;
        p_ += word.size();
        return p_ == end_ || !std::isalnum(static_cast<unsigned char>(*p_));
    }
    // A JSON integer that fits 32 bits; fractions, exponents and leading
    // zeros are left to the full reader.
    bool int32(std::int32_t& out) {
        ws();
        // Works on a copy of the cursor, so a refused number leaves p_ at its first character.
        const char* q = p_;
        bool negative = q < end_ && *q == '-';
        if (negative) ++q;
        if (q >= end_ || *q < '0' || *q > '9') return false;
        if (*q == '0' && q + 1 < end_ && q[1] >= '0' && q[1] <= '9') return false;
        std::int64_t v = 0;
        int digits = 0;
        for (; q < end_ && *q >= '0' && *q <= '9'; ++q) {
            // Ten digits are enough for 32 bits and keep the 64-bit sum from overflowing.
            // 2147483648 passes this test and is refused by the range check below.
            if (++digits > 10) return false;
            v = v * 10 + (*q - '0');
        }
        // Without this, "1.5" would be read as 1 and the cursor left on the point.
        if (q < end_ && (*q == '.' || *q == 'e' || *q == 'E')) return false;
        if (negative) v = -v;
        if (v < INT32_MIN || v > INT32_MAX) return false;
        out = static_cast<std::int32_t>(v);
        p_ = q;
        return true;
    }
    bool string(std::string& out) {
        if (!eat('"')) return false;
        // The target is reused by callers for one key after another, so old content goes first.
        // After a failure it may hold part of the text.
        out.clear();
        while (p_ < end_) {
            // Plain ASCII runs, most of a catalogue's text, go over at once.
            const char* run = p_;
            while (run < end_) {
                const auto b = static_cast<unsigned char>(*run);
                if (b < 0x20 || b >= 0x80 || b == '"' || b == '\\') break;
                ++run;
            }
            if (run != p_) {
                out.append(p_, run);
                p_ = run;
                continue;
            }
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                ++p_;
                return true;
            }
            if (c < 0x20) return false;
            if (c == '\\') {
                // A backslash as the last byte has nothing to escape; stopping here keeps the
                // switch from reading beyond the end.
                if (++p_ == end_) return false;
                switch (*p_++) {
                    case '"': out += '"'; break;
                    case '\\': out += '\\'; break;
                    case '/': out += '/'; break;
                    case 'b': out += '\b'; break;
                    case 'f': out += '\f'; break;
                    case 'n': out += '\n'; break;
                    case 'r': out += '\r'; break;
                    case 't': out += '\t'; break;
                    default: return false;  // \u and anything odd: the full reader
                }
                continue;
            }
            if (c < 0x80) {
                out += static_cast<char>(c);
                ++p_;
                continue;
            }
            // A multi-byte character is checked and copied whole, so broken UTF-8 never gets into
            // the result.
            const int n = utf8Length();
            if (n == 0) return false;
            out.append(p_, n);
            p_ += n;
        }
        // The text ended before the closing quote.
        return false;
    }

    const char* pos() const { return p_; }
    // Takes only a position that pos() of this same reader gave; nothing is checked.
    void rewind(const char* p) { p_ = p; }
    // A string as the compact writer puts one (no escapes but of quote,
    // backslash and the short controls; well-formed UTF-8), given as it lies
    // between its quotes.
    bool storedString(std::string_view& raw, bool& escaped) {
        // Nothing is unescaped: `raw` is a view into the source text with its backslashes still in
        // it, and `escaped` tells the caller whether there are any.
        if (!eat('"')) return false;
        const char* start = p_;
        escaped = false;
        while (p_ < end_) {
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                raw = std::string_view(start, static_cast<std::size_t>(p_ - start));
                ++p_;
                return true;
            }
            if (c >= 0x20 && c < 0x80 && c != '\\') {
                ++p_;
                continue;
            }
            if (c < 0x20) return false;
            if (c == '\\') {
                if (++p_ == end_) return false;
                switch (*p_++) {
                    case '"': case '\\': case 'b': case 'f': case 'n': case 'r': case 't': escaped = true; break;
                    default: return false;  // "\/" and code points: not the writer's form
                }
                continue;
            }
            const int n = utf8Length();
            if (n == 0) return false;
            p_ += n;
        }
        return false;
    }

private:
    // Length of a well-formed UTF-8 sequence at p_, 0 when it is not one.
    int utf8Length() const {
        // The first byte is read without a bound check, so callers must have p_ before end_. The
        // accepted ranges are the same as in wellFormedUtf8 and must stay so, or the reader would
        // take text as stored form that the writer would not pass through.
        const auto* u = reinterpret_cast<const unsigned char*>(p_);
        const std::ptrdiff_t left = end_ - p_;
        auto cont = [&](int i) { return i < left && (u[i] & 0xC0) == 0x80; };
        if (u[0] >= 0xC2 && u[0] <= 0xDF) return cont(1) ? 2 : 0;
        if (u[0] >= 0xE0 && u[0] <= 0xEF) {
            if (!cont(1) || !cont(2)) return 0;
            if (u[0] == 0xE0 && u[1] < 0xA0) return 0;   // overlong
            if (u[0] == 0xED && u[1] >= 0xA0) return 0;  // surrogate
            return 3;
        }
        if (u[0] >= 0xF0 && u[0] <= 0xF4) {
            if (!cont(1) || !cont(2) || !cont(3)) return 0;
            if (u[0] == 0xF0 && u[1] < 0x90) return 0;
            if (u[0] == 0xF4 && u[1] >= 0x90) return 0;
            return 4;
        }
        return 0;
    }

    const char* p_;
    const char* end_;
};

}  // namespace

namespace {
// The members of an object read so far, one bit each; each may come once.
struct MemberSet {
    unsigned seen = 0;
    // Marks the member as seen and returns false when it already was, which makes a repeated
    // member fail the read.
    bool once(unsigned bit) {
        if (seen & bit) return false;
        seen |= bit;
        return true;
    }
    bool all(unsigned bits) const { return (seen & bits) == bits; }
};

// Declared ahead because decodeQuestionFast uses it before its definition further down.
bool readTranslations(FastReader& r, domain::Translations& out);
bool readStringList(FastReader& r, std::vector<std::string>& out) {
    // Appends to `out` without clearing it. An empty list is fine, but after a comma another
    // string must follow, so ["a",] fails.
    if (!r.eat('[')) return false;
    if (r.eat(']')) return true;
    do {
        std::string item;
        if (!r.string(item)) return false;
        out.push_back(std::move(item));
    } while (r.eat(','));
    return r.eat(']');
}
}  // namespace

// Reads the members in any order into locals and builds the question only once the closing brace,
// the end of the text and the required members are confirmed.
std::optional<domain::Question> JsonFormat::decodeQuestionFast(std::string_view text) {
    FastReader r(text);
    if (!r.eat('{') || r.eat('}')) return std::nullopt;
    std::string key, id, subject, explanation;
    std::int32_t correctIndex = 0, difficulty = 1;
    domain::Translations translations;
    std::vector<std::string> licenses;
    std::optional<std::string> imageRef;
    bool isFree = true;
    MemberSet members;
    auto once = [&](unsigned bit) { return members.once(bit); };
    do {
        if (!r.string(key) || !r.eat(':')) return std::nullopt;
        // Stays false for a key that matches no branch, so an unknown member ends the fast read.
        bool ok = false;
        if (key == "id") ok = once(1) && r.string(id);
        else if (key == "subject") ok = once(2) && r.string(subject);
        else if (key == "correctIndex") ok = once(4) && r.int32(correctIndex);
        else if (key == "translations") ok = once(8) && readTranslations(r, translations);
        else if (key == "licenses") ok = once(16) && readStringList(r, licenses);
        else if (key == "imageRef") {
            ok = once(32);
            if (ok && !r.literal("null")) {
                std::string v;
                ok = r.string(v);
                imageRef = std::move(v);
            }
        } else if (key == "difficulty") ok = once(64) && r.int32(difficulty);
        else if (key == "isFree") {
            ok = once(128);
            if (ok) {
                if (r.literal("true")) isFree = true;
                else if (r.literal("false")) isFree = false;
                else ok = false;
            }
        } else if (key == "explanation") ok = once(256) && r.string(explanation);
        if (!ok) return std::nullopt;
    } while (r.eat(','));
    // 15 is 1 + 2 + 4 + 8: id, subject, correctIndex and translations must be there. The other
    // members keep the defaults set above.
    if (!r.eat('}') || !r.atEnd() || !members.all(15)) return std::nullopt;
    auto s = domain::subjectFromStorageId(subject);
    // The subject must map back to exactly the text that was read; one that the lookup accepts in
    // another spelling is left to the full reader.
    if (!s || std::string(domain::storageId(*s)) != subject) return std::nullopt;
    try {
        return domain::Question(std::move(id), *s, correctIndex, std::move(translations), std::move(licenses),
                                std::move(imageRef), difficulty, isFree, std::move(explanation));
    } catch (const std::exception&) {
        return std::nullopt;  // the full reader gives the error
    }
}

namespace {
// A text value in place, or unescaped into `owned`.
bool textValue(FastReader& r, std::string_view& out, std::deque<std::string>& owned) {
    r.ws();
    // White space is skipped first so that the saved position is the opening quote, where the
    // second, unescaping read has to start.
    const char* start = r.pos();
    bool escaped = false;
    if (!r.storedString(out, escaped)) return false;
    if (!escaped) return true;
    r.rewind(start);
    std::string value;
    if (!r.string(value)) return false;
    // The container has to be a deque: adding at its end does not move the existing strings, so
    // views handed out earlier stay valid. A vector could move them when it grows.
    out = owned.emplace_back(std::move(value));
    return true;
}

// The translations in the stored form encodeTranslations writes, appended to
// `out`: "q" then "options" in each language, each language once. Counts the
// fewest options of a language.
bool storedTranslations(FastReader& r, std::string& out, std::size_t& fewestOptions) {
    // A fixed array avoids an allocation; a text with more than 32 languages gives nothing.
    std::array<std::string_view, 32> langs;
    std::size_t langCount = 0;
    std::string_view raw;
    bool escaped = false;
    // Copies the string with its escapes untouched, which is right because storedString lets
    // through only escapes the writer itself uses. Leaves the same bytes in `raw`.
    auto text = [&] {
        if (!r.storedString(raw, escaped)) return false;
        out += '"';
        out += raw;
        out += '"';
        return true;
    };
    // Demands one particular key at this place, so members in another order are refused rather
    // than rearranged.
    auto key = [&](std::string_view name) { return r.storedString(raw, escaped) && raw == name && r.eat(':'); };
    if (!r.eat('{') || r.peek('}')) return false;
    out += '{';
    fewestOptions = SIZE_MAX;
    do {
        if (langCount == langs.size() || !text()) return false;
        // Comparing the raw bytes is enough to find duplicates: in the accepted form a given text
        // can be written in only one way.
        for (std::size_t i = 0; i < langCount; ++i)
            if (langs[i] == raw) return false;
        langs[langCount++] = raw;
        if (!r.eat(':') || !r.eat('{') || !key("q")) return false;
        out += ":{\"q\":";
        if (!text() || !r.eat(',') || !key("options") || !r.eat('[')) return false;
        out += ",\"options\":[";
        std::size_t options = 0;
        if (!r.eat(']')) {
            do {
                if (options) out += ',';
                if (!text()) return false;
                ++options;
            } while (r.eat(','));
            if (!r.eat(']')) return false;
        }
        if (!r.eat('}')) return false;
        out += "]}";
        // Starts from SIZE_MAX, so the first language sets it. Languages with 5 and 3 options give
        // 3, which one check can then test for all of them.
        fewestOptions = std::min(fewestOptions, options);
        // The comma is only looked at here and written out; the loop condition consumes it.
        if (r.peek(',')) out += ',';
    } while (r.eat(','));
    if (!r.eat('}')) return false;
    out += '}';
    return true;
}
}  // namespace

std::optional<db::QuestionEntityView> JsonFormat::storedQuestionFast(std::string_view text,
                                                                     std::deque<std::string>& owned) {
    FastReader r(text);
    if (!r.eat('{') || r.eat('}')) return std::nullopt;
    // Optional members missing from the text leave their row fields as the view type initialises
    // them; difficulty is the exception, with its default in the local below.
    db::QuestionEntityView row;
    std::string_view key, subject, license;
    bool escaped = false;
    std::int32_t correctIndex = 0, difficulty = 1;
    std::size_t fewestOptions = 0;
    // Kept per thread so that its memory is reused from question to question. The next call
    // overwrites it, so the row must never view it directly; it gets a copy in `owned`.
    thread_local std::string translations;
    MemberSet members;
    auto once = [&](unsigned bit) { return members.once(bit); };
    do {
        // A key with an escape is none of the known ones: the decoding path decides.
        if (!r.storedString(key, escaped) || escaped || !r.eat(':')) return std::nullopt;
        bool ok = false;
        if (key == "id") ok = once(1) && textValue(r, row.id, owned);
        else if (key == "subject") ok = once(2) && textValue(r, subject, owned);
        else if (key == "correctIndex") ok = once(4) && r.int32(correctIndex);
        else if (key == "translations") {
            ok = once(8);
            if (ok) {
                // Moves to the opening brace first, so that leading white space does not count in
                // the length comparison below.
                r.ws();
                const char* start = r.pos();
                translations.clear();
                ok = storedTranslations(r, translations, fewestOptions);
                // Ends right after the closing brace. A single space after a colon makes this
                // slice one byte longer than the rebuilt text, and the row then takes the rebuilt
                // copy.
                const std::string_view inPlace(start, static_cast<std::size_t>(r.pos() - start));
                // Of the same length only when nothing but the stored form was there.
                if (ok) row.translations = translations.size() == inPlace.size() ? inPlace : owned.emplace_back(translations);
            }
        } else if (key == "licenses") {
            ok = once(16) && r.eat('[');
            if (ok && !r.eat(']')) {
                std::size_t count = 0;
                std::string joined;
                do {
                    ok = textValue(r, license, owned);
                    // The old count decides: the first licence is only viewed, and text is joined
                    // from the second on. For "a" and "b", the first pass sets the row to a, the
                    // second raises count to 2, copies that a and appends ",b".
                    if (ok && count++) {
                        if (count == 2) joined = row.licenses;
                        joined += ',';
                        joined += license;
                    } else if (ok) {
                        row.licenses = license;
                    }
                } while (ok && r.eat(','));
                ok = ok && r.eat(']');
                // With a single licence the row keeps its view, and with an empty list the field
                // is not touched.
                if (ok && count > 1) row.licenses = owned.emplace_back(std::move(joined));
            }
        } else if (key == "imageRef") {
            ok = once(32);
            if (ok && !r.literal("null")) {
                std::string_view v;
                ok = textValue(r, v, owned);
                row.imageRef = v;
            }
        } else if (key == "difficulty") ok = once(64) && r.int32(difficulty);
        else if (key == "isFree") {
            ok = once(128);
            if (ok) {
                if (r.literal("true")) row.isFree = 1;
                else if (r.literal("false")) row.isFree = 0;
                else ok = false;
            }
        } else if (key == "explanation") ok = once(256) && textValue(r, row.explanation, owned);
        if (!ok) return std::nullopt;
    } while (r.eat(','));
    if (!r.eat('}') || !r.atEnd() || !members.all(15)) return std::nullopt;
    // The construction rules and the option checks of a decoded question.
    if (correctIndex < 0 || correctIndex > 3 || difficulty < 1 || difficulty > 3 || fewestOptions < 4)
        return std::nullopt;
    auto s = domain::subjectFromStorageId(subject);
    if (!s || domain::storageId(*s) != subject) return std::nullopt;
    row.subjectId = domain::storageId(*s);
    row.correctIndex = correctIndex;
    row.difficulty = difficulty;
    return row;
}

std::optional<domain::Translations> JsonFormat::decodeTranslationsFast(std::string_view text) {
    FastReader r(text);
    domain::Translations out;
    // Text after the closing brace is refused too. An empty object also gives nothing, although
    // the writer produces {} for no translations, so that case goes to the tree parser.
    if (!readTranslations(r, out) || !r.atEnd()) return std::nullopt;
    return out;
}

namespace {
// More lenient than storedTranslations: "q" and "options" may come in either order and the number
// of options is not checked. Both must be present exactly once.
bool readTranslations(FastReader& r, domain::Translations& out) {
    if (!r.eat('{') || r.eat('}')) return false;
    std::string lang, key;
    do {
        // A language already in `out` fails the read, so callers pass in an empty object.
        if (!r.string(lang) || out.contains(lang) || !r.eat(':') || !r.eat('{')) return false;
        domain::QuestionText t;
        bool haveQ = false, haveOptions = false;
        do {
            if (!r.string(key) || !r.eat(':')) return false;
            if (key == "q" && !haveQ) {
                if (!r.string(t.q)) return false;
                haveQ = true;
            } else if (key == "options" && !haveOptions) {
                if (!r.eat('[')) return false;
                if (!r.eat(']')) {
                    do {
                        std::string option;
                        if (!r.string(option)) return false;
                        t.options.push_back(std::move(option));
                    } while (r.eat(','));
                    if (!r.eat(']')) return false;
                }
                haveOptions = true;
            } else {
                // A member of another name, or a second "q" or "options", ends the fast read.
                return false;
            }
        } while (r.eat(','));
        if (!r.eat('}') || !haveQ || !haveOptions) return false;
        out.put(lang, std::move(t));
    } while (r.eat(','));
    return r.eat('}');
}
}  // namespace

domain::Translations JsonFormat::decodeTranslations(std::string_view text) const {
    // The tree is built only when the fast read gave nothing, so malformed text is parsed again
    // from its start and the error comes from there.
    if (auto fast = decodeTranslationsFast(text)) return std::move(*fast);
    return domain::Question::translationsFromJson(parseJson(text));
}

std::vector<domain::Question> JsonFormat::decodeQuestions(std::string_view text) const {
    return domain::Question::listFromJsonText(text);
}

const JsonFormat& JsonModule::json() {
    // Created on first use, which the language makes safe across threads, and never deleted, so
    // the reference stays valid even for code that runs while the process shuts down.
    static const auto& format = *new JsonFormat();
    return format;
}

}  // namespace palomir::trainer::data
