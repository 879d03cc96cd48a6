/*
 * Turns values into text through one overload set, picked by the value's static type. Containers,
 * pairs, optionals and variants call it again on what they hold, so nested values come out by
 * recursion. Fields puts a record together by sending its field values through the same overloads.
 */
#pragma once
// Text form of value records: "Name(field=value, ...)", truth values as
// "true"/"false", absent values as "null", lists as "[a, b]", maps as "{k=v}".
#include <charconv>
#include <concepts>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace palomir::trainer::textform {

inline std::string of(const std::string& s) { return s; }
inline std::string of(std::string_view s) { return std::string(s); }
// Without this overload a string literal would go to the bool one, as pointer to bool is a
// standard conversion and beats building a string. `s` must not be null.
inline std::string of(const char* s) { return s; }
inline std::string of(bool b) { return b ? "true" : "false"; }

template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>)
std::string of(T v) {
    return std::to_string(v);
}

// Shortest round-trip digits; whole numbers keep a ".0" so a float reads as one.
template <std::floating_point T>
std::string of(T v) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, res.ptr);
    // 3.0 leaves to_chars as "3" and gets the suffix; "1e+20" is kept as it is by its e, "inf" and
    // "nan" by their n.
    if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
    return s;
}

template <class T>
    requires requires(const T& v) { v.toString(); }
std::string of(const T& v) {
    return v.toString();
}

template <class T>
    requires(std::is_enum_v<T> && requires(T v) { toString(v); })
std::string of(T v) {
    return toString(v);
}

// Declared before the bodies that recurse: argument-dependent lookup on a std type does not search
// this namespace, so nested calls need these overloads already in sight.
template <class T>
std::string of(const std::optional<T>& v);

template <class T>
std::string of(const std::vector<T>& v);

template <class T>
std::string of(const std::set<T>& v);

inline std::string of(std::monostate) { return "Unit"; }

template <class... Ts>
std::string of(const std::variant<Ts...>& v);

template <class A, class B>
std::string of(const std::pair<A, B>& p) {
    return "(" + of(p.first) + ", " + of(p.second) + ")";
}

template <class Range>
std::string joinedList(const Range& r) {
    std::string s = "[";
    bool first = true;
    for (const auto& item : r) {
        if (!first) s += ", ";
        first = false;
        s += of(item);
    }
    return s + "]";
}

template <class T>
std::string of(const std::optional<T>& v) {
    return v ? of(*v) : std::string("null");
}

template <class T>
std::string of(const std::vector<T>& v) {
    return joinedList(v);
}

template <class T>
std::string of(const std::set<T>& v) {
    return joinedList(v);
}

template <class... Ts>
std::string of(const std::variant<Ts...>& v) {
    return std::visit([](const auto& alt) { return of(alt); }, v);
}

// Builds "Name(a=1, b=true)".
class Fields {
public:
    explicit Fields(std::string_view name) : text_(name) { text_ += '('; }
    template <class T>
    Fields& add(std::string_view name, const T& value) {
        if (count_++ > 0) text_ += ", ";
        text_ += name;
        text_ += '=';
        text_ += of(value);
        return *this;
    }
    // The closing bracket goes on a copy, so text_ stays open and further fields can still be
    // added.
    std::string str() const { return text_ + ")"; }

private:
    std::string text_;
    int count_ = 0;
};

}  // namespace palomir::trainer::textform
