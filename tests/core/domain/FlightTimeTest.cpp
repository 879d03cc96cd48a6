/*
 * Pins the exact wording of the time formats for minutes, study seconds, countdowns and time
 * differences. The rows sit at the points where the form changes and at negative or extreme
 * inputs.
 */
#include "core/domain/FlightTime.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "PrintRecords.h"

using namespace palomir::trainer::domain;

TEST(FlightTime, label) {
    struct Case { int minutes; const char* text; };
    // Hours do not roll over into days, so 1500 minutes read 25:00 h. Negative values stay in
    // plain minutes even past an hour, as with -61.
    for (const Case& c : {Case{0, "0 min"}, Case{45, "45 min"}, Case{59, "59 min"}, Case{60, "1:00 h"},
                          Case{61, "1:01 h"}, Case{135, "2:15 h"}, Case{600, "10:00 h"}, Case{1500, "25:00 h"},
                          Case{2500, "41:40 h"}, Case{-5, "-5 min"}, Case{-61, "-61 min"}})
        EXPECT_EQ(FlightTime::label(c.minutes), c.text) << c.minutes;
}

TEST(FlightTime, studyClock) {
    struct Case { int seconds; const char* text; };
    // Seconds are cut to whole minutes toward zero: 59 gives 0 and -90 gives -1.
    for (const Case& c : {Case{0, "0 min"}, Case{59, "0 min"}, Case{60, "1 min"}, Case{125, "2 min"},
                          Case{3599, "59 min"}, Case{3600, "1:00 h"}, Case{-90, "-1 min"}})
        EXPECT_EQ(FlightTime::studyClock(c.seconds), c.text) << c.seconds;
}

TEST(FlightTime, countdownRoundsUp) {
    struct Case { float left; const char* text; };
    // Rounding up ignores a tiny excess: 9.0005 stays at 9, while 0.01 already shows 1. NaN and
    // negative values show 0, and values too large for an int stop at 2147483647.
    const Case cases[] = {
        {30.0f, "30 s"}, {29.01f, "30 s"}, {29.0f, "29 s"}, {9.2f, "10 s"}, {9.0005f, "9 s"},
        {0.0f, "0 s"},   {0.01f, "1 s"},   {0.0009f, "0 s"}, {-3.0f, "0 s"},
        {std::nanf(""), "0 s"}, {std::numeric_limits<float>::infinity(), "2147483647 s"},
        {3e9f, "2147483647 s"}, {-std::numeric_limits<float>::infinity(), "0 s"},
    };
    for (const auto& c : cases) EXPECT_EQ(FlightTime::countdown(c.left), c.text) << c.left;
}

TEST(FlightTime, deltas) {
    struct Case { int seconds; bool signedText; const char* text; };
    // The plus depends on the flag and not on the value, hence "+-5 s". Minutes never carry into
    // hours: 3661 is 61 times 60 plus 1 and reads 61:01.
    const Case cases[] = {
        {0, true, "+0 s"},    {45, true, "+45 s"},     {59, false, "59 s"},        {59, true, "+59 s"},
        {60, true, "+1 min"}, {120, true, "+2 min"},   {65, true, "+1:05 min"},    {61, false, "1:01 min"},
        {3599, true, "+59:59 min"}, {3661, true, "+61:01 min"}, {0, false, "0 s"}, {-5, true, "+-5 s"},
    };
    for (const auto& c : cases) EXPECT_EQ(FlightTime::deltaSeconds(c.seconds, c.signedText), c.text) << c.seconds;
    EXPECT_EQ(FlightTime::delta(12), "+12 min");
    EXPECT_EQ(FlightTime::delta(0), "+0 min");
    EXPECT_EQ(FlightTime::delta(-3), "+-3 min");
}
