#pragma once
#include <QObject>

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/shell/MacSection.h"
#include "app/shell/Route.h"

namespace brevanto::app {

// The current section, one stack of routes per section and the last radio
// round. Main thread only. Nothing of it is stored between launches.
class MacNavigator : public QObject {
    Q_OBJECT
public:
    struct RadioRound {
        std::string license;
        std::optional<std::string> areaId;
        bool operator==(const RadioRound&) const = default;
    };

    explicit MacNavigator(QObject* parent = nullptr);

    MacSection section() const { return section_; }
    // The current section's stack, bottom first.
    std::vector<Route> path() const { return pathOf(section_); }
    std::vector<Route> pathOf(MacSection s) const;
    bool hasEntry(MacSection s) const { return paths_.count(s) != 0; }
    // The top of the current stack is an intro, a play round or a radio round.
    bool inRound() const;
    const std::optional<RadioRound>& letzteFunkrunde() const { return letzteFunkrunde_; }

    // The stack view's own write: not guarded, so its pops land here.
    void setPath(MacSection s, std::vector<Route> path);

    void go(MacSection s);
    void push(const Route& r);
    void replaceLast(const Route& r);
    void back();
    void popToRoot();
    void startSubject(const std::string& subjectStorageId);
    void startMixed();
    void startRadio(const std::string& license, const std::optional<std::string>& areaId);
    void openTopic(const std::string& slug);
    // Another round after a result; a remembered radio round wins over the subject.
    void replay(const std::optional<std::string>& subjectStorageId);

signals:
    // Section or paths changed.
    void changed();

private:
    void wechseln(MacSection target, std::optional<std::vector<Route>> pfad);

    MacSection section_ = MacSection::cockpit;
    std::unordered_map<MacSection, std::vector<Route>> paths_;
    std::optional<RadioRound> letzteFunkrunde_;
};

}  // namespace brevanto::app
