/*
 * Guards the way from JSON text to typed values. parseJson first scans the nesting depth, then
 * lets the library build the tree, and reports both kinds of failure as JsonError. The json
 * functions check one value's type and range, and JsonObjectReader applies them to members,
 * extending the place name as it descends so that an error points at the exact member or element.
 * Nothing is coerced: a value of the wrong type fails instead of being converted.
 */
#include "core/util/Json.h"

#include <limits>

namespace palomir::trainer {

namespace {

// A scan of the text alone, so the refusal costs no recursion at all.
bool nestsDeeper(std::string_view text, int limit) {
    // Counts open brackets only. Mismatched or surplus closing ones, which may even take the count
    // below zero, are left for the parser to report.
    int depth = 0;
    bool inString = false, escaped = false;
    for (char ch : text) {
        if (inString) {
            // An escaped character never ends the string, so in "\"[" the bracket still counts as
            // text and adds no depth.
            if (escaped) escaped = false;
            else if (ch == '\\') escaped = true;
            else if (ch == '"') inString = false;
        } else if (ch == '"') {
            inString = true;
        } else if (ch == '[' || ch == '{') {
            // With a limit of 128, the 128th open level passes and the 129th stops the scan.
            if (++depth > limit) return true;
        } else if (ch == ']' || ch == '}') {
            --depth;
        }
    }
    return false;
}

}  // namespace

Json parseJson(std::string_view text) {
    // This has to come before the parse, because the depth limit is meant to hold before any tree
    // exists.
    if (nestsDeeper(text, kMaxJsonDepth))
        throw JsonError("Malformed JSON: nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    try {
        return Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/true,
                           /*ignore_comments=*/false);
    } catch (const Json::exception& e) {
        // Also out_of_range: a number too large for a double ("1e400").
        throw JsonError(std::string("Malformed JSON: ") + e.what());
    }
}

std::string dumpJson(const Json& value) {
    // Without the replace handler, dump throws on invalid UTF-8, and describeJson, which builds
    // error texts, relies on this function too.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string describeJson(const Json& v) {
    switch (v.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::object: return "an object";
        case Json::value_t::array: return "an array";
        case Json::value_t::string: return "a string";
        case Json::value_t::boolean: return v.get<bool>() ? "true" : "false";
        // Numbers end up here and are shown by value, which helps when the type is right but the
        // range is wrong; strings and containers are named by kind only.
        default: {
            std::string s = dumpJson(v);
            if (s.size() > 40) s = s.substr(0, 40) + "...";
            return s;
        }
    }
}

namespace {

[[noreturn]] void fail(std::string_view where, std::string_view expected, const Json& got) {
    throw JsonError(std::string(where) + ": expected " + std::string(expected) + ", got " +
                    describeJson(got));
}

}  // namespace

namespace json {

std::int64_t toInt64(const Json& v, std::string_view where) {
    // The library's is_number_integer is true for unsigned values as well, and its parser stores
    // non-negative integers as unsigned, so those are split off for their own range check.
    if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<std::int64_t>();
    if (v.is_number_unsigned()) {
        auto u = v.get<std::uint64_t>();
        // 9223372036854775807 still fits; one more falls through to the failure below. So does
        // 5.0, which is held as a floating-point number.
        if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return static_cast<std::int64_t>(u);
    }
    fail(where, "a 64-bit integer", v);
}

std::int32_t toInt32(const Json& v, std::string_view where) {
    bool integral = v.is_number_integer();
    if (integral) {
        bool fits;
        std::int64_t n = 0;
        if (v.is_number_unsigned()) {
            auto u = v.get<std::uint64_t>();
            // Compared while still unsigned: 18446744073709551615 turned into a signed 64-bit
            // value first would become -1 and pass as in range.
            fits = u <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
            n = fits ? static_cast<std::int64_t>(u) : 0;
        } else {
            n = v.get<std::int64_t>();
            fits = n >= std::numeric_limits<std::int32_t>::min() &&
                   n <= std::numeric_limits<std::int32_t>::max();
        }
        if (fits) return static_cast<std::int32_t>(n);
    }
    fail(where, "a 32-bit integer", v);
}

std::string toString(const Json& v, std::string_view where) {
    if (!v.is_string()) fail(where, "a string", v);
    return v.get<std::string>();
}

bool toBool(const Json& v, std::string_view where) {
    if (!v.is_boolean()) fail(where, "a boolean", v);
    return v.get<bool>();
}

const Json& expectObject(const Json& v, std::string_view where) {
    if (!v.is_object()) fail(where, "an object", v);
    return v;
}

const Json& expectArray(const Json& v, std::string_view where) {
    if (!v.is_array()) fail(where, "an array", v);
    return v;
}

std::vector<std::string> toStringList(const Json& v, std::string_view where) {
    expectArray(v, where);
    std::vector<std::string> out;
    out.reserve(v.size());
    std::size_t i = 0;
    for (const auto& item : v) {
        // Each element gets its index in the place name, so a number in third position under
        // "x.tags" is reported at "x.tags[2]".
        out.push_back(toString(item, std::string(where) + "[" + std::to_string(i) + "]"));
        ++i;
    }
    return out;
}

}  // namespace json

JsonObjectReader::JsonObjectReader(const Json& value, std::string where)
    : value_(value), where_(std::move(where)) {
    // Uses the member where_, because the parameter has already been moved from.
    json::expectObject(value_, where_);
}

void JsonObjectReader::require(std::initializer_list<std::string_view> members) const {
    std::string missing;
    int count = 0;
    for (auto m : members) {
        // Only presence counts here: a member holding null is not missing, and its type is checked
        // when it is read.
        if (has(m)) continue;
        if (count++ > 0) missing += ", ";
        missing += '"';
        missing += m;
        missing += '"';
    }
    if (count == 0) return;
    // With "a" and "b" absent the text ends in: missing required members "a", "b". A single
    // absence gets the singular form.
    throw JsonError(where_ + ": missing required member" + (count > 1 ? "s " : " ") + missing);
}

const Json* JsonObjectReader::find(std::string_view member) const {
    // An ordered_json object keeps its members in a sequence, so each lookup is a linear search.
    // The returned pointer refers into the value itself and is good only while that value lives
    // unchanged.
    auto it = value_.find(std::string(member));
    return it == value_.end() ? nullptr : &*it;
}

bool JsonObjectReader::has(std::string_view member) const { return find(member) != nullptr; }

const Json& JsonObjectReader::at(std::string_view member) const {
    if (const Json* v = find(member)) return *v;
    throw JsonError(where_ + ": missing required member \"" + std::string(member) + "\"");
}

std::string JsonObjectReader::path(std::string_view member) const {
    return where_ + "." + std::string(member);
}

std::int32_t JsonObjectReader::int32(std::string_view member) const {
    return json::toInt32(at(member), path(member));
}

std::int32_t JsonObjectReader::int32Or(std::string_view member, std::int32_t fallback) const {
    const Json* v = find(member);
    // The fallback stands in for an absent member only. A null or a value of the wrong type or
    // range still fails, and the other readers ending in Or behave alike.
    return v ? json::toInt32(*v, path(member)) : fallback;
}

std::string JsonObjectReader::string(std::string_view member) const {
    return json::toString(at(member), path(member));
}

std::string JsonObjectReader::stringOr(std::string_view member, std::string fallback) const {
    const Json* v = find(member);
    return v ? json::toString(*v, path(member)) : std::move(fallback);
}

std::optional<std::string> JsonObjectReader::nullableString(std::string_view member) const {
    const Json* v = find(member);
    // Null is tested before the conversion, since toString would refuse it; any other non-string
    // still fails.
    if (!v || v->is_null()) return std::nullopt;
    return json::toString(*v, path(member));
}

bool JsonObjectReader::boolOr(std::string_view member, bool fallback) const {
    const Json* v = find(member);
    return v ? json::toBool(*v, path(member)) : fallback;
}

std::vector<std::string> JsonObjectReader::stringListOr(std::string_view member,
                                                        std::vector<std::string> fallback) const {
    const Json* v = find(member);
    // A present but empty array gives an empty list, not the fallback.
    return v ? json::toStringList(*v, path(member)) : std::move(fallback);
}

}  // namespace palomir::trainer
