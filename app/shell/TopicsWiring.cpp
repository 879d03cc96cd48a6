/*
 * Connects the topic code with the home screen by installing callbacks, so that HomeArt gets its
 * topic, teaser and pictures from here. The callbacks capture nothing and ask their sources when
 * they run; a changed language or motion level is therefore seen at the next call. HomeTopicEntry
 * carries a topic across and is turned back into the topic type for painting and naming.
 */
#include "app/shell/TopicsWiring.h"

#include <chrono>

#include "app/home/HomeArt.h"
#include "app/round/RoundEnvironment.h"
#include "app/scenes/SceneMotion.h"
#include "app/shell/L.h"
#include "app/topics/TopicChips.h"
#include "app/topics/TopicPictures.h"
#include "app/topics/TopicsEnvironment.h"

namespace brevanto::app {

void installTopicSources() {
    TopicsEnvironment::setLanguageSource([] { return L::lang(); });
    TopicsEnvironment::setBackgroundMotionSource(
        [] { return backgroundMotionFromText(RoundEnvironment::backgroundMotion()); });
    HomeArt::setDailyTopic([](const QDateTime& now) -> std::optional<HomeTopicEntry> {
        // Milliseconds since the epoch name the same instant in every time zone, so the conversion
        // does not shift the time.
        const auto at = std::chrono::system_clock::time_point(std::chrono::milliseconds(now.toMSecsSinceEpoch()));
        auto e = TopicsEnvironment::store().dailyEntry(at);
        if (!e) return std::nullopt;
        // The braces fill the fields by position: slug, subject id, title. The teaser callbacks
        // below rebuild the entry in the same order, so a change of order must be made in all
        // three places.
        return HomeTopicEntry{e->slug, e->subjectId, e->title};
    });
    HomeArt::setTeaserPainter(
        [](QPainter& p, const QRectF& r, const PalomirThemeColors& t, const HomeTopicEntry& e, const std::string& lang,
           std::function<void()> whenReady) {
            TopicTeaserRow::paintRow(p, r, t, {e.slug, e.subjectId, e.title}, lang, std::move(whenReady));
        },
        TopicTeaserRow::kMinHeight);
    HomeArt::setTeaserName([](const HomeTopicEntry& e, const std::string& lang) {
        return TopicTeaserRow::accessibleNameFor({e.slug, e.subjectId, e.title}, lang);
    });
    HomeArt::setSubjectPicture([](palomir::trainer::domain::Subject s) { return SubjectArt::shared().image(s); },
                               [](palomir::trainer::domain::Subject s) {
                                   const QString id = QString::fromUtf8(palomir::trainer::domain::storageId(s).data());
                                   // A subject without an address gives an empty string instead of
                                   // an absent value.
                                   return SubjectArt::shared().url(id).value_or(QString());
                               },
                               [] { SubjectArt::shared().cache().clear(); });
}

}  // namespace brevanto::app
