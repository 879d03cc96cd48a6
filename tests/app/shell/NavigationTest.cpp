/*
 * Checks the navigation rules without any window: the section table, routes as comparable values,
 * and the navigator, which keeps a current section and one route stack per section. A round route
 * on top of the current stack blocks the guarded operations until replaceLast() puts another route
 * in its place. Starting something in another section switches first and fills the stack on the
 * next event-loop turn, so tests call turn() between the start and the check. Signal spies prove
 * that calls without effect also stay silent.
 */
#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <unordered_set>

#include "app/shell/MacNavigator.h"

using namespace brevanto::app;

namespace {

// Runs the queued events; a deferred path reaches its stack only in such a pass.
void turn() { QCoreApplication::processEvents(); }

using Stack = std::vector<Route>;

}  // namespace

TEST(MacSection, casesShortcutsAndGroups) {
    const std::vector<std::pair<MacSection, std::optional<char>>> shortcuts = {
        {MacSection::cockpit, '1'},    {MacSection::flightPath, '2'}, {MacSection::topics, '3'},
        {MacSection::radio, '4'},      {MacSection::statistics, '5'}, {MacSection::logbook, '6'},
        {MacSection::community, '7'},  {MacSection::schools, '8'},    {MacSection::shop, '9'},
        {MacSection::settings, std::nullopt}};
    for (auto [s, key] : shortcuts) EXPECT_EQ(mac_section::shortcut(s), key) << mac_section::rawValue(s);

    EXPECT_EQ(mac_section::titleKey(MacSection::schools), "schools.navCta");
    EXPECT_EQ(mac_section::fromRawValue("flightPath"), MacSection::flightPath);
    // The lookup is case-sensitive, and an unknown name gives an empty result rather than a
    // default section.
    EXPECT_EQ(mac_section::fromRawValue("FlightPath"), std::nullopt);

    const auto& g = mac_section::groups();
    ASSERT_EQ(g.size(), 5u);
    EXPECT_FALSE(g[0].titleKey.has_value());
    std::vector<MacSection> flat;
    // Joins the groups in order and compares them with all cases, so a section that is missing,
    // listed twice or out of order fails.
    for (const auto& group : g) flat.insert(flat.end(), group.sections.begin(), group.sections.end());
    EXPECT_EQ(flat, std::vector<MacSection>(mac_section::allCases().begin(), mac_section::allCases().end()));
    EXPECT_EQ(*g[4].titleKey, "settings.account");
}

// A route is its kind plus its payload: the same id under another kind is a different route, and
// an absent value differs from a given one.
TEST(Route, equalityAndHashFollowCaseAndPayload) {
    struct Case {
        Route a, b;
        bool equal;
    };
    const std::vector<Case> cases = {
        {Route::play(std::nullopt), Route::play("AIR_LAW"), false},
        {Route::play("AIR_LAW"), Route::cinematic("AIR_LAW"), false},
        {Route::play(std::nullopt), Route::cinematic(std::nullopt), false},
        {Route::radioPlay("BZF_I", std::nullopt), Route::radioPlay("BZF_I", std::nullopt), true},
        {Route::radioPlay("BZF_I", "A1"), Route::radioPlay("BZF_I", std::nullopt), false},
        {Route::radioPlay("BZF_I", "A1"), Route::radioPlay("AZF", "A1"), false},
        {Route::topicDetail("wx"), Route::topicDetail("wx"), true},
        {Route::topicDetail("x"), Route::flightSchoolDetail("x"), false},
        {Route::result(), Route::result(), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.a.toString() << " vs " << c.b.toString();
        // Only equal routes must share a hash. Unequal ones may collide, so their hashes are not
        // compared.
        if (c.equal) { EXPECT_EQ(std::hash<Route>{}(c.a), std::hash<Route>{}(c.b)); }
    }
    // The first and third entries are equal, so three insertions leave two elements.
    std::unordered_set<Route> set = {Route::play(std::nullopt), Route::play("AIR_LAW"), Route::play(std::nullopt)};
    EXPECT_EQ(set.size(), 2u);
}

TEST(MacNavigator, startsOnCockpitWithEmptyStacks) {
    MacNavigator nav;
    EXPECT_EQ(nav.section(), MacSection::cockpit);
    EXPECT_TRUE(nav.path().empty());
    EXPECT_FALSE(nav.inRound());
    EXPECT_FALSE(nav.letzteFunkrunde());
}

// While a round route is on top, the guarded operations do nothing; once the
// result replaces it they work again.
TEST(MacNavigator, guardedOperationsRefusedDuringEveryRoundKind) {
    const std::vector<Route> rounds = {Route::cinematic("METEOROLOGY"), Route::play(std::nullopt),
                                       Route::radioPlay("BZF_I", "A2")};
    for (const Route& round : rounds) {
        SCOPED_TRACE(round.toString());
        MacNavigator nav;
        // setPath() fills the stack of topics without going there, so the round pushed next lands
        // on the cockpit.
        nav.setPath(MacSection::topics, {Route::topicDetail("t")});
        nav.push(round);
        ASSERT_TRUE(nav.inRound());
        const Stack before = nav.path();
        // Five guarded calls in a row, each of which would change the section or a stack if it
        // were let through.
        nav.go(MacSection::topics);
        nav.back();
        nav.startSubject("AIR_LAW");
        nav.startMixed();
        nav.openTopic("other");
        // A refused call must not leave a deferred path behind either; one would arrive on this
        // turn.
        turn();
        EXPECT_EQ(nav.section(), MacSection::cockpit);
        EXPECT_EQ(nav.path(), before);
        EXPECT_EQ(nav.pathOf(MacSection::topics), Stack{Route::topicDetail("t")});

        // replaceLast() works during a round and is how the round ends here: the result is not a
        // round route, so the guard opens.
        nav.replaceLast(Route::result());
        EXPECT_FALSE(nav.inRound());
        nav.back();
        EXPECT_TRUE(nav.path().empty());
        nav.go(MacSection::topics);
        EXPECT_EQ(nav.section(), MacSection::topics);
    }
}

TEST(MacNavigator, stacksSurviveSectionSwitchesAndGoToCurrentKeepsStack) {
    MacNavigator nav;
    nav.go(MacSection::topics);
    nav.push(Route::topicDetail("wind"));
    nav.go(MacSection::statistics);
    EXPECT_TRUE(nav.path().empty());
    nav.go(MacSection::topics);
    EXPECT_EQ(nav.path(), Stack{Route::topicDetail("wind")});
    // Created only now, so it counts nothing but the repeated go() to the section already shown.
    QSignalSpy spy(&nav, &MacNavigator::changed);
    nav.go(MacSection::topics);
    EXPECT_EQ(nav.path(), Stack{Route::topicDetail("wind")});
    EXPECT_EQ(spy.count(), 0);
}

TEST(MacNavigator, replaceLastBackAndPopToRootOnEdges) {
    MacNavigator nav;
    // With an empty stack there is nothing to replace, and the route is simply added.
    nav.replaceLast(Route::result());
    EXPECT_EQ(nav.path(), Stack{Route::result()});
    nav.popToRoot();
    EXPECT_TRUE(nav.path().empty());
    // The cockpit keeps an entry with an empty stack. hasEntry() thus tells a stack that was
    // emptied from one that was never set, though path() is empty for both.
    EXPECT_TRUE(nav.hasEntry(MacSection::cockpit));

    nav.go(MacSection::shop);
    // Going to a section and being shown its root does not create an entry.
    EXPECT_FALSE(nav.hasEntry(MacSection::shop));
    QSignalSpy spy(&nav, &MacNavigator::changed);
    nav.back();  // no entry
    EXPECT_FALSE(nav.hasEntry(MacSection::shop));
    EXPECT_EQ(spy.count(), 0);
}

// A round started elsewhere: the cockpit shows its root first and gets the
// route on the next event-loop turn; the starting section keeps its stack.
TEST(MacNavigator, roundFromAnotherSectionArrivesOneTurnLater) {
    MacNavigator nav;
    nav.go(MacSection::flightPath);
    nav.setPath(MacSection::flightPath, {Route::topicDetail("kept")});
    // Leaves an old result on the cockpit stack, to show that the start clears it at once and does
    // not wait for the new route.
    nav.setPath(MacSection::cockpit, {Route::result()});
    nav.startSubject("NAVIGATION");
    EXPECT_EQ(nav.section(), MacSection::cockpit);
    EXPECT_TRUE(nav.path().empty());
    // Until the turn has run no round is on top, so the guard does not apply yet; the next test
    // uses this gap.
    EXPECT_FALSE(nav.inRound());
    turn();
    EXPECT_EQ(nav.path(), Stack{Route::cinematic("NAVIGATION")});
    EXPECT_TRUE(nav.inRound());
    EXPECT_EQ(nav.pathOf(MacSection::flightPath), Stack{Route::topicDetail("kept")});
}

// A waiting path is applied only if its section is still the current one. Otherwise it is dropped
// and not stored for a later visit.
TEST(MacNavigator, deferredPathDroppedWhenSectionChangesFirst) {
    MacNavigator nav;
    nav.go(MacSection::shop);
    nav.startMixed();
    nav.go(MacSection::logbook);  // before the deferred turn
    turn();
    EXPECT_EQ(nav.section(), MacSection::logbook);
    EXPECT_TRUE(nav.pathOf(MacSection::cockpit).empty());
}

TEST(MacNavigator, openTopicReplacesTopicsStack) {
    MacNavigator nav;
    nav.setPath(MacSection::topics, {Route::topicDetail("a"), Route::topicDetail("b")});
    // Called from the cockpit, so it switches and then sets the path a turn later. Two old topics
    // become one, and a single back() reaches the root.
    nav.openTopic("today");
    turn();
    EXPECT_EQ(nav.section(), MacSection::topics);
    EXPECT_EQ(nav.path(), Stack{Route::topicDetail("today")});
    nav.back();
    EXPECT_TRUE(nav.path().empty());
}

// The radio start and replay are not guarded: on the cockpit section they
// replace the stack at once, even during a round.
TEST(MacNavigator, radioOnCurrentSectionReplacesAtOnceEvenInRound) {
    MacNavigator nav;
    nav.push(Route::play(std::nullopt));
    nav.startRadio("AZF", std::nullopt);
    EXPECT_EQ(nav.path(), Stack{Route::radioPlay("AZF", std::nullopt)});
    ASSERT_TRUE(nav.letzteFunkrunde());
    EXPECT_EQ(nav.letzteFunkrunde()->license, "AZF");
    // The result has to come first, because startMixed() is refused while a round is on top. The
    // remembered radio round outlives the result and is cleared only by the new start.
    nav.replaceLast(Route::result());
    nav.startMixed();
    EXPECT_FALSE(nav.letzteFunkrunde());
}

// Each case plays a round, ends it with a result and replays it. A remembered radio round takes
// precedence, then the subject given, and with neither a mixed flight starts.
TEST(MacNavigator, replayStartsTheSameKindOfRound) {
    struct Case {
        const char* name;
        std::function<void(MacNavigator&)> play;
        // What is passed to replay(). The radio case passes "AIR_LAW" although the round was a
        // radio one, to show that the argument loses.
        std::optional<std::string> subjectArg;
        Route expected;
    };
    const std::vector<Case> cases = {
        {"radio wins over subject", [](MacNavigator& n) { n.startRadio("BZF_I", "A3"); }, "AIR_LAW",
         Route::radioPlay("BZF_I", "A3")},
        {"subject round", [](MacNavigator& n) { n.startSubject("AIR_LAW"); }, "AIR_LAW", Route::cinematic("AIR_LAW")},
        {"mixed flight", [](MacNavigator& n) { n.startMixed(); }, std::nullopt, Route::play(std::nullopt)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MacNavigator nav;
        c.play(nav);
        turn();
        nav.replaceLast(Route::result());
        nav.replay(c.subjectArg);
        turn();
        EXPECT_EQ(nav.path(), Stack{c.expected});
        // A radio replay must leave the round remembered for yet another replay; the other two
        // kinds must leave nothing.
        EXPECT_EQ(nav.letzteFunkrunde().has_value(), c.expected.kind == Route::Kind::radioPlay);
    }
}
