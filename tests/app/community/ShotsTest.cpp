/*
 * Renders the community screens with made-up data and saves each as a PNG under the build tree,
 * once per theme. No expectation looks at the pictures, so judging them is left to whoever opens
 * them. A block fills its own fake core, builds the widget on it, applies theme and size, shows
 * it, lets the event loop run and then takes the picture. The order matters because answers reach
 * the widget through the event loop: a picture taken without that wait shows the state before
 * them.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>

#include "app/accounts/AccountWidgets.h"
#include "app/community/CommentsSheet.h"
#include "app/community/CommunityView.h"
#include "app/community/UsernameSetupSheet.h"
#include "app/design/Theme.h"
#include "core/design/BrandTokens.h"
#include "tests/app/community/CommunityFixture.h"

namespace communitytest {
namespace {

// Waits a fixed time instead of for a condition, with the event loop running so that answers and
// timers are delivered. A step that takes longer has to pass a larger value.
void settle(int ms = 60) {
    QTest::qWait(ms);
    QApplication::processEvents();
}

// The name has to be unique within a run, because a second picture of the same name replaces the
// first; callers therefore append the theme id.
void shot(QWidget* w, const QString& name) {
    QDir().mkpath(QStringLiteral(BREVANTO_BINARY_DIR "/shots"));
    w->grab().save(QStringLiteral(BREVANTO_BINARY_DIR "/shots/community_") + name + ".png");
}

const auto& theme(const char* id) { return palomir::trainer::design::BrandTokens::Themes::byId(id); }

void fillData(FakeCore& fake) {
    fake.signedIn = user("me");
    fake.repo->profile = myProfile("me", "Maverick_7", true);
    fake.repo->wrong = {};
    const char* names[] = {"Goose", "Iceman", "Viper", "Jester", "Rooster", "Phoenix"};
    for (int i = 0; i < 6; ++i) {
        cm::LeaderboardWrongRow r;
        r.userId = "u" + std::to_string(i);
        r.username = names[i];
        // Counts run from 9 down to 4, so the rows are already in falling order.
        r.wrong = 9 - i;
        fake.repo->wrong.push_back(r);
    }
    // Row 3, the one with 6 wrong answers, loses its name so that the picture also holds a player
    // without one.
    fake.repo->wrong[3].username.reset();
    cm::PlayerRow p;
    // Same id and name as the second board row, so the search result and the board show one
    // player.
    p.userId = "u1";
    p.username = "Iceman";
    p.totalXp = 1325;
    fake.repo->players = {p};
    CommunityCore::ProfilFeed feed;
    palomir::trainer::usecase::FeedKommentar k;
    k.id = "k1";
    k.questionId = "3123";
    k.text = "The 1:60 rule gets you within a degree up to 20° off track.";
    k.frageText = "How far off track are you after 60 NM with a 3° error?";
    k.fach = palomir::trainer::domain::Subject::NAVIGATION;
    // Starts as a copy, so whatever is not set again below stays equal to the first entry. Without
    // question text it shows the other form of a feed entry.
    palomir::trainer::usecase::FeedKommentar k2 = k;
    k2.id = "k2";
    k2.questionId = "1000";
    k2.text = "QNH is set for the altimeter to read altitude.";
    k2.frageText = std::nullopt;
    k2.fach = palomir::trainer::domain::Subject::METEOROLOGY;
    feed.kommentare = {k, k2, k};
    // The third entry repeats the first and needs its own id to keep the ids in the list distinct.
    feed.kommentare[2].id = "k3";
    fake.feed = feed;
}

// Pictures for a person to look at: the hub signed out, as a new guest and
// signed in with data; the comments sheet empty, with a list, with the
// composer and with the rules card; and the pilot-name sheet.
TEST(CommunityShots, LightAndDark) {
    for (const char* id : {"cirrus", "nocturne"}) {
        const QString t = QString::fromLatin1(id);
        // Declared outside the blocks, so it outlives the fakes and widgets of this theme's pass.
        RulesFile rules;
        {
            FakeCore fake;
            fake.backend = false;
            CommunityView hub(fake.core(), {}, {}, {});
            setPalomirTheme(&hub, theme(id));
            hub.resize(1000, 840);
            hub.show();
            settle();
            shot(&hub, "hub_signedout_" + t);
        }
        {
            FakeCore fake;
            CommunityView hub(fake.core(), {}, {}, {});
            setPalomirTheme(&hub, theme(id));
            hub.resize(1000, 840);
            hub.show();
            // With no session a guest has to be made before the hub can load anything, which takes
            // more than the default wait.
            settle(150);
            shot(&hub, "hub_guest_" + t);
        }
        {
            FakeCore fake;
            fillData(fake);
            CommunityView hub(fake.core(), {}, {}, {});
            setPalomirTheme(&hub, theme(id));
            // A grab holds only what lies inside the widget's size, so the filled hub gets a much
            // taller window.
            hub.resize(1000, 1700);
            hub.show();
            settle(150);
            hub.setQuery("ice");
            // The search starts only after a pause in typing; this wait has to outlast that pause
            // and the answer.
            settle(450);
            shot(&hub, "hub_signedin_" + t);
        }
        {
            FakeCore fake;
            fake.signedIn = user("me");
            fake.repo->profile = myProfile("me", "Maverick_7");
            CommentsSheet empty(fake.core(), "Q1", {});
            setPalomirTheme(&empty, theme(id));
            empty.resize(640, 760);
            empty.show();
            settle();
            shot(&empty, "comments_rules_" + t);
            // The sheet stays open while acceptance is recorded for the signed-in user, so the
            // next picture shows it past the rules card.
            fake.rules.store().akzeptieren("me");
            settle();
            shot(&empty, "comments_empty_" + t);
            fake.repo->comments["Q1"] = {comment("c1", "u2", "Remember: the wind is given in true north, the runway in magnetic.", "Goose"),
                                         comment("c2", "me", "Thanks, that helped me on the exam!", "Maverick_7")};
            fake.repo->comments["Q1"][0].translated = true;
            // The comments were added after the sheet was shown, so it has to fetch them again.
            empty.load();
            settle();
            empty.setDraft("Also check the variation on the chart.");
            settle();
            shot(&empty, "comments_list_" + t);
        }
        {
            FakeCore fake;
            fake.signedIn = user("me");
            // Refuses whatever name is sent, so the picture shows the sheet with its error text.
            fake.repo->usernameHook = [](const std::string&) {
                return readyFuture(cm::UsernameResult{cm::username::Failure{cm::UsernameError::INVALID}});
            };
            UsernameSetupSheet sheet(fake.core(), std::nullopt, {}, {});
            setPalomirTheme(&sheet, theme(id));
            sheet.resize(640, 480);
            sheet.show();
            sheet.field()->edit()->setText("ma-verick");
            sheet.save();
            settle();
            shot(&sheet, "username_" + t);
        }
    }
    SUCCEED();
}

}  // namespace
}  // namespace communitytest
