#include "core/data/JsonModule.h"

namespace palomir::trainer::data {

std::string JsonFormat::encodeTranslations(const domain::Translations& t) const {
    return dumpJson(domain::Question::translationsToJson(t));
}

namespace {

class FastReader {
public:
    explicit FastReader(std::string_view s) : p_(s.data()), end_(s.data() + s.size()) {}

    void ws() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    }
    bool eat(char c) {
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
    bool string(std::string& out) {
        if (!eat('"')) return false;
        out.clear();
        while (p_ < end_) {
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                ++p_;
                return true;
            }
            if (c < 0x20) return false;
            if (c == '\\') {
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
            const int n = utf8Length();
            if (n == 0) return false;
            out.append(p_, n);
            p_ += n;
        }
        return false;
    }

private:
    // Length of a well-formed UTF-8 sequence at p_, 0 when it is not one.
    int utf8Length() const {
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

std::optional<domain::Translations> JsonFormat::decodeTranslationsFast(std::string_view text) {
    FastReader r(text);
    domain::Translations out;
    if (!r.eat('{') || r.eat('}')) return std::nullopt;
    std::string lang, key;
    do {
        if (!r.string(lang) || out.contains(lang) || !r.eat(':') || !r.eat('{')) return std::nullopt;
        domain::QuestionText t;
        bool haveQ = false, haveOptions = false;
        do {
            if (!r.string(key) || !r.eat(':')) return std::nullopt;
            if (key == "q" && !haveQ) {
                if (!r.string(t.q)) return std::nullopt;
                haveQ = true;
            } else if (key == "options" && !haveOptions) {
                if (!r.eat('[')) return std::nullopt;
                if (!r.eat(']')) {
                    do {
                        std::string option;
                        if (!r.string(option)) return std::nullopt;
                        t.options.push_back(std::move(option));
                    } while (r.eat(','));
                    if (!r.eat(']')) return std::nullopt;
                }
                haveOptions = true;
            } else {
                return std::nullopt;
            }
        } while (r.eat(','));
        if (!r.eat('}') || !haveQ || !haveOptions) return std::nullopt;
        out.put(lang, std::move(t));
    } while (r.eat(','));
    if (!r.eat('}') || !r.atEnd()) return std::nullopt;
    return out;
}

domain::Translations JsonFormat::decodeTranslations(std::string_view text) const {
    if (auto fast = decodeTranslationsFast(text)) return std::move(*fast);
    return domain::Question::translationsFromJson(parseJson(text));
}

std::vector<domain::Question> JsonFormat::decodeQuestions(std::string_view text) const {
    return domain::Question::listFromJsonText(text);
}

const JsonFormat& JsonModule::json() {
    static const auto& format = *new JsonFormat();
    return format;
}

}  // namespace palomir::trainer::data
