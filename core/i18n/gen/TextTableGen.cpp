// Build-time tool: checks the UI text files (resources/i18n/<CODE>.json, key ->
// text) and writes them out as compiled constant tables, so nothing is read or
// parsed at run time. Any broken file stops the build with a message that names
// the file and the problem.
//
//   brevanto-i18n-gen --out <file.cpp> --site <host> <CODE.json>...
//
// The files are given in table order. The English file defines the key set;
// English and German must hold every key (they are the lookup's fallbacks).
// "{site}" is a build-time token replaced by the web site's host name; "{n}",
// "{date}" and "{email}" stay in the text for the screens to fill.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;

struct Language {
    std::string code;
    std::string path;
    std::vector<std::pair<std::string, std::string>> entries;  // file order
    std::map<std::string, std::string> byKey;
};

class Errors {
public:
    void add(const std::string& path, const std::string& what) {
        ++count_;
        if (count_ <= kMaxShown) std::cerr << path << ": error: " << what << "\n";
    }
    int count() const { return count_; }
    void summary() const {
        if (count_ > kMaxShown) std::cerr << "(" << (count_ - kMaxShown) << " more errors not shown)\n";
    }

private:
    static constexpr int kMaxShown = 50;
    int count_ = 0;
};

bool isLowerWord(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

bool isSegment(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

// Two to four dot-separated segments; the first names the area in lower case.
bool isValidKey(const std::string& key) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : key) {
        if (c == '.') {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    parts.push_back(cur);
    if (parts.size() < 2 || parts.size() > 4 || !isLowerWord(parts[0])) return false;
    return std::all_of(parts.begin(), parts.end(), isSegment);
}

// Collects the "{name}" tokens of a text (sorted); returns false on a brace
// that is not part of such a token.
bool placeholders(const std::string& text, std::vector<std::string>& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '}') return false;
        if (text[i] != '{') continue;
        std::size_t end = text.find('}', i + 1);
        if (end == std::string::npos) return false;
        std::string name = text.substr(i + 1, end - i - 1);
        if (!isLowerWord(name)) return false;
        out.push_back("{" + name + "}");
        i = end;
    }
    std::sort(out.begin(), out.end());
    return true;
}

std::string joined(const std::vector<std::string>& v) {
    if (v.empty()) return "none";
    std::string s;
    for (const auto& x : v) s += (s.empty() ? "" : " ") + x;
    return s;
}

std::string quoted(const std::string& key) { return "key \"" + key + "\""; }

bool isBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Reads one language file: valid JSON, one object of unique keys with
// non-empty one-line string texts.
bool readLanguage(Language& lang, Errors& errors) {
    std::ifstream in(lang.path, std::ios::binary);
    if (!in) {
        errors.add(lang.path, "cannot open the file");
        return false;
    }
    std::stringstream buf;
    buf << in.rdbuf();
    const std::string raw = buf.str();

    std::vector<std::string> duplicates;
    std::set<std::string> seen;
    Json doc;
    try {
        doc = Json::parse(raw, [&](int depth, Json::parse_event_t event, Json& parsed) {
            if (event == Json::parse_event_t::key && depth == 1) {
                auto key = parsed.get<std::string>();
                if (!seen.insert(key).second) duplicates.push_back(key);
            }
            return true;
        });
    } catch (const Json::parse_error& e) {
        std::string what = e.what();
        if (auto p = what.find("] "); what.rfind("[json.exception", 0) == 0 && p != std::string::npos)
            what = what.substr(p + 2);
        errors.add(lang.path, "not valid JSON: " + what);
        return false;
    }
    if (!doc.is_object()) {
        errors.add(lang.path, "the file must hold one JSON object of key-text pairs");
        return false;
    }
    const int before = errors.count();
    for (const auto& key : duplicates) errors.add(lang.path, quoted(key) + " appears more than once");
    for (const auto& [key, value] : doc.items()) {
        if (!isValidKey(key)) {
            errors.add(lang.path, quoted(key) + " is not a dotted key of two to four segments");
            continue;
        }
        if (!value.is_string()) {
            errors.add(lang.path, quoted(key) + ": the text must be a string, found " + std::string(value.type_name()));
            continue;
        }
        const auto text = value.get<std::string>();
        if (text.empty()) {
            errors.add(lang.path, quoted(key) + ": the text is empty");
            continue;
        }
        if (isBlank(text.front()) || isBlank(text.back()))
            errors.add(lang.path, quoted(key) + ": the text begins or ends with a blank");
        if (std::any_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; }))
            errors.add(lang.path, quoted(key) + ": the text holds a line break, tab or control character");
        if (text == key) errors.add(lang.path, quoted(key) + ": the text equals its key");
        lang.entries.emplace_back(key, text);
        lang.byKey[key] = text;
    }
    return errors.count() == before;
}

// Checks a language against the English key set and placeholders.
void checkAgainst(const Language& lang, const Language& en, Errors& errors) {
    std::vector<std::string> mine, theirs;
    for (const auto& [key, text] : lang.entries) {
        auto ref = en.byKey.find(key);
        if (ref == en.byKey.end()) {
            errors.add(lang.path, quoted(key) + " is not a key of the English table " + en.path);
            continue;
        }
        bool okMine = placeholders(text, mine);
        bool okTheirs = placeholders(ref->second, theirs);
        if (!okMine) {
            errors.add(lang.path, quoted(key) + ": stray brace; only placeholders such as {n} may use braces");
        } else if (okTheirs && mine != theirs) {
            errors.add(lang.path, quoted(key) + ": placeholders differ from the English text (here: " + joined(mine) +
                                      "; English: " + joined(theirs) + ")");
        }
    }
}

void checkComplete(const Language& lang, const Language& en, Errors& errors) {
    for (const auto& [key, text] : en.entries)
        if (!lang.byKey.count(key)) errors.add(lang.path, quoted(key) + " is missing; this table must hold every key");
}

std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
    for (std::size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
        s.replace(p, from.size(), to);
    return s;
}

// A C++ string_view with explicit length; every byte outside plain ASCII is an
// octal escape so the source's encoding never matters.
std::string literal(const std::string& s) {
    std::string out = "std::string_view{\"";
    char oct[8];
    for (unsigned char c : s) {
        if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\' && c != '?') {
            out += static_cast<char>(c);
        } else {
            std::snprintf(oct, sizeof oct, "\\%03o", c);
            out += oct;
        }
    }
    out += "\", " + std::to_string(s.size()) + "}";
    return out;
}

bool writeTables(const std::string& outPath, const std::vector<Language>& langs, const Language& en,
                 const std::string& site) {
    std::ostringstream o;
    o << "// Generated by brevanto-i18n-gen from resources/i18n; do not edit.\n"
         "#include \"core/i18n/GeneratedUiTexts.h\"\n\n"
         "namespace palomir::trainer::i18n::generated {\nnamespace {\n\n";
    o << "constexpr std::string_view kCodes[] = {";
    for (const auto& l : langs) o << literal(l.code) << ", ";
    o << "};\n\nconstexpr std::string_view kKeys[] = {\n";
    for (const auto& [key, text] : en.entries) o << "    " << literal(key) << ",\n";
    o << "};\n\n";
    for (const auto& l : langs) {
        o << "constexpr std::string_view kTexts" << l.code << "[] = {\n";
        for (const auto& [key, ignored] : en.entries) {
            auto it = l.byKey.find(key);
            if (it == l.byKey.end())
                o << "    {},\n";
            else
                o << "    " << literal(replaceAll(it->second, "{site}", site)) << ",\n";
        }
        o << "};\n\n";
    }
    o << "constexpr const std::string_view* kTexts[] = {";
    for (const auto& l : langs) o << "kTexts" << l.code << ", ";
    o << "};\n\n}  // namespace\n\n"
         "const UiTextData& uiTextData() {\n"
         "    static constexpr UiTextData data{kCodes, kKeys, kTexts};\n"
         "    return data;\n}\n\n}  // namespace palomir::trainer::i18n::generated\n";

    // Write beside the target and rename, so a failed run never leaves a
    // half-written table that a later build would take as up to date.
    const std::string tmp = outPath + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) {
            std::cerr << tmp << ": error: cannot write the generated tables\n";
            return false;
        }
        out << o.str();
        if (!out.flush()) {
            std::cerr << tmp << ": error: cannot write the generated tables\n";
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, outPath, ec);
    if (ec) {
        std::cerr << outPath << ": error: " << ec.message() << "\n";
        return false;
    }
    return true;
}

bool isCode(const std::string& s) {
    return s.size() == 2 && std::all_of(s.begin(), s.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

}  // namespace

int main(int argc, char** argv) {
    std::string outPath, site;
    std::vector<Language> langs;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--out" && i + 1 < argc) {
            outPath = argv[++i];
        } else if (arg == "--site" && i + 1 < argc) {
            site = argv[++i];
        } else {
            Language l;
            l.path = arg;
            l.code = std::filesystem::path(arg).stem().string();
            langs.push_back(std::move(l));
        }
    }
    if (outPath.empty() || site.empty() || langs.empty()) {
        std::cerr << "usage: brevanto-i18n-gen --out <file.cpp> --site <host> <CODE.json>...\n";
        return 2;
    }
    if (!std::all_of(site.begin(), site.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
        })) {
        std::cerr << "error: the web site host \"" << site << "\" must be a plain lower-case host name\n";
        return 2;
    }

    Errors errors;
    std::set<std::string> codes;
    for (const auto& l : langs) {
        if (!isCode(l.code))
            errors.add(l.path, "the file name must be a language code of two upper-case letters");
        else if (!codes.insert(l.code).second)
            errors.add(l.path, "the language " + l.code + " is given twice");
    }
    bool allRead = true;
    for (auto& l : langs) allRead = readLanguage(l, errors) && allRead;

    auto find = [&](const std::string& code) -> const Language* {
        for (const auto& l : langs)
            if (l.code == code) return &l;
        return nullptr;
    };
    const Language* en = find("EN");
    const Language* de = find("DE");
    if (!en) errors.add(outPath, "no English table EN.json was given; it defines the key set");
    if (!de) errors.add(outPath, "no German table DE.json was given; it is the last fallback");
    if (en && de && allRead) {
        for (const auto& l : langs) checkAgainst(l, *en, errors);
        checkComplete(*de, *en, errors);
    }
    if (errors.count() > 0) {
        // No stale tables may outlive a broken file.
        std::error_code ignored;
        std::filesystem::remove(outPath, ignored);
        errors.summary();
        std::cerr << "UI text tables not generated: " << errors.count() << " error(s)\n";
        return 1;
    }
    return writeTables(outPath, langs, *en, site) ? 0 : 1;
}
