/*
 * Checks the kinds of power-up with their costs, labels and stored ids, and the small record that
 * counts them. Adjusting a count returns a new record and keeps the changed count between zero and
 * the largest 32-bit value.
 */
#include "core/domain/PowerUps.h"

#include <limits>

#include <gtest/gtest.h>

#include "PrintRecords.h"

using namespace palomir::trainer::domain;

TEST(PowerUpKind, tableAndStorageIds) {
    EXPECT_EQ(powerUpKindEntries(),
              (std::array<PowerUpKind, 3>{PowerUpKind::FREEZE, PowerUpKind::FIFTY, PowerUpKind::DOUBLE_XP}));
    EXPECT_EQ(cost(PowerUpKind::FREEZE), 30);
    EXPECT_EQ(cost(PowerUpKind::FIFTY), 15);
    EXPECT_EQ(cost(PowerUpKind::DOUBLE_XP), 50);
    EXPECT_EQ(icon(PowerUpKind::FREEZE), "\u2744");
    EXPECT_EQ(icon(PowerUpKind::DOUBLE_XP), "\u00D7" "2");
    EXPECT_EQ(displayName(PowerUpKind::DOUBLE_XP), "\u00D7" "2 Flugzeit");
    EXPECT_EQ(powerUpKindFromStorageId("doubleXp"), PowerUpKind::DOUBLE_XP);
    EXPECT_EQ(powerUpKindFromStorageId("freeze"), PowerUpKind::FREEZE);
    // Stored ids match by exact spelling and case; the enumerator's own name is not accepted.
    for (const char* id : {"DOUBLE_XP", "Freeze", "", "double_xp"})
        EXPECT_EQ(powerUpKindFromStorageId(id), std::nullopt) << id;
}

TEST(PowerUps, adjustedClampsAtZeroAndTouchesOneKind) {
    const PowerUps base{1, 2, 1};
    struct Case { PowerUpKind kind; int delta; PowerUps expected; };
    // Taking 5 from a stock of 2 gives 0 rather than -3, and the other two counts stay as they
    // are.
    const Case cases[] = {
        {PowerUpKind::FIFTY, -1, {1, 1, 1}},
        {PowerUpKind::FIFTY, -5, {1, 0, 1}},
        {PowerUpKind::FREEZE, 1, {2, 2, 1}},
        {PowerUpKind::DOUBLE_XP, 0, {1, 2, 1}},
        {PowerUpKind::DOUBLE_XP, -9, {1, 2, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(base.adjusted(c.kind, c.delta), c.expected) << c.expected.toString();
    EXPECT_EQ(base, (PowerUps{1, 2, 1}));  // receiver unchanged

    // Construction does not clamp, so -3 can be held and read back. Any adjustment of that kind
    // clamps, even one by 0.
    const PowerUps negative{-3, 0, 0};
    EXPECT_EQ(negative.count(PowerUpKind::FREEZE), -3);
    EXPECT_EQ(negative.adjusted(PowerUpKind::FREEZE, 0), (PowerUps{0, 0, 0}));
    // A huge stock does not wrap around.
    const PowerUps big{std::numeric_limits<std::int32_t>::max(), 0, 0};
    // Adding 1 here would pass the 32-bit limit, so the count stays at the maximum.
    EXPECT_EQ(big.adjusted(PowerUpKind::FREEZE, 1).freeze, std::numeric_limits<std::int32_t>::max());
}

TEST(PowerUps, valueSemantics) {
    EXPECT_EQ((PowerUps{1, 2, 3}), (PowerUps{1, 2, 3}));
    EXPECT_EQ(std::hash<PowerUps>{}({1, 2, 3}), std::hash<PowerUps>{}({1, 2, 3}));
    EXPECT_NE((PowerUps{1, 2, 3}), (PowerUps{3, 2, 1}));
    EXPECT_EQ((PowerUps{1, 2, 3}).toString(), "PowerUps(freeze=1, fifty=2, doubleXp=3)");
}
