#include <gtest/gtest.h>

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>

#include "app/design/ReduceMotion.h"
#include "tests/app/platform/PrivateBus.h"

namespace {
using brevanto::app::ReduceMotion;
using platformtest::PrivateBus;

// The settings portal, as much as the app asks of it.
class FakePortal : public QDBusVirtualObject {
public:
    std::optional<bool> animations;  // none: never answers
    int reads = 0;
    bool handleMessage(const QDBusMessage& m, const QDBusConnection& bus) override {
        if (m.member() != "Read") return false;
        ++reads;
        if (!animations) return true;  // the call stays unanswered
        bus.send(m.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(*animations))))));
        return true;
    }
    QString introspect(const QString&) const override { return {}; }
};

struct Portal {
    FakePortal object;
    QDBusConnection bus;
    explicit Portal(const QString& address) : bus(QDBusConnection::connectToBus(address, "portal")) {
        bus.registerVirtualObject("/org/freedesktop/portal/desktop", &object);
        bus.registerService("org.freedesktop.portal.Desktop");
    }
    ~Portal() { QDBusConnection::disconnectFromBus("portal"); }
    void change(bool animations) {
        QDBusMessage s = QDBusMessage::createSignal("/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings",
                                                    "SettingChanged");
        s << QString("org.gnome.desktop.interface") << QString("enable-animations")
          << QVariant::fromValue(QDBusVariant(animations));
        bus.send(s);
    }
};

// The answer comes over the bus later; asking never waits for it.
TEST(ReduceMotion, ReadsTheDesktopSettingWithoutWaitingAndFollowsIt) {
    PrivateBus bus(false);
    SKIP_WITHOUT(bus);
    Portal portal(bus.address());
    portal.object.animations = false;
    std::vector<bool> told;
    QObject::connect(ReduceMotion::notifier(), &brevanto::app::ReduceMotionNotifier::changed,
                     [&](bool v) { told.push_back(v); });
    // The portal answers on this thread: a read that waited for the answer
    // would wait out its time-out, and the answer would never land.
    EXPECT_FALSE(ReduceMotion::enabled());  // not known yet: motion stays on
    ASSERT_TRUE(apptest::waitFor([] { return ReduceMotion::enabled(); }));
    EXPECT_EQ(portal.object.reads, 1);
    EXPECT_EQ(told, std::vector<bool>{true});
    portal.change(true);
    ASSERT_TRUE(apptest::waitFor([] { return !ReduceMotion::enabled(); }));
    EXPECT_EQ(told, (std::vector<bool>{true, false}));
    EXPECT_EQ(portal.object.reads, 1);  // asked once
}

TEST(ReduceMotion, APortalThatNeverAnswersLeavesMotionOn) {
    PrivateBus bus(false);
    SKIP_WITHOUT(bus);
    Portal portal(bus.address());
    EXPECT_FALSE(ReduceMotion::enabled());
    ASSERT_TRUE(apptest::waitFor([&] { return portal.object.reads == 1; }));
    apptest::waitFor([] { return false; }, ReduceMotion::kTimeoutMs + 200);
    EXPECT_FALSE(ReduceMotion::enabled());
}

}  // namespace
