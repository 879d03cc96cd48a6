/*
 * Drives the location provider through its life: the state it starts in, a request with access
 * granted, undecided or denied, and the end by time-out. A fake source stands in for the system
 * service; it counts what it is asked and answers when the test tells it to, so each state between
 * question and answer can be looked at. The last test uses the provider's own source instead and
 * checks only that a request ends.
 */
#include "SchoolsFixture.h"
#include "app/platform/AppLog.h"
#include "app/schools/LocationProvider.h"

using namespace schoolstest;

namespace {
struct Rig {
    // Not owned: the provider owns the source, so this pointer is good only as long as the
    // provider lives.
    FakeSource* source;
    std::unique_ptr<LocationProvider> provider;
    explicit Rig(Status s) {
        auto f = std::make_unique<FakeSource>();
        // Set before the provider is built, so that its constructor already finds this status.
        f->status = s;
        // Taken before the move below, which leaves f empty.
        source = f.get();
        provider = std::make_unique<LocationProvider>(std::move(f));
    }
};
}  // namespace

TEST(LocationProvider, StartsFromTheStatus) {
    // Restricted counts as denied, while an undecided or unknown status is neither authorized nor
    // denied.
    const std::tuple<Status, bool, bool> cases[] = {
        {Status::notDetermined, false, false}, {Status::restricted, false, true}, {Status::denied, false, true},
        {Status::authorizedAlways, true, false}, {Status::authorizedWhenInUse, true, false}, {Status::other, false, false}};
    for (const auto& [status, authorized, denied] : cases) {
        Rig r(status);
        EXPECT_EQ(r.provider->isAuthorized(), authorized);
        EXPECT_EQ(r.provider->isDenied(), denied);
        EXPECT_FALSE(r.provider->isResolving());
        // The fake starts with 0, so 1000 shows that the provider has set the accuracy before any
        // request.
        EXPECT_EQ(r.source->accuracy, 1000);
    }
}

TEST(LocationProvider, GrantedAccessFetchesAndKeepsTheLastPosition) {
    Rig r(Status::authorizedWhenInUse);
    r.provider->requestOnce();
    EXPECT_TRUE(r.provider->isResolving());
    EXPECT_EQ(r.source->locationAsks, 1);
    // Of several positions the last in the list is taken.
    r.source->deliver({{1, 2}, {47.4, 8.5}});
    EXPECT_FALSE(r.provider->isResolving());
    EXPECT_EQ(r.provider->coordinate(), (Coordinate{47.4, 8.5}));
    // A failure later keeps the earlier position; an empty list too.
    r.provider->requestOnce();
    r.source->fail("gone");
    EXPECT_EQ(r.provider->coordinate(), (Coordinate{47.4, 8.5}));
    r.provider->requestOnce();
    r.source->deliver({});
    EXPECT_EQ(r.provider->coordinate(), (Coordinate{47.4, 8.5}));
    // A position nobody can be at is none.
    r.provider->requestOnce();
    // A latitude that is not a number is dropped, yet the answer still ends the request, as the
    // check of isResolving below shows.
    r.source->deliver({{std::nan(""), 8}});
    EXPECT_EQ(r.provider->coordinate(), (Coordinate{47.4, 8.5}));
    EXPECT_FALSE(r.provider->isResolving());
}

TEST(LocationProvider, PendingDecision) {
    {
        Rig r(Status::notDetermined);
        r.provider->requestOnce();
        EXPECT_TRUE(r.provider->fixPending());
        EXPECT_TRUE(r.provider->isResolving());
        EXPECT_EQ(r.source->authorizationAsks, 1);
        EXPECT_EQ(r.source->locationAsks, 0);
        // The decision reaches the provider through its delegate call, and it then asks for the
        // location by itself.
        r.source->decide(Status::authorizedWhenInUse);  // no second requestOnce needed
        EXPECT_EQ(r.source->locationAsks, 1);
        // Still resolving, now for the position: fixPending covers only the time until the user
        // has decided.
        EXPECT_TRUE(r.provider->isResolving());
        EXPECT_FALSE(r.provider->fixPending());
    }
    {
        Rig r(Status::notDetermined);
        r.provider->requestOnce();
        r.source->decide(Status::denied);
        EXPECT_TRUE(r.provider->isDenied());
        EXPECT_FALSE(r.provider->isResolving());
        EXPECT_FALSE(r.provider->coordinate());
        EXPECT_EQ(r.source->locationAsks, 0);
    }
}

TEST(LocationProvider, DeniedNeverAsks) {
    Rig r(Status::denied);
    r.provider->requestOnce();
    EXPECT_TRUE(r.provider->isDenied());
    EXPECT_FALSE(r.provider->isResolving());
    // Both counters only go up, so a sum of 0 means that neither question was asked.
    EXPECT_EQ(r.source->locationAsks + r.source->authorizationAsks, 0);
}

TEST(LocationProvider, RequestEndsAfterTheTimeOutWithTheFailurePath) {
    std::vector<std::string> lines;
    setLogSink([&](const std::string& l) { lines.push_back(l); });
    Rig r(Status::authorizedWhenInUse);
    r.provider->setTimeoutForTesting(30);
    r.provider->requestOnce();
    // The fake never answers by itself, so only the time-out can end this request.
    EXPECT_TRUE(apptest::waitFor([&] { return !r.provider->isResolving(); }));
    ASSERT_EQ(lines.size(), 1u);
    // A match at position 0 means the line starts with this text; the reason after it is left
    // open.
    EXPECT_EQ(lines[0].rfind("[LocationProvider] location failed: ", 0), 0u);
    // The sink refers to the local lines, which end with this test.
    setLogSink({});
    EXPECT_EQ(LocationProvider::kTimeoutMs, 30000);
}

TEST(LocationProvider, DesktopSourceWithoutServiceStaysUsable) {
    // Whatever the machine offers, a request ends and never hangs the screen.
    LocationProvider p;
    // Must stay below the limit of waitFor, or the wait gives up before the request does. No
    // position is checked, as that depends on the machine.
    p.setTimeoutForTesting(3000);
    p.requestOnce();
    EXPECT_TRUE(apptest::waitFor([&] { return !p.isResolving(); }));
}
