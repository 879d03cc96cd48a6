/*
 * Converts dates and UTC instants to and from ISO text without using locale or time zone. Both
 * parsers go through dateAt for the date part and check fixed character positions, giving nothing
 * at the first mismatch. The instant formatter splits a time into its day and the time within that
 * day, and reuses the date formatter.
 */
#include "core/util/IsoTime.h"

#include <cstdio>

namespace palomir::trainer {

using namespace std::chrono;

namespace {

bool digits(std::string_view s, std::size_t pos, std::size_t n, int& out) {
    if (pos + n > s.size()) return false;
    int v = 0;
    for (std::size_t i = pos; i < pos + n; ++i) {
        char c = s[i];
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    out = v;
    return true;
}

// Reads only the first ten characters and ignores what follows, so an instant can be passed whole;
// parseIsoDate checks the exact length itself.
std::optional<year_month_day> dateAt(std::string_view s) {
    int y, m, d;
    if (s.size() < 10 || s[4] != '-' || s[7] != '-') return std::nullopt;
    if (!digits(s, 0, 4, y) || !digits(s, 5, 2, m) || !digits(s, 8, 2, d)) return std::nullopt;
    year_month_day date{year{y}, month{static_cast<unsigned>(m)}, day{static_cast<unsigned>(d)}};
    if (!date.ok()) return std::nullopt;
    return date;
}

}  // namespace

std::string formatIsoDate(year_month_day date) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return buf;
}

std::optional<year_month_day> parseIsoDate(std::string_view text) {
    if (text.size() != 10) return std::nullopt;
    return dateAt(text);
}

std::string formatIsoInstant(system_clock::time_point at) {
    auto ns = time_point_cast<nanoseconds>(at);
    // Flooring keeps the time of day non-negative before 1970: one nanosecond before the epoch
    // becomes 1969-12-31 with 23:59:59.999999999.
    auto dayStart = floor<days>(ns);
    year_month_day date{dayStart};
    hh_mm_ss<nanoseconds> tod{ns - dayStart};
    char buf[64];
    std::snprintf(buf, sizeof buf, "%sT%02d:%02d:%02d", formatIsoDate(date).c_str(),
                  static_cast<int>(tod.hours().count()), static_cast<int>(tod.minutes().count()),
                  static_cast<int>(tod.seconds().count()));
    std::string out = buf;
    long long frac = tod.subseconds().count();
    if (frac != 0) {
        char f[16];
        // The shortest exact form wins: 250000000 ns prints as .250, 250000 ns as .000250 and 1 ns
        // as .000000001.
        if (frac % 1000000 == 0)
            std::snprintf(f, sizeof f, ".%03lld", frac / 1000000);
        else if (frac % 1000 == 0)
            std::snprintf(f, sizeof f, ".%06lld", frac / 1000);
        else
            std::snprintf(f, sizeof f, ".%09lld", frac);
        out += f;
    }
    return out + "Z";
}

std::optional<system_clock::time_point> parseIsoInstant(std::string_view s) {
    auto date = dateAt(s);
    if (!date || s.size() < 20 || s[10] != 'T' || s[13] != ':' || s[16] != ':') return std::nullopt;
    int h, mi, se;
    if (!digits(s, 11, 2, h) || !digits(s, 14, 2, mi) || !digits(s, 17, 2, se)) return std::nullopt;
    // Second 60 is refused, so a leap second does not parse.
    if (h > 23 || mi > 59 || se > 59) return std::nullopt;
    std::size_t pos = 19;
    long long frac = 0;
    if (pos < s.size() && s[pos] == '.') {
        ++pos;
        std::size_t n = 0;
        // Up to ten digits are read, one more than allowed, so that an overlong fraction is
        // noticed below while frac stays far from overflow.
        while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9' && n < 10) {
            frac = frac * 10 + (s[pos] - '0');
            ++pos;
            ++n;
        }
        if (n == 0 || n > 9) return std::nullopt;
        // Scales the digits to nanoseconds: ".5" gives 5 with n = 1, and eight more factors of ten
        // make 500000000.
        for (std::size_t i = n; i < 9; ++i) frac *= 10;
    }
    // The Z must be the very last character, which also refuses trailing text and numeric offsets
    // such as +01:00.
    if (pos + 1 != s.size() || s[pos] != 'Z') return std::nullopt;
    auto t = sys_days{*date} + hours{h} + minutes{mi} + seconds{se} + nanoseconds{frac};
    return time_point_cast<system_clock::duration>(t);
}

}  // namespace palomir::trainer
