/*
 * Pins the text form of dates and instants: what the formatters write, what the parsers read back,
 * and which texts give nullopt.
 */
#include "core/util/IsoTime.h"

#include <gtest/gtest.h>

using namespace palomir::trainer;
using namespace std::chrono;

TEST(IsoTime, datesRoundTripAndRejectMalformedText) {
    EXPECT_EQ(formatIsoDate(2025y / March / 7), "2025-03-07");
    EXPECT_EQ(parseIsoDate("2025-03-07"), year_month_day{2025y / March / 7});
    EXPECT_EQ(parseIsoDate("2024-02-29"), year_month_day{2024y / February / 29});
    // Digit counts, separators, overall length and the calendar all matter: 2025 is no leap year,
    // so its 29 February fails while that of 2024 passes.
    for (const char* bad : {"2025-02-29", "2025-3-7", "2025-03-07T00:00", "2025/03/07", "2025-13-01",
                            "2025-00-10", " 2025-03-07", "", "abcd-ef-gh"}) {
        EXPECT_EQ(parseIsoDate(bad), std::nullopt) << bad;
    }
}

TEST(IsoTime, instantsWriteFractionInThreeSixOrNineDigits) {
    const auto base = sys_days{2024y / January / 2} + 3h + 4min + 5s;
    struct Case { system_clock::duration extra; const char* text; };
    // The nine-digit case needs a system_clock that ticks in nanoseconds; a coarser one would lose
    // digits in the cast.
    const Case cases[] = {
        {system_clock::duration{0}, "2024-01-02T03:04:05Z"},
        {duration_cast<system_clock::duration>(120ms), "2024-01-02T03:04:05.120Z"},
        {duration_cast<system_clock::duration>(123456us), "2024-01-02T03:04:05.123456Z"},
        {duration_cast<system_clock::duration>(123456789ns), "2024-01-02T03:04:05.123456789Z"},
    };
    for (const auto& c : cases) {
        const auto at = time_point_cast<system_clock::duration>(base) + c.extra;
        EXPECT_EQ(formatIsoInstant(at), c.text);
        EXPECT_EQ(parseIsoInstant(c.text), at) << c.text;
    }
    EXPECT_EQ(formatIsoInstant(system_clock::time_point{}), "1970-01-01T00:00:00Z");
    // Before the epoch the count is negative, so the day has to be rounded down, not towards zero.
    EXPECT_EQ(formatIsoInstant(sys_days{1969y / December / 31} + 23h), "1969-12-31T23:00:00Z");
}

TEST(IsoTime, instantParsingIsStrict) {
    // Reading is looser than writing: one fraction digit is accepted, though the formatter would
    // write three. Ten are refused.
    EXPECT_TRUE(parseIsoInstant("2024-01-02T03:04:05.1Z"));
    for (const char* bad : {"2024-01-02T03:04:05", "2024-01-02T03:04:05+01:00", "2024-01-02 03:04:05Z",
                            "2024-01-02T24:00:00Z", "2024-01-02T03:04:05.Z",
                            "2024-01-02T03:04:05.1234567890Z", "2024-02-30T00:00:00Z"}) {
        EXPECT_EQ(parseIsoInstant(bad), std::nullopt) << bad;
    }
}
